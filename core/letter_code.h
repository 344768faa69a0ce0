// The letter code of a word: two decimal digits per Ukrainian letter, in
// alphabet order ("01" А .. "33" Я), every other byte skipped (AlphaToDigit
// of lintova). The builder's Digit column, the search and the index's initial
// letters all come from here, so they cannot disagree.
#pragma once

#include <string>
#include <string_view>

namespace kelmar {

// The code of a Windows-1251 text; it stops at a zero byte, as AlphaToDigit does.
std::string LetterCode(std::string_view windows1251Text);

// The letter number 1..33 of the text's first Ukrainian letter; 0 when it has none.
int InitialLetterNumber(std::string_view windows1251Text);

}  // namespace kelmar

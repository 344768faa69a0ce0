#include "core/letter_code.h"

#include <vector>

#include "lintova/lintova.h"

namespace kelmar {

std::string LetterCode(std::string_view windows1251Text) {
    // AlphaToDigit works on NUL-terminated buffers sized by the caller: two
    // bytes per letter at most, so twice the text plus the end mark is enough.
    std::vector<char> source(windows1251Text.begin(), windows1251Text.end());
    source.push_back('\0');
    std::vector<char> code(2 * windows1251Text.size() + 1, '\0');
    AlphaToDigit(source.data(), code.data());
    return code.data();
}

int InitialLetterNumber(std::string_view windows1251Text) {
    const std::string code = LetterCode(windows1251Text);
    if (code.size() < 2) return 0;
    return (code[0] - '0') * 10 + (code[1] - '0');
}

}  // namespace kelmar

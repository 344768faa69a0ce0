// Text that comes in from outside (typed or pasted into the search box, a word
// on a command line) on its way to Windows-1251.
//
// Keyboards and other programs may hand over a letter as a base letter and a
// combining mark ("і" + U+0308); Windows-1251 knows only the composed letter
// ("ї"). The text is brought to its canonical composed form first, so such a
// letter arrives as itself instead of as a letter and a '?'.
#pragma once

#include <string>
#include <string_view>

namespace kelmar::text {

// Canonical composition of a UTF-32 text, as Unicode's composed normal form
// does it for the letters of the Cyrillic block (the only ones whose composed
// form can matter to the letter code); other characters pass unchanged.
std::u32string ComposeCyrillic(std::u32string_view text);

// Typed text to Windows-1251: composed first, then mapped character by
// character ('?' for a character Windows-1251 has not). Invalid UTF-8
// sequences and lone surrogates become '?'.
std::string TypedToWindows1251(std::u16string_view utf16);
std::string TypedToWindows1251Utf8(std::string_view utf8);

}  // namespace kelmar::text

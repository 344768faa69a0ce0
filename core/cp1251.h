// The one table between Windows-1251 and Unicode. Every conversion of the
// program (page encoder, word list, search box, record sets) goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelmar::cp1251 {

// Code point of a Windows-1251 byte; 0x98, which has no character, gives U+FFFD.
char32_t ToUnicode(unsigned char byte);

// Windows-1251 byte of a code point, or '?' when the character has none.
unsigned char FromUnicode(char32_t codePoint);

// Whole-string conversions. Invalid UTF-8 sequences become '?'.
std::string ToUtf8(std::string_view windows1251);
std::string FromUtf8(std::string_view utf8);
// The code point of the UTF-8 sequence at utf8[i] (i < size), advancing i past
// it; '?' for a byte that starts no whole sequence, advancing one byte.
char32_t NextUtf8(std::string_view utf8, std::size_t& i);
std::u16string ToUtf16(std::string_view windows1251);
std::string FromUtf16(std::u16string_view utf16);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kelmar::cp1251

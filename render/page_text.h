// The page text encoder: stored Windows-1251 text to the UTF-8 of the pages.
#pragma once

#include <string>
#include <string_view>

namespace kelmar::render {

// Encodes source up to its NUL into destination (replacing what it held).
// Every byte becomes the UTF-8 of its Windows-1251 character, except the
// double quote, the stored stress mark, which becomes U+0301 COMBINING ACUTE
// ACCENT; 0x98, which has no character, becomes U+FFFD. The output is at most
// three times the input length.
void UkrToUtf8(const char* source, std::string& destination);

// The same over a view, up to its first NUL byte or its end.
std::string UkrToUtf8(std::string_view source);

}  // namespace kelmar::render

// Conversions between the source's UTF-8 and the stored Windows-1251 text.
#pragma once

#include <string>
#include <string_view>

namespace kelmar::builder {

// Decodes the code point at pos and advances pos past it. Returns false (pos
// unchanged) on a malformed, overlong or surrogate sequence.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint);
bool IsValidUtf8(std::string_view text);

// Source text -> stored Windows-1251: U+0301 after a vowel becomes '"'.
// Returns an empty string on success, else why the text cannot be stored
// (bad UTF-8, a character outside Windows-1251, a control character, a stray
// stress mark, a plain double quote).
std::string ToStored(std::string_view utf8, std::string& stored);

// Stored text -> UTF-8 with the stress marks as U+0301 (for messages).
std::string StoredToUtf8(std::string_view stored);

// Stored text without its stress marks.
std::string WithoutStress(std::string_view stored);

}  // namespace kelmar::builder

// The system default locale as a Windows language identifier.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelmar::platform {

inline constexpr std::uint16_t kLanguageEnglishUs = 0x0409;
inline constexpr std::uint16_t kLanguageUkrainian = 0x0422;

// The languages written in Cyrillic that the programs accept.
inline constexpr std::array<std::uint16_t, 10> kCyrillicLanguageIds = {
    0x0422, 0x0419, 0x0423, 0x0402, 0x0C1A, 0x082C, 0x042F, 0x043F, 0x0843, 0x0444};

constexpr bool IsCyrillicLanguage(std::uint16_t id) {
    for (std::uint16_t c : kCyrillicLanguageIds)
        if (c == id) return true;
    return false;
}

// Maps a POSIX locale name "ll_CC.charset@modifier" to its language
// identifier: unset (empty), "C" and "POSIX" (with any charset) give 0x0409;
// a language the table does not know gives 0 (neutral, accepted by nobody).
std::uint16_t LanguageIdFromLocaleName(std::string_view name);

// The locale name that rules character handling: LC_ALL, else LC_CTYPE, else
// LANG, the first that is set and not empty. getenv is injectable for tests.
using GetEnvFn = std::function<const char*(const char*)>;
std::string CharacterLocaleName(const GetEnvFn& getenv);

}  // namespace kelmar::platform

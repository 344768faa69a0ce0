// Small text helpers shared by the core, the platform layer and the tools.
#pragma once

#include <string>
#include <string_view>

namespace kelmar {

// The folder path with a trailing '/', added when it is missing. An empty path
// (the current directory) stays empty.
std::string WithSlash(std::string path);

// Whether every character is a decimal digit 0..9 (true for the empty text).
bool AllDigits(std::string_view text);

}  // namespace kelmar

// The cross-reference mark of article HTML: "<!--", the byte 0x07, the
// target's article number in decimal digits, "-->". Plain C++ (no Qt) so a
// fuzzer can drive it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelmar::ui {

// The digits of the first mark in html, read up to its first zero byte.
// Nothing when there is no "<!--\x07", no "-->" after it, or the text between
// is "?", "!", empty or anything but the digits 0-9.
std::optional<std::string> FindCrossReference(std::string_view html);

}  // namespace kelmar::ui

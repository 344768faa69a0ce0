#include "ui/cross_reference.h"

#include <algorithm>

namespace kelmar::ui {

std::optional<std::string> FindCrossReference(std::string_view html) {
    // The copied HTML counts up to its first zero byte, like a C string.
    html = html.substr(0, html.find('\0'));
    constexpr std::string_view kMarker = "<!--\x07";
    constexpr std::string_view kEnd = "-->";
    const auto start = html.find(kMarker);
    if (start == std::string_view::npos) return std::nullopt;
    const std::string_view rest = html.substr(start + kMarker.size());
    const auto end = rest.find(kEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view reference = rest.substr(0, end);
    // "?" and "!" mark words without a target; they fail the digit test too.
    if (reference.empty() || !std::all_of(reference.begin(), reference.end(),
                                          [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::string(reference);
}

}  // namespace kelmar::ui

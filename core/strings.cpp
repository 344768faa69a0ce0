/*
 * Adds the missing final slash to a folder path and tests text for ASCII digits, whatever the
 * locale.
 */
#include "core/strings.h"

#include <algorithm>

namespace kelmar {

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace kelmar

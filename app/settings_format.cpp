/*
 * Converts the one-line settings text to a PositionValue and back. ParseStoredValue decides
 * between the stored text and the default, and ParsePosition splits the choice into fields and
 * reads the numbers. FormatPosition writes the same fields in the same order, so a change to the
 * layout has to be made in both. Parsing reports no errors: a missing field becomes 0 or an empty
 * text.
 */
#include "app/settings_format.h"

#include <climits>
#include <cstdint>

namespace kelmar::settings {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Takes the text before the first `separator` and moves `rest` past it; with
// no separator the field is empty and `rest` stays whole.
std::string_view takeField(std::string_view& rest, char separator) {
    const auto at = rest.find(separator);
    if (at == std::string_view::npos) return {};
    const std::string_view field = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return field;
}

}  // namespace

// Reads blanks, one optional sign and then digits up to the first other character: " -12px" gives
// -12, and text with no digits gives 0. Values outside the int range become INT_MIN or INT_MAX.
int ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the int range, so any
    // number of digits is read without overflow.
    constexpr std::int64_t limit = std::int64_t{INT_MAX} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits beyond the limit are still consumed but no longer added. The limit is 2147483648,
        // the magnitude of INT_MIN, so the largest value reached is 21474836489, far inside 64
        // bits.
        if (magnitude <= limit) magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (negative) return magnitude >= limit ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

// Counts a well-formed sequence as one character and each byte that starts none as one too, so
// damaged text still has a length: E2 82 AC counts 1, but a cut-off E2 82 counts 2.
std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++count) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = lead <= 0xEF ? 3 : 1;
        } else if (lead >= 0xC2) {
            length = 2;
        }
        // The length test comes first, so the loop never looks past the end of the text.
        bool valid = i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        // After a bad sequence only its first byte is skipped, and the next byte is tried as a new
        // start.
        i += valid ? length : 1;
    }
    return count;
}

// For example, 10,20,810,620~A~12~"F" gives the rectangle 10, 20, 810, 620, article size A, font
// size 12 and face F. The last edge ends at '~', not at a comma.
PositionValue ParsePosition(std::string_view value) {
    std::string_view rest = value;
    const std::string_view left = takeField(rest, ',');
    const std::string_view top = takeField(rest, ',');
    const std::string_view right = takeField(rest, ',');
    const std::string_view bottom = takeField(rest, '~');
    const std::string_view article = takeField(rest, '~');
    const std::string_view size = takeField(rest, '~');

    std::string_view face;
    // The face needs both quotes; with one missing it stays empty. Text outside the quotes is
    // ignored.
    if (const auto open = rest.find('"'); open != std::string_view::npos) {
        rest.remove_prefix(open + 1);
        if (const auto close = rest.find('"'); close != std::string_view::npos) {
            face = rest.substr(0, close);
        }
    }

    PositionValue parsed;
    parsed.rect = {ReadNumber(left), ReadNumber(top), ReadNumber(right), ReadNumber(bottom)};
    const WindowRect& r = parsed.rect;
    // Only four negative edges together reset the rectangle. A single negative edge is kept, as a
    // window may reach past the left or top of the screen.
    if (r.left < 0 && r.top < 0 && r.right < 0 && r.bottom < 0) parsed.rect = {};
    parsed.articleTextSize = article;
    parsed.fontSize = size;
    parsed.faceName = face;
    return parsed;
}

PositionValue ParseStoredValue(std::optional<std::string_view> stored) {
    // The limit is in characters, so Cyrillic text is not penalised for taking two bytes per
    // letter.
    if (!stored || CharacterCount(*stored) > kMaxValueLength) return ParsePosition(kDefaultValue);
    return ParsePosition(*stored);
}

// The quotes are written even around an empty face, which ParsePosition reads back as empty.
std::string FormatPosition(const PositionValue& value) {
    const WindowRect& r = value.rect;
    std::string text = std::to_string(r.left) + ',' + std::to_string(r.top) + ',' +
                       std::to_string(r.right) + ',' + std::to_string(r.bottom);
    text += '~';
    text += value.articleTextSize;
    text += '~';
    text += value.fontSize;
    text += "~\"";
    text += value.faceName;
    text += '"';
    return text;
}

}  // namespace kelmar::settings

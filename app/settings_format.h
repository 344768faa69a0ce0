// The stored "Position" value: seven fields in one text.
//
//   left,top,right,bottom~article size~font size~"face name"
//
// Pure parsing and formatting, no Qt, so that the fuzzer and the unit tests
// can drive it. Text is UTF-8 here; the Qt side converts at the store.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelmar::settings {

// The value is read into a buffer of this many bytes (one for the NUL), so a
// stored text of more than kMaxValueLength characters is refused as a whole.
inline constexpr std::size_t kValueBufferSize = 100;
inline constexpr std::size_t kMaxValueLength = kValueBufferSize - 1;

// Used whenever the value cannot be read: four zeros and three empty texts.
inline constexpr std::string_view kDefaultValue = "0,0,0,0~~~\"\"";

// What the dialog stores on a first start and what its check box restores.
inline constexpr std::string_view kDefaultFaceName = "MS Sans Serif";
inline constexpr std::string_view kDefaultFontSize = "8";

// The article text sizes of the (disabled) dialog box, in box order.
inline constexpr std::array<std::string_view, 7> kArticleSizeLabels = {
    "1 ( 8pt)", "2 (10pt)", "3 (12pt)", "4 (14pt)", "5 (18pt)", "6 (24pt)", "7 (36pt)"};

// Sizes offered for a scalable face, in box order.
inline constexpr std::array<int, 14> kStandardSizes = {8,  9,  10, 11, 12, 14, 16,
                                                       18, 20, 22, 24, 26, 28, 36};

// A window rectangle in screen pixels; right and bottom lie just outside.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// Everything the value holds, already split and read.
struct PositionValue {
    WindowRect rect;
    std::string articleTextSize;
    std::string fontSize;
    std::string faceName;
    friend bool operator==(const PositionValue&, const PositionValue&) = default;
};

// Reads a decimal integer the lenient way: leading blanks skipped, an
// optional sign, then the digits up to the first other character; no digits
// give 0. The whole run of digits is read however long it is, and a value
// beyond the int range saturates at INT_MIN / INT_MAX (never wraps).
int ReadNumber(std::string_view text);

// Number of characters (Unicode code points) of a UTF-8 text; a byte that
// does not start a valid sequence counts as one character.
std::size_t CharacterCount(std::string_view utf8);

// Splits a value into its seven fields as the program always has: each of
// the first six fields runs to its separator ("," "," "," "~" "~" "~"); a
// missing separator gives an empty field and leaves the rest whole. The face
// name is the text between the first two double quotes, or empty. A
// rectangle whose four numbers are all negative (a minimised window) becomes
// four zeros. Never fails.
PositionValue ParsePosition(std::string_view value);

// The reading of a stored value: no value, or one longer than
// kMaxValueLength characters, gives the default text; then ParsePosition.
PositionValue ParseStoredValue(std::optional<std::string_view> stored);

// The text stored at exit: the rectangle in decimal, the three texts, the
// face name between double quotes.
std::string FormatPosition(const PositionValue& value);

}  // namespace kelmar::settings

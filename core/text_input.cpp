/*
 * Turns UTF-16 or UTF-8 text into Windows-1251 in three steps: decoding to UTF-32, joining letters
 * with their combining marks, and mapping each code point to one byte. Joining has to come before
 * mapping, since the mapping looks at one code point at a time and could no longer bring a letter
 * and its mark together. The two public conversions differ only in their decoder. Nothing is kept
 * between calls, and both lookup tables are constant.
 */
#include "core/text_input.h"

#include <algorithm>
#include <array>

#include "core/cp1251.h"

namespace kelmar::text {
namespace {

struct Composition {
    char32_t base;
    char32_t mark;
    char32_t composed;
};

// Every canonical composition whose base is a letter of the Cyrillic block.
constexpr Composition kCyrillic[] = {
    {0x0415, 0x0300, 0x0400}, {0x0415, 0x0308, 0x0401}, {0x0413, 0x0301, 0x0403},
    {0x0406, 0x0308, 0x0407}, {0x041A, 0x0301, 0x040C}, {0x0418, 0x0300, 0x040D},
    {0x0423, 0x0306, 0x040E}, {0x0418, 0x0306, 0x0419}, {0x0438, 0x0306, 0x0439},
    {0x0435, 0x0300, 0x0450}, {0x0435, 0x0308, 0x0451}, {0x0433, 0x0301, 0x0453},
    {0x0456, 0x0308, 0x0457}, {0x043A, 0x0301, 0x045C}, {0x0438, 0x0300, 0x045D},
    {0x0443, 0x0306, 0x045E}, {0x0474, 0x030F, 0x0476}, {0x0475, 0x030F, 0x0477},
    {0x0416, 0x0306, 0x04C1}, {0x0436, 0x0306, 0x04C2}, {0x0410, 0x0306, 0x04D0},
    {0x0430, 0x0306, 0x04D1}, {0x0410, 0x0308, 0x04D2}, {0x0430, 0x0308, 0x04D3},
    {0x0415, 0x0306, 0x04D6}, {0x0435, 0x0306, 0x04D7}, {0x04D8, 0x0308, 0x04DA},
    {0x04D9, 0x0308, 0x04DB}, {0x0416, 0x0308, 0x04DC}, {0x0436, 0x0308, 0x04DD},
    {0x0417, 0x0308, 0x04DE}, {0x0437, 0x0308, 0x04DF}, {0x0418, 0x0304, 0x04E2},
    {0x0438, 0x0304, 0x04E3}, {0x0418, 0x0308, 0x04E4}, {0x0438, 0x0308, 0x04E5},
    {0x041E, 0x0308, 0x04E6}, {0x043E, 0x0308, 0x04E7}, {0x04E8, 0x0308, 0x04EA},
    {0x04E9, 0x0308, 0x04EB}, {0x042D, 0x0308, 0x04EC}, {0x044D, 0x0308, 0x04ED},
    {0x0423, 0x0304, 0x04EE}, {0x0443, 0x0304, 0x04EF}, {0x0423, 0x0308, 0x04F0},
    {0x0443, 0x0308, 0x04F1}, {0x0423, 0x030B, 0x04F2}, {0x0443, 0x030B, 0x04F3},
    {0x0427, 0x0308, 0x04F4}, {0x0447, 0x0308, 0x04F5}, {0x042B, 0x0308, 0x04F8},
    {0x044B, 0x0308, 0x04F9},
};

// Combining classes of the combining diacritical marks (U+0300..U+036F) that
// are not 230 (above). Every mark that composes with a Cyrillic letter is 230.
struct ClassRange {
    char32_t first, last;
    unsigned char ccc;
};
// A mark of the block that is in none of these ranges counts as class 230, so leaving one out is a
// statement too.
constexpr ClassRange kClasses[] = {
    {0x0315, 0x0315, 232}, {0x0316, 0x0319, 220}, {0x031A, 0x031A, 232}, {0x031B, 0x031B, 216},
    {0x031C, 0x0320, 220}, {0x0321, 0x0322, 202}, {0x0323, 0x0326, 220}, {0x0327, 0x0328, 202},
    {0x0329, 0x0333, 220}, {0x0334, 0x0338, 1},   {0x0339, 0x033C, 220}, {0x0345, 0x0345, 240},
    {0x0347, 0x0349, 220}, {0x034D, 0x034E, 220}, {0x034F, 0x034F, 0},   {0x0353, 0x0356, 220},
    {0x0358, 0x0358, 232}, {0x0359, 0x035A, 220}, {0x035C, 0x035C, 233}, {0x035D, 0x035E, 234},
    {0x035F, 0x035F, 233}, {0x0360, 0x0361, 234}, {0x0362, 0x0362, 233},
};

constexpr unsigned char kAbove = 230;

// 0 for starters. Marks outside U+0300..U+036F count as starters: they block
// a composition, which is never wrong for the letters that matter here.
unsigned char combiningClass(char32_t c) {
    if (c < 0x0300 || c > 0x036F) return 0;
    for (const ClassRange& r : kClasses)
        if (c >= r.first && c <= r.last) return r.ccc;
    return kAbove;
}

// Gives 0 for a pair without a composed form, which the caller tests like a flag.
char32_t composed(char32_t base, char32_t mark) {
    for (const Composition& c : kCyrillic)
        if (c.base == base && c.mark == mark) return c.composed;
    return 0;
}

bool isCyrillic(char32_t c) { return c >= 0x0400 && c <= 0x04FF; }

std::u32string fromUtf16(std::u16string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step of
            // i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = U'?';
        }
        out += c;
    }
    return out;
}

std::u32string fromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    // The loop head has no increment because NextUtf8 itself moves i, by at least one byte.
    for (std::size_t i = 0; i < s.size();) out += cp1251::NextUtf8(s, i);
    return out;
}

std::string toWindows1251(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) out += static_cast<char>(cp1251::FromUnicode(c));
    return out;
}

}  // namespace

std::u32string ComposeCyrillic(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Only the very first character of the text can be a mark here, as later ones are taken up
        // by the run behind their starter; a leading mark is not Cyrillic and passes through.
        char32_t starter = text[i++];
        // The marks after this character, in canonical order.
        std::size_t end = i;
        while (end < text.size() && combiningClass(text[end]) != 0) ++end;
        std::u32string marks(text.substr(i, end - i));
        // Stable, because marks of equal class must keep the order they came in.
        std::stable_sort(marks.begin(), marks.end(), [](char32_t a, char32_t b) {
            return combiningClass(a) < combiningClass(b);
        });
        i = end;
        if (!isCyrillic(starter)) {
            out += starter;
            out += marks;
            continue;
        }
        // A mark joins the letter unless a kept mark before it has its class.
        std::u32string kept;
        unsigned char lastKept = 0;
        for (const char32_t mark : marks) {
            const unsigned char ccc = combiningClass(mark);
            // For U+0438 U+0323 U+0306 the dot below (220) finds no composition and is kept; 220 <
            // 230 lets the breve join, giving U+0439 U+0323. With U+0301 in place of U+0323 the
            // kept class is 230, so the breve is blocked and all three stay.
            const char32_t joined = (kept.empty() || lastKept < ccc) ? composed(starter, mark) : 0;
            if (joined) {
                // The joined letter is the base for the next mark, and lastKept stays as it was,
                // since an absorbed mark blocks nothing.
                starter = joined;
            } else {
                kept += mark;
                lastKept = ccc;
            }
        }
        out += starter;
        out += kept;
    }
    return out;
}

std::string TypedToWindows1251(std::u16string_view utf16) {
    return toWindows1251(ComposeCyrillic(fromUtf16(utf16)));
}

std::string TypedToWindows1251Utf8(std::string_view utf8) {
    return toWindows1251(ComposeCyrillic(fromUtf8(utf8)));
}

}  // namespace kelmar::text

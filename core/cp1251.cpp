/*
 * Converts text between Windows-1251 bytes and Unicode, in UTF-8 or UTF-16 form. One table of the
 * upper 128 bytes drives both directions: decoding indexes it directly, while encoding uses a
 * reverse array filled from it on first use. The string functions go character by character
 * through the single-character ones. Nothing reports an error: whatever has no byte, or is
 * malformed UTF-8, comes out as a question mark, so encoding can lose text.
 */
#include "core/cp1251.h"

#include <array>

namespace kelmar::cp1251 {
namespace {

// Bytes 0x80..0xFF; below 0x80 the byte is its own code point.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// Reverse lookup, built once: the table is small and stays in cache.
struct Reverse {
    // Indexed by code point; 0 means no byte, which is unambiguous because stored values start at
    // 0x80. The highest character entered is U+2122, just inside the bound; a table entry at or
    // above 0x2200 would be skipped and encode as '?'.
    std::array<unsigned char, 0x2200> bmp{};  // covers every character of the table
    Reverse() {
        for (unsigned i = 0; i < 128; ++i) {
            const char16_t u = kHigh[i];
            if (u != 0xFFFD && u < bmp.size()) bmp[u] = static_cast<unsigned char>(0x80 + i);
        }
    }
};

const Reverse& reverse() {
    static const Reverse table;
    return table;
}

}  // namespace

char32_t ToUnicode(unsigned char byte) { return byte < 0x80 ? byte : kHigh[byte - 0x80]; }

// For example U+0410 sits at table index 0x40, so it gives byte 0xC0.
unsigned char FromUnicode(char32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    if (cp < reverse().bmp.size()) {
        const unsigned char b = reverse().bmp[cp];
        if (b) return b;
    }
    return '?';
}

// The lead byte carries the length and the top bits, each later byte six more bits. U+0410 becomes
// D0 90 and U+2116 becomes E2 84 96.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    // The cast to unsigned char matters where char is signed: byte 0xC0 would otherwise arrive as
    // a negative number.
    for (const char c : s) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Reads one character at i and moves i past it; i must be below s.size(). D0 90 gives 0x10, then
// 0x10 << 6 | 0x10 = U+0410.
char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = b0;
    if (b0 >= 0x80) {
        if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
        else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
        else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
        else extra = -1;
    }
    // The length is checked before any later byte is read, so a sequence cut off by the end of the
    // text fails here.
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
        const auto bk = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((bk & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (bk & 0x3F);
    }
    if (!ok) {
        // Only the lead byte is skipped, so reading resumes at the very next one: D0 41 gives '?'
        // and then 'A'. This also guarantees progress for the loop in FromUtf8.
        ++i;
        return U'?';
    }
    i += 1 + static_cast<std::size_t>(extra);
    return cp;
}

std::string FromUtf8(std::string_view s) {
    std::string out;
    // Enough in every case, as each character takes at least one byte and yields exactly one.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out += static_cast<char>(FromUnicode(NextUtf8(s, i)));
    return out;
}

std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    // Every table entry fits one UTF-16 unit, so positions in the result match those in the input.
    for (const char c : s) out += static_cast<char16_t>(ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string FromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Joins a surrogate pair, so it yields one '?' and not two: D83D DE00 becomes U+1F600.
            // An unpaired surrogate also ends as '?'.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out += static_cast<char>(FromUnicode(cp));
    }
    return out;
}

}  // namespace kelmar::cp1251

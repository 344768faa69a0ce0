/*
 * Converts between UTF-8 and the stored text, which is Windows-1251 with a double quote after a
 * vowel as its stress mark. ToStored reads code points with DecodeUtf8 and refuses what the stored
 * form cannot hold; StoredToUtf8 turns the result back, and WithoutStress drops the marks. The
 * last two rely on each double quote being a mark, which ToStored ensures by refusing plain ones.
 */
#include "tools/tavena_build/stored_text.h"

#include <cstdio>

#include "core/cp1251.h"

namespace kelmar::builder {
namespace {

constexpr char32_t kCombiningAcute = 0x0301;

// Vowels that may carry the stress mark, both cases (Ukrainian and Russian).
bool isVowel(unsigned char b) {
    static constexpr unsigned char kVowels[] = {
        0xE0, 0xE5, 0xE8, 0xB3, 0xBF, 0xEE, 0xF3, 0xBA, 0xFE, 0xFF, 0xB8, 0xFB, 0xFD,  // lower
        0xC0, 0xC5, 0xC8, 0xB2, 0xAF, 0xCE, 0xD3, 0xAA, 0xDE, 0xDF, 0xA8, 0xDB, 0xDD,  // upper
    };
    for (unsigned char v : kVowels)
        if (v == b) return true;
    return false;
}

std::string codePointName(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

}  // namespace

// pos moves only on success; after a failure cp may hold a partial value.
bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& cp) {
    if (pos >= s.size()) return false;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (pos + len > s.size()) return false;
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects forms longer than needed: C0 80 gives 0, which is below 0x80. Surrogates and
    // values past 0x10FFFF fail too, while E2 82 AC passes as 0x20AC.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += len;
    return true;
}

bool IsValidUtf8(std::string_view s) {
    std::size_t pos = 0;
    char32_t cp;
    while (pos < s.size())
        if (!DecodeUtf8(s, pos, cp)) return false;
    return true;
}

// Returns an empty string on success, else the reason; stored then holds what was converted before
// the fault.
std::string ToStored(std::string_view utf8, std::string& stored) {
    stored.clear();
    stored.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        if (!DecodeUtf8(utf8, pos, cp)) return "not valid UTF-8";
        if (cp == kCombiningAcute) {
            // After a mark the last stored byte is the quote, which is no vowel, so a second mark
            // in a row is refused.
            if (stored.empty() || !isVowel(static_cast<unsigned char>(stored.back())))
                return "stress mark U+0301 not after a vowel";
            stored += '"';
        } else if (cp == '"') {
            return "plain double quote (it would read as a stress mark; use « »)";
        } else if (cp < 0x20 || cp == 0x7F) {
            return "control character " + codePointName(cp);
        } else {
            const unsigned char b = cp1251::FromUnicode(cp);
            // A «?» from FromUnicode stands for a character without a Windows-1251 byte, unless
            // the input itself was «?».
            if (b == '?' && cp != '?')
                return "character " + codePointName(cp) + " is not in Windows-1251";
            stored += static_cast<char>(b);
        }
    }
    return {};
}

std::string StoredToUtf8(std::string_view stored) {
    std::string out;
    for (char c : stored) {
        if (c == '"')
            cp1251::AppendUtf8(out, kCombiningAcute);
        else
            cp1251::AppendUtf8(out, cp1251::ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string WithoutStress(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    for (char c : stored)
        if (c != '"') out += c;
    return out;
}

}  // namespace kelmar::builder

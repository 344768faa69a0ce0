#include "lintova/lintova.h"

#include <cstdlib>
#include <cstring>

namespace {

using uchar = unsigned char;

// Copies [from, from + len) into fresh heap storage, NUL-terminated.
char* heapCopy(const char* from, std::size_t len) {
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (copy) {
        std::memcpy(copy, from, len);
        copy[len] = '\0';
    }
    return copy;
}

// Letter number (1..33) of a Windows-1251 byte, or 0 when it is no Ukrainian letter.
int ukrainianLetterNumber(uchar c) {
    // Capitals and small letters of А..Я share offsets; Ё Ъ Ы Э are not Ukrainian.
    static constexpr signed char kFromBlock[32] = {
        //  А  Б  В  Г  Д  Е  Ж  З  И  Й  К  Л  М  Н  О  П
        1, 2, 3, 4, 6, 7, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20,
        //  Р  С  Т  У  Ф  Х  Ц  Ч  Ш  Щ  Ъ  Ы  Ь  Э  Ю  Я
        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 0, 0, 31, 0, 32, 33};
    if (c >= 0xC0) return kFromBlock[(c - 0xC0) & 0x1F];
    switch (c) {
        case 0xA5: case 0xB4: return 5;   // Ґ ґ
        case 0xAA: case 0xBA: return 8;   // Є є
        case 0xB2: case 0xB3: return 12;  // І і
        case 0xAF: case 0xBF: return 13;  // Ї ї
        default: return 0;
    }
}

// Writes text and then tail (with its end mark) at `at`, through one heap copy
// of both, so either may overlap the destination. False when the copy cannot
// be allocated; the string is then unchanged.
bool writeThrough(char* at, const char* text, const char* tail) {
    const std::size_t textLen = std::strlen(text);
    const std::size_t tailLen = std::strlen(tail);
    char* saved = static_cast<char*>(std::malloc(textLen + tailLen + 1));
    if (!saved) return false;
    std::memcpy(saved, text, textLen);
    std::memcpy(saved + textLen, tail, tailLen + 1);
    std::memcpy(at, saved, textLen + tailLen + 1);
    std::free(saved);
    return true;
}

}  // namespace

int InsIntoStr(char* dest, char* text, char* point) {
    // Text may even lie inside dest: it is saved with the tail first.
    writeThrough(point, text, point);
    (void)dest;
    return 0;
}

int DelFromStr(char* str, char* pattern, unsigned maxCount) {
    const std::size_t patLen = std::strlen(pattern);
    if (patLen == 0) return static_cast<int>(maxCount);  // each pass "deletes" nothing
    unsigned count = 0;
    while (count < maxCount) {
        char* hit = std::strstr(str, pattern);  // always from the start again
        if (!hit) break;
        char* after = hit + patLen;
        char* tail = heapCopy(after, std::strlen(after));
        if (!tail) break;
        std::strcpy(hit, tail);
        std::free(tail);
        ++count;
    }
    return static_cast<int>(count);
}

int SReplace(char* str, char* pattern, char* replacement) {
    char* hit = std::strstr(str, pattern);  // an empty pattern matches at the start
    if (!hit) return 0;
    // The replacement may alias the string: it is saved with the tail first.
    return writeThrough(hit, replacement, hit + std::strlen(pattern)) ? 1 : 0;
}

void AlphaToDigit(char* source, char* dest) {
    char* out = dest;
    for (const char* p = source; *p; ++p) {
        const int n = ukrainianLetterNumber(static_cast<uchar>(*p));
        if (n == 0) continue;
        *out++ = static_cast<char>('0' + n / 10);
        *out++ = static_cast<char>('0' + n % 10);
    }
    *out = '\0';
}

int InVocal(char c) {
    switch (static_cast<uchar>(c)) {
        case 0xE0: case 0xE5: case 0xE8: case 0xB3: case 0xBF:
        case 0xEE: case 0xF3: case 0xBA: case 0xFE: case 0xFF:
            return 1;
        default:
            return 0;
    }
}

int InPunct(char c) {
    switch (c) {
        case ' ': case '!': case '"': case '(': case ')': case ',': case '.': case ':':
        case ';': case '<': case '>': case '?': case '[': case ']': case '{': case '}':
            return 1;
        default:
            return 0;
    }
}

void LargeToSmall(char* str) {
    // In place, whatever the length: no working buffer to overrun.
    for (char* p = str; *p; ++p) {
        const uchar c = static_cast<uchar>(*p);
        uchar lower = c;
        if (c >= 0xC0 && c <= 0xDF) lower = static_cast<uchar>(c + 0x20);
        else if (c == 0xA5) lower = 0xB4;
        else if (c == 0xAA) lower = 0xBA;
        else if (c == 0xB2) lower = 0xB3;
        else if (c == 0xAF) lower = 0xBF;
        *p = static_cast<char>(lower);
    }
}

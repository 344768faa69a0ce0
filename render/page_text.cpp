#include "render/page_text.h"

#include <algorithm>
#include <array>

#include "core/cp1251.h"

namespace kelmar::render {
namespace {

// The stored stress mark, written after the stressed vowel.
constexpr unsigned char kStressMark = '"';

// The UTF-8 of every byte, made once from the one Windows-1251 table.
struct Encodings {
    std::array<std::array<char, 4>, 256> bytes{};  // bytes[b][0] is the length
    Encodings() {
        for (int b = 1; b < 256; ++b) {
            std::string utf8;
            if (b == kStressMark)
                utf8 = "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
            else
                cp1251::AppendUtf8(utf8, cp1251::ToUnicode(static_cast<unsigned char>(b)));
            bytes[b][0] = static_cast<char>(utf8.size());
            std::copy(utf8.begin(), utf8.end(), bytes[b].begin() + 1);
        }
    }
};

const Encodings& encodings() {
    static const Encodings table;
    return table;
}

void encode(std::string_view source, std::string& out) {
    const Encodings& table = encodings();
    out.clear();
    out.reserve(source.size() * 2);
    for (const char ch : source) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == 0) break;
        const std::array<char, 4>& e = table.bytes[byte];
        out.append(e.data() + 1, static_cast<std::size_t>(e[0]));
    }
}

}  // namespace

void UkrToUtf8(const char* source, std::string& destination) {
    encode(source ? std::string_view(source) : std::string_view(), destination);
}

std::string UkrToUtf8(std::string_view source) {
    std::string out;
    encode(source, out);
    return out;
}

}  // namespace kelmar::render

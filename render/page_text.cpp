#include "render/page_text.h"

#include "core/cp1251.h"

namespace kelmar::render {
namespace {

// The stored stress mark, written after the stressed vowel.
constexpr unsigned char kStressMark = '"';

void encode(std::string_view source, std::string& out) {
    out.clear();
    out.reserve(source.size() * 2);
    for (const char ch : source) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == 0) break;
        if (byte == kStressMark)
            out += "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
        else if (byte < 0x80)
            out += ch;
        else
            cp1251::AppendUtf8(out, cp1251::ToUnicode(byte));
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

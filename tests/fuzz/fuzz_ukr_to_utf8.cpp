// The page encoder on any Windows-1251 text: the output is valid UTF-8 and
// within the size the working buffers are made for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/page_text.h"

namespace {

bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + extra >= s.size() + (extra == 0)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += 1 + extra;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    const std::string text(source.c_str());  // the encoder reads up to the NUL
    std::string out;
    kelmar::render::UkrToUtf8(text.c_str(), out);
    if (out.size() > 3 * text.size() || !validUtf8(out)) std::abort();
    if (kelmar::render::UkrToUtf8(std::string_view(text)) != out) std::abort();
    return 0;
}

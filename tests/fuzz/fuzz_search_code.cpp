// Search text to letter code: any text gives digit pairs of letters 01..33,
// at most 99 of them, so the code always fits the search's filter.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/lookup_road.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string code = kelmar::render::SearchCode(text);
    if (code.size() % 2 != 0 || code.size() > 198) std::abort();
    for (std::size_t i = 0; i < code.size(); i += 2) {
        const int letter = (code[i] - '0') * 10 + (code[i + 1] - '0');
        if (code[i] < '0' || code[i] > '9' || code[i + 1] < '0' || code[i + 1] > '9' || letter < 1 ||
            letter > 33)
            std::abort();
    }
    return 0;
}

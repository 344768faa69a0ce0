// The "Position" reader over arbitrary stored text: never fails, never reads
// outside the text, and what it reads formats back to a value it reads alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelmar::settings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PositionValue parsed = ParseStoredValue(text);
    (void)ReadNumber(text);
    // Fields without separators or quotes survive a round trip unchanged.
    const auto plain = [](const std::string& s) {
        return s.find_first_of("~\"") == std::string::npos;
    };
    if (plain(parsed.articleTextSize) && plain(parsed.fontSize) && plain(parsed.faceName)) {
        if (!(ParsePosition(FormatPosition(parsed)) == parsed)) std::abort();
    }
    return 0;
}

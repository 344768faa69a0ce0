// The cross-reference mark search over any HTML the page hands back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/cross_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    if (const auto target = kelmar::ui::FindCrossReference(html)) {
        // Whatever is found goes into a filter: it must be digits or a mark.
        for (char c : *target)
            if (!(c >= '0' && c <= '9') && c != '?' && c != '!') std::abort();
    }
    return 0;
}

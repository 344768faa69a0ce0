// The seven routines, each with buffers sized exactly as its contract says,
// so that any write past the result shows up under AddressSanitizer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "lintova/lintova.h"

namespace {

std::unique_ptr<char[]> exact(const std::string& s, std::size_t capacity) {
    auto b = std::make_unique<char[]>(capacity);
    std::memcpy(b.get(), s.c_str(), s.size() + 1);
    return b;
}

std::string cstr(FuzzedDataProvider& in) {
    std::string s = in.ConsumeRandomLengthString(512);
    return std::string(s.c_str());  // up to the first NUL, as the routines see it
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string s = cstr(in), a = cstr(in), b = cstr(in);
    const unsigned n = in.ConsumeIntegralInRange<unsigned>(0, 20);
    const std::size_t at = s.empty() ? 0 : in.ConsumeIntegralInRange<std::size_t>(0, s.size());

    {
        auto dest = exact(s, s.size() + a.size() + 1);
        auto text = exact(a, a.size() + 1);
        InsIntoStr(dest.get(), text.get(), dest.get() + at);
    }
    {
        auto str = exact(s, s.size() + 1);
        auto pat = exact(a, a.size() + 1);
        DelFromStr(str.get(), pat.get(), n);
    }
    {
        // Room for the result when the pattern occurs; the pattern itself when it does not.
        const std::size_t room = s.size() + b.size() + 1;
        auto str = exact(s, room);
        auto pat = exact(a, a.size() + 1);
        auto rep = exact(b, b.size() + 1);
        SReplace(str.get(), pat.get(), rep.get());
    }
    {
        std::size_t letters = 0;
        for (char c : s) {
            char one[2] = {c, 0}, code[3];
            AlphaToDigit(one, code);
            letters += code[0] != 0;
        }
        auto src = exact(s, s.size() + 1);
        auto dst = std::make_unique<char[]>(letters * 2 + 1);
        AlphaToDigit(src.get(), dst.get());
    }
    {
        auto str = exact(s, s.size() + 1);
        LargeToSmall(str.get());
        for (char c : s) (void)(InVocal(c) + InPunct(c));
    }
    return 0;
}

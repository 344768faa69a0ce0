// The program builds its word indexes at idle time in slices of 8 ms; the
// longest slice is what a selection made meanwhile may wait for.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace bench {

// Runs the builder that make() returns to its end, slice by slice, once per
// iteration; reports the longest slice and how many there were.
template <class MakeBuilder>
void MeasureIdleSlices(benchmark::State& state, MakeBuilder make) {
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    int slices = 0;
    for (auto _ : state) {
        auto builder = make();
        for (bool done = false; !done;) {
            const Clock::time_point t0 = Clock::now();
            done = builder.Step(std::chrono::milliseconds(8));
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++slices;
        }
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["slices"] = slices;
}

}  // namespace bench

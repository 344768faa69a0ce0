// The form index on the full-size synthetic set: building it (at once, and in
// the program's slices, with the longest slice), its size on disk, and the
// look-up of a form with its headwords (median and p99).
//
// The data set: the folder named by KELMAR_BENCH_SET (holding program/ and
// cd/), or else 151973 headwords generated with tavena-build into a scratch
// folder.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "index/form_index.h"
#include "render/lookup_road.h"
#include "tests/bench/full_set.h"
#include "tests/bench/idle_slices.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLookups = 20000;

struct World : bench::FullSet {
    World() : FullSet(FORM_BENCH_TMP) {}
    std::string path = (fs::path(FORM_BENCH_TMP) / "forms.idx").string();
};
World& world() {
    static World w;
    return w;
}

void BM_BuildAtOnce(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) kelmar::index::BuildFormIndex(w.source, w.files.rowCount(), w.path);
    struct stat st {};
    stat(w.path.c_str(), &st);
    state.counters["bytes_on_disk"] = static_cast<double>(st.st_size);
    kelmar::index::FormIndex forms;
    forms.Open(w.path, w.source);
    state.counters["entries"] = static_cast<double>(forms.entryCount());
}
BENCHMARK(BM_BuildAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program's way: slices of 8 ms; the longest slice is what a selection
// may wait.
void BM_BuildInSlices(benchmark::State& state) {
    World& w = world();
    // A file of its own: replacing one just written waits for its write-back,
    // which says nothing of the program's slices.
    const std::string path = w.path + ".sliced";
    fs::remove(path);
    bench::MeasureIdleSlices(
        state, [&] { return kelmar::index::FormIndexBuilder(w.source, w.files.rowCount(), path); });
}
BENCHMARK(BM_BuildInSlices)->Unit(benchmark::kMillisecond)->Iterations(1);

// Opening (the whole-file check) and a look-up of a form with its headwords,
// for the forms of random rows and for codes that are no form.
void BM_OpenAndLookUp(benchmark::State& state) {
    World& w = world();
    std::vector<std::string> codes;
    std::mt19937 random(7);
    for (int i = 0; i < kLookups; ++i) {
        const int row = static_cast<int>(random() % static_cast<unsigned>(w.files.rowCount()));
        std::string code = kelmar::render::SearchCode(w.files.ReadHeadwordText(row).text);
        if (i % 4 == 3) code += "33";  // no such form
        codes.push_back(code);
    }
    std::vector<double> us;
    double openMs = 0;
    for (auto _ : state) {
        kelmar::index::FormIndex forms;
        const Clock::time_point t0 = Clock::now();
        forms.Open(w.path, w.source);
        openMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        us.clear();
        std::size_t found = 0;
        for (const std::string& code : codes) {
            const Clock::time_point a = Clock::now();
            for (const auto& hit : forms.Find(code)) found += forms.Headword(hit.row)->text.size();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
        }
        benchmark::DoNotOptimize(found);
    }
    std::sort(us.begin(), us.end());
    state.counters["open_ms"] = openMs;
    state.counters["lookup_median_us"] = us[us.size() / 2];
    state.counters["lookup_p99_us"] = us[us.size() * 99 / 100];
    state.counters["lookup_max_us"] = us.back();
}
BENCHMARK(BM_OpenAndLookUp)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program's way of opening a ready cache: the check in idle slices of
// 3 ms; the longest is what the start or a selection may wait for it.
void BM_OpenInSlices(benchmark::State& state) {
    World& w = world();
    double longest = 0;
    int slices = 0;
    for (auto _ : state) {
        kelmar::index::FormIndex forms;
        Clock::time_point t0 = Clock::now();
        std::optional<kelmar::index::FormIndex::OpenResult> verdict =
            forms.BeginOpen(w.path, w.source);
        while (!verdict) {
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            t0 = Clock::now();
            verdict = forms.VerifyStep(std::chrono::milliseconds(3));
            ++slices;
        }
        longest =
            std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["slices"] = slices;
}
BENCHMARK(BM_OpenInSlices)->Unit(benchmark::kMillisecond)->Iterations(1);

// kelmar-lookup --list: every row's headword in row order.
void BM_EveryHeadword(benchmark::State& state) {
    World& w = world();
    kelmar::index::FormIndex forms;
    forms.Open(w.path, w.source);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (int row = 0; row < forms.rowCount(); ++row) bytes += forms.Headword(row)->text.size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EveryHeadword)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

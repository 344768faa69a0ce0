// How long the builder takes for the full-size synthetic set, stage by stage.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "index/index_format.h"
#include "tools/tavena_build/builder.h"
#include "tools/tavena_build/database_writer.h"
#include "tools/tavena_build/index_writer.h"
#include "tools/tavena_build/synthetic.h"

namespace fs = std::filesystem;
using namespace kelmar::builder;

namespace {

// Gives a benchmark an empty folder of its own: whatever an earlier run left under that name is
// deleted first, and a folder that doesn't exist yet is no error for remove_all.
fs::path scratch(const char* name) {
    const fs::path dir = fs::path(BUILDER_BENCH_TMP) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The set is generated on the first call and kept for the rest of the run. The writing benchmarks
// call this before their timed loop, so generating it never counts in their figures.
const Dictionary& fullSet() {
    static const Dictionary dict = [] {
        Dictionary d;
        Diagnostics diags;
        MakeSyntheticDictionary(kelmar::index::kBuiltInRowCount, d, diags);
        return d;
    }();
    return dict;
}

// Each iteration fills a fresh Dictionary, and its destruction at the end of the pass counts in
// the time too.
void BM_GenerateAndLink(benchmark::State& state) {
    for (auto _ : state) {
        Dictionary d;
        Diagnostics diags;
        MakeSyntheticDictionary(kelmar::index::kBuiltInRowCount, d, diags);
        benchmark::DoNotOptimize(d.rows.data());
    }
}

void BM_WriteIndexFiles(benchmark::State& state) {
    const Dictionary& d = fullSet();
    const fs::path dir = scratch("index");
    for (auto _ : state) WriteIndexFiles(d, dir.string());
}

void BM_WriteDatabase(benchmark::State& state) {
    const Dictionary& d = fullSet();
    const fs::path dir = scratch("db");
    for (auto _ : state) {
        // Each pass writes to a path with no database on it; deleting the previous one is part of
        // the measured time.
        fs::remove(dir / "tavena.mdb");
        WriteDatabase(d, (dir / "tavena.mdb").string());
    }
}

void BM_WholeSyntheticBuild(benchmark::State& state) {
    const fs::path dir = scratch("whole");
    for (auto _ : state) {
        std::ostringstream err;
        // Messages the build puts in err become the benchmark's error text when the exit code
        // isn't kExitOk.
        if (BuildSynthetic(kelmar::index::kBuiltInRowCount, dir / "out", err) != kExitOk)
            state.SkipWithError(err.str().c_str());
    }
}

void BM_SampleSource(benchmark::State& state) {
    const fs::path dir = scratch("sample");
    for (auto _ : state) {
        std::ostringstream err;
        if (BuildFromSource(fs::path(ORVELIA_SOURCE_DIR) / "data/sample", dir / "out", err) !=
            kExitOk)
            state.SkipWithError(err.str().c_str());
    }
}

}  // namespace

// The fixed iteration counts stop the library from repeating these long stages until its minimum
// time is reached.
BENCHMARK(BM_GenerateAndLink)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteIndexFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeSyntheticBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SampleSource)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();

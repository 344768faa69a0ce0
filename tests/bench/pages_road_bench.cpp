// The road from a selected row to a written page, per dictionary, on the
// full-size synthetic set; and kelmar-lookup --word as a whole process beside
// the sqlite3 shell running the same queries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"
#include "render/page_files.h"
#include "render/template_store.h"

// Times single row selections in each dictionary mode and reports their median and 99th
// percentile, then times two whole processes against each other. The benchmarks share one Bench,
// whose constructor works in a fixed order: scratch folders, environment, generated set, index,
// data source, record sets, and last the page files and the roads built on them. BM_Road draws its
// rows from Bench, selects them one by one and hands the samples to reportPercentiles. The process
// benchmark takes only a headword and the folders from Bench and starts both programs through
// spawnWait.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using kelmar::render::DictionaryMode;

// Runs a program found through PATH and waits for it to end. Returns its exit status, or -1 when
// it could not be started or was ended by a signal, so 0 alone means success. The arguments come
// by value because posix_spawnp wants pointers to writable strings. With quiet only standard
// output is dropped; error messages still show.
int spawnWait(std::vector<std::string> args, bool quiet = true) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The synthetic set, built once at start, with the record sets open on it.
struct Bench {
    fs::path root;
    // Declared before the roads, which are built on it, so it is destroyed after them.
    kelmar::index::IndexFiles index;
    std::unique_ptr<kelmar::render::PageFiles> pages;
    std::unique_ptr<kelmar::render::LookupRoad> road;
    fs::path memoryPages;
    std::unique_ptr<kelmar::render::PageFiles> diskPages;
    std::unique_ptr<kelmar::render::LookupRoad> diskRoad;

    Bench() {
        root = fs::path(ORVELIA_TEST_TMP) / ("pages-bench-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
        // The program's ring lives in its private runtime folder, a tmpfs on a
        // desktop; the ring on the build disk is measured beside it.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // An unset or empty XDG_RUNTIME_DIR falls back to /dev/shm, and without that to root,
        // where both rings share one disk and the comparison tells nothing.
        const fs::path memory = runtime && *runtime      ? fs::path(runtime)
                                : fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                                         : root;
        memoryPages = memory / ("kelmar-pages-bench-" + std::to_string(getpid()));
        fs::create_directories(memoryPages);
        fs::create_directories(root / "pages");
        // Set before the first child is spawned and the data source registered: children inherit
        // both variables, and unixODBC takes the user's data source file from ODBCINI, so the
        // user's own settings stay out of the run.
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("ODBCINI", (root / "home" / ".odbc.ini").c_str(), 1);
        if (spawnWait({TAVENA_BUILD, "--synthetic", "151973", (root / "set").string()}) != 0)
            throw std::runtime_error("tavena-build --synthetic failed");
        if (!index.Open((root / "set" / "program").string(),
                        kelmar::index::IndexFiles::Locking::Shared))
            throw std::runtime_error("index files");
        kelmar::db::RegisterDataSource((root / "set" / "cd").string() + "/");
        kelmar::render::LoadTemplates();
        kelmar::db::OpenParadigmSets(kelmar::db::Records());
        pages = std::make_unique<kelmar::render::PageFiles>(memoryPages.string() + "/");
        diskPages = std::make_unique<kelmar::render::PageFiles>((root / "pages").string() + "/");
        road = std::make_unique<kelmar::render::LookupRoad>(index, kelmar::db::Records(), *pages);
        diskRoad =
            std::make_unique<kelmar::render::LookupRoad>(index, kelmar::db::Records(), *diskPages);
    }
    ~Bench() {
        // The roads go first, since they are built on the page files removed next. memoryPages
        // usually lies outside root and needs its own removal.
        road.reset();
        diskRoad.reset();
        pages->RemoveAll();
        fs::remove_all(memoryPages);
        fs::remove_all(root);
    }

    // Random rows that have an article in the dictionary (every row does in
    // paradigm and transcription mode).
    std::vector<int> rows(DictionaryMode mode, std::size_t count) {
        // The fixed seed gives the same rows on each run, so results can be compared. Rows may
        // repeat. The loop ends only when count rows are found, so the set must hold marked rows
        // for the mode asked for.
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(0, index.rowCount() - 1);
        std::vector<int> out;
        const bool marked = mode == DictionaryMode::Phraseology ||
                            mode == DictionaryMode::Synonyms || mode == DictionaryMode::Antonyms;
        while (out.size() < count) {
            const int row = pick(random);
            if (!marked || !road->CellMark(row, mode).empty()) out.push_back(row);
        }
        return out;
    }
};

Bench& bench() {
    // Built on the first call, which the benchmarks make before their timed loops, and destroyed
    // at normal exit.
    static Bench b;
    return b;
}

// Sorts the samples in place and reads percentiles by index: 20000 samples give index 10000 for
// the median and 19800 for p99.
void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_Road(benchmark::State& state, DictionaryMode mode, bool onDisk = false) {
    Bench& b = bench();
    kelmar::render::LookupRoad& road = onDisk ? *b.diskRoad : *b.road;
    // Drawn before the loop, so the search for marked rows is not timed.
    const std::vector<int> rows = b.rows(mode, 2000);
    std::vector<double> micros;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        road.SelectRow(rows[i++ % rows.size()], mode);
        // The clock is read before push_back runs, so growth of the vector stays out of the
        // sample, though it counts in the library's own mean.
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    reportPercentiles(state, micros);
}
// The fixed count makes percentiles comparable between modes: 20000 iterations over 2000 rows
// select each drawn row ten times.
BENCHMARK_CAPTURE(BM_Road, paradigm, DictionaryMode::Paradigm)->Iterations(20000);
BENCHMARK_CAPTURE(BM_Road, transcription, DictionaryMode::Transcription)->Iterations(20000);
BENCHMARK_CAPTURE(BM_Road, phraseology, DictionaryMode::Phraseology)->Iterations(20000);
BENCHMARK_CAPTURE(BM_Road, synonyms, DictionaryMode::Synonyms)->Iterations(20000);
BENCHMARK_CAPTURE(BM_Road, antonyms, DictionaryMode::Antonyms)->Iterations(20000);
// ext4 flushes a file truncated and rewritten when it is closed: the ring on
// the build disk pays for that.
BENCHMARK_CAPTURE(BM_Road, paradigm_disk_ring, DictionaryMode::Paradigm, true)->Iterations(20000);

// kelmar-lookup --word in paradigm mode, and the sqlite3 shell running the
// search's and the paradigm record's SELECT for the same word.
void BM_LookupProcessVersusSqliteShell(benchmark::State& state) {
    Bench& b = bench();
    const std::string program = (b.root / "set" / "program").string();
    const std::string cd = (b.root / "set" / "cd").string();
    // The sqlite3 shell opens this file directly, so it is an SQLite database despite its
    // extension.
    const std::string database = cd + "/tavena.mdb";
    const int row = 70000;
    // The command line gets the headword in UTF-8, while the search code is made from the
    // unconverted text.
    const std::string word = kelmar::cp1251::ToUtf8(b.index.ReadHeadwordText(row).text);
    const std::string code = kelmar::render::SearchCode(b.index.ReadHeadwordText(row).text);
    // Two statements in one argument: the first finds one row at or above the code, the second
    // repeats that search as a subquery to fetch the imen record by Field1.
    const std::string queries =
        "SELECT [ID], [Field1], [Field2], [Field3], [Field4], [Field5], [Field6], [Field7], "
        "[Digit] "
        "FROM [nom] WHERE Digit >= '" +
        code +
        "' LIMIT 1;"
        "SELECT * FROM [imen] WHERE Field1 = (SELECT Field1 FROM nom WHERE Digit >= '" +
        code + "' LIMIT 1);";
    std::vector<double> tool, shell;
    // Both programs run in each iteration, so a change in machine load touches both series alike.
    // Each sample spans the process from spawn to exit.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (spawnWait({KELMAR_LOOKUP, "--program-dir", program, "--cd", cd, "--word", word}) != 0)
            state.SkipWithError("kelmar-lookup failed");
        tool.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        start = std::chrono::steady_clock::now();
        if (spawnWait({"sqlite3", database, queries}) != 0) state.SkipWithError("sqlite3 failed");
        shell.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(tool.begin(), tool.end());
    std::sort(shell.begin(), shell.end());
    const double t = tool[tool.size() / 2], s = shell[shell.size() / 2];
    state.counters["lookup_median_ms"] = t;
    state.counters["sqlite3_median_ms"] = s;
    // Above 1 the lookup tool is slower than the shell: medians of 30 ms and 20 ms would give 1.5.
    state.counters["ratio"] = t / s;
}
// The library's own time covers both processes together; the counters tell them apart.
BENCHMARK(BM_LookupProcessVersusSqliteShell)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

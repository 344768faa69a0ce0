// A screenful of the word list (40 rows): the headword text of each row and
// its column-2 marker, as the list asks for them, beside the floor of reading
// the same bytes with plain pread (offset, head, text, marker).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "index/index_files.h"

namespace fs = std::filesystem;
using kelmar::index::Dictionary;
using kelmar::index::IndexFiles;

namespace {

constexpr int kScreen = 40;

// Resolved once, on the first call. A generated set is recognised by its rlist.ind and reused;
// otherwise the folder is cleared and built anew.
const fs::path& programDir() {
    static const fs::path dir = [] {
        if (const char* own = std::getenv("KELMAR_BENCH_PROGRAM")) return fs::path(own);
        const fs::path out = fs::path(INDEX_BENCH_TMP) / "synthetic";
        if (!fs::exists(out / "program" / "rlist.ind")) {
            fs::remove_all(out);
            fs::create_directories(out.parent_path());
            // The single quotes keep paths with spaces in one piece when the shell splits the
            // command.
            const std::string cmd = std::string("'") + TAVENA_BUILD_PATH + "' --synthetic 151973 '" +
                                    out.string() + "'";
            if (std::system(cmd.c_str()) != 0) std::abort();
        }
        return out / "program";
    }();
    return dir;
}

// The upper bound is inclusive and leaves room for a full screen: with 151973 rows the highest top
// is 151933, whose last row is 151972. The fixed seed gives both benchmarks the same tops for the
// same row count.
std::vector<int> screenTops(int rows) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, rows - kScreen);
    std::vector<int> tops(1024);
    for (int& t : tops) t = pick(rng);
    return tops;
}

// One iteration is one screen of 40 rows; opening the files is not timed.
void CellTextSupply(benchmark::State& state) {
    IndexFiles idx;
    if (!idx.Open(programDir().string(), IndexFiles::Locking::Shared)) std::abort();
    const auto tops = screenTops(idx.rowCount());
    std::size_t i = 0;
    for (auto _ : state) {
        const int top = tops[i++ % tops.size()];
        for (int r = top; r < top + kScreen; ++r) {
            benchmark::DoNotOptimize(idx.ReadHeadwordText(r));
            benchmark::DoNotOptimize(idx.HasDictionaryArticle(r, Dictionary::Synonyms));
        }
    }
}
BENCHMARK(CellTextSupply)->Repetitions(5)->ReportAggregatesOnly(true);

// The same reads, with nothing around them.
void PreadFloor(benchmark::State& state) {
    const int ind = ::open((programDir() / "rlist.ind").c_str(), O_RDONLY);
    const int orf = ::open((programDir() / "rlist.orf").c_str(), O_RDONLY);
    // rlist.ind holds one four-byte offset per row, so its size gives the row count.
    const auto tops = screenTops(static_cast<int>(fs::file_size(programDir() / "rlist.ind") / 4));
    std::size_t i = 0;
    for (auto _ : state) {
        const int top = tops[i++ % tops.size()];
        for (int r = top; r < top + kScreen; ++r) {
            // Offset and head are read again for the marker, which makes six reads per row and 240
            // per screen.
            for (int pass = 0; pass < 2; ++pass) {  // text, then the marker
                std::int32_t p = 0, head[2] = {};
                unsigned char text[100];
                ::pread(ind, &p, 4, static_cast<off_t>(r) * 4);
                ::pread(orf, head, 8, p);
                // The text follows the 8-byte head, and head[1] is its length; the remainder keeps
                // the read within the 100-byte buffer. With p = 1000 and length 12, the text is at
                // 1008 to 1019 and the marker pass reads four bytes at 1024.
                if (pass == 0) ::pread(orf, text, static_cast<std::size_t>(head[1]) % 101, p + 8);
                else ::pread(orf, text, 4, p + 12 + head[1]);
                benchmark::DoNotOptimize(text);
            }
        }
    }
    ::close(ind);
    ::close(orf);
}
BENCHMARK(PreadFloor)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

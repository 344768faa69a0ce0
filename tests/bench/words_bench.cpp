// On the full-size synthetic set: "did you mean" for mistyped headwords
// (median and p99 of a suggestion list), and the word index over the texts
// of the articles (its build beside the form index's, and a look-up).
//
// The data set: the folder named by KELMAR_BENCH_SET (holding program/ and
// cd/), or else 151973 headwords generated with tavena-build into a scratch
// folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "index/article_words.h"
#include "index/form_index.h"
#include "index/suggestions.h"
#include "tests/bench/full_set.h"
#include "tests/bench/idle_slices.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLookups = 5000;

struct World : bench::FullSet {
    std::string formPath = (fs::path(WORDS_BENCH_TMP) / "forms.idx").string();
    kelmar::index::FormIndex forms;
    double formBuildMs = 0;
    World() : FullSet(WORDS_BENCH_TMP) {
        const Clock::time_point t0 = Clock::now();
        kelmar::index::BuildFormIndex(source, files.rowCount(), formPath);
        formBuildMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (forms.Open(formPath, source) != kelmar::index::FormIndex::OpenResult::Ok) std::exit(1);
    }
};
World& world() {
    static World w;
    return w;
}

// One slip in a headword: a letter doubled, dropped, swapped with the next,
// or replaced by another.
std::string typo(const std::string& utf8, std::mt19937& random) {
    std::u32string s;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = kelmar::cp1251::NextUtf8(utf8, i);
        if (c != U'\u0301') s += c;
    }
    if (s.size() < 2) return utf8;
    const std::size_t at = random() % (s.size() - 1);
    switch (random() % 4) {
        case 0:
            s.insert(at, 1, s[at]);
            break;
        case 1:
            s.erase(at, 1);
            break;
        case 2:
            std::swap(s[at], s[at + 1]);
            break;
        default:
            s[at] = U'а' + static_cast<char32_t>(random() % 32);
            break;
    }
    std::string out;
    for (const char32_t c : s) kelmar::cp1251::AppendUtf8(out, c);
    return out;
}

void BM_Suggestions(benchmark::State& state) {
    World& w = world();
    Clock::time_point t0 = Clock::now();
    const kelmar::index::Suggester suggester(w.forms);
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::mt19937 random(11);
    std::vector<std::string> words;
    for (int i = 0; i < kLookups; ++i) {
        const int row = static_cast<int>(random() % static_cast<unsigned>(w.files.rowCount()));
        words.push_back(typo(kelmar::cp1251::ToUtf8(w.files.ReadHeadwordText(row).text), random));
    }
    std::vector<double> us;
    std::size_t offered = 0;
    for (auto _ : state) {
        us.clear();
        for (const std::string& word : words) {
            t0 = Clock::now();
            offered += suggester.Suggest(word).size();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["load_ms"] = loadMs;
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
    state.counters["offered_per_word"] =
        static_cast<double>(offered) / static_cast<double>(words.size());
}
BENCHMARK(BM_Suggestions)->Unit(benchmark::kMillisecond)->Iterations(1);

// The word index over the articles: its build right after the form index's
// (the two together are what a first start waits for at idle time), its size
// and its check at once.
void BM_ArticleWordsBuild(benchmark::State& state) {
    World& w = world();
    const std::string path = (fs::path(WORDS_BENCH_TMP) / "words.idx").string();
    double buildMs = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        kelmar::index::BuildArticleWords(w.source, w.forms, path);
        buildMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    kelmar::index::ArticleWords words;
    const Clock::time_point t0 = Clock::now();
    words.Open(path, w.source);
    state.counters["open_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.counters["build_ms"] = buildMs;
    state.counters["form_index_build_ms"] = w.formBuildMs;
    state.counters["both_ms"] = buildMs + w.formBuildMs;
    state.counters["units"] = static_cast<double>(words.unitCount());
    state.counters["bytes_on_disk"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_ArticleWordsBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program's way: slices of 8 ms at idle time; the longest is what a
// selection may wait for it.
void BM_ArticleWordsBuildInSlices(benchmark::State& state) {
    World& w = world();
    const std::string path = (fs::path(WORDS_BENCH_TMP) / "words-sliced.idx").string();
    bench::MeasureIdleSlices(
        state, [&] { return kelmar::index::ArticleWordsBuilder(w.source, w.forms, path); });
}
BENCHMARK(BM_ArticleWordsBuildInSlices)->Unit(benchmark::kMillisecond)->Iterations(1);

// A look-up of a typed word through the form index to the units holding it:
// headwords of random rows, a form of them, and words that are no form.
void BM_ArticleWordsLookUp(benchmark::State& state) {
    World& w = world();
    const std::string path = (fs::path(WORDS_BENCH_TMP) / "words.idx").string();
    kelmar::index::ArticleWords words;
    if (words.Open(path, w.source) != kelmar::index::ArticleWords::OpenResult::Ok)
        kelmar::index::BuildArticleWords(w.source, w.forms, path);
    if (!words.isOpen() &&
        words.Open(path, w.source) != kelmar::index::ArticleWords::OpenResult::Ok) {
        state.SkipWithError("no word index");
        return;
    }
    std::mt19937 random(13);
    std::vector<std::string> typed;
    for (int i = 0; i < 20000; ++i) {
        const int row = static_cast<int>(random() % static_cast<unsigned>(w.files.rowCount()));
        std::string word = kelmar::cp1251::ToUtf8(w.files.ReadHeadwordText(row).text);
        if (i % 4 == 3) word += "щщ";  // no such word
        typed.push_back(word);
    }
    std::vector<double> us;
    std::size_t hits = 0;
    for (auto _ : state) {
        us.clear();
        for (const std::string& word : typed) {
            const Clock::time_point t0 = Clock::now();
            hits += words.Find(w.forms, word).size();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
    state.counters["hits_per_word"] = static_cast<double>(hits) / static_cast<double>(typed.size());
}
BENCHMARK(BM_ArticleWordsLookUp)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

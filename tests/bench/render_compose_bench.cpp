// Composition cost without the database: the encoder over a full-length
// stored value, and the biggest template filled with 26 forms.
#include <benchmark/benchmark.h>

#include <string>

#include "core/cp1251.h"
#include "render/page_text.h"
#include "render/paradigm_layouts.h"
#include "render/paradigm_page.h"
#include "render/template_store.h"

using namespace kelmar::render;

namespace {

// Stored Cyrillic with stress marks, about length bytes (255 is the longest a
// field holds, 16 a usual form).
std::string storedValue(std::size_t length) {
    std::string v;
    const std::string word = kelmar::cp1251::FromUtf8("пере\"писування ");
    while (v.size() < length) v += word;
    v.resize(length);
    return v;
}

void BM_UkrToUtf8(benchmark::State& state) {
    const std::string value = storedValue(static_cast<std::size_t>(state.range(0)));
    std::string out;
    for (auto _ : state) {
        UkrToUtf8(value.c_str(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_UkrToUtf8)->Arg(16)->Arg(255);

// What the composer does between the requery and the write, for type 6.
void BM_FillVerbTemplate(benchmark::State& state) {
    LoadTemplates();
    const ParadigmType& type = *FindParadigmType(6);
    const std::string value = storedValue(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string page = Template(type.templateId);
        Substitute(page, "*[text]", "");
        Substitute(page, "[gram]", UkrToUtf8(value));
        Substitute(page, "[(sem comment)]", UkrToUtf8(value));
        Substitute(page, "[WORD]", UkrToUtf8(value));
        for (int k = 1; k <= type.formCount; ++k)
            Substitute(page, "Field__" + std::to_string(k), UkrToUtf8(value));
        benchmark::DoNotOptimize(page.data());
    }
    ReleaseTemplates();
}
BENCHMARK(BM_FillVerbTemplate)->Arg(16)->Arg(255);

void BM_IndeclinablePage(benchmark::State& state) {
    const std::string word = kelmar::cp1251::FromUtf8("приблизно");
    const std::string comment = kelmar::cp1251::FromUtf8("про кількість");
    for (auto _ : state) benchmark::DoNotOptimize(IndeclinablePage(word, 2, comment, 31));
}
BENCHMARK(BM_IndeclinablePage);

}  // namespace

BENCHMARK_MAIN();

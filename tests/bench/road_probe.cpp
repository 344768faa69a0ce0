// A fixed workload for instruction counts: 200 selections in one dictionary
// (or 200 searches), on a built data set. Run under callgrind with the
// collection toggled on SelectRow or SearchRow, so the count per call is a
// figure that stays put between runs (tests/bench/callgrind_counts.sh).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "db/data_source.h"
#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"
#include "render/page_files.h"
#include "render/template_store.h"

namespace fs = std::filesystem;
using kelmar::render::DictionaryMode;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: road_probe SET-DIR PAGE-DIR paradigm|transcription|phraseology|synonyms|antonyms|search\n");
        return 2;
    }
    const fs::path set = argv[1];
    const std::string what = argv[3];
    kelmar::index::IndexFiles index;
    if (!index.Open((set / "program").string(), kelmar::index::IndexFiles::Locking::Shared)) return 1;
    kelmar::db::RegisterDataSource((set / "cd").string() + "/");
    kelmar::render::LoadTemplates();
    kelmar::db::OpenParadigmSets(kelmar::db::Records());
    kelmar::render::PageFiles pages(std::string(argv[2]) + "/");
    kelmar::render::LookupRoad road(index, kelmar::db::Records(), pages);

    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, index.rowCount() - 1);
    constexpr int kCalls = 200;
    if (what == "search") {
        for (int i = 0; i < kCalls; ++i) road.SearchRow(index.ReadHeadwordText(pick(random)).text);
    } else {
        const DictionaryMode mode = what == "paradigm"        ? DictionaryMode::Paradigm
                                    : what == "transcription" ? DictionaryMode::Transcription
                                    : what == "phraseology"   ? DictionaryMode::Phraseology
                                    : what == "synonyms"      ? DictionaryMode::Synonyms
                                                              : DictionaryMode::Antonyms;
        for (int done = 0; done < kCalls;) {
            const int row = pick(random);
            // In the article dictionaries only rows with an article count.
            if (mode != DictionaryMode::Paradigm && mode != DictionaryMode::Transcription &&
                road.CellMark(row, mode).empty())
                continue;
            road.SelectRow(row, mode);
            ++done;
        }
    }
    pages.RemoveAll();
    kelmar::render::ReleaseTemplates();
    return 0;
}

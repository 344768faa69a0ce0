// The index reader over arbitrary contents of its four files.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "index/index_files.h"

namespace {

// One folder per process for the four files, gone again when the run ends.
struct WorkDir {
    // The process number keeps fuzzers running side by side from overwriting each other's files.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kelmar-fuzz-index-" + std::to_string(::getpid()));
    WorkDir() { std::filesystem::create_directories(path); }
    ~WorkDir() {
        // The error code overload doesn't throw on a failed removal, which would end the process
        // from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& workDir() {
    // Built on the first call and destroyed at normal exit, so all inputs of a run reuse one
    // folder.
    static const WorkDir dir;
    return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    for (const char* name : {"rlist.ind", "rlist.orf", "tlist.ind"}) {
        const std::string bytes = in.ConsumeRandomLengthString(4096);
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before Open reads it.
        std::ofstream(workDir() / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string last = in.ConsumeRemainingBytesAsString();
    std::ofstream(workDir() / "tlist.orf", std::ios::binary | std::ios::trunc) << last;

    kelmar::index::IndexFiles idx;
    if (!idx.Open(workDir().string(), kelmar::index::IndexFiles::Locking::Shared)) return 0;
    // At most 64 rows are read, to keep each input quick. The loop starts at -1 and includes rows,
    // so small files are also asked for a row on either side of the range.
    const int rows = idx.rowCount() < 64 ? idx.rowCount() : 64;
    for (int r = -1; r <= rows; ++r) {
        (void)idx.ReadArticleNumber(r);
        (void)idx.ReadHeadwordText(r);
        (void)idx.HasDictionaryArticle(r, kelmar::index::Dictionary::Phraseology);
        (void)idx.HasDictionaryArticle(r, kelmar::index::Dictionary::Synonyms);
        (void)idx.HasDictionaryArticle(r, kelmar::index::Dictionary::Antonyms);
        (void)idx.ReadTranscription(r);
    }
    for (int letter = 0; letter <= 34; ++letter) (void)idx.letterPosition(letter);
    return 0;
}

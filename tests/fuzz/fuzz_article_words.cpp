// The reader of the word index over the articles, over arbitrary file
// contents (the checksum put right in half of the runs, so the checks behind
// it are reached too); and the words of an arbitrary stored text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "index/article_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool fixChecksum = data[0] & 1;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    (void)kelmar::index::ArticleTextWords(bytes);
    if (fixChecksum && bytes.size() >= kelmar::index::kArticleWordsChecksumOffset + 8) {
        const std::uint64_t sum = kelmar::index::FormIndexChecksum(bytes);
        std::memcpy(bytes.data() + kelmar::index::kArticleWordsChecksumOffset, &sum, sizeof sum);
    }
    kelmar::index::ArticleWords words;
    if (words.OpenBytes(bytes) != kelmar::index::ArticleWords::OpenResult::Ok) return 0;
    std::vector<int> rows = {-1, 0, 1, 2, 100, 1 << 24, 0x7FFFFFFF};
    for (std::size_t i = 0; i + 4 <= bytes.size() && rows.size() < 64; i += 97) {
        std::int32_t row;
        std::memcpy(&row, bytes.data() + i, sizeof row);
        rows.push_back(row);
    }
    for (const auto& hit : words.ForHeadwords(rows)) (void)hit.title.size();
    return 0;
}

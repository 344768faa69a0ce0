// The dictionary source parsers on any bytes: they report, never crash.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/tavena_build/source_parser.h"

// Gives the same bytes to the word parser and then to the article parser once per listed kind.
// Each call gets new output and diagnostics, so nothing carries over; the results are dropped, as
// only a crash counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace kelmar::builder;
    {
        std::vector<SourceHeadword> words;
        Diagnostics diags;
        ParseWords("fuzz.txt", text, words, diags);
    }
    for (ArticleKind kind : {ArticleKind::Phraseology, ArticleKind::Synonyms, ArticleKind::Antonyms}) {
        std::vector<SourceArticle> articles;
        Diagnostics diags;
        ParseArticles("fuzz.txt", text, kind, articles, diags);
    }
    return 0;
}

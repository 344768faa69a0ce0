// The builder's parsers, checks and linking on arbitrary bytes: the first
// half of the input is a words file, the rest an articles file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/tavena_build/compiler.h"
#include "tools/tavena_build/source_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelmar::builder;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::string_view words = all.substr(0, size / 2), articles = all.substr(size / 2);
    Source source;
    Diagnostics diags;
    ParseWords("w.txt", words, source.words, diags);
    const auto kind =
        size ? static_cast<ArticleKind>(data[0] % kArticleKindCount) : ArticleKind::Synonyms;
    ParseArticles("a.txt", articles, kind, source.articles[static_cast<std::size_t>(kind)], diags);
    source.startPage = {"k.htm", std::string(articles)};
    Dictionary dict;
    Compile(source, dict, diags);
    for (const Diagnostic& d : diags.items()) (void)FormatDiagnostic(d);
    return 0;
}

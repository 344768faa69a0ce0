// The syntax of source files. Both parsers take a whole file as a buffer,
// append what they read, and report every mistake into diags; they never
// throw or exit, so they can run on any bytes.
#pragma once

#include <string_view>
#include <vector>

#include "tools/tavena_build/source.h"

namespace kelmar::builder {

// A words file: blocks of "word: ..." followed by "key: value" fields and
// "cell = form" lines.
void ParseWords(const std::string& file, std::string_view text, std::vector<SourceHeadword>& out,
                Diagnostics& diags);

// An articles file: "article: name" (then "table: N" for phraseology), then
// the HTML lines of the article.
void ParseArticles(const std::string& file, std::string_view text, ArticleKind kind,
                   std::vector<SourceArticle>& out, Diagnostics& diags);

}  // namespace kelmar::builder

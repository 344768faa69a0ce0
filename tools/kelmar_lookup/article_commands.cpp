/*
 * Finds the articles that hold a word through an index of article words kept in the cache folder.
 * OpenArticleWords makes that index ready, building it with the help of the open form index when
 * the cached one does not open, and RunInArticles then queries it with the same form index. Hits
 * are filtered by dictionary first, so both the output and the exit code speak of the chosen
 * dictionary alone.
 */
#include "tools/kelmar_lookup/article_commands.h"

#include <ostream>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "index/article_words.h"
#include "index/form_index.h"
#include "render/page_text.h"
#include "tools/kelmar_lookup/form_commands.h"

namespace kelmar::lookup {
namespace {

// Indexed by the numeric value of index::Dictionary, so the names must keep the order of its
// enumerators, and a new dictionary needs its name here.
constexpr std::string_view kDictionaryNames[] = {"phraseology", "synonyms", "antonyms"};

std::string_view nameOf(index::Dictionary d) {
    return kDictionaryNames[static_cast<std::size_t>(d)];
}

}  // namespace

void OpenArticleWords(index::ArticleWords& words, const index::FormIndex& forms,
                      const std::string& databasePath, const std::string& programDir) {
    const index::FormIndexSource source = index::DescribeFormIndexSource(databasePath, programDir);
    const std::string path = index::ArticleWordsCachePath(source.databasePath);
    if (path.empty()) throw FileError({}, "no cache folder: set HOME or XDG_CACHE_HOME");
    if (words.Open(path, source) == index::ArticleWords::OpenResult::Ok) return;
    // The builder is given the path but not words, so its result has to be opened before it can be
    // queried.
    index::BuildArticleWords(source, forms, path);
    if (words.Open(path, source) != index::ArticleWords::OpenResult::Ok)
        throw FileError(path, "the word index just built cannot be read");
}

int RunInArticles(const std::string& word, std::optional<index::Dictionary> only, bool json,
                  const index::FormIndex& forms, const index::ArticleWords& words,
                  std::ostream& out) {
    std::vector<index::ArticleHit> hits;
    for (index::ArticleHit& hit : words.Find(forms, word))
        if (!only || hit.dictionary == *only) hits.push_back(std::move(hit));
    if (json) out << '[';
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const index::ArticleHit& hit = hits[i];
        const std::optional<index::FormHeadword> head = forms.Headword(hit.row);
        // A row without a headword gets an empty field, so the line keeps its four columns.
        const std::string headword = head ? ShownHeadword(*head) : std::string();
        const std::string title = render::UkrToUtf8(hit.title);
        if (json) {
            out << (i ? ",\n " : "") << "{\"row\":" << hit.row
                << ",\"headword\":" << JsonString(headword) << ",\"dict\":\""
                << nameOf(hit.dictionary) << "\",\"title\":" << JsonString(title) << '}';
        } else {
            out << hit.row << '\t' << headword << '\t' << nameOf(hit.dictionary) << '\t' << title
                << '\n';
        }
    }
    if (json) out << "]\n";
    return hits.empty() ? 1 : 0;
}

}  // namespace kelmar::lookup

// kelmar-lookup --in-articles WORD: the phraseological units, synonym and
// antonym articles holding any form of WORD, through the word index over the
// articles (built beside the form index on first need).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "index/index_files.h"

namespace kelmar::index {
class ArticleWords;
class FormIndex;
}  // namespace kelmar::index

namespace kelmar::lookup {

// Opens the word index of the data set from the cache folder, building it
// first when it is missing, stale or damaged; forms is the open form index.
// Throws kelmar::FileError and kelmar::DatabaseError.
void OpenArticleWords(index::ArticleWords& words, const index::FormIndex& forms,
                      const std::string& databasePath, const std::string& programDir);

// One line per unit or article: the headword's row, the headword, the
// dictionary ("phraseology", "synonyms", "antonyms") and the unit's title,
// tab-separated; or a JSON array of the same. Only one dictionary when only
// is set. Returns the exit code: 0, or 1 when none holds the word.
int RunInArticles(const std::string& word, std::optional<index::Dictionary> only, bool json,
                  const index::FormIndex& forms, const index::ArticleWords& words,
                  std::ostream& out);

}  // namespace kelmar::lookup

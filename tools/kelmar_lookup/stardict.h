// kelmar-lookup --stardict: one dictionary as StarDict files (.ifo, .idx,
// .dict.dz in dictzip's format, .syn with the inflected forms), for sdcv,
// goldendict and the other StarDict readers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar::index {
class IndexFiles;
enum class Dictionary;
}  // namespace kelmar::index

namespace kelmar::lookup {

struct StarDictArticle {
    std::string word;  // UTF-8
    std::string text;  // UTF-8 plain text
    std::int32_t article = 0;
};

struct StarDictForm {
    std::string form;  // UTF-8, as the paradigm's cell spells it
    std::int32_t article = 0;
};

// StarDict's order of words: ASCII letters compared without case, then bytes.
int StarDictCompare(std::string_view a, std::string_view b);

// The dictzip form of data: gzip with the "RA" extra field, chunks of
// kDictzipChunk bytes each compressed on its own. Throws std::length_error
// when data needs more chunks than the field holds.
inline constexpr std::size_t kDictzipChunk = 58315;
std::string Dictzip(std::string_view data);

// Writes folder/name.{idx,dict.dz,syn} and last name.ifo, each through a new
// temporary file renamed into place. Articles of the same word make one
// entry, in their order. A form goes into .syn for the entry of every article
// of its article number, unless it spells that entry's word. Throws
// kelmar::FileError, also when there is no article.
// Returns the .ifo's path and its counts.
struct StarDictWritten {
    std::string ifoPath;
    std::size_t words = 0, forms = 0;
};
StarDictWritten WriteStarDict(const std::string& folder, const std::string& name,
                              const std::string& bookname, std::vector<StarDictArticle> articles,
                              const std::vector<StarDictForm>& forms);

// Every form of every paradigm record of the open data source, stress marks
// dropped, variants of a cell apart. Throws kelmar::DatabaseError.
std::vector<StarDictForm> ParadigmForms();

// The dictionary's articles in row order, through page(row) (nullptr: none),
// rows without an article in dictionary (when given) left out.
using RowPageFn = std::function<const std::string*(int row)>;
std::vector<StarDictArticle> CollectArticles(const index::IndexFiles& files,
                                             const index::Dictionary* dictionary,
                                             const RowPageFn& page);

}  // namespace kelmar::lookup

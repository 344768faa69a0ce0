// The word index over the texts of the articles: every word of every
// phraseological unit, synonym and antonym article (its stored text, tags
// left out), mapped through the form index to the headwords it is a form of;
// for each such headword, the units and articles holding one of its forms.
// A look-up of a word goes through the form index again: руки → рука →
// «як без рук», «рука́ об ру́ку», ...
//
// Cached beside the form index (words-*.idx for forms-*.idx), keyed by the
// same files, built right after it by the same road: read through pread,
// written to a new temporary file then renamed, checked in steps. A file
// that is short, damaged, of another version or built from other files is
// never trusted; losing it loses nothing.
//
// File layout (little-endian), each part 8-byte aligned, in this order:
//   header (magic "KLMWORDS", version, sizes, checksum, source key, offsets)
//   the database path
//   units:    per unit or article: its headword's row, the stored article's
//             number and table, its place among the headword's units, its title
//   titles:   the titles (Windows-1251, stress marks as double quotes)
//   keys:     per headword with units: (row, first posting), rows ascending,
//             plus one closing key
//   postings: unit numbers, ascending within a key
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/form_index.h"
#include "index/index_files.h"
#include "index/pread_file.h"

namespace kelmar::index {

// words-<the form index's name>, in the same folder; empty when that is.
std::string ArticleWordsCachePath(const std::string& databasePath);

struct ArticleHit {
    Dictionary dictionary = Dictionary::Phraseology;
    int row = 0;    // the headword the unit or article is filed under
    int place = 0;  // the unit's place on the headword's page, from 0 (0xFFFF: not on it)
    std::int32_t article = 0;  // its record: the ID in FArticle<litera>, ASin or AAnt
    int litera = 0;            // the letter of the FArticle table (phraseology)
    std::string title;         // Windows-1251, stress marks as double quotes
};

// Opened and checked as a CheckedIndexFile, as the form index is.
class ArticleWords : public CheckedIndexFile {
public:
    ArticleWords();
    ~ArticleWords() override;

    std::size_t unitCount() const;

    // The units and articles holding a form of a headword of these rows, in
    // dictionary order, then by headword row and place; each once (under a
    // headword of rows when it is filed under one).
    std::vector<ArticleHit> ForHeadwords(const std::vector<int>& rows) const;
    // The same for a typed word (UTF-8): its headwords by the form index.
    std::vector<ArticleHit> Find(const FormIndex& forms, std::string_view typedUtf8) const;

private:
    std::optional<OpenResult> checkHeader(const FormIndexSource* expected) override;
    std::uint64_t storedChecksum() const override;
    std::optional<OpenResult> verifyParts(std::chrono::steady_clock::time_point deadline) override;
    void closeParts() override;
    std::optional<ArticleHit> unit(std::uint32_t number) const;

    struct Header;
    struct Verification;
    std::unique_ptr<Header> m_header;
    std::unique_ptr<Verification> m_verification;
};

// Where the checksum is stored in the file.
inline constexpr std::size_t kArticleWordsChecksumOffset = kCheckedFileChecksumOffset;

// Builds the index in steps, reading through its own record sets; forms must
// be the open form index of the same data set, and stay open meanwhile.
class ArticleWordsBuilder {
public:
    ArticleWordsBuilder(FormIndexSource source, const FormIndex& forms, std::string outputPath);
    ~ArticleWordsBuilder();
    ArticleWordsBuilder(const ArticleWordsBuilder&) = delete;
    ArticleWordsBuilder& operator=(const ArticleWordsBuilder&) = delete;

    // Works for about budget, then returns; true once the file is in place.
    // Throws kelmar::DatabaseError and kelmar::FileError.
    bool Step(std::chrono::steady_clock::duration budget);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

void BuildArticleWords(const FormIndexSource& source, const FormIndex& forms,
                       const std::string& outputPath);

// The words of a stored article (UTF-8 HTML) or title (Windows-1251), as
// Windows-1251 words without stress marks; tags, comments and entities are
// no words.
std::vector<std::string> ArticleTextWords(std::string_view utf8Html);

}  // namespace kelmar::index

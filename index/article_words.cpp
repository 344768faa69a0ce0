/*
 * Builds and reads a file that leads from a headword's row to the phraseology, synonym and antonym
 * articles whose text holds one of its forms. The builder goes through its stages in order: it
 * maps articles to rows, reads each table, turns the words of the texts into rows through the
 * FormIndex, then sorts, assembles and writes the file in memory order. The reader checks the
 * header, then the keys in slices, and answers a look-up by binary search over the keys, from
 * there to the postings and on to the unit records. Both halves share the record structs below, so
 * their layout is the file format.
 */
#include "index/article_words.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/cp1251.h"
#include "core/errors.h"
#include "core/letter_code.h"
#include "db/record_types.h"
#include "db/recordset.h"
#include "index/checked_index_file.h"
#include "index/suggestions.h"
#include "render/page_text.h"

namespace kelmar::index {
namespace {

using Clock = std::chrono::steady_clock;

// Eight characters exactly, with no closing zero.
constexpr char kMagic[8] = {'K', 'L', 'M', 'W', 'O', 'R', 'D', 'S'};
constexpr std::uint32_t kVersion = 1;
// A title's length is stored in one byte, so this cannot grow without a change to UnitRecord.
constexpr std::size_t kMaxTitle = 255;

// Copied to and from the file byte for byte. The parts follow it in the order path, units, titles,
// keys, postings, and each offset counts from the start of the file.
struct FileHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t headerSize;
    std::uint64_t fileSize;
    std::uint64_t checksum;  // at kArticleWordsChecksumOffset
    std::uint64_t databaseSize;
    std::int64_t databaseModifiedNs;
    std::uint64_t indexSizes[4];
    std::uint32_t pathLength;
    std::uint32_t unitCount;
    std::uint32_t keyCount;  // without the closing key
    std::uint32_t postingCount;
    std::uint64_t pathOffset, unitsOffset, titlesOffset, titlesSize, keysOffset, postingsOffset;
};
// A field added or widened ahead of the checksum stops the build here instead of moving the
// checksum in the file.
static_assert(offsetof(FileHeader, checksum) == kArticleWordsChecksumOffset);

// One filing of an article under a headword. Its title lies in the shared titles block,
// titleLength bytes from titleOffset, without a closing zero.
struct UnitRecord {
    std::uint32_t row;
    std::int32_t article;
    std::uint32_t titleOffset;
    std::uint16_t place;
    std::uint8_t titleLength;
    std::uint8_t dictionary;
    std::uint8_t litera;
    // Spelled out so that the bytes that round the record up to 20 are a named field, which the
    // builder sets to zero.
    std::uint8_t pad[3];
};
static_assert(sizeof(UnitRecord) == 20);

// A key's postings run from its firstPosting up to that of the next key. With {3, 0}, {7, 2} and
// the closing {kNoRow, 5}, row 3 has postings 0 and 1, and row 7 has 2 to 4.
struct KeyRecord {
    std::uint32_t row;
    std::uint32_t firstPosting;
};

// The row of the closing key, which ends the last real key's postings.
constexpr std::uint32_t kNoRow = UINT32_MAX;
// The place of a unit the page leaves out (its article record is missing).
constexpr int kNoPlace = 0xFFFF;

// UTF-8 with combining stress to Windows-1251 with the stored stress mark.
std::string storedText(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = cp1251::NextUtf8(utf8, i);
        // The combining accent follows its vowel in UTF-8, and the mark takes the same place in
        // the stored text.
        out += c == U'\u0301' ? '"' : static_cast<char>(cp1251::FromUnicode(c));
    }
    return out;
}

// The title of a synonym or antonym article: the text of its first
// paragraph, tags left out, spaces made single.
std::string articleTitle(std::string_view html) {
    std::string text;
    bool inTag = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<') {
            // A paragraph with no text yet does not end the search: "<p></p><p>Big
            // <b>red</b></p>" gives "Big red".
            if (html.substr(i, 4) == "</p>" && !text.empty()) break;
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
            if (!space)
                text += c;
            else if (!text.empty() && text.back() != ' ')
                text += ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Converted before the cut, so the limit counts one-byte characters and cannot split a UTF-8
    // sequence.
    std::string stored = storedText(text);
    if (stored.size() > kMaxTitle) stored.resize(kMaxTitle);
    return stored;
}

}  // namespace

// Puts the file beside the form index and names it after that: "dir/forms-ab" gives
// "dir/words-ab", and a name without the prefix just gains "words-". Without a form index path, or
// without a slash in it, the result is empty.
std::string ArticleWordsCachePath(const std::string& databasePath) {
    const std::string forms = FormIndexCachePath(databasePath);
    const std::size_t slash = forms.rfind('/');
    if (forms.empty() || slash == std::string::npos) return {};
    std::string name = forms.substr(slash + 1);
    if (name.starts_with("forms-")) name = name.substr(6);
    return forms.substr(0, slash + 1) + "words-" + name;
}

// Returns the words in Windows-1251, in text order and with repeats. Tags, comments, entities and
// anything else that is not part of a word end the word before them.
std::vector<std::string> ArticleTextWords(std::string_view utf8Html) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        // A run that gives no letter code could not be looked up, so it is dropped.
        if (!LetterCode(word).empty()) words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < utf8Html.size();) {
        const char lead = utf8Html[i];
        if (lead == '<') {
            // A tag or a comment (a comment holds the cross-reference's number).
            const bool comment = utf8Html.substr(i, 4) == "<!--";
            // A comment may hold a > of its own, so its end is sought as a whole; stopping at the
            // first > would let the rest of the comment in as words.
            const std::size_t end = comment ? utf8Html.find("-->", i) : utf8Html.find('>', i);
            flush();
            // A tag that does not end takes the rest of the text with it; the words found so far
            // are kept.
            if (end == std::string_view::npos) break;
            i = end + (comment ? 3 : 1);
            continue;
        }
        if (lead == '&') {
            const std::size_t end = utf8Html.find(';', i);
            flush();
            // An entity is skipped when its semicolon is at most 10 bytes on, as in &nbsp; where
            // it is 5. Otherwise the & alone is a separator and the text after it is read as
            // usual.
            if (end != std::string_view::npos && end - i <= 10) {
                i = end + 1;
                continue;
            }
            ++i;
            continue;
        }
        const char32_t c = cp1251::NextUtf8(utf8Html, i);
        // The stress mark is passed over without ending the word, so a stressed word stays in one
        // piece.
        if (c == U'\u0301') continue;
        const unsigned char byte = cp1251::FromUnicode(c);
        if (LetterNumber(byte) != 0) {
            // The three apostrophes become one, so that spellings differing just in that sign give
            // the same word. One is taken after a word has begun; before a word it is an opening
            // quote and separates.
            word += static_cast<char>(byte);
        } else if (!word.empty() && (c == U'\'' || c == U'\u2019' || c == U'\u02BC')) {
            word += '\'';
        } else {
            flush();
        }
    }
    flush();
    return words;
}

// --- Reader --------------------------------------------------------------------

struct ArticleWords::Header : FileHeader {};

// How far verifyParts has come, kept between its calls. The key before is remembered as well,
// since the order must hold across the edge of two chunks.
struct ArticleWords::Verification {
    std::uint64_t nextKey = 0;
    KeyRecord previous{0, 0};
};

ArticleWords::ArticleWords() = default;
ArticleWords::~ArticleWords() { Close(); }

void ArticleWords::closeParts() {
    m_header.reset();
    m_verification.reset();
}

std::size_t ArticleWords::unitCount() const { return isOpen() ? m_header->unitCount : 0; }

// Needs the header in place, so it may be called after checkHeader has passed and until
// closeParts.
std::uint64_t ArticleWords::storedChecksum() const { return m_header->checksum; }

// Returns nothing when the header passes, and then leaves m_header and a fresh m_verification for
// verifyParts. Any other result is the final verdict and leaves both as they were. Without an
// expected source, the comparison with the database is left out.
std::optional<ArticleWords::OpenResult> ArticleWords::checkHeader(const FormIndexSource* expected) {
    auto h = std::make_unique<Header>();
    if (!m_file.read(0, sizeof(FileHeader), static_cast<FileHeader*>(h.get())) ||
        !checked_file::HeaderFits<FileHeader>(*h, kMagic, kVersion, m_file.size()))
        return OpenResult::Damaged;
    // Each part where the one before ends; none larger than its records allow.
    if (h->titlesSize > std::uint64_t{kMaxTitle} * h->unitCount ||
        h->keyCount > static_cast<std::uint32_t>(kMaxFormIndexRows))
        return OpenResult::Damaged;
    // The products are taken in 64 bits so that large counts cannot wrap. The keys count one more
    // for the closing key, and the file must end exactly where the postings do, which is why the
    // builder does not pad them.
    checked_file::PartChain parts;
    if (!parts.next(0, sizeof(FileHeader)) || !parts.next(h->pathOffset, h->pathLength) ||
        !parts.next(h->unitsOffset, std::uint64_t{h->unitCount} * sizeof(UnitRecord)) ||
        !parts.next(h->titlesOffset, h->titlesSize) ||
        !parts.next(h->keysOffset, (std::uint64_t{h->keyCount} + 1) * sizeof(KeyRecord)) ||
        h->postingsOffset != parts.end() ||
        h->fileSize != h->postingsOffset + std::uint64_t{h->postingCount} * sizeof(std::uint32_t))
        return OpenResult::Damaged;
    if (expected) {
        if (const auto verdict = checked_file::CheckSource<FileHeader>(*h, m_file, *expected))
            return verdict;
    }
    m_header = std::move(h);
    m_verification = std::make_unique<Verification>();
    return std::nullopt;
}

// Returns nothing when the deadline has passed with keys still to check; the next call goes on
// from there. At least one chunk of 32768 keys is checked a call, so even a deadline already past
// makes progress.
std::optional<ArticleWords::OpenResult> ArticleWords::verifyParts(Clock::time_point deadline) {
    const Header& h = *m_header;
    Verification& v = *m_verification;
    // Rows ascending, postings running forward to the closing key's count.
    constexpr std::size_t kPerChunk = (256 << 10) / sizeof(KeyRecord);
    std::vector<KeyRecord> keys;
    // Less than or equal, as the closing key at index keyCount is checked too.
    while (v.nextKey <= h.keyCount) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(kPerChunk, h.keyCount + 1 - v.nextKey));
        keys.resize(n);
        if (!m_file.read(h.keysOffset + v.nextKey * sizeof(KeyRecord), n * sizeof(KeyRecord),
                         keys.data()))
            return OpenResult::Damaged;
        for (std::size_t i = 0; i < n; ++i) {
            const KeyRecord& key = keys[i];
            const bool closing = v.nextKey + i == h.keyCount;
            // The first key has no row before it. Compared with the initial 0 in previous, a first
            // key for row 0 would be refused.
            const bool rowOrder = v.nextKey + i == 0 ? true : key.row > v.previous.row;
            if ((!closing && !rowOrder) || (closing && key.row != kNoRow) ||
                key.firstPosting < v.previous.firstPosting || key.firstPosting > h.postingCount)
                return OpenResult::Damaged;
            v.previous = key;
        }
        v.nextKey += n;
        if (v.nextKey <= h.keyCount && Clock::now() >= deadline) return std::nullopt;
    }
    // The closing key must stand at the very end, or some postings would belong to no key.
    if (v.previous.firstPosting != h.postingCount) return OpenResult::Damaged;
    m_verification.reset();
    return OpenResult::Ok;
}

// Reads one unit and its title. verifyParts goes through the keys alone, so the fields of a unit
// are checked here at each read, and one out of range gives no hit.
std::optional<ArticleHit> ArticleWords::unit(std::uint32_t number) const {
    const Header& h = *m_header;
    UnitRecord r;
    if (number >= h.unitCount ||
        !m_file.read(h.unitsOffset + std::uint64_t{number} * sizeof r, sizeof r, &r) ||
        r.dictionary > static_cast<std::uint8_t>(Dictionary::Antonyms) ||
        std::uint64_t{r.titleOffset} + r.titleLength > h.titlesSize ||
        r.row >= static_cast<std::uint32_t>(kMaxFormIndexRows))
        return std::nullopt;
    ArticleHit hit;
    hit.dictionary = static_cast<Dictionary>(r.dictionary);
    hit.row = static_cast<int>(r.row);
    hit.place = r.place;
    hit.article = r.article;
    hit.litera = r.litera;
    hit.title.resize(r.titleLength);
    if (!m_file.read(h.titlesOffset + r.titleOffset, r.titleLength, hit.title.data()))
        return std::nullopt;
    return hit;
}

// Collects the units of all the rows, makes one hit of each article, and returns them by
// dictionary, row and place. A closed index gives an empty list, and a row without a key adds
// nothing.
std::vector<ArticleHit> ArticleWords::ForHeadwords(const std::vector<int>& rows) const {
    std::vector<ArticleHit> hits;
    if (!isOpen()) return hits;
    const Header& h = *m_header;
    // A unit reached from several rows is taken once, and the numbers come out ascending, which is
    // the order sortUnits gave the units.
    std::set<std::uint32_t> units;
    for (const int row : rows) {
        // A negative row would turn into a huge one in the unsigned comparisons below.
        if (row < 0) continue;
        // The key of the row, by binary search over the keys in the file.
        std::uint64_t lo = 0, hi = h.keyCount;
        KeyRecord key{}, after{};
        bool found = false;
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            // The key and the one after it are read together, since the second tells where the
            // postings end. mid is below keyCount, so the second is at most the closing key.
            KeyRecord pair[2];
            if (!m_file.read(h.keysOffset + mid * sizeof(KeyRecord), sizeof pair, pair))
                return hits;
            if (pair[0].row < static_cast<std::uint32_t>(row)) {
                lo = mid + 1;
            } else if (pair[0].row > static_cast<std::uint32_t>(row)) {
                hi = mid;
            } else {
                key = pair[0];
                after = pair[1];
                found = true;
                break;
            }
        }
        // A file changed under the reader may run backwards: nothing then.
        if (!found || after.firstPosting < key.firstPosting || after.firstPosting > h.postingCount)
            continue;
        std::vector<std::uint32_t> postings(after.firstPosting - key.firstPosting);
        if (!m_file.read(h.postingsOffset + std::uint64_t{key.firstPosting} * 4,
                         postings.size() * 4, postings.data()))
            continue;
        units.insert(postings.begin(), postings.end());
    }
    // A unit or article filed under several headwords is one answer: under
    // a headword asked for when it is filed there, else under its first.
    std::map<std::tuple<Dictionary, int, std::int32_t>, std::size_t> seen;
    for (const std::uint32_t number : units) {
        std::optional<ArticleHit> hit = unit(number);
        if (!hit) continue;
        // The index stored is the place the hit takes if it is new; otherwise the entry found
        // leads to the earlier hit of the same article.
        const auto [it, added] =
            seen.emplace(std::tuple(hit->dictionary, hit->litera, hit->article), hits.size());
        if (added) {
            hits.push_back(std::move(*hit));
        } else if (std::find(rows.begin(), rows.end(), hits[it->second].row) == rows.end() &&
                   std::find(rows.begin(), rows.end(), hit->row) != rows.end()) {
            // An article filed under rows 5 and 9 is met first under 5. When just 9 was asked for,
            // the filing under 9 takes its place.
            hits[it->second] = std::move(*hit);
        }
    }
    // Sorted again because a replacement above puts a hit with a later row in an earlier one's
    // position.
    std::stable_sort(hits.begin(), hits.end(), [](const ArticleHit& a, const ArticleHit& b) {
        if (a.dictionary != b.dictionary) return a.dictionary < b.dictionary;
        if (a.row != b.row) return a.row < b.row;
        return a.place < b.place;
    });
    return hits;
}

// Takes the typed word through the same letter code as the words of the articles, so both sides
// meet in the form index.
std::vector<ArticleHit> ArticleWords::Find(const FormIndex& forms,
                                           std::string_view typedUtf8) const {
    std::vector<int> rows;
    for (const FormHit& hit : forms.Find(LetterCode(TypedSpelling(typedUtf8))))
        rows.push_back(hit.row);
    // Removes neighbouring repeats; any others are harmless, since ForHeadwords gathers the units
    // in a set.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return ForHeadwords(rows);
}

// --- Builder -------------------------------------------------------------------

struct ArticleWordsBuilder::State {
    // One filing in the making. The table that files it gives the row and article; the headwords,
    // and a relation article's title, are filled in when the article's own table is read.
    struct Unit {
        Dictionary dictionary;
        std::uint32_t row;
        std::int32_t article;
        int litera;
        int place = 0;
        std::string title;
        std::vector<std::uint32_t> headwords;  // rows of the forms in its text
    };
    // A stored article's headwords (and title, for the relation articles).
    struct Stored {
        std::vector<std::uint32_t> headwords;
        std::string title;
    };
    // One table read whole, a row at a time.
    enum class Stage {
        Rows,
        Units,
        Phrases,
        SynonymLinks,
        Synonyms,
        AntonymLinks,
        Antonyms,
        // The file's making, cut in three so that no slice of it is long.
        Sort,
        Assemble,
        Write,
        Done
    };

    State(FormIndexSource s, const FormIndex& f, std::string out)
        : source(std::move(s)),
          forms(f),
          outputPath(std::move(out)),
          fras(db::recordType("CFras")),
          cross(db::recordType("CAntCross")),
          stored(db::recordType("CAntonim")) {}

    FormIndexSource source;
    // Not a copy: the form index must outlive the builder.
    const FormIndex& forms;
    std::string outputPath;
    // cross and stored each serve several tables in turn, so one table must be closed before the
    // next is opened.
    db::CRecordset fras, cross, stored;
    Stage stage = Stage::Rows;
    int nextRow = 0;
    std::unordered_map<std::int32_t, std::uint32_t> rowOfArticle;          // the first row of each
    std::unordered_map<std::string, std::vector<std::uint32_t>> codeRows;  // Find, remembered
    std::vector<Unit> units;
    std::map<std::uint32_t, int> placeOfRow;  // per dictionary: units seen per row
    std::set<int> literas;                    // the FArticle tables the units name
    // Where the Phrases stage goes on after a pause; set once literas is complete.
    std::set<int>::iterator nextLitera;
    std::map<std::pair<int, std::int32_t>, Stored> phraseArticles;   // (litera, ID)
    // Holds positions in units, so units may be added to while it is in use but not sorted.
    std::map<std::int32_t, std::vector<std::size_t>> relationUnits;  // ID -> its filings' units

    // Returns the rows sorted and without repeats. The answer for each code is remembered, an
    // empty one too, so a frequent word asks the form index once.
    std::vector<std::uint32_t> headwordsOf(std::string_view utf8) {
        std::vector<std::uint32_t> rows;
        for (const std::string& word : ArticleTextWords(utf8)) {
            const std::string code = LetterCode(word);
            auto it = codeRows.find(code);
            if (it == codeRows.end()) {
                std::vector<std::uint32_t> found;
                for (const FormHit& hit : forms.Find(code))
                    found.push_back(static_cast<std::uint32_t>(hit.row));
                it = codeRows.emplace(code, std::move(found)).first;
            }
            rows.insert(rows.end(), it->second.begin(), it->second.end());
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

    std::optional<std::uint32_t> rowOf(std::int32_t article) const {
        const auto it = rowOfArticle.find(article);
        if (it == rowOfArticle.end()) return std::nullopt;
        return it->second;
    }

    // Reads set on table to its end, row by row, until the deadline; true when done.
    template <class Fn>
    bool readAll(db::CRecordset& set, const std::string& table, Clock::time_point deadline,
                 Fn&& row) {
        // A set still open was left at a deadline and goes on from its current row; opening it
        // again would repeat the rows already read.
        if (!set.IsOpen()) {
            set.SetFilter({});
            set.Open(table);
        }
        while (!set.IsEOF()) {
            row(set);
            set.MoveNext();
            // Checked after a row is handled, so each call moves on. When the time runs out on the
            // last row, the table still counts as finished.
            if (Clock::now() >= deadline) return set.IsEOF() ? (set.Close(), true) : false;
        }
        set.Close();
        return true;
    }

    // Files a unit with no title or headwords yet. A link to an article without a headword row is
    // left out.
    void addRelationLink(Dictionary d, const db::CRecordset& set) {
        const std::optional<std::uint32_t> row = rowOf(set.Long(db::antcross::Field1));
        if (!row) return;
        const std::int32_t id = set.Long(db::antcross::Field5);
        // The position is noted before the unit is added, when the size is still the new unit's
        // index.
        relationUnits[id].push_back(units.size());
        units.push_back({d, *row, id, 0, placeOfRow[*row]++, {}, {}});
    }

    void addRelationArticle(const db::CRecordset& set) {
        const auto it = relationUnits.find(set.Long(db::antonim::ID));
        if (it == relationUnits.end()) return;
        const std::vector<unsigned char>& all = set.Binary(db::antonim::All);
        const std::string_view html(reinterpret_cast<const char*>(all.data()), all.size());
        const std::string title = articleTitle(html);
        const std::vector<std::uint32_t> headwords = headwordsOf(html);
        // One article may be filed under several headwords; it is parsed once and each of its
        // units gets a copy.
        for (const std::size_t u : it->second) {
            units[u].title = title;
            units[u].headwords = headwords;
        }
    }

    bool step(Clock::time_point deadline);
    void sortUnits();
    void assemble();
    std::string file;  // the whole file, assembled before it is written
};

// Does one slice of the current stage. The end of a stage also returns false, so the caller can
// look at the clock between stages; true means the file has been handled and nothing is left to
// do.
bool ArticleWordsBuilder::State::step(Clock::time_point deadline) {
    switch (stage) {
        case Stage::Rows: {
            const int rows = forms.rowCount();
            // At least one row a step, however short the slice.
            while (nextRow < rows) {
                // emplace keeps what is there, so an article at rows 4 and 9 stays with row 4.
                if (const std::optional<FormHeadword> w = forms.Headword(nextRow))
                    rowOfArticle.emplace(w->article, static_cast<std::uint32_t>(nextRow));
                if (++nextRow % 1024 == 0 && Clock::now() >= deadline) return false;
            }
            stage = Stage::Units;
            return false;
        }
        case Stage::Units:
            if (!readAll(fras, "TCrossfras", deadline, [this](const db::CRecordset& set) {
                    const std::optional<std::uint32_t> row = rowOf(set.Long(db::fras::Reestr));
                    if (!row) return;
                    const int litera = set.Long(db::fras::Litera);
                    // The number must fit the record's single byte, and 0 is what relation units
                    // carry, so a row outside 1 to 255 is left out.
                    if (litera < 1 || litera > 255) return;
                    std::string title = set.Text(db::fras::Fras);
                    if (title.size() > kMaxTitle) title.resize(kMaxTitle);
                    literas.insert(litera);
                    // The place given here is provisional and is numbered again after the articles
                    // are read. The headwords so far come from the title.
                    units.push_back({Dictionary::Phraseology, *row, set.Long(db::fras::Article),
                                     litera, placeOfRow[*row]++, title,
                                     headwordsOf(render::UkrToUtf8(title))});
                }))
                return false;
            placeOfRow.clear();
            nextLitera = literas.begin();
            stage = Stage::Phrases;
            return false;
        case Stage::Phrases:
            // nextLitera moves on after a table is done, so a pause inside one returns to the same
            // table.
            while (nextLitera != literas.end()) {
                const int litera = *nextLitera;
                try {
                    if (!readAll(stored, db::phraseologyTable(litera), deadline,
                                 [&](const db::CRecordset& set) {
                                     const std::vector<unsigned char>& all =
                                         set.Binary(db::antonim::All);
                                     phraseArticles[{litera, set.Long(db::antonim::ID)}].headwords =
                                         headwordsOf(std::string_view(
                                             reinterpret_cast<const char*>(all.data()),
                                             all.size()));
                                 }))
                        return false;
                } catch (const DatabaseError&) {
                    // A table the units name but the data set lacks: its units
                    // are found by their titles alone, as the page shows none.
                    stored.Close();
                }
                ++nextLitera;
                if (Clock::now() >= deadline) return false;
            }
            // The page numbers the units whose article is there, in this order.
            placeOfRow.clear();
            // Runs once, after the last table. With units A, B and C under one row and no article
            // for B, A gets place 0, B kNoPlace and C place 1.
            for (Unit& u : units) {
                const auto it = phraseArticles.find({u.litera, u.article});
                if (it == phraseArticles.end()) {
                    u.place = kNoPlace;
                    continue;
                }
                u.place = placeOfRow[u.row]++;
                u.headwords.insert(u.headwords.end(), it->second.headwords.begin(),
                                   it->second.headwords.end());
                // Title and text may share headwords; repeats would put the same unit twice under
                // one key.
                std::sort(u.headwords.begin(), u.headwords.end());
                u.headwords.erase(std::unique(u.headwords.begin(), u.headwords.end()),
                                  u.headwords.end());
            }
            phraseArticles.clear();
            stage = Stage::SynonymLinks;
            return false;
        case Stage::SynonymLinks:
        case Stage::AntonymLinks: {
            // Read before stage is changed below, where it still decides which stage comes next.
            const bool synonyms = stage == Stage::SynonymLinks;
            const Dictionary d = synonyms ? Dictionary::Synonyms : Dictionary::Antonyms;
            if (!readAll(cross, synonyms ? "TCrossSin" : "TCrossAnt", deadline,
                         [&](const db::CRecordset& set) { addRelationLink(d, set); }))
                return false;
            // Places are counted for each dictionary by itself, so the next one starts from 0
            // again.
            placeOfRow.clear();
            stage = synonyms ? Stage::Synonyms : Stage::Antonyms;
            return false;
        }
        case Stage::Synonyms:
        case Stage::Antonyms: {
            const bool synonyms = stage == Stage::Synonyms;
            if (!readAll(stored, synonyms ? "ASin" : "AAnt", deadline,
                         [&](const db::CRecordset& set) { addRelationArticle(set); }))
                return false;
            // The antonym links fill this map next. Left in place, a synonym article's ID could
            // pick up the text of an antonym article with the same ID.
            relationUnits.clear();
            stage = synonyms ? Stage::AntonymLinks : Stage::Sort;
            return false;
        }
        case Stage::Sort:
            sortUnits();
            stage = Stage::Assemble;
            return false;
        case Stage::Assemble:
            assemble();
            stage = Stage::Write;
            return false;
        case Stage::Write: {
            // The bytes go to a temporary file beside the target, and PutInPlace is told whether
            // all of them were written.
            std::string temp;
            const int fd = checked_file::CreateTemporaryBeside(outputPath, temp);
            const bool written = checked_file::WriteAll(fd, file.data(), file.size());
            checked_file::PutInPlace(fd, temp, outputPath, written);
            // Swapping with an empty string gives the memory back, where clear would usually keep
            // it.
            std::string().swap(file);
            stage = Stage::Done;
            return true;
        }
        case Stage::Done:
            return true;
    }
    return true;
}

// A unit's position after this is its number in the postings, so the sort must come before
// assemble.
void ArticleWordsBuilder::State::sortUnits() {
    // Units in dictionary order, then by row and place: the order of a look-up's answer.
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        if (a.dictionary != b.dictionary) return a.dictionary < b.dictionary;
        if (a.row != b.row) return a.row < b.row;
        return a.place < b.place;
    });
}

// Lays the whole file out in the member string: first the records, titles and pairs of row and
// unit, then the keys and postings made from the pairs, and the header last.
void ArticleWordsBuilder::State::assemble() {
    std::vector<UnitRecord> records;
    std::string titles;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (headword row, unit)
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        // Zeroed, padding included, so that no stray bytes reach the file and its checksum.
        UnitRecord r{};
        r.row = u.row;
        r.article = u.article;
        r.titleOffset = static_cast<std::uint32_t>(titles.size());
        r.titleLength = static_cast<std::uint8_t>(std::min(u.title.size(), kMaxTitle));
        // kNoPlace passes through unchanged, and larger places are held at the same value instead
        // of wrapping to a small one.
        r.place = static_cast<std::uint16_t>(std::min(u.place, 0xFFFF));
        r.dictionary = static_cast<std::uint8_t>(u.dictionary);
        r.litera = static_cast<std::uint8_t>(u.litera);
        titles.append(u.title, 0, r.titleLength);
        records.push_back(r);
        for (const std::uint32_t row : u.headwords)
            pairs.emplace_back(row, static_cast<std::uint32_t>(i));
    }
    // Sorting by row, then unit, gives the ascending rows that verifyParts demands. The pairs (3,
    // 0), (3, 4), (7, 1) give the keys {3, 0} and {7, 2} and the postings 0, 4, 1.
    std::sort(pairs.begin(), pairs.end());
    std::vector<KeyRecord> keys;
    std::vector<std::uint32_t> postings;
    for (const auto& [row, unit] : pairs) {
        if (keys.empty() || keys.back().row != row)
            keys.push_back({row, static_cast<std::uint32_t>(postings.size())});
        postings.push_back(unit);
    }
    FileHeader h{};
    checked_file::StampHeader(h, kMagic, kVersion, source);
    h.unitCount = static_cast<std::uint32_t>(records.size());
    h.keyCount = static_cast<std::uint32_t>(keys.size());
    h.postingCount = static_cast<std::uint32_t>(postings.size());
    // Added after keyCount is taken, as the count leaves it out. Its firstPosting is the full
    // count, which ends the last row's postings.
    keys.push_back({kNoRow, h.postingCount});
    // Keeps room for the header, whose offsets and sizes are known once the parts have been added.
    file.assign(sizeof h, '\0');
    // Notes where the part begins, appends it and pads with zeros, so that the next part starts
    // aligned. The calls below must keep the order in which checkHeader chains the parts.
    auto add = [this](std::string_view bytes, std::uint64_t* offset, bool pad = true) {
        if (offset) *offset = file.size();
        file.append(bytes);
        if (pad) file.resize(checked_file::Aligned(file.size()), '\0');
    };
    auto bytesOf = [](const auto& v) {
        // v[0] stands inside sizeof and is not evaluated, so an empty list is allowed here.
        return std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
    };
    add(source.databasePath, &h.pathOffset);
    add(bytesOf(records), &h.unitsOffset);
    h.titlesSize = titles.size();
    add(titles, &h.titlesOffset);
    add(bytesOf(keys), &h.keysOffset);
    add(bytesOf(postings), &h.postingsOffset, false);
    h.fileSize = file.size();
    // Copied twice: first so that the finished counts and offsets are in the file when the
    // checksum is taken, then again to put the checksum itself in.
    std::memcpy(file.data(), &h, sizeof h);
    h.checksum = CheckedFileChecksum(file);
    std::memcpy(file.data(), &h, sizeof h);
}

ArticleWordsBuilder::ArticleWordsBuilder(FormIndexSource source, const FormIndex& forms,
                                         std::string outputPath)
    : m_state(std::make_unique<State>(std::move(source), forms, std::move(outputPath))) {}

ArticleWordsBuilder::~ArticleWordsBuilder() = default;

// Runs at least one slice whatever the budget, so repeated calls come to an end. A slice may run
// past the deadline, since it is checked between pieces of work.
bool ArticleWordsBuilder::Step(std::chrono::steady_clock::duration budget) {
    const Clock::time_point deadline = Clock::now() + budget;
    while (!m_state->step(deadline))
        if (Clock::now() >= deadline) return false;
    return true;
}

// Builds the file in one go; the hour is just a long slice, and the loop calls again if it runs
// out.
void BuildArticleWords(const FormIndexSource& source, const FormIndex& forms,
                       const std::string& outputPath) {
    ArticleWordsBuilder builder(source, forms, outputPath);
    while (!builder.Step(std::chrono::hours(1))) {
    }
}

}  // namespace kelmar::index

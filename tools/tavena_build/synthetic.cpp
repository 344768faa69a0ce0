/*
 * Builds a dictionary of a requested size by arithmetic alone, with no randomness, so the same
 * size gives the same content. MakeSyntheticDictionary asks SyntheticLetterCounts how many rows a
 * letter gets, spells headwords with wordOf and lets fillRow derive type, forms and notes. The row
 * number g over the whole dictionary drives those choices, while j, the number within a letter,
 * drives the spelling. Once all rows stand, addArticles attaches articles by row number, and
 * LinkDictionary runs last. Row text is Windows-1251 but article bodies and transcriptions are
 * UTF-8, so headwords pass through StoredToUtf8 on the way there.
 */
#include "tools/tavena_build/synthetic.h"

#include <string_view>

#include "tools/tavena_build/compiler.h"
#include "tools/tavena_build/stored_text.h"

namespace kelmar::builder {
namespace {

// Windows-1251 throughout: the generator writes stored text directly.
constexpr std::string_view kConsonants =
    "\xE1\xE2\xE3\xE4\xE6\xE7\xEA\xEB\xEC\xED\xEF\xF0\xF1\xF2\xF5\xF7";  // б в г д ж з к л м н п р
                                                                         // с т х ч
constexpr std::string_view kVowels = "\xE0\xE5\xE8\xB3\xEE\xF3";  // а е и і о у

// Endings that make the forms differ from cell to cell.
constexpr std::string_view kEndings[] = {
    "\xE0",     "\xF3",         "\xEE\xE2\xB3", "\xEE\xEC",     "\xB3",     "\xEE",
    "\xE8",     "\xB3\xE2",     "\xE0\xEC",     "\xE0\xEC\xE8", "\xE0\xF5", "\xEE\xFE",
    "\xE8\xE9", "\xEE\xE3\xEE", "\xEE\xEC\xF3", "\xE8\xEC",     "\xB3\xE9", "\xEE\xBF",
    "\xFE",     "\xE5",         "\xFE\xF2\xFC", "\xEB\xE0",     "\xEB\xEE", "\xEB\xE8",
};

// Paradigm types in the order rows take them: all fifteen, then all indeclinable codes.
int typeOfRow(int g) {
    // The cycle has 37 slots: 0..14 give types 1..15 and 15..36 give 31..52. Row 36 is thus type
    // 52 and row 37 starts again at type 1.
    const int slot = g % 37;
    return slot < 15 ? slot + 1 : slot - 15 + 31;
}

// Windows-1251 keeps the main Cyrillic capitals 0x20 below their small letters (0xC0 becomes
// 0xE0), but the four Ukrainian letters listed here lie outside that block and need their own
// pairs.
unsigned char lowerOf(unsigned char capital) {
    switch (capital) {
        case 0xA5:
            return 0xB4;  // Ґ
        case 0xAA:
            return 0xBA;  // Є
        case 0xB2:
            return 0xB3;  // І
        case 0xAF:
            return 0xBF;  // Ї
        default:
            return static_cast<unsigned char>(capital + 0x20);
    }
}

// s must be 0..95, since 16 consonants times 6 vowels make 96 syllables; s = 95 takes consonant 15
// and vowel 5, the last of both.
std::string syllable(int s) {
    std::string out;
    out += kConsonants[static_cast<std::size_t>(s / 6)];
    out += kVowels[static_cast<std::size_t>(s % 6)];
    return out;
}

// The j-th word of a letter: the letter and three syllables, stressed on the second.
std::string wordOf(unsigned char initial, int j) {
    // j is written as three digits in base 96 (9216 is 96 squared), so words of one letter stay
    // distinct up to j = 884735. For j = 100 the digits are 0, 1 and 4. The quote mark goes in
    // right after the second syllable because a stress mark has to follow its vowel, and syllables
    // end in one.
    std::string w(1, static_cast<char>(initial));
    w += syllable((j / 9216) % 96);
    w += syllable((j / 96) % 96);
    w += '"';
    w += syllable(j % 96);
    return w;
}

// Makes "{{headword}}" or, for a numbered homonym, "{{headword|2}}". Without the number the two
// rows of a homonym pair would give the same reference.
std::string reference(const Row& r) {
    std::string ref = "{{" + StoredToUtf8(r.headword);
    if (r.homonym) ref += "|" + std::to_string(r.homonym);
    return ref + "}}";
}

// The type decides which list applies and g picks the entry. Rows of one type lie 37 apart, and 37
// leaves remainder 1 when divided by 6, 4 or 2, so successive rows of type 1, 3 or 9 step through
// their whole list.
const char* gramOf(int type, int g) {
    static const char* const kNoun[] = {"\xF7", "\xE6", "\xF1", "\xEC\xED", "\xF7\xE6", ""};
    static const char* const kAdjective[] = {"", "\xEA\xF4", "\xE2\xF9_\xF1\xF2",
                                             "\xED\xE2\xF9_\xF1\xF2"};
    switch (type) {
        case 1:
            return kNoun[g % 6];
        case 3:
            return kAdjective[g % 4];
        case 9:
            return g % 2 ? "\xE4\xF0" : "";  // др
        case 2:
        case 14:
        case 15:
            return "\xF7";
        default:
            return "";
    }
}

// The caller sets headword first: the transcription and the forms below are built from it. The
// homonym number is left as the caller gave it.
void fillRow(Row& r, int g) {
    r.file = "synthetic";
    r.line = g + 1;
    r.type = typeOfRow(g);
    r.gram = gramOf(r.type, g);
    if (g % 4 == 0)
        r.comment =
            "\xF8\xF2\xF3\xF7\xED\xE5 \xF1\xEB\xEE\xE2\xEE " + std::to_string(g);  // штучне слово
    r.transcription = "[" + StoredToUtf8(r.headword) + "]";
    // A type with no paradigm columns keeps an empty list; the return also prevents the
    // subtraction below from going negative.
    const int n = ParadigmColumnCount(r.type);
    if (n == 0) return;
    // Stored columns begin at paradigm column 2, so column number k sits at index k - 2. Index 0
    // gets the bare headword and index 1 stays empty, because the loop below starts at 2.
    r.columns.assign(static_cast<std::size_t>(n - 2), {});
    r.columns[0] = r.headword;
    for (std::size_t c = 2; c < r.columns.size(); ++c)
        r.columns[c] = r.headword + std::string(kEndings[c % std::size(kEndings)]);
    // The notes come with altered cells. Type 1 rows are g = 0, 37, 74 and so on, so the first
    // with "pl" are 0 and 259; type 2 first gets "f0" at row 75 and type 15 first gets "lt" at row
    // 51. The cells written here replace what the loop put there, so this has to come after it.
    if (r.type == 1 && g % 7 == 0) {
        r.note = "pl";
        r.columns[18 - 2] = r.headword + "\xE8";
    } else if (r.type == 2 && g % 5 == 0) {
        r.note = "f0";
        r.columns[25 - 2] = r.headword + "\xE0";
    } else if (r.type == 15 && g % 3 == 0) {
        r.note = "lt";
        r.columns[18 - 2] = r.headword + "\xE0";
        r.columns[19 - 2] = r.headword + "\xEE\xE2\xE0";
    }
}

// The whole body becomes a single piece carrying the article's own line number; table stays 0
// unless the caller names a letter.
Article article(std::string name, int line, std::string body, int table = 0) {
    Article a;
    a.file = "synthetic";
    a.line = line;
    a.name = std::move(name);
    a.table = table;
    a.body.push_back({std::move(body), line});
    return a;
}

// Articles for a part of the rows; letters[g] is the letter number of row g.
void addArticles(Dictionary& dict, const std::vector<int>& letters) {
    // Needs the complete row list, since it reads and changes rows after g. It adds no rows, so
    // the reference r stays valid throughout.
    auto& rows = dict.rows;
    auto& phrases = dict.articles[static_cast<std::size_t>(ArticleKind::Phraseology)];
    auto& synonyms = dict.articles[static_cast<std::size_t>(ArticleKind::Synonyms)];
    auto& antonyms = dict.articles[static_cast<std::size_t>(ArticleKind::Antonyms)];
    const int n = static_cast<int>(rows.size());
    for (int g = 0; g < n; ++g) {
        Row& r = rows[static_cast<std::size_t>(g)];
        // Row 0 gives article "s0", listed in rows 0, 1 and 2. The bound on g + 2 drops a group
        // that would run past the last row.
        if (g % 20 == 0 && g + 2 < n) {
            // One article for a row of three synonyms.
            const std::string name = "s" + std::to_string(g);
            synonyms.push_back(article(name, g + 1,
                                       "<p><b>" + reference(r) + "</b>, " + reference(rows[g + 1]) +
                                           ", " + reference(rows[g + 2]) + "</p>"));
            for (int i = 0; i < 3; ++i)
                rows[static_cast<std::size_t>(g + i)].synonyms.push_back({name, g + 1});
            // Every third group also gets a second article for its first row alone, so that row
            // carries two synonym links, "s0" and "s0b".
            if (g % 60 == 0) {
                synonyms.push_back(
                    article(name + "b", g + 1, "<p>" + reference(r) + " (<i>розм.</i>)</p>"));
                r.synonyms.push_back({name + "b", g + 1});
            }
        }
        // Pairs rows 5 and 6, 35 and 36, and so on; both rows link to the same article.
        if (g % 30 == 5 && g + 1 < n) {
            const std::string name = "a" + std::to_string(g);
            antonyms.push_back(article(
                name, g + 1, "<p>" + reference(r) + " — " + reference(rows[g + 1]) + "</p>"));
            r.antonyms.push_back({name, g + 1});
            rows[static_cast<std::size_t>(g + 1)].antonyms.push_back({name, g + 1});
        }
        if (g % 10 == 3) {
            static const char* const kTails[] = {
                " \xB3 \xEA\xE2\xE8\xF2",                   // і квит
                " \xED\xE0 \xE2\xF1\xB3 \xE1\xEE\xEA\xE8",  // на всі боки
                " \xFF\xEA \xF1\xEB\xB3\xE4"};              // як слід
            // Gives 1, 2 or 3 units in turn: row 3 has one, row 13 two, row 23 three, row 33 one
            // again. The maximum must not exceed the number of entries in kTails.
            const int units = 1 + (g / 10) % 3;
            for (int u = 0; u < units; ++u) {
                const std::string name = "f" + std::to_string(g) + "-" + std::to_string(u);
                const std::string text = r.headword + kTails[u];
                phrases.push_back(article(name, g + 1,
                                          "<p><b>" + StoredToUtf8(text) + "</b> — " +
                                              "вислів зі словом " + reference(r) +
                                              ", {{приклад|?}}</p>",
                                          letters[static_cast<std::size_t>(g)]));
                r.units.push_back({text, name, g + 1});
                // The first unit also belongs to the next headword.
                if (u == 0 && g + 1 < n)
                    rows[static_cast<std::size_t>(g + 1)].units.push_back({text, name, g + 1});
            }
        }
    }
}

}  // namespace

// Turns scaled start positions into lengths by subtracting neighbours. Zero or fewer headwords
// leave all counts at zero.
std::array<int, index::kLetterCount> SyntheticLetterCounts(int headwords) {
    std::array<int, index::kLetterCount> counts{};
    if (headwords <= 0) return counts;
    // Scaled start of every letter but the soft sign; each letter runs to the next start.
    std::array<long long, index::kLetterCount> start{};
    // The product is taken in long long before dividing: 100000 times 100000 already exceeds 32
    // bits. Division rounds down, so small sizes can leave a letter with no rows.
    for (int i = 0; i < index::kLetterCount; ++i)
        start[static_cast<std::size_t>(i)] =
            static_cast<long long>(index::kBuiltInLetterPositions[static_cast<std::size_t>(i)]) *
            headwords / index::kBuiltInRowCount;
    int previous = -1;
    for (int i = 0; i < index::kLetterCount; ++i) {
        // The soft sign keeps a count of 0, and the letter before it runs on to the start of the
        // letter after it.
        if (i + 1 == index::kSoftSignLetter) continue;
        if (previous >= 0)
            counts[static_cast<std::size_t>(previous)] = static_cast<int>(
                start[static_cast<std::size_t>(i)] - start[static_cast<std::size_t>(previous)]);
        previous = i;
    }
    // The last letter has no next start and takes the remainder, so rounding loses no rows at the
    // end.
    counts[static_cast<std::size_t>(previous)] =
        headwords - static_cast<int>(start[static_cast<std::size_t>(previous)]);
    return counts;
}

// Expects dict.rows to be empty, because the row number is read from its size and must match the
// index into letters. headwords must not be negative, as it is cast to an unsigned size for
// reserve.
void MakeSyntheticDictionary(int headwords, Dictionary& dict, Diagnostics& diags) {
    const auto counts = SyntheticLetterCounts(headwords);
    dict.rows.reserve(static_cast<std::size_t>(headwords));
    std::vector<int> letters;  // letter number of each row
    letters.reserve(static_cast<std::size_t>(headwords));
    for (int i = 0; i < index::kLetterCount; ++i) {
        const unsigned char capital = index::kAlphabetCapitals[static_cast<std::size_t>(i)];
        const int count = counts[static_cast<std::size_t>(i)];
        for (int j = 0; j < count; ++j) {
            const int g = static_cast<int>(dict.rows.size());
            // Every 500th pair of a letter shares its text: homonyms 1 and 2.
            const bool second = j % 500 == 1;
            // A letter's last row is not numbered 1 when no partner follows it; with count = 501,
            // j = 500 stays an ordinary word.
            const bool first = j % 500 == 0 && j + 1 < count;
            const int type = typeOfRow(g);
            const bool surname = type == 2 || type == 14 || type == 15;
            Row r;
            // The second homonym copies the row just added, so it also keeps that row's initial,
            // capital or small, whatever its own type is.
            r.headword = second ? dict.rows.back().headword
                                : wordOf(surname ? capital : lowerOf(capital), j);
            r.homonym = first ? 1 : second ? 2 : 0;
            fillRow(r, g);
            dict.rows.push_back(std::move(r));
            letters.push_back(i + 1);
        }
    }
    addArticles(dict, letters);
    const std::string title = "Синтетичний словник: " + std::to_string(headwords) + " слів";
    const std::string first = dict.rows.empty() ? std::string() : reference(dict.rows.front());
    const auto page = [&](const char* name, const std::string& body) {
        return SourcePage{name,
                          "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=utf-8\"><title>" +
                              title + "</title></head><body><p>" + body + "</p></body></html>\n"};
    };
    dict.startPage = page("synthetic/k.htm", title + ". " + first);
    dict.udorvikPage = page("synthetic/UDorvik.html", title);
    dict.infoPage = page("synthetic/info.htm", title);
    // Linking waits until rows, articles and all three pages are in place.
    LinkDictionary(dict, diags);
}

}  // namespace kelmar::builder

// "Did you mean": the headwords nearest to a mistyped word.
//
// Words are compared as spellings: the letters by their number in the
// alphabet (as the letter code numbers them, so case does not count), the
// apostrophe, the hyphen and the space as symbols of their own, stress marks
// left out, every form of the apostrophe (' ’ ʼ) the same. The distance is an
// edit distance (insertion, deletion, substitution, two neighbours swapped)
// whose steps cost less where a typist slips most: the и/і, е/є, г/ґ, і/ї
// pairs, a key beside the right one on the Ukrainian keyboard, a lost or
// added apostrophe, hyphen or space, a doubled letter typed once or a letter
// typed twice. Every step costs more than a third of the limit, so nothing
// more than two steps away is ever offered. Latin letters that look like
// Cyrillic ones («iнтернет» with a Latin i) are read as the Cyrillic letter.
//
// A word whose letter code is a form's (a form typed without its apostrophe
// or with another stress) offers that form's headwords first.
//
// The headwords are kept in memory in spelling order; a look-up walks them
// as a trie, leaving every stretch whose common beginning is already too far
// from the word. No Qt; one thread at a time per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar::index {

class FormIndex;

// The spelling of a Windows-1251 text (stress marks as double quotes
// allowed): one byte per symbol, as the distance compares them.
std::string SpellingKey(std::string_view windows1251);

// The letter number 1..33 of a Windows-1251 byte; 0 for any other byte.
int LetterNumber(unsigned char windows1251Byte);

// Typed text (UTF-8) on its way to the spelling rules: stress marks
// (U+0301) dropped, every apostrophe made U+0027, then Windows-1251 as the
// search box makes it. With lookAlikes, Latin letters shaped like Cyrillic
// ones become those.
std::string TypedSpelling(std::string_view utf8, bool lookAlikes = false);

struct Suggestion {
    int row = 0;
    std::string headword;  // Windows-1251, stress marks as double quotes
    int cost = 0;          // 0 for a form's headword, up to kSuggestionLimit
};

// The distance's scale: an ordinary step costs 10, two of them the limit.
inline constexpr int kOrdinaryStep = 10;
inline constexpr int kSuggestionLimit = 2 * kOrdinaryStep;

class Suggester {
public:
    struct Entry {
        std::string headword;  // Windows-1251, stress marks as double quotes
        int row = 0;
    };
    // Every row of the form index; it answers the form look-ups after.
    explicit Suggester(const FormIndex& forms);
    // Headwords without forms (a test's list, another caller's own).
    explicit Suggester(std::vector<Entry> headwords);
    ~Suggester();
    Suggester(const Suggester&) = delete;
    Suggester& operator=(const Suggester&) = delete;

    // Up to limit headwords near the typed word (UTF-8), nearest first, then
    // in spelling order; one per distinct headword text. The word's own
    // headwords are never among them.
    std::vector<Suggestion> Suggest(std::string_view typedUtf8, std::size_t limit = 5) const;

    // The row of a headword spelt as the typed word (stress, case and the
    // apostrophe's form not counting); the first such row.
    std::optional<int> FindHeadword(std::string_view typedUtf8) const;

    std::size_t size() const { return m_entries.size(); }

private:
    struct Keyed {
        std::string key;
        std::uint32_t entry;
    };
    struct Found {
        std::uint32_t entry;
        int cost;
    };
    void sortKeys();
    void walk(const std::string& wordKey, std::vector<Found>& found) const;

    const FormIndex* m_forms = nullptr;
    std::vector<Entry> m_entries;
    std::vector<Keyed> m_keys;  // in spelling order
};

}  // namespace kelmar::index

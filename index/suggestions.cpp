#include "index/suggestions.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/cp1251.h"
#include "core/letter_code.h"
#include "core/text_input.h"
#include "index/form_index.h"

namespace kelmar::index {
namespace {

// Symbols 1..33 are the letters; then these; 0 drops the byte.
constexpr unsigned char kApostrophe = 34, kHyphen = 35, kSpace = 36;
constexpr int kSymbolCount = 37;  // the symbols the cost table knows

// Step costs: each above a third of the limit, so three steps never fit.
constexpr int kPairStep = 7;       // и/і, е/є, г/ґ, і/ї
constexpr int kSlipStep = 7;       // a separator lost or added, a letter doubled or not
constexpr int kNeighbourStep = 8;  // the key beside on the keyboard
constexpr int kSwapStep = 8;       // two neighbours typed the other way round
static_assert(3 * std::min({kPairStep, kSlipStep, kNeighbourStep, kSwapStep}) > kSuggestionLimit);

constexpr std::string_view kLetterPairs[] = {"иі", "еє", "гґ", "ії"};
// The Ukrainian keyboard's letter rows, each shifted a little right of the
// one above.
constexpr std::string_view kKeyboardRows[] = {"йцукенгшщзхї", "фівапролджє", "ячсмитьбю"};

// Latin letters typed for the Cyrillic ones they look like.
constexpr std::pair<char32_t, char32_t> kLookAlikes[] = {
    {U'a', U'а'}, {U'A', U'А'}, {U'B', U'В'}, {U'c', U'с'}, {U'C', U'С'}, {U'e', U'е'},
    {U'E', U'Е'}, {U'H', U'Н'}, {U'i', U'і'}, {U'I', U'І'}, {U'K', U'К'}, {U'k', U'к'},
    {U'M', U'М'}, {U'o', U'о'}, {U'O', U'О'}, {U'p', U'р'}, {U'P', U'Р'}, {U'T', U'Т'},
    {U'x', U'х'}, {U'X', U'Х'}, {U'y', U'у'}, {U'ï', U'ї'}, {U'Ï', U'Ї'},
};

constexpr char32_t kApostropheForms[] = {U'\u2019', U'\u02BC', U'\u2018', U'\u0060',
                                         U'\u00B4', U'\u02B9', U'\u2032'};

// Byte -> symbol; the letters numbered by the letter code itself.
const std::array<unsigned char, 256>& symbolTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0x21; b < 256; ++b) {
            const std::string code = LetterCode(std::string(1, static_cast<char>(b)));
            if (code.size() == 2)
                t[b] = static_cast<unsigned char>((code[0] - '0') * 10 + (code[1] - '0'));
            else
                t[b] = static_cast<unsigned char>(b < kSymbolCount ? b + 200 : b);
        }
        t['\''] = t[0x92] = t[0x91] = kApostrophe;
        t['-'] = kHyphen;
        t[' '] = t['\t'] = t[0xA0] = kSpace;
        t['"'] = 0;  // a stress mark
        return t;
    }();
    return table;
}

unsigned char letterSymbol(std::string_view utf8Letter) {
    const std::string key = SpellingKey(text::TypedToWindows1251Utf8(utf8Letter));
    return key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
}

std::vector<unsigned char> letterSymbols(std::string_view utf8) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t from = i;
        cp1251::NextUtf8(utf8, i);
        out.push_back(letterSymbol(utf8.substr(from, i - from)));
    }
    return out;
}

using CostTable = std::array<std::array<std::uint8_t, kSymbolCount>, kSymbolCount>;

const CostTable& substitutionCosts() {
    static const CostTable table = [] {
        CostTable t;
        for (auto& row : t) row.fill(kOrdinaryStep);
        auto set = [&t](unsigned char a, unsigned char b, int cost) {
            if (a == 0 || b == 0 || a >= kSymbolCount || b >= kSymbolCount) return;
            t[a][b] = std::min<std::uint8_t>(t[a][b], static_cast<std::uint8_t>(cost));
            t[b][a] = t[a][b];
        };
        std::vector<std::vector<unsigned char>> rows;
        for (const std::string_view row : kKeyboardRows) rows.push_back(letterSymbols(row));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                if (c + 1 < rows[r].size()) set(rows[r][c], rows[r][c + 1], kNeighbourStep);
                if (r + 1 < rows.size()) {
                    if (c < rows[r + 1].size()) set(rows[r][c], rows[r + 1][c], kNeighbourStep);
                    if (c > 0 && c - 1 < rows[r + 1].size())
                        set(rows[r][c], rows[r + 1][c - 1], kNeighbourStep);
                }
            }
        for (const std::string_view pair : kLetterPairs) {
            const std::vector<unsigned char> s = letterSymbols(pair);
            set(s[0], s[1], kPairStep);
        }
        for (int s = 0; s < kSymbolCount; ++s) t[s][s] = 0;
        return t;
    }();
    return table;
}

int substitution(unsigned char a, unsigned char b) {
    if (a == b) return 0;
    if (a < kSymbolCount && b < kSymbolCount) return substitutionCosts()[a][b];
    return kOrdinaryStep;
}

bool isSeparator(unsigned char s) { return s == kApostrophe || s == kHyphen || s == kSpace; }

// A symbol left out or put in where its neighbour is the same symbol, or a
// separator: the cheap slips.
int gapCost(unsigned char s, unsigned char before) {
    return isSeparator(s) || s == before ? kSlipStep : kOrdinaryStep;
}

// Longer words are not typos of a headword.
constexpr std::size_t kMaxWordSymbols = 64;

}  // namespace

int LetterNumber(unsigned char byte) {
    const unsigned char s = symbolTable()[byte];
    return s >= 1 && s <= 33 ? s : 0;
}

std::string SpellingKey(std::string_view windows1251) {
    const auto& table = symbolTable();
    std::string key;
    key.reserve(windows1251.size());
    for (const char c : windows1251)
        if (const unsigned char s = table[static_cast<unsigned char>(c)])
            key += static_cast<char>(s);
    return key;
}

std::string TypedSpelling(std::string_view utf8, bool lookAlikes) {
    std::string cleaned;
    cleaned.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = cp1251::NextUtf8(utf8, i);
        if (c == U'\u0301') continue;
        if (std::find(std::begin(kApostropheForms), std::end(kApostropheForms), c) !=
            std::end(kApostropheForms))
            c = U'\'';
        if (lookAlikes)
            for (const auto& [latin, cyrillic] : kLookAlikes)
                if (c == latin) c = cyrillic;
        cp1251::AppendUtf8(cleaned, c);
    }
    return text::TypedToWindows1251Utf8(cleaned);
}

Suggester::Suggester(const FormIndex& forms) : m_forms(&forms) {
    const int rows = forms.rowCount();
    m_entries.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        std::optional<FormHeadword> word = forms.Headword(row);
        m_entries.push_back({word ? std::move(word->text) : std::string(), row});
    }
    sortKeys();
}

Suggester::Suggester(std::vector<Entry> headwords) : m_entries(std::move(headwords)) { sortKeys(); }

Suggester::~Suggester() = default;

void Suggester::sortKeys() {
    m_keys.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::string key = SpellingKey(m_entries[i].headword);
        if (!key.empty()) m_keys.push_back({std::move(key), static_cast<std::uint32_t>(i)});
    }
    std::stable_sort(m_keys.begin(), m_keys.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
}

std::optional<int> Suggester::FindHeadword(std::string_view typedUtf8) const {
    const std::string key = SpellingKey(TypedSpelling(typedUtf8));
    if (key.empty()) return std::nullopt;
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key,
                               [](const Keyed& k, const std::string& w) { return k.key < w; });
    std::optional<int> row;
    for (; it != m_keys.end() && it->key == key; ++it) {
        const int r = m_entries[it->entry].row;
        if (!row || r < *row) row = r;
    }
    return row;
}

// Every key within the limit of word, with its cost. The keys are walked as a
// trie: a row of the distance table per symbol of the key, kept for the next
// key as far as the two share their beginning; a stretch of keys whose
// beginning is too far already is stepped over at once.
void Suggester::walk(const std::string& wordKey, std::vector<Found>& found) const {
    const std::size_t m = wordKey.size();
    const auto* w = reinterpret_cast<const unsigned char*>(wordKey.data());
    const std::size_t width = m + 1;
    std::vector<int> table(width);  // row d at table[d * width], grown as keys get longer
    // Row 0: the typed symbols all left out.
    table[0] = 0;
    for (std::size_t i = 1; i <= m; ++i)
        table[i] = table[i - 1] + gapCost(w[i - 1], i >= 2 ? w[i - 2] : 0);
    // A transposition may reach two rows on from a row this much above the
    // limit (see the pruning below).
    constexpr int kPrune = kSuggestionLimit + kOrdinaryStep - kSwapStep;
    std::string_view computed;  // the beginning whose rows are in the table
    std::size_t k = 0;
    while (k < m_keys.size()) {
        const std::string& key = m_keys[k].key;
        const auto* b = reinterpret_cast<const unsigned char*>(key.data());
        std::size_t d = 0;
        const std::size_t shared = std::min(computed.size(), key.size());
        while (d < shared && computed[d] == key[d]) ++d;
        if (table.size() < (key.size() + 1) * width) table.resize((key.size() + 1) * width);
        bool pruned = false;
        for (std::size_t j = d + 1; j <= key.size(); ++j) {
            int* row = &table[j * width];
            const int* up = row - width;
            const unsigned char bj = b[j - 1], bBefore = j >= 2 ? b[j - 2] : 0;
            row[0] = up[0] + gapCost(bj, bBefore);
            int least = row[0];
            for (std::size_t i = 1; i <= m; ++i) {
                const unsigned char wi = w[i - 1];
                int cost = up[i - 1] + substitution(wi, bj);
                cost = std::min(cost, up[i] + gapCost(bj, bBefore));
                cost = std::min(cost, row[i - 1] + gapCost(wi, i >= 2 ? w[i - 2] : 0));
                if (i >= 2 && j >= 2 && wi == bBefore && w[i - 2] == bj && wi != bj)
                    cost = std::min(cost, table[(j - 2) * width + i - 2] + kSwapStep);
                row[i] = cost;
                least = std::min(least, cost);
            }
            if (least > kPrune) {
                // No key beginning with these j symbols can come within the limit.
                const std::string_view stem(key.data(), j);
                computed = stem;
                k = static_cast<std::size_t>(
                    std::partition_point(m_keys.begin() + static_cast<std::ptrdiff_t>(k),
                                         m_keys.end(),
                                         [&](const Keyed& x) { return x.key.starts_with(stem); }) -
                    m_keys.begin());
                pruned = true;
                break;
            }
        }
        if (pruned) continue;
        computed = key;
        const int cost = table[key.size() * width + m];
        if (cost <= kSuggestionLimit) found.push_back({m_keys[k].entry, cost});
        ++k;
    }
}

std::vector<Suggestion> Suggester::Suggest(std::string_view typedUtf8, std::size_t limit) const {
    std::vector<Suggestion> out;
    const std::string ownKey = SpellingKey(TypedSpelling(typedUtf8));
    const std::string typed = TypedSpelling(typedUtf8, true);
    const std::string wordKey = SpellingKey(typed);
    // Digits and signs alone are no typo of a word.
    const std::string code = LetterCode(typed);
    if (limit == 0 || code.empty() || wordKey.size() > kMaxWordSymbols) return out;
    std::vector<Found> found;
    // The headwords of a form spelt with these letters come first (the
    // entries of the form index's own rows stand at their row).
    if (m_forms) {
        for (const FormHit& hit : m_forms->Find(code)) {
            const auto at = static_cast<std::size_t>(hit.row);
            if (at < m_entries.size() && m_entries[at].row == hit.row)
                found.push_back({static_cast<std::uint32_t>(at), 0});
        }
    }
    walk(wordKey, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.cost < b.cost; });
    for (const Found& f : found) {
        if (out.size() == limit) break;
        const Entry& e = m_entries[f.entry];
        if (SpellingKey(e.headword) == ownKey) continue;
        const bool seen = std::any_of(out.begin(), out.end(), [&](const Suggestion& o) {
            return o.row == e.row || o.headword == e.headword;
        });
        if (!seen) out.push_back({e.row, e.headword, f.cost});
    }
    return out;
}

}  // namespace kelmar::index

/*
 * Answers the protocol's questions from the headword list and the article pages of a lookup
 * session. The constructor reads every headword once into rows, each with its search key and a bit
 * per database, and sorts an index by key. Lookups then find row numbers, through that index, the
 * form index, the suggester or a scan over all rows, and filter them by the database's bit. Only
 * define goes on to an article's text, which passes through a cache. A database index is a
 * position in kDatabases, while a strategy index counts only the strategies offered.
 */
#include "tools/orvelia_dictd/road_backend.h"

#include <locale.h>
#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <set>
#include <unordered_map>

#include "core/cp1251.h"
#include "core/errors.h"
#include "core/strings.h"
#include "core/text_input.h"
#include "db/data_source.h"
#include "index/form_index.h"
#include "index/index_files.h"
#include "index/suggestions.h"
#include "lintova/lintova.h"
#include "render/lookup_road.h"
#include "tools/kelmar_lookup/form_commands.h"
#include "tools/kelmar_lookup/lookup_session.h"
#include "tools/kelmar_lookup/plain_text.h"

namespace orvelia::dictd {
namespace {

using kelmar::render::DictionaryMode;

struct DatabaseInfo {
    const char* name;
    const char* description;
    DictionaryMode mode;
    std::optional<kelmar::index::Dictionary> articles;  // rows without one are left out
};

// The position here is the database index of the whole interface and the bit number in
// Row::articles, so both follow when the order changes. An entry with nullopt holds every row.
const DatabaseInfo kDatabases[] = {
    {"paradigm", "Парадигма: усі форми слова", DictionaryMode::Paradigm, std::nullopt},
    {"transcription", "Транскрипція: вимова слова", DictionaryMode::Transcription, std::nullopt},
    {"phraseology", "Фразеологія: стійкі сполучення слів", DictionaryMode::Phraseology,
     kelmar::index::Dictionary::Phraseology},
    {"synonyms", "Синонімія: слова, близькі за значенням", DictionaryMode::Synonyms,
     kelmar::index::Dictionary::Synonyms},
    {"antonyms", "Антонімія: слова, протилежні за значенням", DictionaryMode::Antonyms,
     kelmar::index::Dictionary::Antonyms},
};

// What match switches on. The protocol's strategy index is turned into one of these through
// strategyOf.
enum class Strategy { Prefix, Exact, Form, Glob, Re, Lev };

struct StrategyInfo {
    const char* name;
    const char* description;
    Strategy strategy;
};

// The first is the default.
const StrategyInfo kStrategies[] = {
    {"prefix", "Слова, що починаються з цих літер", Strategy::Prefix},
    {"exact", "Саме це слово", Strategy::Exact},
    {"form", "Слова, серед форм яких є ця (покажчик форм)", Strategy::Form},
    {"glob", "Зразок: * будь-які літери, ? одна літера", Strategy::Glob},
    {"re", "Розширений регулярний вираз POSIX", Strategy::Re},
    {"lev", "Схожі слова: хиба друку чи дві", Strategy::Lev},
};

// One headword in the three shapes the strategies need: glob patterns test text, regular
// expressions test word, and the prefix and exact lookups compare key.
struct Row {
    std::string text;       // the list's text, Windows-1251
    std::string key;        // HeadwordKey of it
    std::string word;       // the list's text in UTF-8
    unsigned articles = 0;  // bit d: an article in kDatabases[d] (read once)
};

// A POSIX extended expression matched in C.UTF-8, so that a dot is a letter
// and not a byte whatever the server's own locale.
class Expression {
public:
    // Compiles the pattern or throws PatternError. A throwing constructor runs no destructor, so
    // the failure path after regcomp frees the locale itself.
    explicit Expression(std::string_view pattern) {
        for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
            if (pattern[i] == '\\') {
                if (pattern[i + 1] >= '1' && pattern[i + 1] <= '9')
                    throw PatternError{"back-references are not allowed"};
                // Steps over the escaped character, so that an escaped backslash followed by 1 is
                // read as a literal backslash and a digit, not as a back-reference.
                ++i;
            }
        m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (!m_locale) throw PatternError{"no C.UTF-8 locale"};
        // uselocale changes the calling thread only. The old locale is put back straight after the
        // call, on failure too.
        const locale_t old = uselocale(m_locale);
        const std::string text(pattern);
        // Case is ignored and no submatches are recorded. Nothing anchors the pattern, so "ab"
        // also finds "cab" unless it is written with ^ and $.
        const int rc = regcomp(&m_regex, text.c_str(), REG_EXTENDED | REG_NOSUB | REG_ICASE);
        uselocale(old);
        if (rc != 0) {
            char message[256];
            regerror(rc, &m_regex, message, sizeof message);
            freelocale(m_locale);
            throw PatternError{message};
        }
    }
    ~Expression() {
        regfree(&m_regex);
        freelocale(m_locale);
    }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    bool matches(const std::string& utf8) const {
        // Matching needs the same locale as compiling, or the bytes of a UTF-8 letter could be
        // taken as separate characters.
        const locale_t old = uselocale(m_locale);
        const bool found = regexec(&m_regex, utf8.c_str(), 0, nullptr, 0) == 0;
        uselocale(old);
        return found;
    }

private:
    regex_t m_regex{};
    locale_t m_locale{};
};

}  // namespace

// The texts of the articles asked for last, bounded by their bytes.
class ArticleCache {
public:
    explicit ArticleCache(std::size_t capacity) : m_capacity(capacity) {}
    // The pointer leads into the cache and holds until a put evicts that entry. A hit moves its
    // entry to the front; splice moves the list node itself, so the iterators kept in m_index stay
    // valid.
    const std::string* find(std::uint64_t key) {
        const auto it = m_index.find(key);
        if (it == m_index.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return &it->second->second;
    }
    void put(std::uint64_t key, const std::string& text) {
        // A text over a quarter of the capacity is not kept, lest one article push out many: with
        // 16 MiB the bound is 4 MiB. The bound also means that the eviction below never reaches
        // the entry just added. A key already present keeps its text.
        if (text.size() > m_capacity / 4 || m_index.count(key)) return;
        m_order.emplace_front(key, text);
        m_index[key] = m_order.begin();
        m_bytes += text.size();
        // Drops the least recently used entries from the back. The key is read from the list node,
        // so the index entry must go before the node does. Only text bytes are counted.
        while (m_bytes > m_capacity) {
            m_bytes -= m_order.back().second.size();
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
    }

private:
    std::size_t m_capacity, m_bytes = 0;
    std::list<std::pair<std::uint64_t, std::string>> m_order;
    std::unordered_map<std::uint64_t, std::list<std::pair<std::uint64_t, std::string>>::iterator>
        m_index;
};

// Members are built in the order they stand: index binds to a part of session, so session must
// come first.
struct RoadBackend::Impl {
    explicit Impl(const RoadOptions& o)
        : session(o.programDir, o.cdDir), cache(o.articleCacheBytes) {}
    kelmar::lookup::LookupSession session;
    kelmar::index::IndexFiles& index = session.index();
    ArticleCache cache;
    kelmar::index::FormIndex forms;
    std::unique_ptr<kelmar::index::Suggester> suggester;
    std::string formProblem;
    std::vector<Row> rows;
    std::vector<int> byKey;  // rows sorted by key, then row
    std::vector<Entry> databases, strategies;
    // Runs parallel to strategies. Without the form index "form" is left out of both, and index 2
    // then means glob instead of form.
    std::vector<Strategy> strategyOf;

    bool inDatabase(int row, std::size_t db) const {
        return rows[static_cast<std::size_t>(row)].articles >> db & 1;
    }

    // The rows whose key is key (exact) or starts with it, by row.
    std::vector<int> keyed(const std::string& key, bool prefix) const {
        const auto less = [&](int r, const std::string& k) { return rows[r].key < k; };
        // Equal keys, and keys with a common prefix, lie side by side in the sorted index, so the
        // walk starts at the first key not less than the wanted one and stops at the first that
        // fails. With keys ab, abc, abd and b, "ab" gives three rows as a prefix and one as an
        // exact key. An empty prefix gives every row.
        auto it = std::lower_bound(byKey.begin(), byKey.end(), key, less);
        std::vector<int> out;
        for (; it != byKey.end(); ++it) {
            const std::string& k = rows[*it].key;
            if (prefix ? k.compare(0, key.size(), key) != 0 : k != key) break;
            out.push_back(*it);
        }
        // The walk yields key order; callers want the order of the headword list.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The article as plain text, empty when the session has no page for it. Mode and row share one
    // cache key, the mode above bit 32 and the row in the low 32 bits, so the same row in two
    // databases never collides. Returns a copy, since a later put may evict the cached text.
    std::string article(int row, DictionaryMode mode) {
        const std::uint64_t key =
            std::uint64_t{static_cast<unsigned char>(mode)} << 32 | static_cast<std::uint32_t>(row);
        if (const std::string* kept = cache.find(key)) return *kept;
        const std::string* page = session.page(row, mode);
        std::string text = page ? kelmar::lookup::PageToText(*page) : std::string();
        cache.put(key, text);
        return text;
    }
};

RoadBackend::RoadBackend(const RoadOptions& o) : m(std::make_unique<Impl>(o)) {
    using namespace kelmar;
    // Record sets of this process that are not the session's (the form
    // index's builder) read its database too.
    db::UseProcessDatabase(m->session.databaseRoad());
    m->session.openParadigmSets();

    const int count = m->index.rowCount();
    m->rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const std::string text = m->index.ReadHeadwordText(row).text;
        const std::string utf8 = cp1251::ToUtf8(text);
        unsigned articles = 0;
        // Sets bit d for each database that holds the row. A word with only a synonyms article
        // gets bits 0, 1 and 3, that is 1 + 2 + 8 = 11, as paradigm and transcription take every
        // row.
        for (std::size_t d = 0; d < std::size(kDatabases); ++d)
            if (!kDatabases[d].articles ||
                m->index.HasDictionaryArticle(row, *kDatabases[d].articles))
                articles |= 1u << d;
        m->rows.push_back({text, kelmar::lookup::HeadwordKey(utf8), utf8, articles});
        m->byKey.push_back(row);
    }
    // Rows were added in ascending order and the sort is stable, so rows with equal keys stay in
    // list order.
    std::stable_sort(m->byKey.begin(), m->byKey.end(),
                     [&](int a, int b) { return m->rows[a].key < m->rows[b].key; });

    if (o.formIndex) {
        try {
            lookup::OpenFormIndex(m->forms, m->index, m->session.database(),
                                  m->session.programDir(), -1);
        } catch (const std::exception& e) {
            // A form index that fails to open costs only the "form" strategy; the reason is kept
            // for formIndexProblem and the constructor goes on.
            m->formProblem = e.what();
        }
    } else {
        m->formProblem = "the form index is turned off";
    }
    // The suggestions know the forms when the form index is there.
    if (m->forms.isOpen()) {
        m->suggester = std::make_unique<index::Suggester>(m->forms);
    } else {
        std::vector<index::Suggester::Entry> headwords;
        for (int row = 0; row < count; ++row)
            headwords.push_back({m->rows[static_cast<std::size_t>(row)].text, row});
        m->suggester = std::make_unique<index::Suggester>(std::move(headwords));
    }
    for (const auto& d : kDatabases) m->databases.push_back({d.name, d.description});
    for (const auto& s : kStrategies) {
        if (s.strategy == Strategy::Form && !m->forms.isOpen()) continue;
        m->strategies.push_back({s.name, s.description});
        m->strategyOf.push_back(s.strategy);
    }
}

RoadBackend::~RoadBackend() = default;

const std::vector<DictBackend::Entry>& RoadBackend::databases() const { return m->databases; }
const std::vector<DictBackend::Entry>& RoadBackend::strategies() const { return m->strategies; }
const std::string& RoadBackend::formIndexProblem() const { return m->formProblem; }
int RoadBackend::rowCount() const { return static_cast<int>(m->rows.size()); }

// Several rows may share a key, and each gives its own definition under its own spelling. The
// database bit is tested before the article is fetched, so no page is made for a row outside the
// database. Empty texts are left out; an unknown index gives an empty list.
std::vector<DictBackend::Definition> RoadBackend::define(std::size_t db, std::string_view word) {
    std::vector<Definition> out;
    if (db >= std::size(kDatabases)) return out;
    for (const int row : m->keyed(kelmar::lookup::HeadwordKey(word), false)) {
        if (!m->inDatabase(row, db)) continue;
        std::string text = m->article(row, kDatabases[db].mode);
        if (!text.empty()) out.push_back({m->rows[row].word, std::move(text)});
    }
    return out;
}

std::vector<std::string> RoadBackend::match(std::size_t db, std::size_t strategy,
                                            std::string_view word, std::size_t limit) {
    std::vector<std::string> out;
    if (db >= std::size(kDatabases) || strategy >= m->strategyOf.size()) return out;
    std::set<std::string> seen;
    // The one gate through which every strategy adds a word. The limit counts accepted words only,
    // and rows spelled alike yield a single answer.
    const auto take = [&](int row) {
        if (out.size() >= limit || !m->inDatabase(row, db)) return;
        if (seen.insert(m->rows[row].word).second) out.push_back(m->rows[row].word);
    };
    // Tests the rows in list order and stops as soon as the limit is reached, which spares the
    // pattern strategies the rest of the list.
    const auto scan = [&](const auto& matches) {
        for (int row = 0; row < rowCount() && out.size() < limit; ++row)
            if (matches(m->rows[row], row)) take(row);
    };
    switch (m->strategyOf[strategy]) {
        case Strategy::Prefix:
        case Strategy::Exact: {
            const bool prefix = m->strategyOf[strategy] == Strategy::Prefix;
            for (const int row : m->keyed(kelmar::lookup::HeadwordKey(word), prefix)) take(row);
            break;
        }
        case Strategy::Form: {
            const std::string code =
                kelmar::render::SearchCode(kelmar::text::TypedToWindows1251Utf8(word));
            std::set<int> rows;
            // One row can be hit through several of its forms; the set leaves each row once and
            // puts them in list order.
            for (const auto& hit : m->forms.Find(code)) rows.insert(hit.row);
            for (const int row : rows)
                if (row < rowCount()) take(row);
            break;
        }
        case Strategy::Glob: {
            const kelmar::lookup::HeadwordPattern pattern(word);
            scan([&](const Row& r, int) { return pattern.matches(r.text); });
            break;
        }
        case Strategy::Re: {
            const Expression expression(word);
            scan([&](const Row& r, int) { return expression.matches(r.word); });
            break;
        }
        case Strategy::Lev: {
            // The program's own "did you mean", nearest first; rows of other
            // dictionaries are passed over, so it is asked for more.
            const std::size_t ask = std::min<std::size_t>(static_cast<std::size_t>(rowCount()),
                                                          std::max<std::size_t>(limit, 16) * 8);
            // With a limit of 1 this asks for 128 suggestions, with 1000 for 8000, though never
            // for more than there are rows. They are taken as they come, without sorting by row,
            // to keep the nearest first.
            for (const auto& s : m->suggester->Suggest(word, ask))
                if (s.row >= 0 && s.row < rowCount()) take(s.row);
            break;
        }
    }
    return out;
}

std::string RoadBackend::info(std::size_t db) const {
    if (db >= std::size(kDatabases)) return {};
    // Counted from the article bits at each call; for paradigm and transcription it equals the
    // whole row count.
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        if (m->inDatabase(row, db)) ++count;
    return std::string(kDatabases[db].description) + "\n\nСлів: " + std::to_string(count) +
           "\nСтатті такі самі, як `kelmar-lookup --text --dict " + kDatabases[db].name +
           "` друкує.\n";
}

}  // namespace orvelia::dictd

/*
 * Turns the parsed source into a linked dictionary. Compile copies headwords, articles and pages
 * into dict and then calls LinkDictionary, which sorts and numbers the rows, numbers the articles,
 * ties rows to articles by name, and last resolves references in article and page text. The steps
 * share dict and keep pointers into its article vectors, so those must not grow during linking.
 * Mistakes are collected in diags and do not stop the work.
 */
#include <algorithm>
#include <charconv>
#include <map>
#include <numeric>
#include <unordered_map>

#include "core/letter_code.h"
#include "tools/tavena_build/compiler.h"
#include "tools/tavena_build/cross_references.h"
#include "tools/tavena_build/stored_text.h"

namespace kelmar::builder {

// With n rows, the rows 0 to n - 1 get the numbers n + 2 to 2n + 1, each once. For 10 rows the
// step is 7919: row 0 gives 12 + 17 % 10 = 19 and row 1 gives 12 + 7936 % 10 = 18.
std::int32_t ArticleNumberOfRow(int row, int rowCount) {
    // row * step mod n is a permutation when step and n share no factor.
    static constexpr std::int64_t kSteps[] = {7919, 7927, 7933, 7937, 7949};
    std::int64_t step = 1;
    // The steps are primes, so one that does not divide rowCount shares no factor with it. Step 1
    // stays only for a count of 0.
    for (std::int64_t s : kSteps)
        if (rowCount % s != 0) {
            step = s;
            break;
        }
    // A count of 0 becomes 1, so the modulo below never divides by zero.
    const std::int64_t n = std::max(rowCount, 1);
    return static_cast<std::int32_t>(n + 2 + (row * step + 17) % n);
}

namespace {

const char* const kKindNames[] = {"phraseology", "synonym", "antonym"};

void checkDuplicates(const std::vector<Row>& rows, Diagnostics& diags) {
    std::unordered_map<std::string, const Row*> seen;
    seen.reserve(rows.size());
    for (const Row& r : rows) {
        // The zero byte keeps text and number apart: without it «a1» with homonym 2 and «a» with
        // homonym 12 would give the same key. emplace leaves the first entry in place, so a third
        // copy is also reported against the first.
        const auto [it, fresh] = seen.emplace(r.headword + '\0' + std::to_string(r.homonym), &r);
        if (!fresh)
            diags.add(r.file, r.line,
                      "duplicate headword «" + StoredToUtf8(r.headword) + "» with homonym number " +
                          std::to_string(r.homonym) + " (first at " + it->second->file + ":" +
                          std::to_string(it->second->line) + ")");
    }
}

void sortAndNumber(std::vector<Row>& rows, Diagnostics& diags) {
    for (Row& r : rows) {
        r.digit = LetterCode(r.headword);
        if (r.digit.empty())
            diags.add(r.file, r.line,
                      "headword «" + StoredToUtf8(r.headword) + "» has no Ukrainian letter");
    }
    // The letter code leads; the stored bytes and then the homonym number break ties. Full
    // duplicates keep their source order because the sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.digit != b.digit) return a.digit < b.digit;
        if (a.headword != b.headword) return a.headword < b.headword;
        return a.homonym < b.homonym;
    });
    const int n = static_cast<int>(rows.size());
    // Numbers come from the sorted position, so this must follow the sort; adding one headword can
    // change the numbers of others.
    for (int i = 0; i < n; ++i)
        rows[static_cast<std::size_t>(i)].article = ArticleNumberOfRow(i, n);
}

// Keys the articles of one kind and maps their names to them.
std::unordered_map<std::string, Article*> keyArticles(ArticleKind kind,
                                                      std::vector<Article>& articles,
                                                      Diagnostics& diags) {
    std::unordered_map<std::string, Article*> byName;
    // Phraseology articles are counted from 1 in each table, and slot 0 stays unused: articles in
    // tables 3, 5, 3 get ids 1, 1, 2. The other kinds use one running count, next.
    std::array<int, kArticleTables + 1> nextInTable{};
    int next = 0;
    for (Article& a : articles) {
        const auto [it, fresh] = byName.emplace(a.name, &a);
        if (!fresh) {
            diags.add(a.file, a.line,
                      std::string(kKindNames[static_cast<int>(kind)]) + " article «" + a.name +
                          "» defined twice (first at " + it->second->file + ":" +
                          std::to_string(it->second->line) + ")");
            continue;
        }
        if (kind == ArticleKind::Phraseology) {
            if (a.table < 1 || a.table > kArticleTables) {
                diags.add(a.file, a.line,
                          "phraseology article «" + a.name +
                              "» needs «table: N» (1..33) on its next line");
                // The name is already in the map, so rows that link to this article do not add a
                // message that it is missing.
                continue;
            }
            a.id = ++nextInTable[static_cast<std::size_t>(a.table)];
        } else {
            a.id = ++next;
        }
    }
    return byName;
}

Article* findArticle(std::unordered_map<std::string, Article*>& byName, const std::string& name) {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

void linkRows(Dictionary& dict, std::array<std::unordered_map<std::string, Article*>, 3>& names,
              Diagnostics& diags) {
    for (Row& r : dict.rows) {
        for (UnitLink& u : r.units) {
            Article* a = findArticle(names[0], u.article);
            if (!a) {
                diags.add(r.file, u.line, "no phraseology article «" + u.article + "»");
                continue;
            }
            a->used = true;
            u.table = a->table;
            u.id = a->id;
        }
        // The numbers are positions in names and kKindNames, which both follow the order of
        // ArticleKind.
        const std::pair<std::vector<NameLink>*, int> lists[] = {{&r.synonyms, 1}, {&r.antonyms, 2}};
        for (const auto& [list, kind] : lists)
            for (NameLink& l : *list) {
                Article* a = findArticle(names[static_cast<std::size_t>(kind)], l.name);
                if (!a) {
                    diags.add(r.file, l.line,
                              std::string("no ") + kKindNames[kind] + " article «" + l.name + "»");
                    continue;
                }
                a->used = true;
                l.id = a->id;
            }
    }
}

}  // namespace

void LinkDictionary(Dictionary& dict, Diagnostics& diags) {
    checkDuplicates(dict.rows, diags);
    sortAndNumber(dict.rows, diags);
    std::array<std::unordered_map<std::string, Article*>, 3> names;
    for (int k = 0; k < kArticleKindCount; ++k)
        names[static_cast<std::size_t>(k)] = keyArticles(
            static_cast<ArticleKind>(k), dict.articles[static_cast<std::size_t>(k)], diags);
    linkRows(dict, names, diags);

    // Built after the sort and numbering, because those settle the order and article numbers of
    // the rows it is given.
    const HeadwordFinder finder(dict.rows);
    for (int k = 0; k < kArticleKindCount; ++k)
        for (Article& a : dict.articles[static_cast<std::size_t>(k)]) {
            if (!a.used && a.id != 0)
                diags.add(a.file, a.line,
                          std::string(kKindNames[k]) + " article «" + a.name +
                              "» is used by no headword");
            // Blank lines at either end are layout of the source, not of the article.
            std::size_t first = 0, last = a.body.size();
            while (first < last && a.body[first].text.find_first_not_of(" \t") == std::string::npos)
                ++first;
            while (last > first &&
                   a.body[last - 1].text.find_first_not_of(" \t") == std::string::npos)
                --last;
            a.html.clear();
            for (std::size_t i = first; i < last; ++i) {
                // A line end goes only between lines: the body lines «», «a», «», «b», «» become
                // a, CR LF, CR LF, b. A body of blank lines alone leaves html empty.
                if (i > first) a.html += "\r\n";
                a.html += ResolveReferences(a.body[i].text, finder, a.file, a.body[i].line, diags);
            }
        }
    for (SourcePage* page : {&dict.startPage, &dict.udorvikPage, &dict.infoPage})
        page->text = ResolvePageReferences(*page, finder, diags);
}

// Returns true only when diags is empty at the end, so entries the caller put there earlier also
// make it false.
bool Compile(const Source& source, Dictionary& dict, Diagnostics& diags) {
    CompileHeadwords(source.words, dict.rows, diags);
    for (int k = 0; k < kArticleKindCount; ++k)
        for (const SourceArticle& s : source.articles[static_cast<std::size_t>(k)]) {
            Article a;
            a.file = s.file;
            a.line = s.line;
            a.name = s.name;
            a.body = s.body;
            if (s.table.given()) {
                const char* end = s.table.text.data() + s.table.text.size();
                const auto [ptr, ec] = std::from_chars(s.table.text.data(), end, a.table);
                // from_chars may stop early: «12x» stores 12 and leaves ptr before end. Setting 0
                // puts the value out of range, so keyArticles reports the phraseology article.
                if (ec != std::errc() || ptr != end) a.table = 0;
            }
            dict.articles[static_cast<std::size_t>(k)].push_back(std::move(a));
        }
    dict.startPage = source.startPage;
    dict.udorvikPage = source.udorvikPage;
    dict.infoPage = source.infoPage;
    LinkDictionary(dict, diags);
    return diags.empty();
}

}  // namespace kelmar::builder

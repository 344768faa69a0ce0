// The word index over the articles, on the sample: which units and articles a
// word leads to, and the cache file's life (missing, stale, damaged).
#include "index/article_words.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/cp1251.h"
#include "form_sample_fixture.h"
#include "render/page_text.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using index::ArticleWords;
using index::Dictionary;

// Reads in binary, so the bytes can be compared and damaged exactly as they lie on disk. A file
// that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ArticleWordsSample : public FormSample {
protected:
    // The base set-up has to come first: the source, the form index and the database path used
    // here belong to it. The index is built and opened once for the whole suite.
    static void SetUpTestSuite() {
        FormSample::SetUpTestSuite();
        index::BuildArticleWords(source, forms, wordsPath());
        ASSERT_EQ(words.Open(wordsPath(), source), ArticleWords::OpenResult::Ok);
    }
    // Reverse order of the set-up: the index is closed while the sample it was opened for still
    // stands.
    static void TearDownTestSuite() {
        words.Close();
        FormSample::TearDownTestSuite();
    }
    static std::string wordsPath() { return index::ArticleWordsCachePath(database()); }

    // "headword: title" of the hits in one dictionary, stress marks kept.
    static std::vector<std::string> titles(const std::string& typed, Dictionary d) {
        // Keeps the order and any repeats of Find, so that callers can count duplicates and look
        // at the first hit.
        std::vector<std::string> out;
        for (const index::ArticleHit& hit : words.Find(forms, typed)) {
            if (hit.dictionary != d) continue;
            // The headword is not part of the hit; it is read by the hit's row. It is in code page
            // 1251, while the title needs its own converter, so each is turned to UTF-8
            // separately.
            std::string head = files.ReadHeadwordText(hit.row).text;
            out.push_back(cp1251::ToUtf8(head) + ": " + render::UkrToUtf8(hit.title));
        }
        return out;
    }
    // Shared by the tests, which only query it. A test that needs another file or state opens an
    // ArticleWords of its own.
    static inline ArticleWords words;
};

TEST_F(ArticleWordsSample, BesideTheFormIndex) {
    EXPECT_EQ(fs::path(wordsPath()).parent_path(), fs::path(cachePath()).parent_path());
    EXPECT_TRUE(fs::path(wordsPath()).filename().string().starts_with("words-"));
    EXPECT_GT(words.unitCount(), 0u);
}

TEST_F(ArticleWordsSample, AFormLeadsToTheUnitsOfItsHeadword) {
    const std::vector<std::string> units = titles("руки", Dictionary::Phraseology);
    // The set answers whether a title is there; the vector is kept beside it because a set would
    // hide a title listed twice.
    const std::set<std::string> got(units.begin(), units.end());
    for (const char* expected : {"рука: рука́ об ру́ку", "рука: як без рук", "рука: золоті́ ру́ки"})
        EXPECT_TRUE(got.contains(expected)) << expected;
    // «рука́ об ру́ку» holds рука twice: it is listed once.
    EXPECT_EQ(std::count(units.begin(), units.end(), "рука: рука́ об ру́ку"), 1);
    // Units filed under another headword are found by a word of their text too.
    EXPECT_FALSE(titles("вода", Dictionary::Phraseology).empty());
}

TEST_F(ArticleWordsSample, SynonymAndAntonymArticles) {
    const std::vector<std::string> synonyms = titles("хутко", Dictionary::Synonyms);
    ASSERT_FALSE(synonyms.empty());
    EXPECT_NE(synonyms.front().find("шви́дко, ху́тко"), std::string::npos) << synonyms.front();
    EXPECT_FALSE(titles("злого", Dictionary::Antonyms).empty());
}

TEST_F(ArticleWordsSample, AWordInNoArticle) {
    EXPECT_TRUE(words.Find(forms, "абетка").empty());
    EXPECT_TRUE(words.Find(forms, "ґзґз").empty());
    EXPECT_TRUE(words.Find(forms, "").empty());
}

TEST_F(ArticleWordsSample, HitsInDictionaryOrderEachOnce) {
    const std::vector<index::ArticleHit> hits = words.Find(forms, "швидко");
    // With fewer than two hits the loop below would compare nothing and pass.
    ASSERT_GE(hits.size(), 2u);
    for (std::size_t i = 1; i < hits.size(); ++i) {
        EXPECT_LE(hits[i - 1].dictionary, hits[i].dictionary);
        // Neighbours may share a dictionary, an article or a row, but not all three at once.
        EXPECT_FALSE(hits[i - 1].dictionary == hits[i].dictionary &&
                     hits[i - 1].article == hits[i].article && hits[i - 1].row == hits[i].row);
    }
}

TEST_F(ArticleWordsSample, TheWordsOfAStoredText) {
    // One text for many rules: tags, the comment and the entity give no words, the stress mark
    // U+0301 is dropped, U+2019 becomes a plain apostrophe that stays inside the word, and a
    // hyphen parts two words. Case is kept: "Рука".
    const std::vector<std::string> got = index::ArticleTextWords(
        "<p><b>Ру\u0301ка об ру\u0301ку</b> &mdash; <span>ім\u2019я<!--522--></span> "
        "п'ять-шість</p>");
    std::vector<std::string> shown;
    for (const std::string& w : got) shown.push_back(cp1251::ToUtf8(w));
    EXPECT_EQ(shown, (std::vector<std::string>{"Рука", "об", "руку", "ім'я", "п'ять", "шість"}));
}

// The page leaves out a unit whose article record is missing: the units
// after it are opened by their place on the page, not in the table.
TEST_F(ArticleWordsSample, AUnitWithoutItsArticleHasNoPlace) {
    // Narrowed to the phraseology units on the row of the first hit, since places are counted from
    // 0 within one page.
    const std::vector<index::ArticleHit> all = words.Find(forms, "рука");
    std::vector<index::ArticleHit> ofRuka;
    for (const index::ArticleHit& hit : all)
        if (hit.dictionary == Dictionary::Phraseology && hit.row == all.front().row)
            ofRuka.push_back(hit);
    ASSERT_GE(ofRuka.size(), 2u);
    EXPECT_EQ(ofRuka[0].place, 0);
    EXPECT_EQ(ofRuka[1].place, 1);

    const fs::path copy = root / "gap.mdb";
    // The record is deleted from a copy, so the shared sample stays whole for the other tests.
    fs::copy_file(database(), copy, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    // The litera picks the table and the article is the ID within it, so it takes both to name one
    // record.
    const std::string sql = "DELETE FROM FArticle" + std::to_string(ofRuka[0].litera) +
                            " WHERE ID = " + std::to_string(ofRuka[0].article);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The connect string is global: it points at the copy for the build alone and is then put back
    // for the tests that follow.
    const std::string before = db::connectString();
    db::UseConnectString(db::fileConnectString(copy.string()));
    const index::FormIndexSource gapSource =
        index::DescribeFormIndexSource(copy.string(), ORVELIA_PROGRAM_DIR);
    const fs::path path = root / "gap-words.idx";
    index::BuildArticleWords(gapSource, forms, path.string());
    db::UseConnectString(before);
    ArticleWords gap;
    ASSERT_EQ(gap.Open(path.string(), gapSource), ArticleWords::OpenResult::Ok);
    // Counts the two units met, because a hit missing from the result would otherwise skip its
    // check unnoticed.
    int checked = 0;
    for (const index::ArticleHit& hit : gap.Find(forms, "рука")) {
        if (hit.dictionary != Dictionary::Phraseology || hit.row != ofRuka[0].row) continue;
        if (hit.article == ofRuka[0].article && hit.litera == ofRuka[0].litera) {
            // 0xFFFF stands for no place: the unit is still found, though the page does not show
            // it.
            EXPECT_EQ(hit.place, 0xFFFF);
            ++checked;
        }
        if (hit.article == ofRuka[1].article && hit.litera == ofRuka[1].litera) {
            // This unit was at place 1 in the whole database; with the one before it gone it moves
            // up to 0.
            EXPECT_EQ(hit.place, 0);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
}

TEST_F(ArticleWordsSample, AFileNotToTrust) {
    const std::string good = readAll(wordsPath());
    ArticleWords other;
    EXPECT_EQ(other.OpenBytes(good, &source), ArticleWords::OpenResult::Ok);
    index::FormIndexSource changed = source;
    // The bytes are still good here; only the description of the database differs, which makes the
    // file stale and not damaged.
    changed.databaseSize += 1;
    EXPECT_EQ(other.OpenBytes(good, &changed), ArticleWords::OpenResult::Stale);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    // Flips one bit near the end and keeps the length, so a check of the size alone would not
    // notice it.
    flipped[good.size() - 3] ^= 0x40;
    const Case cases[] = {
        {"empty", ""},
        {"cut_short", good.substr(0, good.size() - 4)},
        {"header_only", good.substr(0, 64)},
        {"a_byte_changed", flipped},
        {"longer", good + std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(other.OpenBytes(c.bytes), ArticleWords::OpenResult::Damaged) << c.name;
        // The same object held a good index at the start, so an empty answer shows that a failed
        // open leaves none of it in use.
        EXPECT_TRUE(other.Find(forms, "руки").empty()) << c.name;
    }
    EXPECT_EQ(other.Open((root / "none.idx").string(), source), ArticleWords::OpenResult::Missing);
}

TEST_F(ArticleWordsSample, CheckedInSteps) {
    ArticleWords stepped;
    // An empty optional means the check is still under way; a value is the final verdict.
    std::optional<ArticleWords::OpenResult> verdict = stepped.BeginOpen(wordsPath(), source);
    int steps = 0;
    // The limit ends a check that never finishes; the verdict is then still empty and fails the
    // comparison with Ok.
    while (!verdict && steps < 100000) {
        verdict = stepped.VerifyStep(std::chrono::nanoseconds(1));
        ++steps;
    }
    EXPECT_EQ(verdict, ArticleWords::OpenResult::Ok);
    EXPECT_EQ(stepped.Find(forms, "руки").size(), words.Find(forms, "руки").size());
}

// The idle-time build, cut at every chance, writes the file built at once.
TEST_F(ArticleWordsSample, BuiltInStepsAsAtOnce) {
    const fs::path path = fs::path(wordsPath()).parent_path() / "stepped-words.idx";
    index::ArticleWordsBuilder builder(source, forms, path.string());
    // Starts at 1 because the call that returns true is not counted in the loop: false, false,
    // true gives 3.
    int steps = 1;
    while (!builder.Step(std::chrono::nanoseconds(1)) && steps < 1000000) ++steps;
    ASSERT_TRUE(fs::exists(path)) << steps << " steps";
    // Shows that the work really was cut up; a build done in one call would make the comparison
    // below prove little.
    EXPECT_GT(steps, 8);
    EXPECT_EQ(readAll(path), readAll(wordsPath()));
    fs::remove(path);
}

}  // namespace
}  // namespace kelmar::testing

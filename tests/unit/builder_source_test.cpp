// The builder on the small fixture source: what it writes into the index
// files and the database, read back the way the program reads them.
#include <unistd.h>

#include <set>
#include <sstream>

#include "core/cp1251.h"
#include "index/index_files.h"
#include "tests/unit/builder_helpers.h"
#include "tools/tavena_build/builder.h"
#include "tools/tavena_build/dictionary.h"

namespace fs = std::filesystem;
using namespace kelmar;
using kelmar::testing::SqliteReader;

namespace {

const fs::path kGood = fs::path(ORVELIA_SOURCE_DIR) / "tests/unit/builder_fixtures/good";

// One build serves the whole suite: the static members carry the output folder, the error text and
// the exit code, and each test opens its own index and database on that output. The tests only
// read, so their order does not matter.
class BuilderGoodSource : public ::testing::Test {
protected:
    // The exit code and error text are only stored here. SetUp judges them, so a failed build
    // fails each test with the builder's own message.
    static void SetUpTestSuite() {
        // ctest runs each test in a process of its own: one folder per process.
        s_out = new fs::path(fs::path(ORVELIA_TEST_TMP) / "builder" /
                             ("good-source-" + std::to_string(getpid())) / "out");
        // Process ids come round again, so a folder left by an earlier run may carry this name.
        // Its old files must not mix with the new output.
        fs::remove_all(s_out->parent_path());
        std::ostringstream err;
        s_exit = builder::BuildFromSource(kGood, *s_out, err);
        s_err = new std::string(err.str());
    }
    static void TearDownTestSuite() {
        fs::remove_all(s_out->parent_path());
        delete s_out;
        delete s_err;
    }
    // The checks are ASSERTs because a fatal failure in SetUp keeps the test body from running,
    // where m_db would still be null.
    void SetUp() override {
        ASSERT_EQ(s_exit, 0) << *s_err;
        ASSERT_TRUE(
            m_index.Open((*s_out / "program").string(), index::IndexFiles::Locking::Shared));
        // The file keeps its .mdb name but is read here as a SQLite database.
        m_db = std::make_unique<SqliteReader>(*s_out / "cd" / "tavena.mdb");
    }
    // Compares bytes, so text must already be Windows-1251. Of homonyms it finds the first: "ключ"
    // gives row 1, and row 2 has to be named directly. An absent word gives -1.
    int rowOf(const std::string& text) const {
        for (int r = 0; r < m_index.rowCount(); ++r)
            if (m_index.ReadHeadwordText(r).text == text) return r;
        return -1;
    }
    // nom's Field1 of the row whose ID is row + 1.
    std::string nomArticle(int row) const {
        // Index rows count from 0 and database IDs from 1, so "мати" in row 6 has ID 7. The number
        // stays text, ready to be joined into the next query.
        return m_db->one("SELECT Field1 FROM nom WHERE ID = " + std::to_string(row + 1));
    }

    // The two pointers are owned by the suite: made in SetUpTestSuite, deleted in
    // TearDownTestSuite. The exit code starts at -1 so that it cannot pass for success before a
    // build has run.
    static inline fs::path* s_out = nullptr;
    static inline std::string* s_err = nullptr;
    static inline int s_exit = -1;
    index::IndexFiles m_index;
    std::unique_ptr<SqliteReader> m_db;
};

// Literals in this file are UTF-8, while headword texts from the index are Windows-1251. Text from
// the database and transcriptions are compared as UTF-8 and do not go through here.
std::string cp(const char* utf8) { return cp1251::FromUtf8(utf8); }

}  // namespace

// "Коваль" comes after "ключ" although a capital К has a smaller Windows-1251 byte than a small
// one: the order goes by letter, not by byte.
TEST_F(BuilderGoodSource, RowsAreInLetterCodeOrderWithHomonymsByNumber) {
    // Headword texts as the list shows them (stress removed), Windows-1251.
    const char* expected[] = {"батько", "ключ", "ключ", "Коваль",
                              "мабуть", "мама", "мати", "читати"};
    ASSERT_EQ(m_index.rowCount(), 8);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(m_index.ReadHeadwordText(r).text, cp(expected[r])) << r;
    // IDs 2 and 3 are rows 1 and 2, the two "ключ". Their list texts are equal, so Field3 is what
    // tells them apart.
    EXPECT_EQ(m_db->one("SELECT Field3 FROM nom WHERE ID = 2"), "1");
    EXPECT_EQ(m_db->one("SELECT Field3 FROM nom WHERE ID = 3"), "2");
    EXPECT_EQ(s_err->size(), 0u);
}

// An article number must differ from both the row and the ID of its headword, so that code which
// confuses them fails on this fixture instead of passing by luck.
TEST_F(BuilderGoodSource, ArticleNumbersJoinIndexAndDatabaseAndDifferFromRows) {
    std::set<std::int32_t> seen;
    for (int r = 0; r < m_index.rowCount(); ++r) {
        const std::int32_t a = m_index.ReadArticleNumber(r);
        EXPECT_EQ(m_index.ReadHeadwordText(r).article, a);
        EXPECT_EQ(nomArticle(r), std::to_string(a)) << "row " << r;
        EXPECT_NE(a, r);
        EXPECT_NE(a, r + 1);
        // insert reports false in second when the number is already in the set, which catches two
        // headwords sharing one article number.
        EXPECT_TRUE(seen.insert(a).second) << "article " << a << " twice";
    }
}

TEST_F(BuilderGoodSource, NomHoldsStoredTextCodesAndLetterCode) {
    const int mati = rowOf(cp("мати"));
    // With -1 the query below would ask for ID 0, which no row has.
    ASSERT_GE(mati, 0);
    // SQLite keeps a type with each stored value, so typeof tests the values themselves and not
    // just the declared column types.
    const auto row = m_db->rows(
        "SELECT Field2, Field4, Field5, Field6, Field7, Digit, typeof(Field1), typeof(Field2), "
        "typeof(Field5) FROM nom WHERE ID = " +
        std::to_string(mati + 1));
    ASSERT_EQ(row.size(), 1u);
    // The stored text marks stress with a double quote after the vowel. Digit holds two digits per
    // letter, its place in the Ukrainian alphabet: м 17, а 01, т 23, и 11. The fixed width makes a
    // plain text comparison follow letter order.
    const std::vector<std::string> expected = {
        "ма\"ти", "жінка щодо своїх дітей", "1", "ж", "pl", "17012311", "integer", "text",
        "integer"};
    EXPECT_EQ(row[0], expected);
    // Letter codes never decrease with ID: the search relies on it.
    EXPECT_EQ(
        m_db->one(
            "SELECT count(*) FROM nom a JOIN nom b ON b.ID = a.ID + 1 WHERE b.Digit < a.Digit"),
        "0");
}

// Field1 of a paradigm table is the article number and the word forms start at Field2. Of the
// eight headwords, "Коваль" is in prizv2, "читати" in dienedok and "мабуть" in none, which leaves
// five for imen.
TEST_F(BuilderGoodSource, ParadigmColumnsFollowTheCellsIncludingTypeSixOrder) {
    const std::string mati = nomArticle(rowOf(cp("мати")));
    EXPECT_EQ(m_db->one("SELECT Field2 FROM imen WHERE Field1 = " + mati), "ма\"ти");
    EXPECT_EQ(m_db->one("SELECT Field5 FROM imen WHERE Field1 = " + mati),
              "ма\"тері");  // родовий / однина
    EXPECT_EQ(m_db->one("SELECT Field17 FROM imen WHERE Field1 = " + mati),
              "ма\"тері");  // кличний / множина
    EXPECT_EQ(m_db->one("SELECT Field18 FROM imen WHERE Field1 = " + mati), "ма\"тері");  // pl-form
    EXPECT_EQ(m_db->one("SELECT Field3 FROM imen WHERE Field1 = " + mati), "");
    // Forms of the verb are named after their placeholder: ф20 is the past plural.
    const std::string verb = nomArticle(rowOf(cp("читати")));
    // The columns do not simply follow the placeholder numbers. ф1 is in Field4 and ф19 in
    // Field22, both three further on, but ф20 comes after ф21 and ф22, in Field25 instead of
    // Field23.
    const auto past = m_db->rows(
        "SELECT Field22, Field23, Field24, Field25, Field4, Field29 FROM dienedok WHERE Field1 = " +
        verb);
    ASSERT_EQ(past.size(), 1u);
    EXPECT_EQ(past[0], (std::vector<std::string>{"ф19", "ф21", "ф22", "ф20", "ф1", "ф26"}));
    const std::string koval = nomArticle(rowOf(cp("Коваль")));
    // Joining with || checks two cells in one query. In SQL a NULL on either side makes the whole
    // result NULL, so a missing cell fails the comparison.
    EXPECT_EQ(m_db->one("SELECT Field18 || '|' || Field19 FROM prizv2 WHERE Field1 = " + koval),
              "Кова\"ль|Кова\"льова");
    // One paradigm record per headword of that type, none for an indeclinable word.
    EXPECT_EQ(m_db->one("SELECT count(*) FROM imen"), "5");
    const std::string mabut = nomArticle(rowOf(cp("мабуть")));
    // count(*) returns a row even when nothing matches, so "0" is a real answer and not an empty
    // result.
    for (const char* t : {"imen", "prizv2", "dienedok"})
        EXPECT_EQ(m_db->one(std::string("SELECT count(*) FROM ") + t + " WHERE Field1 = " + mabut),
                  "0");
}

TEST_F(BuilderGoodSource, MarkersAgreeWithTheCrossReferenceTables) {
    using D = index::Dictionary;
    // Comparing the marker with "count is not 0" tests both directions: a marker without a
    // cross-reference row fails, and so does a row without its marker.
    for (int r = 0; r < m_index.rowCount(); ++r) {
        const std::string a = nomArticle(r);
        EXPECT_EQ(m_index.HasDictionaryArticle(r, D::Phraseology),
                  m_db->one("SELECT count(*) FROM TCrossfras WHERE Reestr = " + a) != "0")
            << r;
        EXPECT_EQ(m_index.HasDictionaryArticle(r, D::Synonyms),
                  m_db->one("SELECT count(*) FROM TCrossSin WHERE Field1 = " + a) != "0")
            << r;
        EXPECT_EQ(m_index.HasDictionaryArticle(r, D::Antonyms),
                  m_db->one("SELECT count(*) FROM TCrossAnt WHERE Field1 = " + a) != "0")
            << r;
    }
    // The loop would also pass if there were no markers and no cross-references at all, so one
    // known true and one known false case are pinned here.
    const int mati = rowOf(cp("мати"));
    EXPECT_TRUE(m_index.HasDictionaryArticle(mati, D::Antonyms));
    EXPECT_FALSE(m_index.HasDictionaryArticle(rowOf(cp("мабуть")), D::Synonyms));
}

TEST_F(BuilderGoodSource, SharedArticlesAreStoredOnceWithResolvedMarks) {
    const std::string mati = nomArticle(rowOf(cp("мати")));
    const std::string mama = nomArticle(rowOf(cp("мама")));
    const std::string batko = nomArticle(rowOf(cp("батько")));
    // Both headwords of the synonym row point at the one article.
    EXPECT_EQ(m_db->one("SELECT count(*) FROM ASin"), "1");
    // Two values show two cross-reference rows, and both being 1 shows the shared article. Since
    // they are equal, the order in which group_concat joins them has no effect.
    EXPECT_EQ(m_db->one("SELECT group_concat(Field5) FROM TCrossSin WHERE Field1 IN (" + mati +
                        "," + mama + ")"),
              "1,1");
    // The column name needs quotes because ALL is an SQL keyword.
    EXPECT_EQ(m_db->one("SELECT typeof(\"All\") FROM ASin"), "blob");
    // In articles stress is a combining accent, not the double quote of the stored text. Each mark
    // is a comment starting with byte 7, then the article number. "нене" is not among the
    // headwords and gets "?" instead. A hex escape takes in all hex digits after it, so the
    // literal must end before a number follows.
    EXPECT_EQ(
        m_db->one("SELECT \"All\" FROM ASin WHERE ID = 1"),
        "<p><b><span>МА́ТИ<!--\x07" + mati + "--></span></b>, <span>ма́ма<!--\x07" + mama +
            "--></span>, <span>нене<!--\x07?--></span></p>\r\n<p>Жінка щодо своїх дітей.</p>");
    // Homonym numbers pick the article; a shown form may differ from its headword.
    const std::string kluch1 = nomArticle(1), kluch2 = nomArticle(2);
    // "ключ" leads to homonym 2 and "ключа́" to homonym 1, so a resolver that took the first match
    // for both would fail.
    EXPECT_EQ(m_db->one("SELECT \"All\" FROM AAnt WHERE ID = 1"),
              "<p><span>ма́ти<!--\x07" + mati + "--></span> — <span>ба́тько<!--\x07" + batko +
                  "--></span>; <span>ключ<!--\x07" + kluch2 + "--></span>, <span>ключа́<!--\x07" +
                  kluch1 + "--></span></p>");
    // The phraseology unit: one article in FArticle21 shared by two headwords.
    const auto units =
        m_db->rows("SELECT Reestr, Fras, Litera, Article FROM TCrossfras ORDER BY ID");
    // Fatal, because the loop below would pass on an empty result without checking anything.
    ASSERT_EQ(units.size(), 2u);
    // Reestr, u[0], is left out as the two rows belong to different headwords. Litera 21 selects
    // the table FArticle21 and Article 1 the record in it.
    for (const auto& u : units)
        EXPECT_EQ((std::vector<std::string>{u[1], u[2], u[3]}),
                  (std::vector<std::string>{"рі\"дна ма\"ти", "21", "1"}));
    EXPECT_EQ(m_db->one("SELECT \"All\" FROM FArticle21 WHERE ID = 1"),
              "<p><b>Рі́дна <span>ма́ти<!--\x07" + mati +
                  "--></span></b> — та, що народила; <span>сло́во<!--\x07!--></span>.</p>");
}

TEST_F(BuilderGoodSource, TranscriptionsAndPagesAreWrittenAsGiven) {
    EXPECT_EQ(m_index.ReadTranscription(rowOf(cp("мати"))), "[ма́тие]");
    // A headword without a transcription reads as an empty string.
    EXPECT_EQ(m_index.ReadTranscription(rowOf(cp("читати"))), "");
    EXPECT_EQ(kelmar::testing::readAll(*s_out / "program" / "info.htm"),
              kelmar::testing::readAll(kGood / "pages" / "info.htm"));
    EXPECT_EQ(kelmar::testing::readAll(*s_out / "cd" / "UDorvik.html"),
              kelmar::testing::readAll(kGood / "pages" / "UDorvik.html"));
    // This page is searched, not compared whole with its source, because the mark in it carries an
    // article number taken from the built database.
    const std::string k = kelmar::testing::readAll(*s_out / "cd" / "k.htm");
    EXPECT_NE(k.find("<span>мабу́ть<!--\x07" + nomArticle(rowOf(cp("мабуть"))) + "--></span>"),
              std::string::npos)
        << k;
}

TEST_F(BuilderGoodSource, SchemaHasTheRecordTypesColumnsKindsAndIndexes) {
    struct Table {
        std::string name;
        std::vector<std::string> columns;  // name:type
    };
    std::vector<Table> tables = {
        {"nom",
         {"ID:INTEGER", "Field1:INTEGER", "Field2:TEXT", "Field3:INTEGER", "Field4:TEXT",
          "Field5:INTEGER", "Field6:TEXT", "Field7:TEXT", "Digit:TEXT"}},
        {"TCrossfras",
         {"ID:INTEGER", "Reestr:INTEGER", "Fras:TEXT", "Litera:INTEGER", "Article:INTEGER"}},
        {"TCrossSin", {"ID:INTEGER", "Field1:INTEGER", "Field5:INTEGER"}},
        {"TCrossAnt", {"ID:INTEGER", "Field1:INTEGER", "Field5:INTEGER"}},
        {"ASin", {"ID:INTEGER", "All:BLOB"}},
        {"AAnt", {"ID:INTEGER", "All:BLOB"}},
    };
    for (int n = 1; n <= 33; ++n)
        tables.push_back({"FArticle" + std::to_string(n), {"ID:INTEGER", "All:BLOB"}});
    // Each number counts all columns, ID and Field1 included. For imen, 19 means ID, Field1 and
    // Field2 to Field18, which is why the loop below stops before n.
    const std::pair<const char*, int> paradigms[] = {
        {"imen", 19},     {"prizv", 26}, {"prik", 28},   {"zajm", 10},   {"zajmpr", 28},
        {"dienedok", 30}, {"diepr", 28}, {"diedok", 22}, {"chis", 10},   {"chispr", 28},
        {"chis1", 28},    {"chis2", 16}, {"die2", 30},   {"prizv1", 18}, {"prizv2", 20}};
    for (const auto& [name, n] : paradigms) {
        Table t{name, {"ID:INTEGER", "Field1:INTEGER"}};
        for (int c = 2; c < n; ++c) t.columns.push_back("Field" + std::to_string(c) + ":TEXT");
        tables.push_back(t);
    }
    for (const Table& t : tables) {
        std::vector<std::string> got;
        for (const auto& c : m_db->rows("SELECT name || ':' || type, pk FROM pragma_table_info('" +
                                        t.name + "')")) {
            got.push_back(c[0]);
            EXPECT_EQ(c[1], c[0].rfind("ID:", 0) == 0 ? "1" : "0") << t.name << " " << c[0];
        }
        EXPECT_EQ(got, t.columns) << t.name;
    }
    // Every filter of the program is a keyed look-up.
    std::vector<std::string> indexed = {"nom.Field1", "nom.Digit", "TCrossfras.Reestr",
                                        "TCrossSin.Field1", "TCrossAnt.Field1"};
    for (const auto& [name, n] : paradigms) indexed.push_back(std::string(name) + ".Field1");
    for (const std::string& tc : indexed) {
        const std::string table = tc.substr(0, tc.find('.')), column = tc.substr(tc.find('.') + 1);
        // Joins each index of the table to the columns it covers and counts those that name this
        // column. Exactly one is expected, so a second index on it fails too.
        EXPECT_EQ(
            m_db->one("SELECT count(*) FROM pragma_index_list('" + table +
                      "') l JOIN pragma_index_info(l.name) i WHERE i.name = '" + column + "'"),
            "1")
            << tc;
    }
}

// The list has the order of the paradigm tables above, with type t at position t - 1. Type 31 has
// no paradigm table and must give 0.
TEST_F(BuilderGoodSource, ParadigmColumnCountsMatchTheTableOfTypes) {
    const int expected[] = {19, 26, 28, 10, 28, 30, 28, 22, 10, 28, 28, 16, 30, 18, 20};
    for (int t = 1; t <= 15; ++t) EXPECT_EQ(builder::ParadigmColumnCount(t), expected[t - 1]) << t;
    EXPECT_EQ(builder::ParadigmColumnCount(31), 0);
}

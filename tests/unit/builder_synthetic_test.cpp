// The full-size synthetic set agrees with the built-in index constants, and
// its tables agree with its index.
#include <unistd.h>

#include <set>

#include "index/index_files.h"
#include "core/letter_code.h"
#include "tests/unit/builder_helpers.h"
#include "tools/tavena_build/synthetic.h"

namespace fs = std::filesystem;
using namespace kelmar;
using kelmar::testing::SqliteReader;

namespace {

// Runs the builder as a program once, at the full row count, and keeps its result for the suite.
// The built-in letter positions can only be compared with a set of exactly that size.
class BuilderSynthetic : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One build per process, in a folder of this process's own.
        const fs::path dir =
            fs::path(ORVELIA_TEST_TMP) / "builder" / ("synthetic-full-" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left, then makes the folder
        // again, since the run below is handed it.
        fs::remove_all(dir);
        fs::create_directories(dir);
        s_dir = new fs::path(dir);
        s_out = new fs::path(dir / "out");
        s_run = new kelmar::testing::RunResult(kelmar::testing::runBuilder(
            {"--synthetic", std::to_string(index::kBuiltInRowCount), s_out->string()}, dir));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*s_dir);
        delete s_dir;
        delete s_out;
        delete s_run;
    }
    // A fatal failure here skips the test body, so the checks never see an unopened index or a
    // null m_db.
    void SetUp() override {
        ASSERT_EQ(s_run->exitCode, 0) << s_run->err;
        ASSERT_TRUE(
            m_index.Open((*s_out / "program").string(), index::IndexFiles::Locking::Shared));
        m_db = std::make_unique<SqliteReader>(*s_out / "cd" / "tavena.mdb");
    }
    int initialLetter(int row) const {
        return InitialLetterNumber(m_index.ReadHeadwordText(row).text);
    }
    // Collects the first column as text and drops duplicates. Numbers are therefore ordered as
    // strings, which is harmless as the sets are used only for size, membership and iteration.
    std::set<std::string> column(const std::string& sql) const {
        std::set<std::string> s;
        for (const auto& r : m_db->rows(sql)) s.insert(r[0]);
        return s;
    }

    // The checks return void because an ASSERT leaves its function with a plain return. A fatal
    // failure ends only the check it is in, and the following ones still run.
    void checkInitialLettersBeginAtTheBuiltInPositions();
    void checkEveryTypeOccursWithItsParadigmRecord();
    void checkIdsArticleNumbersAndLetterCodesAreConsistent();
    void checkMarkersAgreeWithTablesAndReferencesResolve();

    static inline fs::path* s_dir = nullptr;
    static inline fs::path* s_out = nullptr;
    static inline kelmar::testing::RunResult* s_run = nullptr;
    index::IndexFiles m_index;
    std::unique_ptr<SqliteReader> m_db;
};

}  // namespace

void BuilderSynthetic::checkInitialLettersBeginAtTheBuiltInPositions() {
    EXPECT_EQ(m_index.rowCount(), index::kBuiltInRowCount);
    // Both files hold four bytes per row, so their size alone shows a missing or extra record.
    EXPECT_EQ(fs::file_size(*s_out / "program" / "rlist.ind"), 4u * index::kBuiltInRowCount);
    EXPECT_EQ(fs::file_size(*s_out / "program" / "tlist.ind"), 4u * index::kBuiltInRowCount);
    for (int letter = 1; letter <= index::kLetterCount; ++letter) {
        // No headword starts with the soft sign, so it has no first row to test.
        if (letter == index::kSoftSignLetter) continue;
        // Letters count from 1 and the array from 0.
        const int p = index::kBuiltInLetterPositions[static_cast<std::size_t>(letter - 1)];
        EXPECT_EQ(initialLetter(p), letter) << "row " << p;
        // The row at p has the letter and the row before it has a lower one, so p is where the
        // letter begins and not a row inside its range. Row 0 has no row before it.
        if (p > 0) {
            EXPECT_LT(initialLetter(p - 1), letter) << "row " << p - 1;
        }
    }
    EXPECT_EQ(initialLetter(index::kBuiltInRowCount - 1), index::kLetterCount);
    EXPECT_EQ(m_db->one("SELECT count(*) FROM nom"), std::to_string(index::kBuiltInRowCount));
}

void BuilderSynthetic::checkEveryTypeOccursWithItsParadigmRecord() {
    std::set<std::string> types = column("SELECT DISTINCT Field5 FROM nom");
    // Types 1 to 15 and 31 to 52 must occur, and 16 to 30 must not. Asking for 0 in the gap also
    // catches a stray type.
    for (int t = 1; t <= 52; ++t)
        EXPECT_EQ(types.count(std::to_string(t)), t <= 15 || t >= 31 ? 1u : 0u) << t;
    // The order matters: tables[t - 1] is the paradigm table of type t.
    const char* const tables[] = {"imen",     "prizv", "prik",   "zajm",   "zajmpr",
                                  "dienedok", "diepr", "diedok", "chis",   "chispr",
                                  "chis1",    "chis2", "die2",   "prizv1", "prizv2"};
    // The left join keeps headwords that have no paradigm record and fills p with NULLs. ID is the
    // primary key, so a NULL there means no record was found, and the count must be 0.
    for (int t = 1; t <= 15; ++t)
        EXPECT_EQ(m_db->one("SELECT count(*) FROM nom n LEFT JOIN " + std::string(tables[t - 1]) +
                            " p ON p.Field1 = n.Field1 WHERE n.Field5 = " + std::to_string(t) +
                            " AND p.ID IS NULL"),
                  "0")
            << tables[t - 1];
    // Every footnote case is there.
    for (const char* note : {"pl", "f0", "lt"})
        EXPECT_NE(m_db->one(std::string("SELECT count(*) FROM nom WHERE Field7 = '") + note + "'"),
                  "0");
}

void BuilderSynthetic::checkIdsArticleNumbersAndLetterCodesAreConsistent() {
    // As many distinct numbers as rows means that no article number is used twice.
    EXPECT_EQ(m_db->one("SELECT count(DISTINCT Field1) FROM nom"),
              std::to_string(index::kBuiltInRowCount));
    // Every article number lies above every ID, so an ID used by mistake as an article number
    // finds nothing instead of a wrong headword.
    EXPECT_EQ(m_db->one("SELECT min(Field1) > max(ID) FROM nom"), "1");
    // Pairs each row with the one of the next ID and counts the pairs whose letter code goes down.
    // Equal codes are allowed, as homonyms have them.
    EXPECT_EQ(
        m_db->one(
            "SELECT count(*) FROM nom a JOIN nom b ON b.ID = a.ID + 1 WHERE b.Digit < a.Digit"),
        "0");
    // Samples the link between index and database, where row 0 corresponds to ID 1. The uniqueness
    // and order tests above cover the whole table.
    for (int row : {0, 1, 4214, 75993, 151972})
        EXPECT_EQ(m_db->one("SELECT Field1 FROM nom WHERE ID = " + std::to_string(row + 1)),
                  std::to_string(m_index.ReadArticleNumber(row)));
    EXPECT_NE(m_db->one("SELECT count(*) FROM nom WHERE Field3 = 2"), "0");  // homonyms
}

void BuilderSynthetic::checkMarkersAgreeWithTablesAndReferencesResolve() {
    // The three sets are read once, so the loop over all rows needs no query per row.
    const auto phras = column("SELECT DISTINCT Reestr FROM TCrossfras");
    const auto syn = column("SELECT DISTINCT Field1 FROM TCrossSin");
    const auto ant = column("SELECT DISTINCT Field1 FROM TCrossAnt");
    // Lower bounds only: they keep the comparison below from passing on empty or nearly empty
    // tables.
    EXPECT_GT(phras.size(), 10000u);
    EXPECT_GT(syn.size(), 10000u);
    EXPECT_GT(ant.size(), 5000u);
    using D = index::Dictionary;
    for (int r = 0; r < m_index.rowCount(); ++r) {
        const std::string a = std::to_string(m_index.ReadArticleNumber(r));
        // ASSERT stops at the first disagreement. A systematic error would otherwise report a
        // failure for almost every row.
        ASSERT_EQ(m_index.HasDictionaryArticle(r, D::Phraseology), phras.count(a) == 1) << r;
        ASSERT_EQ(m_index.HasDictionaryArticle(r, D::Synonyms), syn.count(a) == 1) << r;
        ASSERT_EQ(m_index.HasDictionaryArticle(r, D::Antonyms), ant.count(a) == 1) << r;
    }
    // Every cross-reference row has its article, and every mark its headword.
    EXPECT_EQ(m_db->one("SELECT count(*) FROM TCrossSin c LEFT JOIN ASin a ON a.ID = c.Field5 "
                        "WHERE a.ID IS NULL"),
              "0");
    EXPECT_EQ(m_db->one("SELECT count(*) FROM TCrossAnt c LEFT JOIN AAnt a ON a.ID = c.Field5 "
                        "WHERE a.ID IS NULL"),
              "0");
    const auto articles = column("SELECT Field1 FROM nom");
    std::size_t marks = 0;
    std::vector<std::string> tables = {"ASin", "AAnt"};
    // Litera is the number in the table name, so only the phraseology tables that are referred to
    // get scanned.
    for (const auto& t : column("SELECT DISTINCT Litera FROM TCrossfras"))
        tables.push_back("FArticle" + t);
    for (const std::string& t : tables)
        for (const auto& row : m_db->rows("SELECT \"All\" FROM " + t)) {
            const std::string& html = row[0];
            for (std::size_t p = html.find("<!--\x07"); p != std::string::npos;
                 p = html.find("<!--\x07", p + 1)) {
                const std::size_t end = html.find("-->", p);
                ASSERT_NE(end, std::string::npos);
                // The opening "<!--" and byte 7 take five characters. With a mark at p = 10 and
                // "-->" at 18, the reference is the three characters from 15 on.
                const std::string ref = html.substr(p + 5, end - p - 5);
                // These two signs stand in place of a number, so there is no headword to look up,
                // and they are not counted as marks.
                if (ref == "?" || ref == "!") continue;
                ++marks;
                ASSERT_EQ(articles.count(ref), 1u) << t << ": " << ref;
            }
        }
    // Without a lower bound the scan would also pass if it had found no numbered marks.
    EXPECT_GT(marks, 50000u);
}

// The checks share one build of the full set (ctest runs every test in a
// process of its own, so separate tests would build it once each).
TEST_F(BuilderSynthetic, FullSizeSetAgreesWithTheConstantsAndWithItself) {
    {
        // The trace lasts until the end of its block, so each failure is reported under the name
        // of its own check.
        SCOPED_TRACE("InitialLettersBeginAtTheBuiltInPositions");
        checkInitialLettersBeginAtTheBuiltInPositions();
    }
    {
        SCOPED_TRACE("EveryTypeOccursWithItsParadigmRecord");
        checkEveryTypeOccursWithItsParadigmRecord();
    }
    {
        SCOPED_TRACE("IdsArticleNumbersAndLetterCodesAreConsistent");
        checkIdsArticleNumbersAndLetterCodesAreConsistent();
    }
    {
        SCOPED_TRACE("MarkersAgreeWithTablesAndReferencesResolve");
        checkMarkersAgreeWithTablesAndReferencesResolve();
    }
}

TEST(BuilderSyntheticCounts, SmallSetsKeepTheProportions) {
    // The sizes include one too small to give every letter a word: with n = 1, one count is 1 and
    // the others are 0.
    for (int n : {1, 33, 1000, 151973, 300000}) {
        const auto counts = builder::SyntheticLetterCounts(n);
        int total = 0;
        for (int c : counts) {
            EXPECT_GE(c, 0);
            total += c;
        }
        // Shares are whole numbers, so rounding must neither lose nor add a row.
        EXPECT_EQ(total, n);
        EXPECT_EQ(counts[index::kSoftSignLetter - 1], 0);
    }
}

// The process-wide record-set instances: OpenParadigmSets, the selections
// and the access sequences of the phraseology, synonym and antonym pages.
#include <gtest/gtest.h>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "tests/unit/db_fixture.h"

namespace kelmar {
namespace {

namespace fs = std::filesystem;
using db::CRecordset;
using db::Records;
using db::RecordSets;
using testing::blob;

// A null article gives "(missing)", while a stored but empty one gives "". The expected lists rely
// on this difference: "м'ята|" is a row with an empty blob, "без статті|(missing)" is a unit with
// no row.
std::string text(db::StoredArticle article) {
    if (!article) return "(missing)";
    return std::string(article->begin(), article->end());
}

// A dictionary with every table; `without` is left out.
void makeDictionary(const fs::path& root, const std::string& without = {}) {
    // The root must not already hold a dictionary: the tables are made with plain CREATE TABLE, so
    // a second call on the same root throws.
    fs::create_directories(root);
    testing::SqliteFile file(root / "tavena.mdb");
    for (const auto& def : testing::dictionaryTables())
        if (def.table != without) testing::createTable(file, def);
    // Drops rows meant for the left-out table. Without this the insert would fail to prepare and
    // throw before the test reached the code it is about.
    struct {
        testing::SqliteFile& file;
        const std::string& without;
        void insert(const std::string& table, const std::vector<testing::Value>& row) {
            if (table != without) file.insert(table, row);
        }
    } db{file, without};
    // These tables are outside `dictionaryTables()`, so `without` has no effect on them. A
    // TCrossfras row points here with its last two columns: 3, 7 means row 7 of FArticle3.
    testing::createArticleTable(file, "FArticle3");
    testing::createArticleTable(file, "FArticle12");
    // Headword 100: a noun of paradigm type 6's table, two units, three
    // synonym articles and one antonym article.
    db.insert("nom", {1, 100, "дієслово", 0, "комент", 6, "ч", "", "0501"});
    // Headword 200 has no rows in the cross tables, and its Field5 of 31 lies outside the paradigm
    // codes 1 to 15.
    db.insert("nom", {2, 200, "слово", 2, "", 31, "", "", "0601"});
    auto forms = std::vector<testing::Value>{1, 100};
    // The INSERT names no columns, so the row must fill the table exactly: ID, Field1 and the 28
    // texts for k = 2 to 29 make the 30 columns of dienedok. Each text carries its own column
    // number.
    for (int k = 2; k < 30; ++k) forms.push_back("форма" + std::to_string(k));
    db.insert("dienedok", forms);
    db.insert("TCrossfras", {1, 100, "бити байдики", 3, 7});
    db.insert("TCrossfras", {2, 300, "чужа", 3, 1});
    db.insert("TCrossfras", {3, 100, "м'ята", 12, 2});
    db.insert("FArticle3", {7, blob("<p>сім</p>")});
    db.insert("FArticle3", {1, blob("чуже")});
    db.insert("FArticle12", {2, testing::Blob{}});
    db.insert("TCrossfras", {4, 100, "без статті", 3, 99});  // FArticle3 has no 99
    // For article 100 the rows point to ASin 3, 1, 2 in that order, with a row of article 300 in
    // between. A page that sorted by ASin's ID, or ignored the article, would give a different
    // list.
    db.insert("TCrossSin", {1, 100, 3});
    db.insert("TCrossSin", {2, 100, 1});
    db.insert("TCrossSin", {3, 300, 2});
    db.insert("TCrossSin", {4, 100, 2});
    for (int id = 1; id <= 3; ++id) db.insert("ASin", {id, blob("син" + std::to_string(id))});
    db.insert("TCrossAnt", {1, 100, 5});
    db.insert("TCrossAnt", {2, 100, 8});  // AAnt has no 8
    db.insert("AAnt", {5, blob("ант5")});
}

class RecordSetsTest : public ::testing::Test {
protected:
    // Emptying the user ODBC file drops the data sources that an earlier test in the same process
    // registered. The dictionary folder is only named here; `makeDictionary` creates it.
    void SetUp() override {
        dir = testing::testFolder("db");
        testing::writeOdbcIniByHand(testing::odbcIni(), "");
        root = dir / "cd";
    }
    void registerDictionary(const std::string& without = {}) {
        makeDictionary(root, without);
        db::RegisterDataSource(root.string() + "/");
    }

    fs::path dir, root;
};

// What the callbacks of one page delivered, in order. `finished` is a count, so a finish callback
// that never ran (0) or ran twice (2) shows up.
struct Page {
    std::vector<std::string> parts;
    int finished = 0;
};

// Runs one phraseology page and checks the open state of the sets during the callbacks and after
// the return. `any` receives the function's result when the caller passes a pointer.
Page phraseology(std::int32_t article, bool* any = nullptr, RecordSets& sets = Records()) {
    Page page;
    const bool result = db::ForEachPhraseologyUnit(
        sets, article,
        [&](const std::string& fras, db::StoredArticle all) {
            EXPECT_TRUE(sets.CAntonim.IsOpen());
            // The unit's text comes back in CP1251 and is converted to compare with the UTF-8
            // literals. The article's bytes were stored as UTF-8 by the fixture and are compared
            // as they are.
            page.parts.push_back(cp1251::ToUtf8(fras) + "|" + text(all));
        },
        [&] {
            EXPECT_TRUE(sets.CFras.IsOpen());  // the page is shown before CFras closes
            ++page.finished;
        });
    if (any) *any = result;
    EXPECT_FALSE(sets.CFras.IsOpen());
    EXPECT_FALSE(sets.CAntonim.IsOpen());
    return page;
}

// The same for a synonym or antonym page, which reads its cross rows through CAntCross instead of
// CFras. CAntonim serves both kinds of page.
Page relation(db::Relation r, std::int32_t article, RecordSets& sets = Records()) {
    Page page;
    db::ForEachRelationArticle(
        sets, r, article, [&](db::StoredArticle all) { page.parts.push_back(text(all)); },
        [&] {
            EXPECT_TRUE(sets.CAntCross.IsOpen());
            ++page.finished;
        });
    EXPECT_FALSE(sets.CAntCross.IsOpen());
    EXPECT_FALSE(sets.CAntonim.IsOpen());
    return page;
}

TEST_F(RecordSetsTest, SixteenConnectionsAtStartNeverMoreThanNineteen) {
    if (testing::rerunInOwnProgram()) return;
    registerDictionary();
    // Zero can be expected only in a new program, because the process-wide instances keep their
    // connections after they are closed.
    EXPECT_EQ(CRecordset::liveConnections(), 0);
    db::OpenParadigmSets(Records());
    // CNom and the 15 paradigm sets take one connection each.
    EXPECT_EQ(CRecordset::liveConnections(), 16);
    RecordSets& r = Records();
    EXPECT_TRUE(r.CNom.IsOpen());
    for (int code = 1; code <= 15; ++code) EXPECT_TRUE(r.paradigm(code)->IsOpen()) << code;
    for (CRecordset* rs : {&r.CFras, &r.CAntCross, &r.CAntonim}) EXPECT_FALSE(rs->hasConnection());

    for (int round = 0; round < 2; ++round) {
        bool any = false;
        const Page units = phraseology(100, &any);
        EXPECT_TRUE(any);
        EXPECT_EQ(units.parts, (std::vector<std::string>{"бити байдики|<p>сім</p>", "м'ята|",
                                                         "без статті|(missing)"}));
        EXPECT_EQ(units.finished, 1);
        // The first phraseology page connects CFras and CAntonim, 16 + 2 = 18. The synonym page
        // then adds CAntCross for 19. Closing keeps the connections, so the second round starts
        // and stays at 19.
        EXPECT_EQ(CRecordset::liveConnections(), round == 0 ? 18 : 19);
        const Page synonyms = relation(db::Relation::Synonyms, 100);
        EXPECT_EQ(synonyms.parts, (std::vector<std::string>{"син3", "син1", "син2"}));
        EXPECT_EQ(synonyms.finished, 1);
        const Page antonyms = relation(db::Relation::Antonyms, 100);
        EXPECT_EQ(antonyms.parts, (std::vector<std::string>{"ант5", "(missing)"}));
        EXPECT_EQ(CRecordset::liveConnections(), 19);
    }
    // The two page instances kept their filters across the closes.
    EXPECT_EQ(r.CAntCross.Filter(), "Field1 = 100");
    // 8 is the target of the last antonym cross row, so the filter stays even though that lookup
    // found no row.
    EXPECT_EQ(r.CAntonim.Filter(), "ID = 8");
}

// Read directly, the file is one connection for every record set, kept
// until the last of them goes; the pages read the same.
TEST_F(RecordSetsTest, ASqliteFileReadDirectlyIsOneConnectionForAll) {
    makeDictionary(root);
    // Other tests in this process may have left connections in the shared instances, so the counts
    // below are relative to this one.
    const int before = CRecordset::liveConnections();
    {
        // The inner block ends the life of this private `RecordSets`, so that the last check can
        // see its connection go.
        RecordSets r;
        r.UseDatabase(db::OpenDatabaseFile((root / "tavena.mdb").string()));
        EXPECT_EQ(CRecordset::liveConnections(), before + 1);
        db::OpenParadigmSets(r);
        for (int round = 0; round < 2; ++round) {
            bool any = false;
            EXPECT_EQ(phraseology(100, &any, r).parts,
                      (std::vector<std::string>{"бити байдики|<p>сім</p>", "м'ята|",
                                                "без статті|(missing)"}));
            EXPECT_TRUE(any);
            EXPECT_EQ(relation(db::Relation::Synonyms, 100, r).parts,
                      (std::vector<std::string>{"син3", "син1", "син2"}));
            EXPECT_EQ(relation(db::Relation::Antonyms, 100, r).parts,
                      (std::vector<std::string>{"ант5", "(missing)"}));
        }
        // The page sets are closed by now, yet still report the shared connection.
        for (CRecordset* rs : {&r.CNom, &r.CFras, &r.CAntCross, &r.CAntonim, r.paradigm(1)})
            EXPECT_TRUE(rs->hasConnection());
        EXPECT_EQ(CRecordset::liveConnections(), before + 1);
    }
    EXPECT_EQ(CRecordset::liveConnections(), before);
}

TEST_F(RecordSetsTest, SelectingAHeadwordAndItsParadigm) {
    if (testing::rerunInOwnProgram()) return;
    registerDictionary();
    db::OpenParadigmSets(Records());
    RecordSets& r = Records();
    r.CNom.SetFilter(db::articleFilter(100));
    r.CNom.Requery();
    const int typeCode = r.CNom.Long(db::nom::Field5);
    ASSERT_EQ(typeCode, 6);
    CRecordset* forms = r.paradigm(typeCode);
    // Code 6 selects CDies, the set that reads dienedok, where the fixture put the forms of
    // article 100.
    ASSERT_EQ(forms, &r.CDies);
    forms->SetFilter(db::articleFilter(100));
    forms->Requery();
    // Columns count from 0, which is ID, so index k is Field k: 1 is the article number and 29 the
    // last form.
    EXPECT_EQ(forms->Long(1), 100);
    EXPECT_EQ(forms->Text(2), cp1251::FromUtf8("форма2"));
    EXPECT_EQ(forms->Text(29), cp1251::FromUtf8("форма29"));
    // An indeclinable word's code selects no table.
    r.CNom.SetFilter(*db::searchFilter("0600"));
    r.CNom.Requery();
    EXPECT_EQ(r.CNom.Long(db::nom::Field5), 31);
    // 0 and 16 are the neighbours of the valid range 1 to 15, and 31 is the code just read.
    for (int code : {0, 16, 31, 52}) EXPECT_EQ(r.paradigm(code), nullptr);
}

TEST_F(RecordSetsTest, AHeadwordWithoutUnitsGivesNoPage) {
    if (testing::rerunInOwnProgram()) return;
    registerDictionary();
    // Starts as true so that the false below must come from the call.
    bool any = true;
    const Page page = phraseology(200, &any);
    EXPECT_FALSE(any);
    EXPECT_TRUE(page.parts.empty());
    EXPECT_EQ(page.finished, 0);
    EXPECT_TRUE(relation(db::Relation::Synonyms, 200).parts.empty());
}

TEST_F(RecordSetsTest, AnAbandonedPageClosesWhatItOpened) {
    if (testing::rerunInOwnProgram()) return;
    registerDictionary();
    {
        // The extra row is written through a connection of its own, closed at the end of the block
        // before the page is read.
        testing::SqliteFile db(root / "tavena.mdb");
        db.insert("TCrossfras", {5, 400, "без таблиці", 4, 1});  // there is no FArticle4
    }
    RecordSets& r = Records();
    try {
        // No finish callback is passed. The unit's row is found first, and the failure comes when
        // its article table is opened, with CFras already in use.
        db::ForEachPhraseologyUnit(r, 400, [](const std::string&, db::StoredArticle) {});
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("no such table: FArticle4"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(r.CFras.IsOpen());
    EXPECT_FALSE(r.CAntonim.IsOpen());
    // A renderer's own failure leaves them closed too.
    EXPECT_THROW(
        db::ForEachRelationArticle(r, db::Relation::Synonyms, 100,
                                   [](db::StoredArticle) { throw std::runtime_error("page"); }),
        std::runtime_error);
    EXPECT_FALSE(r.CAntCross.IsOpen());
    EXPECT_FALSE(r.CAntonim.IsOpen());
    // The next page works as before.
    EXPECT_EQ(phraseology(100).parts.size(), 3u);
}

TEST_F(RecordSetsTest, OpenParadigmSetsStopsAtTheFailingTable) {
    if (testing::rerunInOwnProgram()) return;
    // The expected opening order. Entry i here and entry i of `sets` below must name the same
    // table, or the checks on the failing position mean nothing.
    const char* order[] = {"nom",    "chis",   "chispr",   "chis1", "chis2", "die2",
                           "diedok", "diepr",  "dienedok", "imen",  "prik",  "prizv",
                           "prizv1", "prizv2", "zajm",     "zajmpr"};
    // Each case needs instances never opened: it runs in a fork of this
    // process, which has not touched them.
    for (std::size_t missing = 0; missing < std::size(order); ++missing) {
        SCOPED_TRACE(order[missing]);
        root = dir / ("cd-" + std::to_string(missing));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves by `_exit` on every path. This also skips exit handlers, such as the
        // one `odbcIni` may have registered, which would delete the ODBC folder the parent and
        // later cases still use.
        if (child == 0) try {
                registerDictionary(order[missing]);
                RecordSets& r = Records();
                CRecordset* sets[] = {&r.CNom,    &r.CChis,   &r.CChispr, &r.CChis1,
                                      &r.CChis2,  &r.CDie2,   &r.CDiedok, &r.CDiepr,
                                      &r.CDies,   &r.CImen,   &r.CPrik,   &r.CPrizv,
                                      &r.CPrizv1, &r.CPrizv2, &r.CZajm,   &r.CZajmpr};
                try {
                    db::OpenParadigmSets(r);
                    // The exit code tells the parent which check failed: 10 no error was thrown,
                    // 11 the error names another table, 20 wrong open state, 21 wrong connection
                    // state, 30 wrong connection count, 99 some other exception.
                    _exit(10);
                } catch (const DatabaseError& e) {
                    if (std::string(e.what()).find(std::string("no such table: ") +
                                                   order[missing]) == std::string::npos)
                        _exit(11);
                }
                for (std::size_t i = 0; i < std::size(sets); ++i) {
                    // With `missing` = 3 (chis1), sets 0 to 2 are open, set 3 has a connection but
                    // is not open, and the later ones are untouched. That makes 3 + 1 = 4 live
                    // connections.
                    if (sets[i]->IsOpen() != (i < missing)) _exit(20);
                    if (sets[i]->hasConnection() != (i <= missing)) _exit(21);
                }
                _exit(CRecordset::liveConnections() == static_cast<int>(missing) + 1 ? 0 : 30);
            } catch (...) {
                _exit(99);  // a fork never returns into the test runner
            }
        int status = 0;
        // The status means something only once the wait has succeeded and the child has exited
        // normally, hence the two assertions before the code is read.
        ASSERT_TRUE(kelmar::testing::WaitChild(child, &status, "the record-set child"));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace kelmar

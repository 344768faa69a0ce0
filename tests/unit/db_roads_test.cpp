// The page of every row in every dictionary is the same byte for byte whether
// the record sets read the SQLite file through ODBC (as the program does) or
// directly (as the tools and their session do), on the sample dictionary and
// a synthetic set of every paradigm type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/text_input.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "db/sqlite_database.h"
#include "index/index_files.h"
#include "render/lookup_road.h"
#include "render/page_files.h"
#include "tests/unit/db_fixture.h"
#include "tools/kelmar_lookup/lookup_session.h"

namespace kelmar {
namespace {

namespace fs = std::filesystem;
using render::DictionaryMode;

constexpr DictionaryMode kModes[] = {DictionaryMode::Paradigm, DictionaryMode::Transcription,
                                     DictionaryMode::Phraseology, DictionaryMode::Synonyms,
                                     DictionaryMode::Antonyms};

struct DataSet {
    const char* name;
    fs::path program, cd;
};

// Compares the two roads on every row of a data set; returns the pages compared.
int compareRoads(const DataSet& set) {
    lookup::LookupSession session(set.program.string(), set.cd.string());
    EXPECT_TRUE(session.databaseRoad().sqlite) << "the session reads the file directly";

    index::IndexFiles index;
    EXPECT_TRUE(index.Open(set.program.string() + "/", index::IndexFiles::Locking::Shared));
    db::RecordSets odbc;
    odbc.UseDatabase({db::fileConnectString((set.cd / db::kDatabaseFileName).string()), nullptr});
    db::OpenParadigmSets(odbc);
    render::PageFiles pages(render::PageFiles::InMemory{});
    const std::string* shown = nullptr;
    pages.setView([&](const std::string&) { shown = &pages.memoryPage(); });
    render::LookupRoad road(index, odbc, pages);

    int compared = 0;
    for (const DictionaryMode mode : kModes) {
        for (int row = 0; row < index.rowCount(); ++row) {
            shown = nullptr;
            road.SelectRow(row, mode);
            const std::string* direct = session.page(row, mode);
            const bool same = direct && shown ? *direct == *shown : direct == shown;
            if (!same) {
                ADD_FAILURE() << "row " << row << ", mode " << int(mode) << ": the pages differ";
                return compared;
            }
            if (!direct) continue;
            ++compared;
        }
        // The search lands on the same row on both roads.
        for (const char* word : {"а", "мати", "ґава", "яя", "zz"})
            EXPECT_EQ(session.searchRow(word), road.SearchRow(text::TypedToWindows1251Utf8(word)))
                << word;
    }
    return compared;
}

TEST(BothRoads, GiveTheSamePagesOnTheSample) {
    testing::odbcIni();
    const DataSet sample{"sample", ORVELIA_PROGRAM_DIR, ORVELIA_CD_DIR};
    if (!fs::exists(sample.program / "rlist.ind")) GTEST_SKIP() << "no sample dictionary built";
    EXPECT_GT(compareRoads(sample), 495);
}

TEST(BothRoads, GiveTheSamePagesOnASyntheticSet) {
    testing::odbcIni();
    const fs::path root = testing::testFolder("db");
    const std::string command = std::string("timeout -v 600 '") + TAVENA_BUILD_PATH +
                                "' --synthetic 1500 '" + (root / "set").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_GT(compareRoads({"synthetic", root / "set" / "program", root / "set" / "cd"}), 1500);
}

// A session kept open answers any number of look-ups on the file's one
// connection, opening each paradigm table at its first use; what it cannot
// do it says.
TEST(LookupSession, ManyLookUpsOnOneConnection) {
    testing::odbcIni();
    const fs::path root = testing::testFolder("db");
    const std::string command = std::string("timeout -v 600 '") + TAVENA_BUILD_PATH +
                                "' --synthetic 600 '" + (root / "set").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const int before = db::CRecordset::liveConnections();
    {
        lookup::LookupSession session((root / "set" / "program").string(),
                                      (root / "set" / "cd").string());
        EXPECT_EQ(db::CRecordset::liveConnections(), before + 1);
        const std::string* first = session.page(0, DictionaryMode::Paradigm);
        ASSERT_NE(first, nullptr);
        const std::string page0 = *first;
        for (int round = 0; round < 3; ++round)
            for (int row = 0; row < session.rowCount(); row += 7)
                for (const DictionaryMode mode : kModes) (void)session.page(row, mode);
        EXPECT_EQ(*session.page(0, DictionaryMode::Paradigm), page0);
        EXPECT_TRUE(session.searchRow("а").has_value());
        EXPECT_EQ(db::CRecordset::liveConnections(), before + 1);
        EXPECT_THROW((void)session.page(session.rowCount(), DictionaryMode::Paradigm),
                     std::out_of_range);
        EXPECT_THROW((void)session.page(-1, DictionaryMode::Paradigm), std::out_of_range);
        // A second session of the same process keeps the page templates.
        {
            lookup::LookupSession other((root / "set" / "program").string(),
                                        (root / "set" / "cd").string());
        }
        EXPECT_EQ(*session.page(0, DictionaryMode::Paradigm), page0);
    }
    EXPECT_EQ(db::CRecordset::liveConnections(), before);
    try {
        lookup::LookupSession missing((root / "set" / "program").string(),
                                      (root / "none").string());
        ADD_FAILURE() << "no error";
    } catch (const lookup::SessionError& e) {
        EXPECT_NE(std::string(e.what()).find("missing file"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kelmar

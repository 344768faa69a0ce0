// An Access (Jet) file read through the MDBTools driver by the same record-set
// base, registered through the same installer. Uses the Northwind sample kept
// beside the project; skipped when it is not there.
#include <gtest/gtest.h>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "db/recordset.h"
#include "platform/odbc_installer.h"
#include "tests/unit/db_fixture.h"

// The MDBTools SQL engine keeps each query's search arguments until the
// process ends; that is the driver's, not ours. Read by the sanitizers only;
// the slow unwinder sees through the driver's frames to name it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmdbsql.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace kelmar {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const fs::path kNorthwind =
    fs::path(ORVELIA_SOURCE_DIR) / ".." / "shared" / "fixtures" / "access" / "nwind.mdb";

constexpr db::ColumnDesc kCategoryColumns[] = {
    {"CategoryID", db::FieldKind::Long},
    {"CategoryName", db::FieldKind::Text},
    {"Picture", db::FieldKind::LongBinary},
};
constexpr db::RecordTypeDesc kCategories{"CCategories", kCategoryColumns};

class AccessFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kNorthwind)) GTEST_SKIP() << "no Access fixture at " << kNorthwind;
        testing::testFolder("db");
        const auto ini = testing::odbcIni();
        testing::writeOdbcIniByHand(ini, "");
        const std::string path = fs::canonical(kNorthwind).string();
        ASSERT_TRUE(platform::odbcInstaller().configDataSource(
            db::kAccessDriverName,
            "DSN="s + db::kDataSourceName + '\0' + "DBQ=" + path + '\0' + '\0'));
        EXPECT_THAT(testing::iniSection(ini, db::kDataSourceName),
                    ::testing::ElementsAre("Driver=MDBTools", "DBQ=" + path, "Database=" + path));
    }
};

TEST_F(AccessFile, ReadsATableWithFilters) {
    if (testing::rerunInOwnProgram()) return;
    db::CRecordset rs(kCategories);
    rs.Open("Categories");
    int rows = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) EXPECT_EQ(rs.Long(0), ++rows);
    EXPECT_EQ(rows, 8);

    rs.SetFilter("CategoryID = 3");
    rs.Requery();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Long(0), 3);
    EXPECT_EQ(rs.Text(1), "Confections");
    EXPECT_EQ(rs.Binary(2).size(), 10746u);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());

    rs.SetFilter("CategoryName >= 'P'");
    rs.Requery();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Long(0), 7);
    EXPECT_EQ(rs.Text(1), "Produce");
    rs.MoveNext();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Long(0), 8);
    EXPECT_EQ(rs.Text(1), "Seafood");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(db::CRecordset::liveConnections(), 1);
}

TEST_F(AccessFile, AMissingTableIsTheDriversError) {
    if (testing::rerunInOwnProgram()) return;
    db::CRecordset rs(kCategories);
    try {
        rs.Open("FArticle3");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_FALSE(rs.IsOpen());
}

}  // namespace
}  // namespace kelmar

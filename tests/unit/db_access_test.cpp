// An Access (Jet) file read through the MDBTools driver by the same record-set
// base, registered through the same installer. Uses the Northwind sample kept
// beside the project; skipped when it is not there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "db/recordset.h"
#include "platform/odbc_installer.h"
#include "tests/unit/access_fixture.h"
#include "tests/unit/db_fixture.h"

namespace kelmar {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const fs::path kNorthwind = testing::accessFixture("nwind.mdb");
const fs::path kCyrillicNorthwind = testing::accessFixture("nwind-cp1251.mdb");
// "Абетковий" in Windows-1251.
const std::string kCyrillicName = "\xC0\xE1\xE5\xF2\xEA\xEE\xE2\xE8\xE9";

// The order here fixes the indexes used below: Long(0) is CategoryID, Text(1) CategoryName and
// Binary(2) Picture.
constexpr db::ColumnDesc kCategoryColumns[] = {
    {"CategoryID", db::FieldKind::Long},
    {"CategoryName", db::FieldKind::Text},
    {"Picture", db::FieldKind::LongBinary},
};
constexpr db::RecordTypeDesc kCategories{"CCategories", kCategoryColumns};

// Registers the data source for file through the installer alone, so what
// the record set does before connecting is what the test sees.
class AccessFile : public ::testing::Test {
protected:
    void SetUp() override { registerFile(kNorthwind); }

    // Meant to be called from SetUp: a skip or fatal failure returns only from this function, but
    // raised during SetUp it also keeps the test body from running.
    void registerFile(const fs::path& file) {
        if (!fs::exists(file)) GTEST_SKIP() << "no Access fixture at " << file;
        testing::testFolder("db");
        const auto ini = testing::odbcIni();
        // Starts from an empty file, so the section checked below is what the installer wrote.
        testing::writeOdbcIniByHand(ini, "");
        const std::string path = fs::canonical(file).string();
        // The attributes are a list of strings each ended by a NUL, with one more NUL closing the
        // list. A std::string is needed because it keeps the NULs inside.
        ASSERT_TRUE(platform::odbcInstaller().configDataSource(
            db::kAccessDriverName,
            "DSN="s + db::kDataSourceName + '\0' + "DBQ=" + path + '\0' + '\0'));
        // The single DBQ attribute has to come out as both a DBQ and a Database line.
        EXPECT_THAT(testing::iniSection(ini, db::kDataSourceName),
                    ::testing::ElementsAre("Driver=MDBTools", "DBQ=" + path, "Database=" + path));
    }
};

TEST_F(AccessFile, ReadsATableWithFilters) {
    if (testing::rerunInOwnProgram()) return;
    db::CRecordset rs(kCategories);
    rs.Open("Categories");
    int rows = 0;
    // Checks value and order together: row n must have CategoryID n.
    for (; !rs.IsEOF(); rs.MoveNext()) EXPECT_EQ(rs.Long(0), ++rows);
    EXPECT_EQ(rows, 8);

    // The record set is already open, so the new filter needs Requery to take effect.
    rs.SetFilter("CategoryID = 3");
    rs.Requery();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Long(0), 3);
    EXPECT_EQ(rs.Text(1), "Confections");
    EXPECT_EQ(rs.Binary(2).size(), 10746u);
    // Moving past the match and reaching the end shows that the filter let one row through.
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
    // Three queries have run on this record set, yet there is still one connection.
    EXPECT_EQ(db::CRecordset::liveConnections(), 1);
}

constexpr db::ColumnDesc kOrderColumns[] = {
    {"OrderID", db::FieldKind::Long},
    {"ShipRegion", db::FieldKind::Text},
};
constexpr db::RecordTypeDesc kOrders{"COrders", kOrderColumns};
constexpr db::ColumnDesc kEmployeeColumns[] = {
    {"EmployeeID", db::FieldKind::Long},
    {"ReportsTo", db::FieldKind::Long},
};
constexpr db::RecordTypeDesc kEmployees{"CEmployees", kEmployeeColumns};

// MDBTools leaves a bound column as the record before left it when the
// value is NULL: a NULL after a value must still read as the initial value,
// for texts and numbers alike.
struct NullCase {
    const char* name;
    const db::RecordTypeDesc& type;
    const char* table;
    const char* filter;
    std::vector<std::pair<std::int32_t, std::string>> rows;  // key, value as text
};

const NullCase kNullCases[] = {
    {"Text",
     kOrders,
     "Orders",
     "OrderID >= 11071",
     {{11071, "Lara"},
      {11072, ""},
      {11073, ""},
      {11074, ""},
      {11075, ""},
      {11076, ""},
      {11077, "NM"}}},
    // Employee 2 reports to nobody; 1 and 3 report to 2.
    {"Number", kEmployees, "Employees", "EmployeeID <= 3", {{1, "2"}, {2, "0"}, {3, "2"}}},
};

TEST_F(AccessFile, ANullAfterAValueReadsEmpty) {
    if (testing::rerunInOwnProgram()) return;
    for (const NullCase& c : kNullCases) {
        SCOPED_TRACE(c.name);
        db::CRecordset rs(c.type);
        rs.SetFilter(c.filter);
        rs.Open(c.table);
        std::vector<std::pair<std::int32_t, std::string>> rows;
        for (; !rs.IsEOF(); rs.MoveNext())
            rows.emplace_back(rs.Long(0), c.type.columns[1].kind == db::FieldKind::Text
                                              ? rs.Text(1)
                                              : std::to_string(rs.Long(1)));
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(AccessFile, AMissingTableIsTheDriversError) {
    if (testing::rerunInOwnProgram()) return;
    db::CRecordset rs(kCategories);
    try {
        rs.Open("FArticle3");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        // Only the presence of a message is checked, because its wording belongs to the driver.
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    // A failed Open must leave the record set closed.
    EXPECT_FALSE(rs.IsOpen());
}

class CyrillicAccessFile : public AccessFile {
protected:
    // Replaces the base SetUp instead of extending it, so only the Cyrillic file is registered.
    void SetUp() override { registerFile(kCyrillicNorthwind); }

    // The first category's name as the record set delivers it.
    static std::string firstCategoryName() {
        // Each call opens a new record set, so the variable a test has set or removed is in place
        // before the connection is made.
        db::CRecordset rs(kCategories);
        rs.SetFilter("CategoryID = 1");
        rs.Open("Categories");
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.Long(0), 1);
        return rs.Text(1);
    }
};

TEST_F(CyrillicAccessFile, Jet3TextIsReadAsWindows1251) {
    if (testing::rerunInOwnProgram()) return;
    // Removes a value inherited from the caller's environment, so that the one found afterwards
    // was put there by opening the record set.
    unsetenv(db::kJet3CharsetVariable);
    EXPECT_EQ(firstCategoryName(), kCyrillicName);
    EXPECT_STREQ(std::getenv(db::kJet3CharsetVariable), db::kJet3Charset);
}

TEST_F(CyrillicAccessFile, TheUsersCodePageIsKept) {
    if (testing::rerunInOwnProgram()) return;
    setenv(db::kJet3CharsetVariable, "CP1252", 1);
    // The different name shows that the variable really governs how the text is decoded, and the
    // line below that opening the file did not overwrite it.
    EXPECT_NE(firstCategoryName(), kCyrillicName);
    EXPECT_STREQ(std::getenv(db::kJet3CharsetVariable), "CP1252");
}

}  // namespace
}  // namespace kelmar

// The record-set base and the record types over a real SQLite dictionary,
// each case on both back ends: through the unixODBC driver manager and the
// SQLite3 driver, and through the sqlite3 C API directly.
#include <gtest/gtest.h>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "db/sqlite_database.h"
#include "tests/unit/db_fixture.h"

namespace kelmar {
namespace {

namespace fs = std::filesystem;
using db::CRecordset;
using testing::Blob;
using testing::Null;

// The parameter of each case. Under Sqlite, SetUp also opens the file into road; under Odbc road
// stays default-built and the record sets go through the data source.
enum class Backend { Odbc, Sqlite };
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Backend; otherwise a failure would not show the back end by name.
void PrintTo(Backend b, std::ostream* os) {
    *os << (b == Backend::Odbc ? "ODBC" : "SQLite directly");
}

// Gives a case a dictionary file with its tables but no headwords yet. A case writes rows through
// db() and reads them back through record sets that use() has put on the back end under test.
class RecordSetTest : public ::testing::TestWithParam<Backend> {
protected:
    // The order matters: the folder and the file with its tables exist before the data source is
    // registered and before the direct road opens the same file.
    void SetUp() override {
        dir = testing::testFolder("db");
        ini = testing::odbcIni();
        // Rewritten for each case, so that the entry used is the one RegisterDataSource makes
        // below and not one left by an earlier case.
        testing::writeOdbcIniByHand(ini, "");
        const fs::path root = dir / "cd";
        fs::create_directories(root);
        file = std::make_unique<testing::SqliteFile>(root / "tavena.mdb");
        for (const auto& def : testing::dictionaryTables()) testing::createTable(*file, def);
        db::RegisterDataSource(root.string() + "/");
        if (GetParam() == Backend::Sqlite)
            road = db::OpenDatabaseFile((root / "tavena.mdb").string());
    }
    // Drops the fixture's hold on the directly opened database while file is still there.
    void TearDown() override { road = {}; }
    // In the fixture and its cases db names both this method and the namespace. A name followed by
    // :: is looked up among namespaces and types, not functions, so db::recordType still reaches
    // the namespace.
    testing::SqliteFile& db() { return *file; }
    // Puts a record set on this case's back end.
    void use(CRecordset& rs) const { rs.UseDatabase(road); }
    // The connections a record set adds at its first open: its own over
    // ODBC, none beside the file's one when the file is read directly.
    int connectionsPerSet() const { return GetParam() == Backend::Odbc ? 1 : 0; }

    // A message of the DatabaseError that body throws.
    template <typename F>
    static std::string errorOf(F body) {
        // A different exception type passes through and fails the case in GoogleTest.
        try {
            body();
        } catch (const DatabaseError& e) {
            // The text is copied into the returned string, since what() points into an exception
            // that ends with this handler.
            return e.what();
        }
        // Without a throw the failure is recorded and an empty text returned, so a caller's find()
        // for a message gives npos and fails as well.
        ADD_FAILURE() << "no DatabaseError";
        return {};
    }

    fs::path dir, ini;
    // Held by pointer because its path is known only once SetUp has made the folder.
    std::unique_ptr<testing::SqliteFile> file;
    db::DatabaseRoad road;
};

// Cases that only one road has: the data source and its driver; the
// statements kept by the direct road.
class OdbcRecordSetTest : public RecordSetTest {};
// Its cases may read road.sqlite, because the suite is instantiated with Backend::Sqlite alone and
// SetUp fills road for that value.
class SqliteRecordSetTest : public RecordSetTest {};

// Test values: numbers and texts that say which row and column they are in.
std::int64_t numberAt(int row, std::size_t column) {
    // Row 2, column 3 gives 2003. The values stay distinct while a table has fewer than 1000
    // columns, so a mixed-up row or column shows at once.
    return 1000 * row + static_cast<std::int64_t>(column);
}
std::string textAt(int row, std::size_t column) {
    // Row 1, column 2 gives "ф1ї2". The letters lie outside ASCII, so a text column read without
    // conversion to Windows-1251 would not match.
    return "ф" + std::to_string(row) + "ї" + std::to_string(column);  // UTF-8 in the file
}

// Fills two rows in each table, then reads them back through each pair of type and table below.
// The expected value and field kind both follow from the SQL type in the table's definition.
TEST_P(RecordSetTest, EveryRecordTypeReadsItsTable) {
    const std::pair<const char*, const char*> uses[] = {
        {"CNom", "nom"},
        {"CFras", "TCrossfras"},
        {"CAntCross", "TCrossSin"},
        {"CAntCross", "TCrossAnt"},
        {"CAntonim", "ASin"},
        {"CAntonim", "AAnt"},
        {"CAntonim", "FArticle3"},
        {"CImen", "imen"},
        {"CPrizv", "prizv"},
        {"CPrik", "prik"},
        {"CZajm", "zajm"},
        {"CZajmpr", "zajmpr"},
        {"CDies", "dienedok"},
        {"CDiepr", "diepr"},
        {"CDiedok", "diedok"},
        {"CChis", "chis"},
        {"CChispr", "chispr"},
        {"CChis1", "chis1"},
        {"CChis2", "chis2"},
        {"CDie2", "die2"},
        {"CPrizv1", "prizv1"},
        {"CPrizv2", "prizv2"},
    };
    // The copy gains FArticle3, which SetUp does not create, so that the filling loop and
    // definitionOf cover it too. The columns given here must agree with those createArticleTable
    // makes.
    auto tables = testing::dictionaryTables();
    testing::createArticleTable(db(), "FArticle3");
    tables.push_back({"FArticle3", {{"ID", "INTEGER PRIMARY KEY"}, {"All", "BLOB"}}});
    auto definitionOf = [&](const std::string& table) {
        for (const auto& s : tables)
            if (s.table == table) return s;
        // A table name in uses that has no definition ends the case with that name in the
        // exception.
        throw std::logic_error(table);
    };
    for (const auto& s : tables) {
        for (int row = 1; row <= 2; ++row) {
            std::vector<testing::Value> values;
            for (std::size_t c = 0; c < s.columns.size(); ++c) {
                // The declared type picks the form of the value: BLOB takes bytes, VARCHAR with
                // its length takes text, the rest take integers. An integer in column 0 is the
                // bare row number, so the IDs are 1 and 2.
                const std::string& type = s.columns[c].second;
                if (type == "BLOB")
                    values.push_back(testing::blob(textAt(row, c)));
                else if (type.starts_with("VARCHAR"))
                    values.push_back(textAt(row, c));
                else
                    values.push_back(c == 0 ? std::int64_t{row} : numberAt(row, c));
            }
            db().insert(s.table, values);
        }
    }
    std::set<std::string> typesSeen;
    for (const auto& [typeName, table] : uses) {
        SCOPED_TRACE(std::string(typeName) + " on " + table);
        const auto def = definitionOf(table);
        const db::RecordTypeDesc& type = db::recordType(typeName);
        typesSeen.insert(typeName);
        // Must stop the case on a mismatch, as the loops below index type.columns by the column
        // count of the definition.
        ASSERT_EQ(type.columns.size(), def.columns.size());
        for (std::size_t c = 0; c < def.columns.size(); ++c)
            EXPECT_STREQ(type.columns[c].name, def.columns[c].first.c_str());
        CRecordset rs(type);
        use(rs);
        rs.Open(table);
        for (int row = 1; row <= 2; ++row) {
            // Stops at a missing row; at the end the fields hold initial values, and each column
            // would then report a failure of its own.
            ASSERT_FALSE(rs.IsEOF());
            for (std::size_t c = 0; c < def.columns.size(); ++c) {
                const std::string& sqlType = def.columns[c].second;
                if (sqlType == "BLOB") {
                    // Binary fields come back unconverted, so the UTF-8 bytes are compared as they
                    // were written, while text below is compared in Windows-1251.
                    EXPECT_EQ(rs.Binary(c), testing::blob(textAt(row, c)));
                    EXPECT_EQ(type.columns[c].kind, db::FieldKind::LongBinary);
                } else if (sqlType.starts_with("VARCHAR")) {
                    EXPECT_EQ(rs.Text(c), cp1251::FromUtf8(textAt(row, c)));
                    EXPECT_EQ(type.columns[c].kind, db::FieldKind::Text);
                } else {
                    // With at most 30 columns the largest number is 2029, which fits 16 bits, so
                    // SMALLINT columns can hold the same pattern as the wider ones.
                    EXPECT_EQ(rs.Long(c), c == 0 ? row : numberAt(row, c));
                    EXPECT_EQ(type.columns[c].kind,
                              sqlType == "SMALLINT" ? db::FieldKind::Int : db::FieldKind::Long);
                }
            }
            rs.MoveNext();
        }
        EXPECT_TRUE(rs.IsEOF());
    }
    // The 22 pairs name 19 different types, since CAntCross stands there twice and CAntonim three
    // times. A type added to recordTypes() breaks the second count until it gets a pair here and
    // both numbers are raised.
    EXPECT_EQ(typesSeen.size(), 19u);
    EXPECT_EQ(db::recordTypes().size(), 19u);
}

TEST(RecordTypes, ParadigmTypeCodesSelectTheirTables) {
    const struct {
        int code;
        const char* type;
        const char* table;
        // Column count, checked in the paradigm table's entry and again in the record type it
        // names, so the two descriptions cannot drift apart.
        int n;
    } expected[] = {
        {1, "CImen", "imen", 19},      {2, "CPrizv", "prizv", 26},    {3, "CPrik", "prik", 28},
        {4, "CZajm", "zajm", 10},      {5, "CZajmpr", "zajmpr", 28},  {6, "CDies", "dienedok", 30},
        {7, "CDiepr", "diepr", 28},    {8, "CDiedok", "diedok", 22},  {9, "CChis", "chis", 10},
        {10, "CChispr", "chispr", 28}, {11, "CChis1", "chis1", 28},   {12, "CChis2", "chis2", 16},
        {13, "CDie2", "die2", 30},     {14, "CPrizv1", "prizv1", 18}, {15, "CPrizv2", "prizv2", 20},
    };
    for (const auto& e : expected) {
        const db::ParadigmTable& t = db::paradigmTable(e.code);
        EXPECT_EQ(t.typeCode, e.code);
        EXPECT_STREQ(t.table, e.table);
        EXPECT_EQ(t.columnCount, e.n);
        EXPECT_STREQ(t.recordType, e.type);
        EXPECT_EQ(db::recordType(e.type).columns.size(), static_cast<std::size_t>(e.n));
    }
    // 0 and 16 lie just outside the codes 1 to 15; the others lie further out.
    for (int code : {0, 16, 31, 52, -1}) EXPECT_THROW(db::paradigmTable(code), std::out_of_range);
}

TEST(Filters, AreWrittenExactly) {
    // The filter text goes into the WHERE clause as it stands, and these checks pin its blanks
    // too: articleFilter puts them around the equals sign, referenceFilter does not.
    EXPECT_EQ(db::articleFilter(1234), "Field1 = 1234");
    EXPECT_EQ(db::articleFilter(-5), "Field1 = -5");
    EXPECT_EQ(db::reestrFilter(1234), "Reestr = 1234");
    EXPECT_EQ(db::idFilter(7), "ID = 7");
    EXPECT_EQ(db::phraseologyTable(12), "FArticle12");
    EXPECT_EQ(db::referenceFilter("1234"), "Field1=1234");
    // The result is an optional, which equals a plain string only when it holds that very text.
    EXPECT_EQ(db::searchFilter("0501"), "Digit >= '0501'");
    EXPECT_EQ(db::searchFilter(""), "Digit >= ''");
    // Text from pages or the search box never reaches a query unless it is digits.
    for (const char* bad : {"", "12a", "1 OR 1=1", "-3", "１２"})
        EXPECT_EQ(db::referenceFilter(bad), std::nullopt) << bad;
    // Put between the filter's quotes, the first text would read Digit >= '05' OR '1'='1', which
    // is true for every row. The blank and the letter fall under the same rule of digits only.
    for (const char* bad : {"05' OR '1'='1", "05 ", "a"})
        EXPECT_EQ(db::searchFilter(bad), std::nullopt) << bad;
}

TEST_P(RecordSetTest, QueryNamesTheBracketedColumnsAndTheFilter) {
    CRecordset rs(db::recordType("CAntCross"));
    use(rs);
    // Set before Open, so the first query already carries it.
    rs.SetFilter(db::articleFilter(5));
    rs.Open("TCrossSin");
    // The columns come from the record type and the table from Open, both put in brackets; the
    // filter follows WHERE unchanged.
    EXPECT_EQ(rs.selectStatement(),
              "SELECT [ID], [Field1], [Field5] FROM [TCrossSin] WHERE Field1 = 5");
    // The new filter takes effect with the Requery, and without filter text the whole WHERE clause
    // is dropped.
    rs.SetFilter("");
    rs.Requery();
    EXPECT_EQ(rs.selectStatement(), "SELECT [ID], [Field1], [Field5] FROM [TCrossSin]");
}

// Values go by position and must follow the column order of nom: id, article for Field1, the word
// made from id for Field2, a 1 for Field5, and digit last.
void addHeadword(testing::SqliteFile& db, int id, int article, const std::string& digit) {
    db.insert("nom", {std::int64_t{id}, std::int64_t{article}, "слово" + std::to_string(id),
                      std::int64_t{0}, "", std::int64_t{1}, "ч", "", digit});
}

TEST_P(RecordSetTest, FiltersRequeryMoveAndAtEnd) {
    // IDs and article numbers run in different orders, so a filter on the wrong column would find
    // the wrong record: article 20 belongs to ID 3, not 2.
    addHeadword(db(), 1, 30, "0401");
    addHeadword(db(), 2, 10, "0501");
    addHeadword(db(), 3, 20, "0502");
    // The count is static and shared by the record sets of the process, so the end of the case
    // checks the difference, not the total.
    const int before = CRecordset::liveConnections();
    CRecordset nom(db::recordType("CNom"));
    use(nom);
    // A set that has not been opened counts as at its end and has no connection; that comes with
    // the first Open.
    EXPECT_TRUE(nom.IsEOF());
    EXPECT_FALSE(nom.IsOpen());
    EXPECT_FALSE(nom.hasConnection());

    nom.Open("nom");  // no filter: every record, in ID order
    for (int id = 1; id <= 3; ++id, nom.MoveNext()) {
        ASSERT_FALSE(nom.IsEOF());
        EXPECT_EQ(nom.Long(db::nom::ID), id);
    }
    EXPECT_TRUE(nom.IsEOF());
    EXPECT_EQ(nom.Long(db::nom::ID), 0);  // at end the fields hold their initial values
    EXPECT_EQ(nom.Text(db::nom::Field2), "");
    // Moving on from the end is allowed and leaves the set there.
    nom.MoveNext();
    EXPECT_TRUE(nom.IsEOF());

    nom.SetFilter(db::articleFilter(20));
    nom.Requery();
    ASSERT_FALSE(nom.IsEOF());
    EXPECT_EQ(nom.Long(db::nom::ID), 3);
    EXPECT_EQ(nom.Long(db::nom::Field1), 20);
    EXPECT_EQ(nom.Text(db::nom::Field2), cp1251::FromUtf8("слово3"));
    EXPECT_EQ(nom.Long(db::nom::Field5), 1);
    nom.MoveNext();
    EXPECT_TRUE(nom.IsEOF());

    // A filter that matches no record is no error: the set stays open at its end, whereas a failed
    // query throws and leaves it closed.
    nom.SetFilter(db::articleFilter(99));
    nom.Requery();
    EXPECT_TRUE(nom.IsEOF());
    EXPECT_TRUE(nom.IsOpen());

    // "0500" falls between "0401" and "0501", so the first record at or after it is ID 2.
    nom.SetFilter(*db::searchFilter("0500"));
    nom.Requery();
    EXPECT_EQ(nom.Long(db::nom::ID), 2);
    nom.SetFilter(*db::referenceFilter("30"));
    nom.Requery();
    EXPECT_EQ(nom.Long(db::nom::ID), 1);

    // Requery with the same filter runs the query again and sees new records.
    nom.SetFilter(db::articleFilter(40));
    nom.Requery();
    EXPECT_TRUE(nom.IsEOF());
    addHeadword(db(), 4, 40, "0600");
    nom.Requery();
    EXPECT_EQ(nom.Long(db::nom::ID), 4);

    nom.Close();
    EXPECT_FALSE(nom.IsOpen());
    EXPECT_EQ(nom.Filter(), "Field1 = 40");
    // Requery needs a set that Open has opened and Close has not ended. After a failed query it
    // may be called again, as RequeryAfterAFailedQueryTriesAgain shows.
    EXPECT_THROW(nom.Requery(), DatabaseError);
    nom.Open("nom");  // the filter stayed across the close
    EXPECT_EQ(nom.Long(db::nom::ID), 4);
    // Two opens with a Close between them added one connection over ODBC and none when the file is
    // read directly.
    EXPECT_EQ(CRecordset::liveConnections(), before + connectionsPerSet());
    EXPECT_TRUE(nom.hasConnection());
}

// Filters of every shape a query can take select the same records on both
// back ends, the same filter with new values included.
TEST_P(RecordSetTest, FiltersOfEveryShapeSelectTheSameRecords) {
    addHeadword(db(), 1, 30, "0401");
    addHeadword(db(), 2, 10, "0501");
    // The quote sorts before the digits, 0x27 against 0x30, so 05'02 comes before 0501. That is
    // why Digit >= '0501' selects IDs 2 and 4 and leaves out 3.
    addHeadword(db(), 3, -20, "05'02");
    addHeadword(db(), 4, 40, "0600");
    const struct {
        const char* name;
        std::string filter;
        // Compared in order as well as content, so the records must come in ID order.
        std::vector<int> ids;
    } cases[] = {
        {"number", "Field1 = 10", {2}},
        {"the same with another number", "Field1 = 40", {4}},
        {"a reference", "Field1=30", {1}},
        {"a negative number", "Field1 = -20", {3}},
        {"a letter code", "Digit >= '0501'", {2, 4}},
        {"a quote inside a string", "Digit = '05''02'", {3}},
        {"Cyrillic text", "Field2 = '" + std::string("слово4") + "'", {4}},
        {"two numbers", "Field1 = 10 OR Field1 = 40", {2, 4}},
        {"a list", "Field1 IN (30, 40)", {1, 4}},
        {"a bracketed name with a digit", "[Field1] > 29", {1, 4}},
        {"a real number", "Field1 < 10.5", {2, 3}},
        {"a question mark in a string", "Field2 = '?'", {}},
        {"a comment", "Field1 = 10 -- or 40", {2}},
        {"nothing", "", {1, 2, 3, 4}},
    };
    // One set runs the shapes in turn, so a value kept from the query before would show: Field1 =
    // 10 is followed by Field1 = 40, which must give ID 4 and not 2.
    CRecordset nom(db::recordType("CNom"));
    use(nom);
    nom.Open("nom");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nom.SetFilter(c.filter);
        nom.Requery();
        std::vector<int> ids;
        for (; !nom.IsEOF(); nom.MoveNext()) ids.push_back(nom.Long(db::nom::ID));
        EXPECT_EQ(ids, c.ids);
    }
}

// Read directly, a query shape is prepared once and run again with new
// values; the schema is read once for every record set of the file.
TEST_P(SqliteRecordSetTest, EachQueryShapeIsPreparedOnce) {
    // ID 7 gets article 70 and code "1007". The codes run from 1001 to 1050, equally long, so they
    // sort as text the way they do as numbers.
    for (int id = 1; id <= 50; ++id) addHeadword(db(), id, 10 * id, std::to_string(1000 + id));
    CRecordset nom(db::recordType("CNom")), imen(db::recordType("CImen"));
    use(nom);
    use(imen);
    nom.Open("nom");
    imen.Open("imen");
    const int opened = road.sqlite->preparedStatements();
    // The two opens without a filter name different tables and so make one statement each.
    EXPECT_EQ(opened, 2);
    for (int id = 1; id <= 50; ++id) {
        nom.SetFilter(db::articleFilter(10 * id));
        nom.Requery();
        EXPECT_EQ(nom.Long(db::nom::ID), id);
        // Digit >= '1007' also matches the later codes; the first record in ID order is still 7.
        nom.SetFilter(*db::searchFilter(std::to_string(1000 + id)));
        nom.Requery();
        EXPECT_EQ(nom.Long(db::nom::ID), id);
        imen.SetFilter(db::articleFilter(10 * id));
        imen.Requery();
    }
    // 150 queries add three statements: nom by article, nom by search code and imen by article. If
    // the values were part of the statement text, new ones would be prepared as id changes.
    EXPECT_EQ(road.sqlite->preparedStatements(), opened + 3);
}

TEST_P(RecordSetTest, RequeryAfterAFailedQueryTriesAgain) {
    addHeadword(db(), 2, 10, "0501");
    CRecordset nom(db::recordType("CNom"));
    use(nom);
    nom.Open("nom");
    nom.SetFilter("NoSuchColumn = 1");
    EXPECT_THROW(nom.Requery(), DatabaseError);
    // The failure closes the set, but the table named by the last Open is still known, so the next
    // Requery needs no new Open.
    EXPECT_FALSE(nom.IsOpen());
    nom.SetFilter(db::articleFilter(10));
    nom.Requery();  // the set is not lost to one failed query
    EXPECT_TRUE(nom.IsOpen());
    EXPECT_EQ(nom.Long(db::nom::Field1), 10);
}

TEST_P(RecordSetTest, OneConnectionPerInstanceAcrossTables) {
    const int before = CRecordset::liveConnections();
    {
        CRecordset antonim(db::recordType("CAntonim"));
        use(antonim);
        CRecordset cross(db::recordType("CAntCross"));
        use(cross);
        // Closing and opening again, on another table or the same one, must reuse the set's
        // connection.
        for (const char* table : {"ASin", "AAnt", "ASin"}) {
            antonim.Open(table);
            antonim.Close();
        }
        cross.Open("TCrossSin");
        cross.Open("TCrossAnt");  // opening an open set closes it first
        // Five opens in all, yet one connection for each of the two sets over ODBC.
        EXPECT_EQ(CRecordset::liveConnections(), before + 2 * connectionsPerSet());
    }
    // The inner scope has destroyed both sets by now, and their connections went with them.
    EXPECT_EQ(CRecordset::liveConnections(), before);
}

TEST_P(RecordSetTest, LongBinaryValuesOfAnyLength) {
    // The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 but byte
    // 65536 is 5, since 65536 / 251 is 261 and 261 & 0xFF is 5, so a 64 KiB piece read twice or
    // left out shows.
    auto pattern = [](std::size_t n) {
        Blob b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
        return b;
    };
    // The lengths lie just below, at and just above 65536, then at 1 MiB and a little past it,
    // where reading a value in pieces could drop or repeat bytes.
    const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 1 << 20, (1 << 20) + 3};
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        db().insert("ASin", {static_cast<std::int64_t>(i + 1), pattern(sizes[i])});
    // NULL reads back as an empty value, just like the zero-length one stored under ID 1. ID 100
    // keeps clear of the IDs 1 to 7 used above.
    db().insert("ASin", {std::int64_t{100}, Null{}});
    CRecordset rs(db::recordType("CAntonim"));
    use(rs);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        rs.SetFilter(db::idFilter(static_cast<std::int32_t>(i + 1)));
        rs.Open("ASin");
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.Binary(db::antonim::All).size(), sizes[i]);
        // Compared inside EXPECT_TRUE so that a failure prints the length and not up to a megabyte
        // of bytes.
        EXPECT_TRUE(rs.Binary(db::antonim::All) == pattern(sizes[i])) << sizes[i];
        rs.Close();
    }
    rs.SetFilter(db::idFilter(100));
    rs.Open("ASin");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_TRUE(rs.Binary(db::antonim::All).empty());
    // CAntonim has two columns, 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(rs.Binary(2), std::out_of_range);
}

TEST_P(RecordSetTest, TextRoundTripsThroughWindows1251) {
    // Ґ є і ї, the apostrophe and the stress mark, as the program holds them.
    const std::string words = cp1251::FromUtf8("Ґудзик є\" і їжак м'ята ҐЄІЇ ґ");
    std::string all;  // every Windows-1251 character but 0x98, which has none
    // The counter is an int, since an unsigned char would wrap from 0xFF to 0 and the loop would
    // not end.
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x98) all += static_cast<char>(b);
    // 0x20 to 0xFF is 224 codes, 223 without 0x98: 120 go into the first text and 103 into the
    // second, both within the field's 255.
    const std::string first = all.substr(0, 120), second = all.substr(120);
    const std::string longText(300, '\xE0');  // "а" x 300: cut to the field's 255
    db().insert("TCrossfras", {std::int64_t{1}, 1, cp1251::ToUtf8(words), 0, 0});
    db().insert("TCrossfras", {std::int64_t{2}, 1, cp1251::ToUtf8(first), 0, 0});
    db().insert("TCrossfras", {std::int64_t{3}, 1, cp1251::ToUtf8(second), 0, 0});
    db().insert("TCrossfras", {std::int64_t{4}, 1, cp1251::ToUtf8(longText), 0, 0});
    db().insert("TCrossfras", {5, Null{}, Null{}, Null{}, Null{}});
    CRecordset rs(db::recordType("CFras"));
    use(rs);
    rs.Open("TCrossfras");
    EXPECT_EQ(rs.Text(db::fras::Fras), words);
    rs.MoveNext();
    EXPECT_EQ(rs.Text(db::fras::Fras), first);
    rs.MoveNext();
    EXPECT_EQ(rs.Text(db::fras::Fras), second);
    rs.MoveNext();
    // The cut counts Windows-1251 characters. The 300 letters take 600 bytes as UTF-8 in the file,
    // yet 255 letters remain, not the 127 that 255 bytes would hold.
    EXPECT_EQ(rs.Text(db::fras::Fras), longText.substr(0, 255));
    rs.MoveNext();
    EXPECT_EQ(rs.Long(db::fras::Reestr), 0);  // NULLs read as initial values
    EXPECT_EQ(rs.Text(db::fras::Fras), "");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_P(RecordSetTest, ErrorsCarryTheDriversMessage) {
    CRecordset rs(db::recordType("CAntonim"));
    use(rs);
    // FArticle3 is not among the tables SetUp creates, so the connection succeeds and the query
    // fails.
    EXPECT_NE(errorOf([&] { rs.Open("FArticle3"); }).find("no such table: FArticle3"),
              std::string::npos);
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_TRUE(rs.hasConnection());  // the connection stays for the next open
    rs.Open("ASin");
    EXPECT_TRUE(rs.IsOpen());

    rs.SetFilter("ID = = 1");  // a broken filter is the driver's to report
    EXPECT_NE(errorOf([&] { rs.Requery(); }).find("syntax error"), std::string::npos);
    EXPECT_FALSE(rs.IsOpen());
    // Each text leaves a token unclosed: a string, a bracketed name and a hex literal. Some
    // message must come back, but its words are not fixed here.
    for (const char* broken : {"ID = 'open", "ID = [open", "ID = X'0"}) {
        rs.SetFilter(broken);
        EXPECT_FALSE(errorOf([&] { rs.Requery(); }).empty()) << broken;
        EXPECT_FALSE(rs.IsOpen());
    }
    rs.SetFilter(db::idFilter(1));
    rs.Requery();  // and the set reads again
    EXPECT_TRUE(rs.IsOpen());
}

TEST_P(RecordSetTest, NamesThatCouldChangeTheQueryAreRefused) {
    // The row that must still be there after the refused names.
    addHeadword(db(), 1, 10, "01");
    CRecordset rs(db::recordType("CNom"));
    use(rs);
    for (const char* table :
         {"nom; DELETE FROM nom", "nom]", "[nom]", "", "nom WHERE 1", "FArticle-3"})
        EXPECT_FALSE(errorOf([&] { rs.Open(table); }).empty()) << table;
    rs.Open("nom");
    EXPECT_FALSE(rs.IsEOF());  // nothing was deleted
    // Names that would make valid SQL once bracketed: refused before the driver.
    for (const char* table : {"nom] UNION SELECT 7 --", "nom] WHERE 0 --"})
        EXPECT_NE(errorOf([&] { rs.Open(table); }).find("Invalid table name"), std::string::npos)
            << table;
    CRecordset articles(db::recordType("CAntonim"));
    use(articles);
    // CAntonim has two columns, so 7, 7 would fit the UNION: bracketed, the name would give FROM
    // [ASin] UNION SELECT 7, 7 --], valid SQL with the last bracket commented out.
    EXPECT_NE(errorOf([&] { articles.Open("ASin] UNION SELECT 7, 7 --"); }).find("Invalid"),
              std::string::npos);
    EXPECT_FALSE(articles.IsOpen());
}

TEST_P(OdbcRecordSetTest, AMissingDataSource) {
    // When the helper returns true this run of the case ends here; the checks below belong to a
    // run in which it returns false.
    if (testing::rerunInOwnProgram()) return;
    // SetUp has registered the data source by now; writing the file by hand again takes that entry
    // away.
    testing::writeOdbcIniByHand(ini, "");
    CRecordset rs(db::recordType("CNom"));
    EXPECT_NE(errorOf([&] { rs.Open("nom"); }).find("Data source name not found"),
              std::string::npos);
    // A failed connection leaves none behind, unlike a failed query, after which the set keeps its
    // connection.
    EXPECT_FALSE(rs.hasConnection());
    EXPECT_FALSE(rs.IsOpen());
}

TEST_P(OdbcRecordSetTest, AMissingDriver) {
    if (testing::rerunInOwnProgram()) return;
    // Here the data source is found but its driver library does not exist, so the driver manager
    // fails one step later, on loading it.
    testing::writeOdbcIniByHand(
        ini, "[zentari-tavena1.00]\nDriver=/nonexistent/libsqlite3odbc.so\nDatabase=" +
                 (dir / "cd" / "tavena.mdb").string() + "\n");
    CRecordset rs(db::recordType("CNom"));
    EXPECT_NE(
        errorOf([&] { rs.Open("nom"); }).find("Can't open lib '/nonexistent/libsqlite3odbc.so'"),
        std::string::npos);
    EXPECT_FALSE(rs.hasConnection());
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordSetTest, ::testing::Values(Backend::Odbc, Backend::Sqlite),
                         [](const auto& info) {
                             // GoogleTest takes letters, digits and underscores in these names, so
                             // the text of PrintTo, which has a blank, could not serve.
                             return std::string(info.param == Backend::Odbc ? "Odbc" : "Sqlite");
                         });
// A fixture derived from RecordSetTest does not inherit its instantiation; without this line its
// TEST_P cases would not run.
INSTANTIATE_TEST_SUITE_P(Backends, OdbcRecordSetTest, ::testing::Values(Backend::Odbc),
                         [](const auto&) { return std::string("Odbc"); });
INSTANTIATE_TEST_SUITE_P(Backends, SqliteRecordSetTest, ::testing::Values(Backend::Sqlite),
                         [](const auto&) { return std::string("Sqlite"); });

}  // namespace
}  // namespace kelmar

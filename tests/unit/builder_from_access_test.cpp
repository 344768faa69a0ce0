// tavena-build --from-access: the SQLite copy of an Access file, read back
// through the record-set base beside the Access file itself. Uses the
// Northwind samples kept beside the project; skipped when they are not there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "db/recordset.h"
#include "platform/odbc_installer.h"
#include "tests/unit/access_fixture.h"
#include "tests/unit/builder_helpers.h"
#include "tests/unit/db_fixture.h"

namespace kelmar {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A table and its columns, as the record-set base is given them.
struct TableDesc {
    std::string name;
    // The names are held as strings because dumpThroughRecordSets passes their c_str() pointers on
    // in ColumnDesc, so a list must stay alive and unchanged while a dump runs.
    std::vector<std::pair<std::string, db::FieldKind>> columns;
    // Runs parallel to columns: entry i belongs to column i, so both must grow together. The dump
    // looks at it for Text columns alone.
    std::vector<bool> realColumns;  // floating numbers, read as text
};

// A floating number as a canonical text: the drivers spell them differently
// ("14.0000" and "14.0").
std::string canonicalNumber(const std::string& text) {
    // The whole text has to be a number. "14.0000" and "14.0" both parse to 14 and come back as
    // "14", the shortest spelling that reads back as the same double. Text that does not parse
    // stays in the dump behind a prefix, so the comparison still covers it.
    double d = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size()) return "not a number: " + text;
    std::array<char, 64> out{};
    const auto r = std::to_chars(out.data(), out.data() + out.size(), d);
    return std::string(out.data(), r.ptr);
}

// Every record of every table of database, read through the record-set base
// and written out one value per line. Runs in a child process: the driver
// manager keeps what it learnt about a data source for the process.
std::string dumpThroughRecordSets(const fs::path& database, const std::vector<TableDesc>& tables,
                                  const fs::path& scratch) {
    const fs::path dump = scratch / ("dump-" + database.filename().string() + ".txt");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        int code = 0;
        try {
            std::ofstream out(dump, std::ios::binary);
            if (!platform::odbcInstaller().configDataSource(
                    db::kAccessDriverName, "DSN="s + db::kDataSourceName + '\0' + "DBQ=" +
                                               fs::canonical(database).string() + '\0' + '\0'))
                throw std::runtime_error("not registered");
            for (const TableDesc& table : tables) {
                std::vector<db::ColumnDesc> columns;
                for (const auto& [name, kind] : table.columns)
                    columns.push_back({name.c_str(), kind});
                const db::RecordTypeDesc type{"CTable", columns};
                db::CRecordset rs(type);
                rs.Open(table.name);
                out << "table " << table.name << '\n';
                for (; !rs.IsEOF(); rs.MoveNext()) {
                    for (std::size_t i = 0; i < columns.size(); ++i) {
                        if (columns[i].kind == db::FieldKind::LongBinary) {
                            const auto& b = rs.Binary(i);
                            out << b.size() << ':' << std::string(b.begin(), b.end()) << '\n';
                        } else if (columns[i].kind == db::FieldKind::Text) {
                            out << (table.realColumns[i] ? canonicalNumber(rs.Text(i)) : rs.Text(i))
                                << '\n';
                        } else {
                            out << rs.Long(i) << '\n';
                        }
                    }
                    out << "--\n";
                }
            }
        } catch (const std::exception& e) {
            std::ofstream(dump, std::ios::app) << "error: " << e.what() << '\n';
            code = 1;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    EXPECT_TRUE(testing::WaitChild(child, &status, "the Access reading child"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing::readAll(dump);
    return testing::readAll(dump);
}

// The tables of an SQLite file with their columns, the record-set kinds
// taken from the declared types (REAL read as text, compared as numbers).
std::vector<TableDesc> tablesOf(const fs::path& file) {
    const testing::SqliteReader db(file);
    std::vector<TableDesc> tables;
    // The table names come from the file itself, so a caller has to check them separately if a
    // missing table is to be noticed.
    for (const auto& row : db.rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        TableDesc t{row[0], {}, {}};
        for (const auto& c : db.rows("SELECT name, type FROM pragma_table_info(" +
                                     std::string("'") + row[0] + "')")) {
            const std::string& type = c[1];
            // Any declared type other than INTEGER and BLOB is read as Text; REAL is among them
            // and is marked below for canonicalNumber.
            const db::FieldKind kind = type == "INTEGER" ? db::FieldKind::Long
                                       : type == "BLOB"  ? db::FieldKind::LongBinary
                                                         : db::FieldKind::Text;
            t.columns.push_back({c[0], kind});
            t.realColumns.push_back(type == "REAL");
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

// Two dumps equal, or the first line where they part (a whole-text diff of
// dumps this size would take gtest minutes).
void expectSameDump(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreE = static_cast<bool>(std::getline(e, le));
        if (!moreA && !moreE) return;
        if (moreA != moreE || la != le) {
            ADD_FAILURE() << "dumps part at line " << line << ": \"" << la << "\" instead of \""
                          << le << "\"";
            return;
        }
    }
}

// Keeps the order of the list, which matters where two results are compared with plain equality.
std::vector<std::string> names(const std::vector<TableDesc>& tables) {
    std::vector<std::string> n;
    for (const auto& t : tables) n.push_back(t.name);
    return n;
}

// The indexes of an SQLite file and the primary key columns of its tables.
std::set<std::string> keysOf(const fs::path& file) {
    const testing::SqliteReader db(file);
    // A set, so the order in which indexes were created does not count. The pk value is a column's
    // place in the primary key, counted from 1, so a key of several columns is represented by its
    // first.
    std::set<std::string> keys;
    for (const auto& r : db.rows("SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index'"))
        keys.insert(r[0] + ": " + r[1]);
    for (const auto& t : db.rows("SELECT name FROM sqlite_master WHERE type = 'table'"))
        for (const auto& c :
             db.rows("SELECT name FROM pragma_table_info('" + t[0] + "') WHERE pk = 1"))
            keys.insert(t[0] + ": primary key " + c[0]);
    return keys;
}

class FromAccess : public ::testing::Test {
protected:
    void SetUp() override {
        testing::odbcIni();
        m_dir = testing::builderTempDir();
    }
    // Emptied at the start of each test and left in place afterwards, so the files of a failed run
    // can be looked at.
    fs::path m_dir;
};

struct AccessFixture {
    // Becomes the ending of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* file;
};
// Lets gtest print the case by name instead of as raw bytes; it finds the function through the
// parameter's namespace.
void PrintTo(const AccessFixture& f, std::ostream* os) { *os << f.name; }
const AccessFixture kAccessFixtures[] = {{"Northwind", "nwind.mdb"},
                                         {"CyrillicNorthwind", "nwind-cp1251.mdb"}};

class FromAccessFile : public FromAccess, public ::testing::WithParamInterface<AccessFixture> {};

TEST_P(FromAccessFile, TheCopyReadsAsTheAccessFile) {
    const fs::path source = testing::accessFixture(GetParam().file);
    if (!fs::exists(source)) GTEST_SKIP() << "no Access fixture at " << source;
    const fs::path copy = m_dir / "tavena.mdb";
    unsetenv(db::kJet3CharsetVariable);
    const auto run = testing::runBuilder({"--from-access", source.string(), copy.string()}, m_dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Not a terminal: no progress lines.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(platform::databaseFormat(copy.string()), platform::DatabaseFormat::Sqlite3);

    const auto tables = tablesOf(copy);
    // The fixture was written on a Western Windows: read by the Cyrillic code
    // page, the byte of "ä" in "Umsätze" is "д".
    EXPECT_THAT(names(tables), ::testing::UnorderedElementsAre(
                                   "Order Details", "Orders", "Products", "Shippers", "Categories",
                                   "Customers", "Employees", "Suppliers", "Ums\xD0\xB4tze"));
    const std::string fromAccess = dumpThroughRecordSets(source, tables, m_dir);
    const std::string fromCopy = dumpThroughRecordSets(copy, tables, m_dir);
    expectSameDump(fromCopy, fromAccess);
    EXPECT_THAT(fromAccess, ::testing::HasSubstr("table Order Details\n"));
    EXPECT_THAT(fromAccess, ::testing::HasSubstr("\n10746:"));  // a picture, byte for byte

    const testing::SqliteReader db(copy);
    EXPECT_EQ(db.one("SELECT count(*) FROM \"Order Details\""), "2155");
    EXPECT_EQ(db.one("SELECT length(Picture) FROM Categories WHERE CategoryID = 3"), "10746");
    EXPECT_EQ(db.one("SELECT typeof(Picture) FROM Categories WHERE CategoryID = 3"), "blob");
    EXPECT_EQ(db.one("SELECT typeof(UnitPrice) FROM Products LIMIT 1"), "real");
    // A number read after a value is NULL where the source's is: the one
    // employee 1 reports to reports to no one.
    EXPECT_EQ(db.one("SELECT typeof(ReportsTo) FROM Employees WHERE EmployeeID = 1"), "integer");
    EXPECT_EQ(db.one("SELECT typeof(ReportsTo) FROM Employees WHERE EmployeeID = 2"), "null");
    const std::string first = db.one("SELECT CategoryName FROM Categories WHERE CategoryID = 1");
    EXPECT_EQ(first, GetParam().file == "nwind.mdb"s ? "Beverages" : "Абетковий");
    // No keys for tables that are not the dictionary's.
    EXPECT_THAT(keysOf(copy), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FromAccessFile, ::testing::ValuesIn(kAccessFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// The record type that reads a table of the dictionary.
const db::RecordTypeDesc& recordTypeOf(const std::string& table) {
    // Exact names are tried first, then the FArticle prefix, then the paradigm tables by number
    // from 1. An unknown table throws, so a newly added one fails the test until it is given a
    // record type here.
    if (table == "nom") return db::recordType("CNom");
    if (table == "TCrossfras") return db::recordType("CFras");
    if (table == "TCrossSin" || table == "TCrossAnt") return db::recordType("CAntCross");
    if (table == "ASin" || table == "AAnt" || table.starts_with("FArticle"))
        return db::recordType("CAntonim");
    for (int type = 1; type <= db::kParadigmTypeCount; ++type)
        if (table == db::paradigmTable(type).table)
            return db::recordType(db::paradigmTable(type).recordType);
    throw std::out_of_range(table);
}

// Here the input of --from-access is the builder's own output, itself an SQLite file. The copy
// must match it in table order, records, indexes and primary keys.
TEST_F(FromAccess, TheRecordTypesReadACopyAsTheBuiltFile) {
    const auto built = m_dir / "built";
    const auto run =
        testing::runBuilder({fs::path(ORVELIA_SOURCE_DIR) / "data" / "sample", built}, m_dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const fs::path original = built / "cd" / "tavena.mdb";
    const fs::path copy = m_dir / "tavena.mdb";
    const auto convert =
        testing::runBuilder({"--from-access", original.string(), copy.string()}, m_dir);
    ASSERT_EQ(convert.exitCode, 0) << convert.err;

    std::vector<TableDesc> tables;
    for (const TableDesc& t : tablesOf(original)) {
        TableDesc byType{t.name, {}, {}};
        // The columns and kinds come from the record types and not from the declared types, so
        // both files are read as those types describe them.
        for (const db::ColumnDesc& c : recordTypeOf(t.name).columns) {
            byType.columns.push_back({c.name, c.kind});
            byType.realColumns.push_back(false);
        }
        tables.push_back(std::move(byType));
    }
    // Guards the comparisons below, which would pass without meaning if hardly any tables were
    // found.
    ASSERT_GT(tables.size(), 20u);
    EXPECT_EQ(names(tablesOf(copy)), names(tables));
    // Both files are called tavena.mdb and so share one dump file; this text has to be in memory
    // before the copy is dumped.
    const std::string fromBuilt = dumpThroughRecordSets(original, tables, m_dir);
    EXPECT_THAT(fromBuilt, ::testing::HasSubstr("table FArticle1\n"));
    expectSameDump(dumpThroughRecordSets(copy, tables, m_dir), fromBuilt);
    EXPECT_EQ(keysOf(copy), keysOf(original));
    EXPECT_THAT(keysOf(copy),
                ::testing::Contains("nom: CREATE INDEX \"nom_Digit\" ON \"nom\" (\"Digit\")"));
}

// What is left in a folder besides the runner's own files.
std::set<std::string> leftIn(const fs::path& dir) {
    // Looks at names directly in the folder, not inside subfolders and not at contents.
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != "stderr.txt" && name != "stdout.txt") files.insert(name);
    }
    return files;
}

struct Refusal {
    const char* name;
    const char* source;  // "" = the Northwind fixture
    bool outExists;
    bool force;
    const char* outFolder;  // below the test folder; "" = the folder itself
    int exitCode;
    const char* message;
    std::size_t cutAt = 0;  // the source: the first bytes of the Northwind fixture
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
const Refusal kRefusals[] = {
    {"ExistingOut", "", true, false, "", 2, "exists; give --force to replace it"},
    {"ExistingOutForced", "", true, true, "", 0, ""},
    {"MissingSource", "missing.mdb", false, false, "", 1, "missing.mdb: no such file"},
    {"NotADatabase", "words.txt", false, false, "", 1, "words.txt: not an Access database"},
    {"DamagedAccessFile", "head.mdb", false, false, "", 1, "head.mdb: the driver lists no tables"},
    {"OutInMissingFolder", "", false, false, "no/such", 1, "tavena-build: "},
    // Would block in open() for good.
    {"FifoSource", "fifo.mdb", false, false, "", 1, "fifo.mdb: not a regular file"},
    {"FolderSource", "folder.mdb", false, false, "", 1, "folder.mdb: not a regular file"},
    // The driver's catalog reader loops there, eating memory and flooding stderr.
    {"LoopingCatalog", "cut.mdb", false, false, "", 1,
     "cut.mdb: the source is damaged; its reading was stopped", 1500000},
    // The catalog ends early: the driver lists four of the nine tables.
    {"CutCatalog", "cut.mdb", false, false, "", 1,
     "cut.mdb: the catalog counts 106 objects, 88 could be read", 1257472},
    // Every table and row is there, but not every value.
    {"DriverReadError", "cut.mdb", false, false, "", 1,
     "cut.mdb: the source is damaged; the driver could not read all of it", 1616 * 1024},
    // The last table's rows end early; its name comes by the Cyrillic code page.
    {"CutTable", "cut.mdb", false, false, "", 1,
     "Ums\xD0\xB4tze: 709 rows read, the source counts 830", 1600 * 1024},
};

class FromAccessRefusal : public FromAccess, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FromAccessRefusal, LeavesNothingHalfWritten) {
    const Refusal& c = GetParam();
    fs::path source = testing::accessFixture("nwind.mdb");
    if (*c.source) {
        source = m_dir / c.source;
        if (source.filename() == "words.txt") testing::writeText(source, "абетка\n");
        // The first pages of a real file: its signature, but no catalog.
        if (source.filename() == "head.mdb") {
            const fs::path whole = testing::accessFixture("nwind.mdb");
            if (!fs::exists(whole)) GTEST_SKIP() << "no Access fixture at " << whole;
            testing::writeText(source, testing::readAll(whole).substr(0, 4096));
        }
        if (c.cutAt) {
            const fs::path whole = testing::accessFixture("nwind.mdb");
            if (!fs::exists(whole)) GTEST_SKIP() << "no Access fixture at " << whole;
            testing::writeText(source, testing::readAll(whole).substr(0, c.cutAt));
        }
        if (source.filename() == "fifo.mdb") {
            ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
        }
        if (source.filename() == "folder.mdb") fs::create_directory(source);
    } else if (!fs::exists(source)) {
        GTEST_SKIP() << "no Access fixture at " << source;
    }
    const fs::path out = m_dir / c.outFolder / "tavena.mdb";
    if (c.outExists) testing::writeText(out, "old");
    const auto before = leftIn(m_dir);

    std::vector<std::string> args = {"--from-access"};
    if (c.force) args.push_back("--force");
    args.push_back(source.string());
    args.push_back(out.string());
    const auto run = testing::runBuilder(args, m_dir);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr(c.message));
    if (c.exitCode == 0) {
        EXPECT_EQ(platform::databaseFormat(out.string()), platform::DatabaseFormat::Sqlite3);
    } else if (c.outExists) {
        EXPECT_EQ(testing::readAll(out), "old");
    }
    std::set<std::string> expected = before;
    if (c.exitCode == 0) expected.insert("tavena.mdb");
    EXPECT_EQ(leftIn(m_dir), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FromAccessRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Long values come from the driver in pieces of 2047 UTF-16 units and a NUL.
// No Access fixture holds a memo that long and MDBTools cannot write one, so
// the source is an SQLite file, read through its ODBC driver by the same road.
struct LongText {
    const char* name;
    std::string value;
};
std::string repeated(const std::string& unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}
const LongText kLongTexts[] = {
    {"OnePiece", repeated("a", 2047)},
    {"OnePieceAndAUnit", repeated("a", 2048)},
    {"CyrillicMemo", repeated("\xD0\xB0\xD0\xB1\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB0 ", 1000)},
    // A surrogate pair split between two pieces.
    {"PairAcrossPieces", repeated("a", 2046) + "\xF0\x9F\x98\x80" + repeated("\xD0\xB1", 3000)},
};

TEST_F(FromAccess, LongTextsComeWhole) {
    const fs::path source = m_dir / "long.mdb";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Notes (Name TEXT, Body TEXT)", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        for (const LongText& t : kLongTexts) {
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Notes VALUES (?, ?)", -1, &st, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(st, 1, t.name, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, t.value.data(), static_cast<int>(t.value.size()),
                              SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    const fs::path copy = m_dir / "copy.mdb";
    const auto run = testing::runBuilder({"--from-access", source.string(), copy.string()}, m_dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const testing::SqliteReader db(copy);
    for (const LongText& t : kLongTexts) {
        const std::string got =
            db.one("SELECT Body FROM Notes WHERE Name = '" + std::string(t.name) + "'");
        EXPECT_EQ(got.size(), t.value.size()) << t.name;
        EXPECT_TRUE(got == t.value)
            << t.name << ": first difference at byte "
            << std::mismatch(got.begin(), got.end(), t.value.begin(), t.value.end()).first -
                   got.begin();
    }
}

TEST_F(FromAccess, ShowsProgressOnATerminal) {
    const fs::path source = testing::accessFixture("nwind.mdb");
    if (!fs::exists(source)) GTEST_SKIP() << "no Access fixture at " << source;
    const fs::path out = m_dir / "tavena.mdb";
    const fs::path typescript = m_dir / "typescript";
    // script gives the command a terminal and records what it showed.
    const std::string cmd = "timeout -v 600 script -qec \"'" + std::string(TAVENA_BUILD_PATH) +
                            "' --from-access '" + source.string() + "' '" + out.string() + "'\" '" +
                            typescript.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string shown = testing::readAll(typescript);
    EXPECT_THAT(shown,
                ::testing::HasSubstr("Order Details [" + std::string(30, '#') + "] 2155/2155"));
    EXPECT_THAT(shown, ::testing::HasSubstr("Categories [" + std::string(30, '#') + "] 8/8"));
}

}  // namespace
}  // namespace kelmar

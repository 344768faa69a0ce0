// Registration of the data source through the real unixODBC installer, read
// back from the user's ODBC file and used by a real connection.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/errors.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "platform/odbc_installer.h"
#include "tests/unit/db_fixture.h"

namespace kelmar {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

using namespace std::string_literals;

// Started with this variable set, the test program only connects through
// the registered data source and exits 0 when its article holds the value.
constexpr const char* kReadMarkVariable = "KELMAR_DB_TEST_READ_MARK";

// Names no file and no data source, so the article comes from whatever the process connects
// through at that moment: the registered name, a string set by UseConnectString or the process's
// road. That is how the tests below tell which file was reached. Failures leave as DatabaseError.
// The record set lives only for this call.
std::string readMark() {
    db::CRecordset rs(db::recordType("CAntonim"));
    rs.Open("ASin");
    const auto& all = rs.Binary(db::antonim::All);
    return std::string(all.begin(), all.end());
}

// Runs while the program's globals are being set up, before main, so a child started with the
// variable set ends here and runs no test. Exit code 1 means another value was read and 2 a
// database error. _exit skips exit handlers and the destructors of globals.
[[maybe_unused]] const int kReadMarkChild = [] {
    if (const char* expected = std::getenv(kReadMarkVariable)) {
        try {
            _exit(readMark() == expected ? 0 : 1);
        } catch (const DatabaseError&) {
            _exit(2);
        }
    }
    return 0;
}();

// Gives -1 when the wait fails or the child was ended by a signal. No real exit code is negative,
// so such an end can't pass for one the tests compare with.
int exitCode(pid_t child) {
    int status = 0;
    if (!kelmar::testing::WaitChild(child, &status, "the data-source child") || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The s suffix matters in these literals: it keeps the embedded NULs, where a conversion from a
// plain char pointer would stop after the DSN entry. One NUL ends an entry and a second one ends
// the list.
TEST(DataSourceAttributes, AreTheTwoEntriesByteForByte) {
    EXPECT_EQ(db::dataSourceAttributes("/media/cdrom/"),
              "DSN=zentari-tavena1.00\0DBQ=/media/cdrom/tavena.mdb\0\0"s);
    // The root string is used as it is: no separator is added.
    EXPECT_EQ(db::dataSourceAttributes("E:\\"), "DSN=zentari-tavena1.00\0DBQ=E:\\tavena.mdb\0\0"s);
    // "/cd" gives "/cdtavena.mdb", a file beside the folder and not in it, so a caller has to pass
    // the root with its trailing separator.
    EXPECT_EQ(db::dataSourceAttributes("/cd"), "DSN=zentari-tavena1.00\0DBQ=/cdtavena.mdb\0\0"s);
}

TEST(DataSourceAttributes, RegistrationHandsThemToTheInstaller) {
    platform::FakeOdbcInstaller fake;
    fake.result = false;  // the outcome is not looked at
    platform::setOdbcInstaller(&fake);
    db::RegisterDataSource("/mnt/disc/");
    // The installer pointer refers to a local object, so it is cleared before that object goes
    // away, and before the first ASSERT, whose early return would otherwise leave it set for later
    // tests.
    platform::setOdbcInstaller(nullptr);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].driverName, "Microsoft Access Driver (*.mdb)");
    EXPECT_EQ(fake.calls[0].attributes, "DSN=zentari-tavena1.00\0DBQ=/mnt/disc/tavena.mdb\0\0"s);
}

TEST(AttributeList, Parses) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // An entry is split at its first '=', so "DBQ=/x=y" keeps "/x=y" as its value.
    EXPECT_EQ(platform::parseAttributeList("DSN=a\0DBQ=/x=y\0\0"s),
              (Entries{{"DSN", "a"}, {"DBQ", "/x=y"}}));
    // An empty entry ends the list, so what follows the double NUL is dropped. The cases after it
    // show that missing end marks are accepted, that a name without '=' gets an empty value, and
    // that empty input gives no entries.
    EXPECT_EQ(platform::parseAttributeList("DSN=a\0\0Ignored=1\0\0"s), (Entries{{"DSN", "a"}}));
    EXPECT_EQ(platform::parseAttributeList("DSN=a"s), (Entries{{"DSN", "a"}}));
    EXPECT_EQ(platform::parseAttributeList("Flag\0"s), (Entries{{"Flag", ""}}));
    EXPECT_TRUE(platform::parseAttributeList(""s).empty());
}

TEST(DatabaseFormat, FromTheFileSignature) {
    const fs::path dir = testing::testFolder("db");
    {
        // The block closes the database before its signature is read. The table is needed because
        // SQLite leaves a new file at zero bytes, with no header, until something is written.
        testing::SqliteFile db(dir / "s.db");
        db.exec("CREATE TABLE t (x)");
    }
    // The length is given because the literal holds NULs: 4 bytes, the 15 of "Standard Jet DB" and
    // 5 more make 24.
    std::string jet("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24);
    testing::writeFile(dir / "j.mdb", jet + std::string(2000, '\0'));
    // Two near misses: this one stops after 6 bytes of SQLite's 16-byte signature, and the next
    // differs from it at the 15th character, '2' for '3'. Both must be Unknown, which still maps
    // to the SQLite3 driver.
    testing::writeFile(dir / "short", "SQLite");
    testing::writeFile(dir / "text", "SQLite format 2 and more text");
    const struct {
        const char* file;
        platform::DatabaseFormat format;
        const char* driver;
    } cases[] = {
        {"s.db", platform::DatabaseFormat::Sqlite3, "SQLite3"},
        {"j.mdb", platform::DatabaseFormat::Jet, "MDBTools"},
        {"short", platform::DatabaseFormat::Unknown, "SQLite3"},
        {"text", platform::DatabaseFormat::Unknown, "SQLite3"},
        {"missing", platform::DatabaseFormat::Unknown, "SQLite3"},
        {"", platform::DatabaseFormat::Unknown, "SQLite3"},
    };
    for (const auto& c : cases) {
        // The empty name is passed on as an empty path; joined to dir it would name the folder
        // instead.
        const auto format = platform::databaseFormat(*c.file ? (dir / c.file).string() : "");
        EXPECT_EQ(format, c.format) << c.file;
        EXPECT_STREQ(platform::driverForFormat(format), c.driver) << c.file;
    }
}

// Tests here share the user's ODBC file, so SetUp empties it first: what section() lists was put
// there by the test itself. Discs made by makeDisc carry a mark that readMark() returns, which
// ties a connection to one particular file.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing::testFolder("db");
        ini = testing::odbcIni();
        testing::writeOdbcIniByHand(ini, "");
    }
    // A one-table dictionary under root whose only CAntonim article says what it is.
    void makeDisc(const fs::path& root, const std::string& mark) {
        // The path join here adds a separator when root has none, but registration simply appends
        // the file name. Tests therefore pass root with a final "/", or the two would name
        // different files.
        fs::create_directories(root);
        testing::SqliteFile db(root / "tavena.mdb");
        testing::createTable(db, {"ASin", {{"ID", "INTEGER PRIMARY KEY"}, {"All", "BLOB"}}});
        db.insert("ASin", {std::int64_t{1}, testing::blob(mark)});
    }
    std::vector<std::string> section() { return testing::iniSection(ini, db::kDataSourceName); }

    fs::path dir, ini;
};

TEST_F(Registration, CreatesTheUserDataSource) {
    const std::string root = (dir / "cd1").string() + "/";
    makeDisc(root, "first");
    db::RegisterDataSource(root);
    // ElementsAre checks the order too, and that no other key is present. The path is written
    // under two keys: the SQLite connect string further down uses Database, the MDBTools one DBQ.
    EXPECT_THAT(section(),
                ElementsAre("Driver=SQLite3", "DBQ=" + root + "tavena.mdb",
                            "Database=" + root + "tavena.mdb", "NoCreat=1", "StepAPI=1"));
    EXPECT_EQ(readMark(), "first");
}

TEST_F(Registration, ASecondStartWithAnotherDriveRewritesIt) {
    const std::string root1 = (dir / "cd1").string() + "/", root2 = (dir / "cd2").string() + "/";
    makeDisc(root1, "first");
    makeDisc(root2, "second");
    db::RegisterDataSource(root1);
    // Connecting between the two registrations makes this process use the first file, so the last
    // read shows that the rewrite takes effect without a restart.
    EXPECT_EQ(readMark(), "first");
    db::RegisterDataSource(root2);
    EXPECT_THAT(section(),
                ElementsAre("Driver=SQLite3", "DBQ=" + root2 + "tavena.mdb",
                            "Database=" + root2 + "tavena.mdb", "NoCreat=1", "StepAPI=1"));
    EXPECT_EQ(readMark(), "second");
}

TEST_F(Registration, ReplacesOneMadeByOtherMeansAndLeavesOthersAlone) {
    if (testing::rerunInOwnProgram()) return;
    const std::string root = (dir / "cd").string() + "/";
    makeDisc(root, "ours");
    testing::writeFile(
        ini,
        "[zentari-tavena1.00]\nDriver=MDBTools\nDescription=old\nDBQ=/old/tavena.mdb\n"
        "ReadOnly=No\nUID=someone\n\n[other]\nDriver=SQLite3\nDatabase=/x.db\n");
    db::RegisterDataSource(root);
    // Description, ReadOnly and UID are gone: the old section is replaced as a whole, not merged
    // key by key.
    EXPECT_THAT(section(),
                ElementsAre("Driver=SQLite3", "DBQ=" + root + "tavena.mdb",
                            "Database=" + root + "tavena.mdb", "NoCreat=1", "StepAPI=1"));
    EXPECT_THAT(testing::iniSection(ini, "other"), ElementsAre("Driver=SQLite3", "Database=/x.db"));
    EXPECT_EQ(readMark(), "ours");
}

TEST_F(Registration, OutlivesTheProcessThatMadeIt) {
    const std::string root = (dir / "cd").string() + "/";
    makeDisc(root, "kept");
    // One process registers and ends; a new program connects by the name.
    const pid_t registering = fork();
    ASSERT_GE(registering, 0);
    if (registering == 0) {
        db::RegisterDataSource(root);
        // _exit keeps the forked copy from returning into the test runner and going on with the
        // remaining tests.
        _exit(0);
    }
    EXPECT_EQ(exitCode(registering), 0);
    EXPECT_THAT(section(), ::testing::Contains("DBQ=" + root + "tavena.mdb"));
    // A fresh program, not a fork: the driver manager caches what it has read.
    const pid_t reading = fork();
    ASSERT_GE(reading, 0);
    if (reading == 0) {
        // Set after the fork, so the variable reaches the new program but not this process. The
        // exec starts this same test binary, where kReadMarkChild does the reading; 127 is reached
        // only when the exec fails.
        setenv(kReadMarkVariable, "kept", 1);
        execl("/proc/self/exe", "db_data_source_test", static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(exitCode(reading), 0);
}

TEST_F(Registration, AnAccessFileGetsTheMdbToolsDriver) {
    const std::string root = (dir / "cd").string() + "/";
    fs::create_directories(root);
    // 20 is 4 bytes, the 15 of the name and a closing NUL. The file is just a signature followed
    // by zeros, enough to choose the driver but no database to read, so the test stops at the
    // entries. MDBTools gets neither NoCreat nor StepAPI.
    testing::writeFile(root + "tavena.mdb", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) +
                                                std::string(4096, '\0'));
    db::RegisterDataSource(root);
    EXPECT_THAT(section(), ElementsAre("Driver=MDBTools", "DBQ=" + root + "tavena.mdb",
                                       "Database=" + root + "tavena.mdb"));
}

// A missing file has an unknown format and so gets the SQLite3 driver. Its NoCreat=1 is what makes
// the connection fail, where SQLite would by default create an empty database.
TEST_F(Registration, AMissingFileIsRegisteredAndNeitherCreatedNorConnected) {
    const std::string root = (dir / "empty").string() + "/";
    fs::create_directories(root);
    db::RegisterDataSource(root);
    EXPECT_THAT(section(), ::testing::Contains("Driver=SQLite3"));
    db::CRecordset rs(db::recordType("CNom"));
    try {
        rs.Open("nom");
        ADD_FAILURE() << "connected to a missing file";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("connect failed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(root + "tavena.mdb"));
    EXPECT_FALSE(rs.hasConnection());
}

TEST_F(Registration, RefusesAPathThatWouldAddLinesToTheFile) {
    // In the ini file the line break would end the DBQ value and turn the rest into a Driver entry
    // of its own. Registration writes no section at all and reports nothing, unlike
    // fileConnectString, which throws.
    const std::string root = (dir / "cd\nDriver=/tmp/evil.so\n").string() + "/";
    db::RegisterDataSource(root);
    EXPECT_TRUE(section().empty());
    EXPECT_EQ(testing::readFile(ini).find("evil"), std::string::npos);
}

// Connecting by the file's path, with no data source: what side-by-side tools do.
class FileConnection : public Registration {
protected:
    // The connect string belongs to the whole process, so it is put back even after a failed test;
    // otherwise later tests would keep connecting to this test's file.
    void TearDown() override { db::UseConnectString(db::kConnectString); }
};

TEST_F(FileConnection, NamesTheDriverAndTheFileAndConnects) {
    const std::string root = (dir / "plain").string() + "/";
    makeDisc(root, "by file");
    EXPECT_EQ(db::fileConnectString(root + "tavena.mdb"),
              "ODBC;Driver=SQLite3;Database=" + root + "tavena.mdb;NoCreat=1;StepAPI=1");
    db::UseConnectString(db::fileConnectString(root + "tavena.mdb"));
    EXPECT_EQ(readMark(), "by file");
    // Nothing was registered.
    EXPECT_TRUE(section().empty());
}

TEST_F(FileConnection, PathsWithTheConnectionStringsOwnCharactersReachTheirFile) {
    // Neither driver reads brace quoting; these characters pass as they are
    // because the value ends only at ';'.
    for (const char* folder : {"a=b", "c{d}e", "{lead", "tail}", "sp ace", "Диск"}) {
        SCOPED_TRACE(folder);
        const std::string root = (dir / folder).string() + "/";
        makeDisc(root, folder);
        db::UseConnectString(db::fileConnectString(root + "tavena.mdb"));
        EXPECT_EQ(readMark(), folder);
    }
}

TEST_F(FileConnection, ARelativePathIsMadeAbsolute) {
    const fs::path here = fs::current_path();
    fs::create_directories(dir / "rel");
    fs::current_path(dir / "rel");
    makeDisc("{cd}", "relative");
    const std::string connect = db::fileConnectString("{cd}/tavena.mdb");
    // Going back before connecting is the point: a path left relative would now be looked up in
    // the wrong folder.
    fs::current_path(here);
    // Equal positions mean that the first Database value is exactly the absolute path, up to its
    // ';'.
    EXPECT_EQ(connect.find("Database=" + (dir / "rel" / "{cd}" / "tavena.mdb").string() + ";"),
              connect.find("Database="));
    db::UseConnectString(connect);
    EXPECT_EQ(readMark(), "relative");
}

TEST_F(FileConnection, RefusesAPathThatWouldChangeTheString) {
    // A ';' ends the value, so "x;NoCreat=0" would become a shortened path plus an option of its
    // own. The error has to name the refused path.
    for (const std::string folder : {"x;Database=elsewhere", "x;NoCreat=0", "line\nbreak"}) {
        const std::string path = (dir / folder / "tavena.mdb").string();
        try {
            (void)db::fileConnectString(path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST_F(FileConnection, AnAccessFileGetsTheMdbToolsDriverAndItsKey) {
    const std::string root = (dir / "jet=1").string() + "/";
    fs::create_directories(root);
    testing::writeFile(root + "tavena.mdb", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) +
                                                std::string(4096, '\0'));
    EXPECT_EQ(db::fileConnectString(root + "tavena.mdb"),
              "ODBC;Driver=MDBTools;DBQ=" + root + "tavena.mdb");
}

TEST_F(FileConnection, AMissingFileIsNeitherCreatedNorConnected) {
    const std::string root = (dir / "nothing").string() + "/";
    fs::create_directories(root);
    // Building and setting the string both succeed for a missing file; the error comes only when a
    // record set opens.
    db::UseConnectString(db::fileConnectString(root + "tavena.mdb"));
    db::CRecordset rs(db::recordType("CNom"));
    EXPECT_THROW(rs.Open("nom"), DatabaseError);
    EXPECT_FALSE(fs::exists(root + "tavena.mdb"));
}

// The road by the file's signature: an SQLite file read directly, even at a
// path no connect string can carry; an Access file through MDBTools; a
// missing file neither opened nor made.
TEST_F(FileConnection, TheRoadToAFileFollowsItsSignature) {
    // "semi;colon" is a folder fileConnectString has to refuse. It works here because the road
    // holds an open SQLite handle and its odbcConnect stays empty.
    for (const char* folder : {"plain", "semi;colon", "Диск"}) {
        SCOPED_TRACE(folder);
        const std::string root = (dir / folder).string() + "/";
        makeDisc(root, folder);
        const db::DatabaseRoad road = db::OpenDatabaseFile(root + "tavena.mdb");
        EXPECT_TRUE(road.sqlite);
        EXPECT_TRUE(road.odbcConnect.empty());
        db::CRecordset rs(db::recordType("CAntonim"));
        // The road is given to this record set alone and before Open; the process's own connect
        // string is left as it was.
        rs.UseDatabase(road);
        rs.Open("ASin");
        EXPECT_EQ(
            std::string(rs.Binary(db::antonim::All).begin(), rs.Binary(db::antonim::All).end()),
            folder);
    }
    const std::string jet = (dir / "jet").string() + "/";
    fs::create_directories(jet);
    testing::writeFile(jet + "tavena.mdb", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) +
                                               std::string(4096, '\0'));
    const db::DatabaseRoad access = db::OpenDatabaseFile(jet + "tavena.mdb");
    EXPECT_FALSE(access.sqlite);
    EXPECT_EQ(access.odbcConnect, "ODBC;Driver=MDBTools;DBQ=" + jet + "tavena.mdb");

    const std::string nothing = (dir / "nothing").string() + "/";
    fs::create_directories(nothing);
    db::CRecordset rs(db::recordType("CNom"));
    // Asking for the road to a missing file does not throw; as with a connect string, the error
    // waits for Open.
    rs.UseDatabase(db::OpenDatabaseFile(nothing + "tavena.mdb"));
    EXPECT_THROW(rs.Open("nom"), DatabaseError);
    EXPECT_FALSE(fs::exists(nothing + "tavena.mdb"));
}

// A tool's own record sets and the ones it does not own (the form index's)
// share the file's one connection once it is the process's road.
TEST_F(FileConnection, TheProcessRoadIsSharedByRecordSetsWithoutOne) {
    const std::string root = (dir / "shared").string() + "/";
    makeDisc(root, "shared");
    // Counted first because earlier tests may have left connections open; the checks below are
    // relative to this number.
    const int before = db::CRecordset::liveConnections();
    db::UseProcessDatabase(db::OpenDatabaseFile(root + "tavena.mdb"));
    EXPECT_EQ(readMark(), "shared");
    EXPECT_EQ(readMark(), "shared");
    // Two reads, each with a record set of its own, add one connection and not two, and it is
    // still there after both sets are gone.
    EXPECT_EQ(db::CRecordset::liveConnections(), before + 1);
    // An empty road lets go of the shared connection and brings back the default connect string,
    // so the count returns to where it began.
    db::UseProcessDatabase({});
    EXPECT_EQ(db::connectString(), db::kConnectString);
    EXPECT_EQ(db::CRecordset::liveConnections(), before);
}

}  // namespace
}  // namespace kelmar

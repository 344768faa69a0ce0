// Bad data never ends in a crash, a hang or a read past a buffer: each case
// damages a copy of a small synthetic data set and runs kelmar-lookup on it in
// every dictionary. The tool must end with a page (exit 0) or one clear line
// on standard error (exit 1), never by a signal.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Damages copies of a synthetic data set in known ways, runs the lookup tool on them through the
// shell and checks the exit code and both captured streams. The suite builds one base set, and
// SetUp copies it for each test, which then alters its copy with sql, patch32 or plain file calls
// and calls run, directly or through expectNoCrash. run points the home, cache and temporary
// folders into that copy, so runs within a test share them. The tests that loop over damaged index
// files or databases call freshCopy before each case, so that one damage doesn't add to another.
const fs::path kTools = ORVELIA_PROGRAM_DIR;
const fs::path kRoot = fs::path(ORVELIA_TEST_TMP) / "robustness";
// Each test runs in its own process (ctest -j): each builds its own base set.
const fs::path kBase = kRoot / ("base-" + std::to_string(::getpid()));
// Rows count from 0, so 2999 is the last one; asking for row kRows tests the first number past the
// end.
constexpr int kRows = 3000;
const std::array<const char*, 5> kDictionaries = {"paradigm", "transcription", "phraseology",
                                                  "synonyms", "antonyms"};

struct ToolRun {
    int exitCode = -1;  // -1: ended by a signal
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Wraps without escaping, so s must not hold a single quote itself.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// args goes into the shell line as it stands, so the caller quotes what the shell would expand, as
// in --list '*'. The two output files are overwritten by the next run in the same folder.
ToolRun run(const fs::path& caseDir, const std::string& args) {
    const fs::path out = caseDir / "out.bin", err = caseDir / "err.txt";
    // unixODBC takes the user's home from the password database, so the user
    // data-source file is named outright.
    const std::string cmd = "HOME=" + quoted((caseDir / "home").string()) +
                            " XDG_CACHE_HOME=" + quoted((caseDir / "cache").string()) +
                            " ODBCINI=" + quoted((caseDir / "home" / ".odbc.ini").string()) +
                            " TMPDIR=" + quoted((caseDir / "tmp").string()) + " timeout 60 " +
                            quoted((kTools / "kelmar-lookup").string()) + " --program-dir " +
                            quoted((caseDir / "program").string()) + " --cd " +
                            quoted((caseDir / "cd").string()) + " " + args + " >" +
                            quoted(out.string()) + " 2>" + quoted(err.string());
    const int status = std::system(cmd.c_str());
    ToolRun r;
    // timeout exits with 124 when the limit runs out; leaving exitCode at -1 then lets a hang fail
    // the same check as a crash.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 124) r.exitCode = WEXITSTATUS(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// A statement that fails is a test failure, so a wrong table name can't leave the set undamaged
// and the test passing unnoticed.
void sql(const fs::path& db, const std::string& statement) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(h, statement.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << statement << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(h);
}

// Gives the first column of the first row, or -1 if the statement can't be prepared or finds
// nothing.
int queryInt(const fs::path& db, const std::string& statement) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* st = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(h, statement.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return value;
}

void patch32(const fs::path& file, std::int64_t at, std::int32_t value) {
    // Opening for both reading and writing keeps the rest of the file; out alone would empty it.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    // The bytes go out lowest first whatever the host's order, and the unsigned copy keeps the
    // shifts well defined for negative values: -4 is written as FC FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                       char((u >> 24) & 0xFF)};
    f.write(b, 4);
}

// The reverse of patch32. Bytes past the end of the file count as zero, because the buffer starts
// cleared.
std::int32_t read32(const fs::path& file, std::int64_t at) {
    std::ifstream f(file, std::ios::binary);
    f.seekg(at);
    unsigned char b[4] = {};
    f.read(reinterpret_cast<char*>(b), 4);
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

class Robustness : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        fs::remove_all(kBase);
        // Just the parent is made here; kBase itself is left to the builder.
        fs::create_directories(kRoot);
        const std::string cmd = "timeout -v 600 " + quoted((kTools / "tavena-build").string()) +
                                " --synthetic " + std::to_string(kRows) + " " +
                                quoted((kBase).string());
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    void SetUp() override {
        // The test's name keeps the folders of tests running in parallel processes apart.
        dir = kRoot / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        freshCopy();
    }
    // An undamaged copy of the base set in this test's folder.
    void freshCopy() {
        // fs::copy is called without an overwrite option and would fail on files already there;
        // the removal also drops the cache that an earlier run left.
        fs::remove_all(dir);
        fs::copy(kBase, dir, fs::copy_options::recursive);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override {
        // A failed test keeps its folder, so the damaged files and the last out.bin and err.txt
        // can be looked at.
        if (!HasFailure()) fs::remove_all(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(kBase); }

    fs::path db() const { return dir / "cd" / "tavena.mdb"; }
    fs::path program(const char* name) const { return dir / "program" / name; }

    // Every dictionary on the given rows: a page or one clear line, nothing else.
    void expectNoCrash(const std::vector<int>& rows, bool pageRequired = false) {
        for (int row : rows)
            for (const char* dict : kDictionaries) {
                const ToolRun r = run(dir, "--row " + std::to_string(row) + " --dict " + dict);
                const std::string where = std::string(dict) + " row " + std::to_string(row);
                // A fatal check: the first crash or hang ends the whole loop, so a hanging tool
                // costs one timeout and not one for each row and dictionary.
                ASSERT_NE(r.exitCode, -1) << where << " crashed or hung: " << r.err;
                if (r.exitCode == 0) {
                    EXPECT_EQ(r.out.rfind("<html>", 0), 0u) << where;
                } else {
                    EXPECT_FALSE(pageRequired) << where << ": " << r.err;
                    EXPECT_EQ(r.exitCode, 1) << where;
                    EXPECT_FALSE(r.err.empty()) << where;
                    // The first newline must be the last character: "a\n" gives 1 and 2 - 1, while
                    // "a\nb\n" gives 1 and 3. An empty text would pass here, as npos equals 0 - 1,
                    // which is why emptiness is checked before.
                    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << where << ": one line";
                }
            }
    }

    fs::path dir;
};

// The baseline for the other tests: with nothing damaged, the first two rows, the middle one and
// the last must give a page in each dictionary.
TEST_F(Robustness, UndamagedSetGivesPagesEverywhere) {
    expectNoCrash({0, 1, kRows / 2, kRows - 1}, /*pageRequired=*/true);
}

TEST_F(Robustness, DamagedIndexFiles) {
    struct Case {
        const char* name;
        std::function<void(Robustness&)> damage;
    };
    // An index entry takes 4 bytes, so 4 * 7 is the place of row 7's offset. Cutting rlist.ind to
    // 4 * 1500 + 2 = 6002 bytes leaves rows 0 to 1499 whole and row 1500 with half an offset;
    // cutting tlist.ind to 20 bytes leaves it five entries.
    const std::vector<Case> cases = {
        {"rlist.ind truncated mid-offset",
         [](Robustness& t) { fs::resize_file(t.program("rlist.ind"), 4 * (kRows / 2) + 2); }},
        {"offset past the end of rlist.orf",
         [](Robustness& t) { patch32(t.program("rlist.ind"), 4 * 7, 0x7FFFFFF0); }},
        {"n of 5000",
         [](Robustness& t) {
             // Follows row 7's offset to its record and overwrites the second four bytes there;
             // the case below does the same in tlist.orf with the first four.
             patch32(t.program("rlist.orf"), read32(t.program("rlist.ind"), 4 * 7) + 4, 5000);
         }},
        {"L of 5000",
         [](Robustness& t) {
             patch32(t.program("tlist.orf"), read32(t.program("tlist.ind"), 4 * 7), 5000);
         }},
        {"tlist shorter than rlist",
         [](Robustness& t) { fs::resize_file(t.program("tlist.ind"), 4 * 5); }},
        {"negative offset", [](Robustness& t) { patch32(t.program("rlist.ind"), 4 * 7, -4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCopy();
        c.damage(*this);
        // Row 7 is the patched one and 6 and 8 are its neighbours; kRows / 2 is the entry cut in
        // half, and kRows lies past the end even in a whole set.
        expectNoCrash({0, 6, 7, 8, kRows / 2, kRows - 1, kRows});
    }
}

// Here a page won't do: without a readable database the tool must exit with 1, say something on
// standard error and write nothing to standard output.
TEST_F(Robustness, DamagedDatabaseGivesTheDriversMessage) {
    struct Case {
        const char* name;
        std::function<void(Robustness&)> damage;
    };
    const std::vector<Case> cases = {
        {"missing", [](Robustness& t) { fs::remove(t.db()); }},
        {"empty", [](Robustness& t) { fs::resize_file(t.db(), 0); }},
        {"not a database",
         [](Robustness& t) { std::ofstream(t.db(), std::ios::trunc) << std::string(8192, 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCopy();
        c.damage(*this);
        const ToolRun r = run(dir, "--row 5 --dict paradigm");
        ASSERT_EQ(r.exitCode, 1) << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(Robustness, MissingParadigmTableFailsItsOwnPagesOnly) {
    // ID counts from 1 and --row from 0, hence the subtraction. This row's page needs the table
    // dropped below, and the other row's page doesn't.
    const int row = queryInt(db(), "SELECT ID - 1 FROM nom WHERE Field5 = 14 LIMIT 1");
    const int other = queryInt(db(), "SELECT ID - 1 FROM nom WHERE Field5 = 1 LIMIT 1");
    ASSERT_GE(row, 0);
    sql(db(), "DROP TABLE prizv1");
    const ToolRun r = run(dir, "--row " + std::to_string(row) + " --dict paradigm");
    EXPECT_EQ(r.exitCode, 1);
    // The message has to name the missing table, not just report a failure.
    EXPECT_NE(r.err.find("prizv1"), std::string::npos) << r.err;
    EXPECT_EQ(run(dir, "--row " + std::to_string(other) + " --dict paradigm").exitCode, 0);
}

TEST_F(Robustness, MissingPhraseologyTableFailsThatPageOnly) {
    // Picks an article with a unit in the table about to be dropped, so its phraseology page can't
    // do without it.
    const int article = queryInt(db(), "SELECT Reestr FROM TCrossfras WHERE Litera = 3 LIMIT 1");
    ASSERT_GT(article, 0) << "the synthetic set has units in FArticle3";
    const int row =
        queryInt(db(), "SELECT ID - 1 FROM nom WHERE Field1 = " + std::to_string(article));
    sql(db(), "DROP TABLE FArticle3");
    const ToolRun phras = run(dir, "--row " + std::to_string(row) + " --dict phraseology");
    EXPECT_EQ(phras.exitCode, 1);
    EXPECT_NE(phras.err.find("FArticle3"), std::string::npos) << phras.err;
    // The same row in another dictionary must still work, so the failure belongs to the page and
    // not to the headword.
    EXPECT_EQ(run(dir, "--row " + std::to_string(row) + " --dict paradigm").exitCode, 0);
}

// The updates have no WHERE, so whichever row is asked for meets the bad bytes. They break UTF-8
// in different ways: C3 is followed by 28, which can't continue it, 80 stands with no lead byte,
// and E282 stops one byte short of a three-byte sequence.
TEST_F(Robustness, InvalidUtf8AndHugeValues) {
    sql(db(), "UPDATE nom SET Field4 = CAST(X'C328FFFE41' AS TEXT), Field2 = CAST(X'F0' AS TEXT)");
    sql(db(), "UPDATE imen SET Field4 = CAST(X'80808080' AS TEXT), Field2 = CAST(X'E282' AS TEXT)");
    sql(db(), "UPDATE ASin SET [All] = zeroblob(10 * 1024 * 1024)");
    sql(db(), "UPDATE TCrossfras SET Fras = CAST(X'FFFFFFFF' AS TEXT)");
    expectNoCrash({0, 1, 2, 3, 4, 5, 10, 20, 40, 80});
    // Taking the article from TCrossSin makes sure that the row has a synonyms page that draws on
    // the enlarged column.
    const int article = queryInt(db(), "SELECT Field1 FROM TCrossSin LIMIT 1");
    const int row =
        queryInt(db(), "SELECT ID - 1 FROM nom WHERE Field1 = " + std::to_string(article));
    const ToolRun syn = run(dir, "--row " + std::to_string(row) + " --dict synonyms");
    ASSERT_EQ(syn.exitCode, 0) << syn.err;
    // A page longer than the 10 MiB value shows that it was not cut short on the way.
    EXPECT_GT(syn.out.size(), 10u * 1024 * 1024);
}

// Links that lead nowhere are no reason to refuse a page, so exit code 1 is not accepted here as
// it is for damaged index files.
TEST_F(Robustness, ArticleRecordsThatNoHeadwordLeadsTo) {
    // Cross-references that point nowhere, and cross tables naming missing articles.
    sql(db(), "UPDATE TCrossSin SET Field5 = Field5 + 1000000");
    sql(db(), "UPDATE TCrossfras SET Article = -5");
    sql(db(), "DELETE FROM imen");
    expectNoCrash({0, 1, 2, 3, 10, 100}, /*pageRequired=*/true);
}

// The form index's cache file replaced by what is not a cache: the tool
// neither blocks nor reads more than the header's parts, and builds it anew.
TEST_F(Robustness, CacheThatIsNotAFileOfItsSize) {
    const std::string form = "--list '*' --limit 5";
    // This run creates the cache and sets the output that the later runs must repeat.
    const ToolRun first = run(dir, form);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 5) << first.out;
    const fs::path folder = dir / "cache" / "Zentari" / "Tavena";
    fs::path cache;
    // The loop keeps the last entry it meets, so the test counts on the folder holding one file.
    for (const auto& e : fs::directory_iterator(folder)) cache = e.path();
    ASSERT_FALSE(cache.empty());
    const std::string good = slurp(cache);
    struct Case {
        const char* name;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"fifo",
         [&] {
             // mkfifo fails on a name that exists, so the cache goes first. Opening a FIFO to read
             // normally blocks until a writer comes, and such a hang would end in run's timeout.
             fs::remove(cache);
             ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
         }},
        // 8 GiB with holes, the header claiming all of it.
        {"huge_sparse",
         [&] {
             std::string bytes = good;
             const std::uint64_t huge = std::uint64_t{8} << 30;
             std::memcpy(bytes.data() + 16, &huge, 8);  // the header's file size
             std::ofstream(cache, std::ios::binary | std::ios::trunc) << bytes;
             // Extends the file to 8 GiB after the real bytes are written; the added part reads as
             // zeros.
             fs::resize_file(cache, huge);
         }},
    };
    // The order matters: the second case writes to the cache path as a regular file, which is what
    // the run after the FIFO must have put back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.replace();
        const ToolRun again = run(dir, form);
        ASSERT_NE(again.exitCode, -1) << again.err;
        EXPECT_EQ(again.exitCode, first.exitCode) << again.err;
        EXPECT_EQ(again.out, first.out);
        EXPECT_TRUE(fs::is_regular_file(cache));
        // The old size shows that the cache was rebuilt, not just passed over.
        EXPECT_EQ(fs::file_size(cache), good.size());
    }
}

}  // namespace

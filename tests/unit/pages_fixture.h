// A small dictionary for the page and road tests: a real SQLite database with
// the tables the record sets read, registered as the data source in a private
// HOME, and index files written beside it. Built once per test process.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "index/index_files.h"
#include "core/letter_code.h"
#include "render/page_files.h"
#include "tests/unit/index_fixture.h"

namespace kelmar::testing {

namespace fs = std::filesystem;

struct FixtureWord {
    std::string utf8;      // headword
    std::int32_t article;  // Field1; differs from the row on purpose
    int typeCode;
    bool phras, syn, ant;  // marks in the headword index
    std::string transcription;
};

// Rows in letter-code order. Article numbers are not row + 1, so a mix-up of
// row and article shows.
inline const std::vector<FixtureWord>& fixtureWords() {
    static const std::vector<FixtureWord> words = {
        {"ааа", 10, 31, false, false, false, "aaa"},
        {"абрикос", 20, 38, true, true, true, "ab\"c"},
        {"ба", 30, 31, true, false, false, ""},
        {"ґава", 40, 31, true, false, false, "g\xE0"},
        {"ґанок", 50, 31, true, true, false, "gn"},
        {"яма", 60, 31, false, false, false, "jm"},
        // Its unit points into a table the database does not have.
        {"ящик", 70, 31, true, false, false, "jsch"},
    };
    return words;
}

// Stored articles (UTF-8 HTML, bytes as they reach the page).
inline const std::string kSyn7 = "<i>синонім сім \"x\"</i>";
inline const std::string kSyn3 = "<b>synonym three</b> \xC2\xAB";
inline const std::string kAnt5 =
    "<p>антонім<!--\x07"
    "60--> п'ять</p>";
inline const std::string kFras1 = "<b>одна \"лапа\"</b>";
inline const std::string kFras2 = "<i>два";
inline const std::string kFras12 = "";

class SqliteDb {
public:
    explicit SqliteDb(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) ADD_FAILURE() << "sqlite open";
    }
    ~SqliteDb() { sqlite3_close(m_db); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
            sqlite3_free(error);
        }
    }
    // Binds every value as text, except those given as blobs.
    void insert(const std::string& sql, const std::vector<std::string>& texts, int blobIndex = -1) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            if (static_cast<int>(i) == blobIndex)
                sqlite3_bind_blob(st, column, texts[i].data(), static_cast<int>(texts[i].size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(st, column, texts[i].c_str(), -1, SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
        sqlite3_finalize(st);
    }

private:
    sqlite3* m_db = nullptr;
};

inline void writeFixtureDatabase(const fs::path& file) {
    SqliteDb db(file);
    db.exec(
        "CREATE TABLE nom (ID INTEGER PRIMARY KEY, Field1 INTEGER, Field2 TEXT, Field3 INTEGER,"
        " Field4 TEXT, Field5 SMALLINT, Field6 TEXT, Field7 TEXT, Digit TEXT)");
    const auto& words = fixtureWords();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& w = words[i];
        // Row 0's code is that of 99 letters а, to show where a long search text is cut.
        std::string code;
        if (i == 0)
            for (int k = 0; k < 99; ++k) code += "01";
        else
            code = LetterCode(cp1251::FromUtf8(w.utf8));
        db.insert("INSERT INTO nom VALUES (?,?,?,?,?,?,?,?,?)",
                  {std::to_string(i + 1), std::to_string(w.article), w.utf8, "0", "",
                   std::to_string(w.typeCode), "", "", code});
    }
    for (int t = 1; t <= db::kParadigmTypeCount; ++t) {
        const auto& p = db::paradigmTable(t);
        std::string sql =
            std::string("CREATE TABLE ") + p.table + " (ID INTEGER PRIMARY KEY, Field1 INTEGER";
        for (int k = 2; k < p.columnCount; ++k) sql += ", Field" + std::to_string(k) + " TEXT";
        db.exec(sql + ")");
    }
    db.exec(
        "CREATE TABLE TCrossfras (ID INTEGER PRIMARY KEY, Reestr INTEGER, Fras TEXT,"
        " Litera INTEGER, Article INTEGER)");
    const std::vector<std::vector<std::string>> fras = {
        {"1", "20", "ла\"па", "1", "1"},    {"2", "20", "другий", "12", "4"},
        {"3", "20", "третій", "1", "2"},    {"4", "40", "ґава\"", "2", "1"},
        {"5", "50", "немає", "1", "77"},    {"6", "50", "є", "1", "1"},
        {"7", "70", "зламаний", "99", "1"},
    };
    for (const auto& r : fras) db.insert("INSERT INTO TCrossfras VALUES (?,?,?,?,?)", r);
    for (const char* t : {"FArticle1", "FArticle2", "FArticle12", "ASin", "AAnt"})
        db.exec(std::string("CREATE TABLE ") + t + " (ID INTEGER PRIMARY KEY, [All] BLOB)");
    const auto article = [&](const char* table, int id, const std::string& bytes) {
        db.insert(std::string("INSERT INTO ") + table + " VALUES (?,?)",
                  {std::to_string(id), bytes}, 1);
    };
    article("FArticle1", 1, kFras1);
    article("FArticle1", 2, kFras2);
    article("FArticle12", 4, kFras12);
    article("FArticle2", 1, kFras2);
    article("ASin", 3, kSyn3);
    article("ASin", 7, kSyn7);
    article("AAnt", 5, kAnt5);
    for (const char* t : {"TCrossSin", "TCrossAnt"})
        db.exec(std::string("CREATE TABLE ") + t +
                " (ID INTEGER PRIMARY KEY, Field1 INTEGER, Field5 INTEGER)");
    for (const auto& r : std::vector<std::vector<std::string>>{
             {"1", "20", "7"}, {"2", "20", "3"}, {"3", "50", "99"}, {"4", "50", "3"}})
        db.insert("INSERT INTO TCrossSin VALUES (?,?,?)", r);
    db.insert("INSERT INTO TCrossAnt VALUES (?,?,?)", {"1", "20", "5"});
}

// The per-process dictionary: program dir (index files), disc folder
// (tavena.mdb), private HOME with the data source, record sets open.
class PagesEnvironment {
public:
    static PagesEnvironment& get() {
        static PagesEnvironment env;
        return env;
    }
    const fs::path& root() const { return m_root; }
    index::IndexFiles& index() { return m_index; }

private:
    PagesEnvironment() {
        m_root = fs::path(ORVELIA_TEST_TMP) / ("pages-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "cd");
        // unixODBC finds the user file through ODBCINI (it takes the home
        // directory from the password database, not from HOME).
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("ODBCINI", (m_root / "home" / ".odbc.ini").c_str(), 1);
        writeFixtureDatabase(m_root / "cd" / db::kDatabaseFileName);

        std::vector<HeadwordRecord> records;
        std::vector<std::string> transcriptions;
        for (const auto& w : fixtureWords()) {
            HeadwordRecord r;
            r.article = w.article;
            r.text = cp1251::FromUtf8(w.utf8);
            r.phras = w.phras ? 1 : index::kNoArticle;
            r.syn = w.syn ? 1 : index::kNoArticle;
            r.ant = w.ant ? 1 : index::kNoArticle;
            records.push_back(r);
            transcriptions.push_back(w.transcription);
        }
        writeIndex(m_root / "program", records, transcriptions);
        if (!m_index.Open((m_root / "program").string(), index::IndexFiles::Locking::Shared))
            ADD_FAILURE() << "index files";
        db::RegisterDataSource((m_root / "cd").string() + "/");
        db::OpenParadigmSets(db::Records());
    }

    fs::path m_root;
    index::IndexFiles m_index;
};

// A fresh page-file ring per test, recording what the view and the cursor get.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = &PagesEnvironment::get();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        pageDir = env->root() / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(pageDir);
        fs::create_directories(pageDir);
        pages = std::make_unique<render::PageFiles>(pageDir.string() + "/");
        pages->setView([this](const std::string& path) { shown.push_back(path); });
        cursor = [this](bool on) { cursorEvents.push_back(on); };
    }

    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string lastPage() const { return shown.empty() ? std::string() : readFile(shown.back()); }
    std::string pagePath(int n) const {
        return pageDir.string() + "/blk$0" + std::to_string(n) + ".tmp";
    }

    PagesEnvironment* env = nullptr;
    fs::path pageDir;
    std::unique_ptr<render::PageFiles> pages;
    std::vector<std::string> shown;
    std::vector<bool> cursorEvents;
    render::WaitCursorFn cursor;
};

}  // namespace kelmar::testing

// Test support for the database layer: a private ODBC user configuration per
// test, and small SQLite dictionaries written straight through the sqlite3 API.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/bounded_wait.h"

namespace kelmar::testing {

// A folder of the test's own under ORVELIA_TEST_TMP, emptied first.
inline std::filesystem::path testFolder(const std::string& area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const auto dir = std::filesystem::path(ORVELIA_TEST_TMP) / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The user ODBC file of this test process. unixODBC takes the user file
// from ODBCINI (it finds the home directory in the password database, not in
// HOME) and keeps the path it first read for the whole process, so the file
// is chosen once per process, before the first ODBC call: every test calls
// this in its set-up. HOME is pointed there too. A program a test starts
// inherits the file.
inline std::filesystem::path odbcIni() {
    static const std::filesystem::path ini = [] {
        static constexpr const char* kInherited = "KELMAR_DB_TEST_ODBCINI";
        if (const char* inherited = std::getenv(kInherited))
            return std::filesystem::path(inherited);
        const auto home = std::filesystem::path(ORVELIA_TEST_TMP) / "db" /
                          ("odbc-home-" + std::to_string(getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        const auto file = home / ".odbc.ini";
        setenv("HOME", home.c_str(), 1);
        setenv("ODBCINI", file.c_str(), 1);
        setenv(kInherited, file.c_str(), 1);
        // One folder per process: gone when the process ends normally. (Kept
        // apart from `ini`, which is destroyed before this runs.)
        static const auto* folder = new std::filesystem::path(home);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return file;
    }();
    return ini;
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The keys of one section of an ini file, in file order ("key=value").
inline std::vector<std::string> iniSection(const std::filesystem::path& ini,
                                           const std::string& section) {
    std::istringstream in(readFile(ini));
    std::vector<std::string> keys;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            inside = line == "[" + section + "]";
            continue;
        }
        if (inside) {
            // unixODBC writes "key=value" or "key = value".
            std::string key = line.substr(0, line.find('='));
            std::string value =
                line.find('=') == std::string::npos ? "" : line.substr(line.find('=') + 1);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            keys.push_back(key + "=" + value);
        }
    }
    return keys;
}

// The driver manager caches what it looked up about a data source for 20
// seconds, whatever is written meanwhile, and the record-set instances are
// process-wide. A test that needs the driver manager or the instances as a
// new program finds them calls this first: in a new program (the test run
// alone, as ctest runs it) it returns false and the test goes on; otherwise
// it runs the test again in a new program of its own, checks that it
// passed, and returns true.
inline bool rerunInOwnProgram() {
    static constexpr const char* kOwnProgram = "KELMAR_DB_TEST_OWN_PROGRAM";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    if (const char* own = std::getenv(kOwnProgram); own && name == own) return false;
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1 && !std::getenv(kOwnProgram))
        return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv(kOwnProgram, name.c_str(), 1);
        const std::string filter = "--gtest_filter=" + name;
        execl("/proc/self/exe", "db_test", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const bool ok = child > 0 && kelmar::testing::WaitChild(child, &status, name.c_str()) &&
                    WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(ok) << name << " failed in its own program";
    return true;
}

// Writes the user ODBC file by other means than the installer. The driver
// manager caches what it read from the file within a process and forgets it
// on every installer write, so a write to a scratch file follows.
inline void writeOdbcIniByHand(const std::filesystem::path& ini, const std::string& text) {
    writeFile(ini, text);
    const auto scratch = ini.parent_path() / "scratch.ini";
    SQLWritePrivateProfileString("scratch", "key", "value", scratch.c_str());
}

using Blob = std::vector<unsigned char>;
struct Null {};
// A column value: an integer, UTF-8 text, bytes or NULL.
struct Value {
    enum class Kind { Integer, Text, Bytes, Null } kind;
    std::int64_t integer = 0;
    std::string bytes;
    Value(std::int64_t v) : kind(Kind::Integer), integer(v) {}
    Value(int v) : kind(Kind::Integer), integer(v) {}
    Value(std::string text) : kind(Kind::Text), bytes(std::move(text)) {}
    Value(const char* text) : kind(Kind::Text), bytes(text) {}
    Value(const Blob& b) : kind(Kind::Bytes), bytes(b.begin(), b.end()) {}
    Value(Null) : kind(Kind::Null) {}
};

class SqliteFile {
public:
    explicit SqliteFile(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot create " + path.string());
        exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }

    void insert(const std::string& table, const std::vector<Value>& row) {
        std::string sql = "INSERT INTO \"" + table + "\" VALUES (";
        for (std::size_t i = 0; i < row.size(); ++i) sql += i ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const Value& v = row[i];
            const int size = static_cast<int>(v.bytes.size());
            switch (v.kind) {
                case Value::Kind::Integer:
                    sqlite3_bind_int64(stmt, n, v.integer);
                    break;
                case Value::Kind::Text:
                    sqlite3_bind_text(stmt, n, v.bytes.data(), size, SQLITE_TRANSIENT);
                    break;
                case Value::Kind::Bytes:
                    // An empty value stays a blob, not NULL.
                    if (size == 0)
                        sqlite3_bind_zeroblob(stmt, n, 0);
                    else
                        sqlite3_bind_blob(stmt, n, v.bytes.data(), size, SQLITE_TRANSIENT);
                    break;
                case Value::Kind::Null:
                    sqlite3_bind_null(stmt, n);
                    break;
            }
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    sqlite3* handle() { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The dictionary's tables with their columns and kinds, written out here
// independently of the record types they are meant to match.
struct TableSpec {
    std::string table;
    std::vector<std::pair<std::string, std::string>> columns;  // name, SQL type
};

inline TableSpec paradigmSpec(const std::string& table, int n) {
    TableSpec def{table, {{"ID", "INTEGER PRIMARY KEY"}, {"Field1", "INTEGER"}}};
    for (int k = 2; k < n; ++k)
        def.columns.push_back({"Field" + std::to_string(k), "VARCHAR(255)"});
    return def;
}

inline std::vector<TableSpec> dictionaryTables() {
    std::vector<TableSpec> t = {
        {"nom",
         {{"ID", "INTEGER PRIMARY KEY"},
          {"Field1", "INTEGER"},
          {"Field2", "VARCHAR(255)"},
          {"Field3", "INTEGER"},
          {"Field4", "VARCHAR(255)"},
          {"Field5", "SMALLINT"},
          {"Field6", "VARCHAR(255)"},
          {"Field7", "VARCHAR(255)"},
          {"Digit", "VARCHAR(255)"}}},
        {"TCrossfras",
         {{"ID", "INTEGER PRIMARY KEY"},
          {"Reestr", "INTEGER"},
          {"Fras", "VARCHAR(255)"},
          {"Litera", "INTEGER"},
          {"Article", "INTEGER"}}},
        {"TCrossSin",
         {{"ID", "INTEGER PRIMARY KEY"}, {"Field1", "INTEGER"}, {"Field5", "INTEGER"}}},
        {"TCrossAnt",
         {{"ID", "INTEGER PRIMARY KEY"}, {"Field1", "INTEGER"}, {"Field5", "INTEGER"}}},
        {"ASin", {{"ID", "INTEGER PRIMARY KEY"}, {"All", "BLOB"}}},
        {"AAnt", {{"ID", "INTEGER PRIMARY KEY"}, {"All", "BLOB"}}},
    };
    const std::pair<const char*, int> paradigms[] = {
        {"imen", 19},     {"prizv", 26}, {"prik", 28},   {"zajm", 10},   {"zajmpr", 28},
        {"dienedok", 30}, {"diepr", 28}, {"diedok", 22}, {"chis", 10},   {"chispr", 28},
        {"chis1", 28},    {"chis2", 16}, {"die2", 30},   {"prizv1", 18}, {"prizv2", 20},
    };
    for (const auto& [table, n] : paradigms) t.push_back(paradigmSpec(table, n));
    return t;
}

inline void createTable(SqliteFile& db, const TableSpec& def) {
    std::string sql = "CREATE TABLE \"" + def.table + "\" (";
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += "\"" + def.columns[i].first + "\" " + def.columns[i].second;
    }
    db.exec(sql + ")");
}

// A phraseology article table "FArticle"n.
inline void createArticleTable(SqliteFile& db, const std::string& table) {
    createTable(db, {table, {{"ID", "INTEGER PRIMARY KEY"}, {"All", "BLOB"}}});
}

inline Blob blob(const std::string& bytes) { return Blob(bytes.begin(), bytes.end()); }

}  // namespace kelmar::testing

// Shared by the builder tests: a temp folder per test, a small SQLite reader,
// and running the real tavena-build.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelmar::testing {

// A parameterized test has slashes in its name, so its folder is nested, which create_directories
// allows for. The old folder is removed first, so nothing from an earlier run can satisfy a check;
// a second call within one test wipes the first one's files.
inline std::filesystem::path builderTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("suite");
    auto dir = std::filesystem::path(ORVELIA_TEST_TMP) / "builder" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A file that cannot be opened gives an empty string and no error, so a check for absence needs
// fs::exists.
inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Read-only access to a built tavena.mdb through the sqlite3 C API.
class SqliteReader {
public:
    explicit SqliteReader(const std::filesystem::path& path) {
        // Read-only mode also means that a missing file is reported and not created. The failure
        // is recorded without stopping the test.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~SqliteReader() { sqlite3_close(m_db); }
    // A copy would close the same handle a second time.
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    // Every row of a query, each column as text (blobs as their bytes); NULL as "<null>".
    std::vector<std::vector<std::string>> rows(const std::string& sql) const {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql;
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // NULL has to be told apart here, since sqlite3_column_blob returns a null pointer
                // for NULL and for a blob of no length alike.
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.push_back("<null>");
                    continue;
                }
                // SQLite turns numbers into text for this call. The byte count is asked for
                // afterwards, so it fits the converted value, and it keeps zero bytes inside
                // blobs.
                const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
                row.emplace_back(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string one(const std::string& sql) const {
        const auto r = rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

private:
    sqlite3* m_db = nullptr;
};

struct RunResult {
    int exitCode = -1;
    std::string err;
    std::string out;
};

// Runs the real tavena-build with the given arguments (each single-quoted),
// ended (and named on its stderr) when it runs past ten minutes.
inline RunResult runBuilder(const std::vector<std::string>& args,
                            const std::filesystem::path& scratch) {
    std::string cmd = "timeout -v 600 '" + std::string(TAVENA_BUILD_PATH) + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    const auto errFile = scratch / "stderr.txt", outFile = scratch / "stdout.txt";
    cmd += " >'" + outFile.string() + "' 2>'" + errFile.string() + "'";
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readAll(errFile);
    r.out = readAll(outFile);
    return r;
}

}  // namespace kelmar::testing

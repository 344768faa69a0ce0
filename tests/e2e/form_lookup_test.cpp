// kelmar-lookup --form, --list and --json as a process: on the sample
// dictionary of the build and on a synthetic set the builder makes, whose
// forms are read straight from its database to check the tool's answer.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "core/cp1251.h"
#include "db/data_source.h"
#include "tests/e2e/pages_tool_run.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

// A private HOME and cache folder for this process and its children.
fs::path privateHome(const std::string& name) {
    // The process id keeps test processes that run at the same time apart; remove_all clears what
    // an earlier process with the same id may have left.
    const fs::path root = fs::path(ORVELIA_TEST_TMP) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    // Set in this process's own environment, which the children inherit, and with overwrite on, so
    // the user's HOME and ODBC settings are not used.
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("ODBCINI", (root / "home" / ".odbc.ini").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    return root;
}

std::vector<std::string> onSample(std::vector<std::string> more) {
    std::vector<std::string> args = {"--program-dir", ORVELIA_PROGRAM_DIR, "--cd", ORVELIA_CD_DIR};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class FormLookupOnSample : public ::testing::Test {
protected:
    // A skip here also skips the test body, but TearDown still runs, with root empty; remove_all
    // then finds nothing to delete.
    void SetUp() override {
        if (!fs::exists(fs::path(ORVELIA_CD_DIR) / "tavena.mdb"))
            GTEST_SKIP() << "the sample dictionary is not built";
        root = privateHome("form-lookup-sample");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(FormLookupOnSample, AnswersInLinesAndInJson) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const Case cases[] = {
        {"form", {"--form", "ходив"}, "ходи́ти — МИНУЛИЙ ЧАС, чол. р.\n", 0},
        {"form_of_homonyms",
         {"--form", "КОСОЮ"},
         "коса́ 1 — орудний, однина\nкоса́ 2 — орудний, однина\n",
         0},
        {"form_in_several_cells",
         {"--form", "доброго"},
         "до́брий — родовий, чол. р.; знахідний, чол. р.; родовий, сер. р.\n",
         0},
        {"form_json",
         {"--form", "косою", "--json"},
         "[{\"row\":202,\"headword\":\"коса́ 1\",\"article\":807,\"type\":1,"
         "\"cells\":[\"орудний, однина\"]},\n"
         " {\"row\":203,\"headword\":\"коса́ 2\",\"article\":806,\"type\":1,"
         "\"cells\":[\"орудний, однина\"]}]\n",
         0},
        {"no_form", {"--form", "ґзґз"}, "", 1},
        {"no_form_json", {"--form", "ґзґз", "--json"}, "[]\n", 1},
        {"list_ending", {"--list", "*ння"}, "110\tдо поба́чення\n", 0},
        {"list_case_and_stress_blind", {"--list", "МА́?И"}, "225\tма́ти\n", 0},
        {"list_json",
         {"--list", "ма?и", "--json"},
         "[{\"row\":225,\"headword\":\"ма́ти\",\"article\":784,\"type\":1,\"cells\":[]}]\n",
         0},
        {"list_none", {"--list", "щщщ*"}, "", 0},
        // A trailing star matches nothing as well: the whole word is found.
        {"list_trailing_star", {"--list", "ма́ти*"}, "225\tма́ти\n", 0},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(onSample(c.args));
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.name;
        // Not a terminal: no progress bar, nothing on stderr.
        EXPECT_EQ(run.err, "") << c.name;
    }
    // The index was built once, into the cache folder, and is used from there.
    int files = 0;
    for (const auto& e : fs::directory_iterator(root / "cache" / "Zentari" / "Tavena")) {
        EXPECT_EQ(e.path().filename().string().rfind("forms-", 0), 0u) << e.path();
        ++files;
    }
    EXPECT_EQ(files, 1);

    // A damaged cache is built anew, never read.
    for (const auto& e : fs::directory_iterator(root / "cache" / "Zentari" / "Tavena")) {
        const auto size = fs::file_size(e.path());
        fs::resize_file(e.path(), size / 2);
        const ToolRun run = runTool(onSample({"--form", "ходив"}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "ходи́ти — МИНУЛИЙ ЧАС, чол. р.\n");
        EXPECT_EQ(fs::file_size(e.path()), size);
    }
}

TEST_F(FormLookupOnSample, LimitAndWrongCommandLines) {
    const ToolRun all = runTool(onSample({"--list", "*"}));
    EXPECT_EQ(all.status, 0);
    EXPECT_GT(std::count(all.out.begin(), all.out.end(), '\n'), 400);
    const ToolRun three = runTool(onSample({"--list", "*", "--limit", "3"}));
    EXPECT_EQ(three.out, all.out.substr(0, all.out.find('\n', all.out.find('\n', all.out.find('\n') + 1) + 1) + 1));

    const std::vector<std::string> wrong[] = {
        {"--form"},
        {"--form", "а", "--list", "*"},
        {"--form", "а", "--row", "1"},
        {"--list", "*", "--word", "а"},
        {"--list", "*", "--limit", "x"},
        {"--list", "*", "--limit", "-1"},
        // 0 would print nothing for a form that is there: refused.
        {"--form", "ходив", "--limit", "0"},
        {"--row", "1", "--json"},
    };
    for (const auto& args : wrong) {
        const ToolRun run = runTool(onSample(args));
        EXPECT_EQ(run.status, 2) << args[0] << " " << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// What sqlite's JSON functions make of text: whether it is valid JSON, and
// the headword of the object with the given row.
std::pair<bool, std::string> parsedHeadword(const std::string& json, int row) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT json_valid(?1), (SELECT json_extract(value, '$.headword') "
                                 "FROM json_each(?1) WHERE json_extract(value, '$.row') = ?2)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, row);
    std::pair<bool, std::string> result{false, {}};
    if (sqlite3_step(st) == SQLITE_ROW) {
        result.first = sqlite3_column_int(st, 0) == 1;
        if (const unsigned char* text = sqlite3_column_text(st, 1))
            result.second = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// A headword holding a backslash, a quotation mark or control characters
// still gives valid JSON, which reads back as the headword.
TEST_F(FormLookupOnSample, JsonStaysValidWhateverTheHeadwordHolds) {
    fs::copy(ORVELIA_CD_DIR, root / "cd", fs::copy_options::recursive);
    const fs::path database = root / "cd" / db::kDatabaseFileName;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    // мати, row 225, article 784: its headword in "nom" and in its paradigm.
    const char* update =
        "UPDATE nom SET Field2 = 'ма\"ти\\' || char(34, 1, 9, 10, 31, 127) WHERE ID = 226;"
        "UPDATE imen SET Field2 = 'ма\"ти\\' || char(34, 1, 9, 10, 31, 127) WHERE Field1 = 784;";
    ASSERT_EQ(sqlite3_exec(db, update, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::vector<std::string> where = {"--program-dir", ORVELIA_PROGRAM_DIR, "--cd",
                                            (root / "cd").string()};
    const std::string expected = "ма́ти\\\u0301\x01\t\n\x1F\x7F";
    for (const auto& query : {std::vector<std::string>{"--list", "ма?и*", "--json"},
                              std::vector<std::string>{"--form", "матір", "--json"}}) {
        std::vector<std::string> args = where;
        args.insert(args.end(), query.begin(), query.end());
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0) << query[0] << ": " << run.err;
        const auto [valid, headword] = parsedHeadword(run.out, 225);
        EXPECT_TRUE(valid) << query[0] << ": " << run.out;
        EXPECT_EQ(headword, expected) << query[0];
    }
}

// The sources write variants as "ма́тері, ма́тір"; a database from elsewhere
// may part them with ";": either way each variant is a form of its own.
TEST_F(FormLookupOnSample, VariantsPartedByCommaOrSemicolon) {
    fs::copy(ORVELIA_CD_DIR, root / "cd", fs::copy_options::recursive);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root / "cd" / db::kDatabaseFileName).c_str(), &db), SQLITE_OK);
    // мати (article 784): its genitive singular in three variants.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE imen SET Field5 = 'ґзя; ґзю,ґзі' WHERE Field1 = 784",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    for (const char* variant : {"ґзя", "ґзю", "ґзі"}) {
        const ToolRun run = runTool({"--program-dir", ORVELIA_PROGRAM_DIR, "--cd",
                                     (root / "cd").string(), "--form", variant});
        EXPECT_EQ(run.status, 0) << variant << ": " << run.err;
        EXPECT_EQ(run.out, "ма́ти — родовий, однина\n") << variant;
    }
}

// Reads (row, first form, headword) of a few headwords of each paradigm table.
struct Stored {
    int row;
    std::string form;      // UTF-8 without stress
    std::string headword;  // UTF-8 with stress, as the tool prints it
};
// Reads the database with SQLite itself, so the expected values do not pass through the tool's own
// code. A failed open gives an empty list, which the caller's size check then reports.
std::vector<Stored> storedForms(const fs::path& database) {
    std::vector<Stored> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "sqlite open";
        return out;
    }
    for (const char* table : {"imen", "prik", "dienedok", "prizv2"}) {
        // ORDER BY fixes which three rows LIMIT takes, so a failure can be repeated on the same
        // data.
        const std::string sql = std::string("SELECT nom.ID, ") + table + ".Field5, " + table +
                                ".Field2 FROM " + table + " JOIN nom ON nom.Field1 = " + table +
                                ".Field1 ORDER BY nom.ID LIMIT 3";
        sqlite3_stmt* st = nullptr;
        // ASSERT_EQ cannot be used in a function that returns a value. After a failed prepare st
        // stays null, which the loop condition tests and sqlite3_finalize accepts.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string form = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            std::erase(form, '"');
            std::string head = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            // A stored quote marks the stress on the letter before it. Each pass replaces one
            // quote by U+0301, which contains none, so the loop ends.
            for (std::size_t at; (at = head.find('"')) != std::string::npos;)
                head.replace(at, 1, "\u0301");
            // nom.ID counts from 1 and rows from 0, so ID 1 is row 0.
            out.push_back({sqlite3_column_int(st, 0) - 1, form, head});
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

TEST(FormLookupOnSyntheticSet, FindsTheStoredFormsOfEveryTable) {
    const fs::path root = privateHome("form-lookup-synthetic");
    ASSERT_EQ(runProcess({TAVENA_BUILD, "--synthetic", "400", (root / "set").string()}), 0);
    const std::string program = (root / "set" / "program").string();
    const std::string cd = (root / "set" / "cd").string();
    const std::vector<Stored> stored = storedForms(root / "set" / "cd" / db::kDatabaseFileName);
    // Four tables with at most three rows each give up to 12 entries; the lower bound keeps the
    // loop from passing with next to nothing checked.
    ASSERT_GE(stored.size(), 8u);
    for (const Stored& s : stored) {
        // The second form (Field5) of each table: родовий однина, родовий чол. р., ...
        const ToolRun run =
            runTool({"--program-dir", program, "--cd", cd, "--form", s.form, "--json"});
        EXPECT_EQ(run.status, 0) << s.form << ": " << run.err;
        // The closing quote is left off, so a homonym number after the headword, as in "коса́ 1",
        // is still accepted.
        const std::string object =
            "{\"row\":" + std::to_string(s.row) + ",\"headword\":\"" + s.headword;
        EXPECT_NE(run.out.find(object), std::string::npos) << s.form << "\n" << run.out;

        const ToolRun list = runTool({"--program-dir", program, "--cd", cd, "--list", s.headword});
        EXPECT_NE(list.out.find(std::to_string(s.row) + "\t" + s.headword),
                  std::string::npos)
            << s.headword << "\n" << list.out;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace kelmar::testing

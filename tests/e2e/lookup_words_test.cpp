// kelmar-lookup --word, --nearest and --in-articles as a process, on the
// sample dictionary of the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/pages_tool_run.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

// A run of the tool and what it must give.
struct WordCase {
    // Printed with each failed check, since one loop runs the whole table and the line number
    // alone would not tell the cases apart.
    const char* name;
    std::vector<std::string> args;
    int status;
    // Matched as a part of the output, so a case may give one line of many. An empty string would
    // be found in any output, which is why "nothing" needs nullptr.
    const char* outHas;  // nullptr: nothing on standard output
    // Compared as a prefix: a case that ends in "\n" pins its whole first line, one that stops
    // earlier leaves the rest open.
    std::string err;     // how standard error starts; empty: nothing on it
};

class LookupWords : public ::testing::Test {
protected:
    // Runs once before the first test, so all runs of the suite share one HOME and one cache
    // folder. The process id keeps test processes running at the same time apart, and the folder
    // is emptied first in case an earlier process with the same id left one behind.
    static void SetUpTestSuite() {
        root = fs::path(ORVELIA_TEST_TMP) / ("lookup-words-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("ODBCINI", (root / "home" / ".odbc.ini").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    // Skipping here keeps the test body from running; the suite's folder is still made and
    // removed.
    void SetUp() override {
        if (!fs::exists(fs::path(ORVELIA_CD_DIR) / "tavena.mdb"))
            GTEST_SKIP() << "the sample dictionary is not built";
    }
    static ToolRun run(std::vector<std::string> more) {
        std::vector<std::string> args = {"--program-dir", ORVELIA_PROGRAM_DIR, "--cd",
                                         ORVELIA_CD_DIR};
        args.insert(args.end(), more.begin(), more.end());
        return runTool(args);
    }
    // Uses EXPECT throughout, so a failed case is reported and the loop goes on to the next.
    static void expectRun(const WordCase& c) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        if (c.outHas) {
            EXPECT_NE(r.out.find(c.outHas), std::string::npos) << c.name << ": " << r.out;
        } else {
            EXPECT_EQ(r.out, "") << c.name;
        }
        // substr stops at the end of a shorter text, so too short a message fails the comparison
        // instead of throwing. For an empty c.err this compares "" with "" and proves nothing,
        // hence the separate check below.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << c.name;
        }
    }
    // Static because the suite-wide set-up and tear-down are static and have no test object to
    // keep it in.
    static inline fs::path root;
};

TEST_F(LookupWords, WordOnlyForAHeadwordNearestAsTheSearch) {
    // Status 0 is a page, 1 a word that is no headword, 2 a refused command line. "руука" shows
    // the difference between the options: --word fails and lists near words, --nearest prints the
    // article the search lands on.
    const WordCase cases[] = {
        {"headword", {"--word", "рука", "--text"}, 0, "рука́ - іменник", ""},
        {"stress_case_apostrophe_form", {"--word", "ІМ\u2019Я\u0301", "--text"}, 0, "ім'я́", ""},
        {"typo",
         {"--word", "руука", "--text"},
         1,
         nullptr,
         "руука: немає в словнику; можливо: рука́, ріка́, щу́ка, рі́чка\n"},
        {"form_of_a_headword",
         {"--word", "руки"},
         1,
         nullptr,
         "руки: немає в словнику; можливо: рука́, ріка́, куди́, щу́ка\n"},
        {"lost_apostrophe", {"--word", "імя"}, 1, nullptr, "імя: немає в словнику; можливо: ім'я́"},
        {"three_steps_away", {"--word", "бзкф"}, 1, nullptr, "бзкф: немає в словнику\n"},
        {"no_letters", {"--word", "12"}, 1, nullptr, "12: немає в словнику\n"},
        {"soft_sign", {"--word", "ьа"}, 1, nullptr, "ьа: немає в словнику"},
        {"nearest_lands_as_the_search", {"--nearest", "руука", "--text"}, 0, "сві́тлий", ""},
        {"nearest_of_a_headword", {"--nearest", "рука", "--text"}, 0, "рука́ - іменник", ""},
        {"word_and_nearest",
         {"--word", "рука", "--nearest", "рука"},
         2,
         nullptr,
         "kelmar-lookup: give one of"},
    };
    for (const WordCase& c : cases) expectRun(c);
}

TEST_F(LookupWords, InArticles) {
    // "in_no_article" and "no_such_word" both end with status 1, but --json still prints an empty
    // array where the plain form prints nothing. In the cases with two lines the text spans the
    // line break, so their order and adjacency are checked too.
    const WordCase cases[] = {
        {"units_of_a_form",
         {"--in-articles", "руки", "--dict", "phraseology"},
         0,
         "351\tрука́\tphraseology\tрука́ об ру́ку\n351\tрука́\tphraseology\tяк без рук\n",
         ""},
        {"every_dictionary",
         {"--in-articles", "швидко"},
         0,
         "459\tшви́дко\tsynonyms\tшви́дко, ху́тко, ско́ро, ми́ттю, бі́гом\n"
         "459\tшви́дко\tantonyms\tшви́дко — пові́льно\n",
         ""},
        {"json", {"--in-articles", "пізно", "--json", "--dict", "antonyms"}, 0, "[{\"row\":", ""},
        {"in_no_article", {"--in-articles", "абетка"}, 1, nullptr, ""},
        {"no_such_word", {"--in-articles", "ґзґз", "--json"}, 1, "[]\n", ""},
        {"not_an_article_dictionary",
         {"--in-articles", "руки", "--dict", "paradigm"},
         2,
         nullptr,
         "kelmar-lookup: --in-articles: --dict"},
        {"with_a_row",
         {"--in-articles", "руки", "--row", "1"},
         2,
         nullptr,
         "kelmar-lookup: --in-articles goes"},
    };
    for (const WordCase& c : cases) expectRun(c);
    // A unit holding the word twice («рука́ об ру́ку») is one line.
    const ToolRun r = run({"--in-articles", "рука"});
    // The first and the last place found are the same when the unit is printed once; a second line
    // with it would move the last one.
    EXPECT_EQ(r.out.find("рука́ об ру́ку"), r.out.rfind("рука́ об ру́ку"));
}

TEST_F(LookupWords, NoFileForAWordThatIsNoHeadword) {
    // Nothing else in the suite writes this name, so a file found here could only come from the
    // run below.
    const fs::path file = root / "page.htm";
    const ToolRun r = run({"--word", "руука", "--out", file.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace kelmar::testing

// kelmar-lookup as a process: the page bytes it writes, the plain text, and
// its exit codes, over the fixture dictionary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "render/page_files.h"
#include "tests/e2e/pages_tool_run.h"
#include "tests/unit/pages_fixture.h"

namespace kelmar::testing {
namespace {

// Holds the two folders of the shared fixture dictionary as strings for the command lines. The
// tests work on the one environment that get() returns, so a file written below its root is seen
// by later tests.
class LookupTool : public ::testing::Test {
protected:
    void SetUp() override {
        env = &PagesEnvironment::get();
        program = (env->root() / "program").string();
        cd = (env->root() / "cd").string();
    }
    // Puts the folder options before the test's own. Cases that need another folder, or no --cd at
    // all, spell out the whole command line instead.
    std::vector<std::string> base(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--program-dir", program, "--cd", cd};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Points at the object behind PagesEnvironment::get(); not owned, so never deleted here.
    PagesEnvironment* env = nullptr;
    std::string program, cd;
};

TEST_F(LookupTool, WritesThePageTheProgramWouldShow) {
    const ToolRun syn = runTool(base({"--row", "1", "--dict", "synonyms"}));
    EXPECT_EQ(syn.status, 0) << syn.err;
    // Compared byte for byte: the head, then the two articles, each followed by its own rule, then
    // the closing tags.
    EXPECT_EQ(syn.out, std::string(render::kPageHead) + "<font face=\"Arial\">" + kSyn7 +
                           "<p><hr></p>" + kSyn3 + "<p><hr></p></font></body></html>");
    EXPECT_EQ(syn.err, "");

    // The search by a typed UTF-8 word, into a file.
    const std::string file = (env->root() / "phraseology.htm").string();
    const ToolRun fras = runTool(base({"--word", "ҐАВА", "--dict", "phraseology", "--out", file}));
    EXPECT_EQ(fras.status, 0) << fras.err;
    // With --out the page goes to the file alone and standard output stays empty.
    EXPECT_EQ(fras.out, "");
    const std::string page = readPage(file);
    // rfind with position 0 can match only at the start, so this tests for a prefix without
    // searching the whole page.
    EXPECT_EQ(page.rfind(render::kPageHead, 0), 0u);
    // The word was typed in capitals and without stress; the page shows the stored headword, in
    // small letters with its stress mark.
    EXPECT_NE(page.find("\r\nґава\u0301</u></H4>"), std::string::npos);

    const ToolRun empty = runTool(base({"--row", "0", "--dict", "antonyms"}));
    // A row with no antonyms still gives a page, with nothing between the head and the closing
    // tags.
    EXPECT_EQ(empty.out, std::string(render::kPageHead) + "</body></html>");
}

TEST_F(LookupTool, RunsBesideAProgramHoldingTheIndexFiles) {
    index::IndexFiles held;
    // The exclusive hold lasts until "held" goes out of scope at the end of the test, so it covers
    // the whole run of the tool. ASSERT stops the test if the hold fails, as the run would then
    // show nothing.
    ASSERT_TRUE(held.Open(program, index::IndexFiles::Locking::Exclusive));
    const ToolRun run = runTool(base({"--row", "1", "--dict", "transcription"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("size=\"5\">ab\"c</font>"), std::string::npos);
}

TEST_F(LookupTool, PlainText) {
    const ToolRun ant = runTool(base({"--row", "1", "--dict", "antonyms", "--text"}));
    EXPECT_EQ(ant.status, 0) << ant.err;
    // The article's text, without markup or its cross-reference mark.
    EXPECT_NE(ant.out.find("антонім п'ять"), std::string::npos) << ant.out;
    // Not one "<" may be left, so this covers every tag and not just those the fixture is known to
    // use.
    EXPECT_EQ(ant.out.find('<'), std::string::npos);
    EXPECT_EQ(ant.out.find('\x07'), std::string::npos);

    const ToolRun fras = runTool(base({"--row", "1", "--dict", "phraseology", "--text"}));
    EXPECT_NE(fras.out.find("Виберіть фразеологізм"), std::string::npos);
    // Plain text is UTF-8 with the stress as U+0301 after its vowel.
    EXPECT_NE(fras.out.find("ла\u0301па\n"), std::string::npos);
    EXPECT_NE(fras.out.find("одна \"лапа\""), std::string::npos);
    EXPECT_EQ(fras.out.find("MakeT"), std::string::npos);
    EXPECT_EQ(fras.out.find("DelT"), std::string::npos);

    const ToolRun para = runTool(base({"--word", "ґава", "--text"}));
    EXPECT_EQ(para.status, 0) << para.err;
    EXPECT_NE(para.out.find("ґава"), std::string::npos);
}

TEST_F(LookupTool, TheDiscFolderComesFromKelmarCdByDefault) {
    // The run below gives no --cd, so the folder can come only from this variable.
    setenv("KELMAR_CD", cd.c_str(), 1);
    const ToolRun run =
        runTool({"--program-dir", program, "--row", "3", "--dict", "transcription"});
    // Removed before the checks, so that later tests of this process do not run with it.
    unsetenv("KELMAR_CD");
    EXPECT_EQ(run.status, 0) << run.err;
    // A lone E0 byte is not valid UTF-8: the page is written in its own single-byte encoding,
    // unlike the output of --text.
    EXPECT_NE(run.out.find("size=\"5\">g\xE0</font>"), std::string::npos);
}

TEST_F(LookupTool, TheWordIsComposedBeforeTheSearch) {
    // "е" + U+0308 is "ё", which the letter code skips: the search is for ґава.
    // Left decomposed, the "е" would count and land on яма.
    const ToolRun run = runTool(base({"--nearest", "\u0435\u0308ґава", "--text"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ґава"), std::string::npos) << run.out;
    // This is the check that tells the two searches apart, as a decomposed "е" would lead to this
    // word.
    EXPECT_EQ(run.out.find("яма"), std::string::npos) << run.out;
}

TEST_F(LookupTool, ExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 stands for a command line that is refused, 1 for a well-formed request that cannot
    // be met, such as a row outside the list, a missing folder or a file that cannot be written.
    const Case cases[] = {
        {{}, 2},
        {base({"--row", "x"}), 2},
        {base({"--row", "1", "--word", "а"}), 2},
        {base({"--row", "1", "--dict", "etymology"}), 2},
        {base({"--row"}), 2},
        {base({"--row", "1", "--bogus"}), 2},
        {base({"--row", "7"}), 1},
        {base({"--row", "6", "--dict", "phraseology"}), 1},  // database error
        {base({"--row", "-1"}), 1},
        {base({"--nearest", "ьа"}), 1},
        {base({"--row", "2", "--dict", "phraseology"}), 1},  // units gone: no page
        {{"--program-dir", program + "/missing", "--cd", cd, "--row", "1"}, 1},
        {{"--program-dir", program, "--cd", cd + "/missing", "--row", "1"}, 1},
        {base({"--row", "1", "--out", cd + "/missing/page.htm"}), 1},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.args);
        // The cases have no names, so the joined arguments identify one in a failure message.
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        // Holds for both statuses: a failed run must not leave part of a page on standard output.
        EXPECT_EQ(run.out, "") << shown;
        if (c.status == 1) {
            // One line, naming the tool.
            EXPECT_EQ(run.err.rfind("kelmar-lookup: ", 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

// Every article of a dictionary, one line each, in row order.
TEST_F(LookupTool, AllArticlesOfADictionary) {
    const ToolRun syn = runTool(base({"--all", "--dict", "synonyms"}));
    EXPECT_EQ(syn.status, 0) << syn.err;
    const ToolRun one = runTool(base({"--row", "1", "--dict", "synonyms"}));
    std::string page = one.out;
    // The page's CR LF line breaks become one "\n" each.
    std::string escaped;
    // Builds the expected line from the page of a single row: "a\r\nb" becomes a, a backslash, the
    // letter n, b. Without this step a page would spread over several lines and could not be
    // compared with one line of the export.
    for (char c : page)
        if (c == '\n')
            escaped += "\\n";
        else if (c != '\r')
            escaped += c;
    std::istringstream lines(syn.out);
    std::string first;
    std::getline(lines, first);
    // getline has taken off the line's own end, so the rest must be exactly headword, tab and
    // page.
    EXPECT_EQ(first, "абрикос\t" + escaped);
    // Rows without an article are left out: абрикос and ґанок have synonyms.
    EXPECT_EQ(std::count(syn.out.begin(), syn.out.end(), '\n'), 2) << syn.out;
    EXPECT_NE(syn.out.find("\nґанок\t"), std::string::npos) << syn.out;

    const ToolRun text = runTool(base({"--all", "--dict", "antonyms", "--text"}));
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("абрикос\t", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("антонім п'ять"), std::string::npos) << text.out;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 1) << text.out;
    // The tab parts the headword from the article, so a single one in a one-line output shows that
    // the article's text brings in none of its own.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\t'), 1) << text.out;

    // Every row has a paradigm page (or the indeclinable one).
    const ToolRun para = runTool(base({"--all", "--text"}));
    EXPECT_EQ(para.status, 0) << para.err;
    // One line per fixture word, so no row is dropped and no page breaks its line. The cast
    // matches the signed type that std::count returns.
    EXPECT_EQ(std::count(para.out.begin(), para.out.end(), '\n'),
              static_cast<long>(fixtureWords().size()));

    // ящик's unit points into a missing table: the export stops with the error.
    const ToolRun broken = runTool(base({"--all", "--dict", "phraseology", "--text"}));
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err.rfind("kelmar-lookup: database error: ", 0), 0u) << broken.err;
}

// Runs started together with one HOME and no registered data source: each
// connects by the file, so none disturbs another and nothing is registered.
TEST_F(LookupTool, RunsSideBySideWithOneHome) {
    namespace fs = std::filesystem;
    const fs::path home = env->root() / "shared-home";
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string ini = (home / ".odbc.ini").string();
    // The children get these three variables and nothing else, so a KELMAR_CD or data source
    // setting of the test process cannot reach them.
    std::vector<std::string> environment = {"HOME=" + home.string(), "ODBCINI=" + ini,
                                            "PATH=/usr/bin:/bin"};
    // Holds pointers into the strings of "environment", which must stay unchanged until the last
    // child is started. The closing null pointer marks the end of the list for posix_spawn.
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    const char* const dictionaries[] = {"paradigm", "transcription", "synonyms", "antonyms"};
    constexpr int kRuns = 32;
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<std::string> args = {KELMAR_LOOKUP};
        // 5 rows and 4 dictionaries have no common factor, so runs 0 to 19 ask for 20 different
        // pages, and 20 to 31 repeat the first twelve: run 20 asks for row 0 of "paradigm", as run
        // 0 does. Each run has its own page and error file, so even equal requests do not write to
        // the same place.
        for (auto& a : base({"--row", std::to_string(i % 5), "--dict", dictionaries[i % 4], "--out",
                             (home / ("page" + std::to_string(i))).string()}))
            args.push_back(a);
        // Filled only after "args" is complete, since a growing vector may move its strings and
        // leave the pointers dangling.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = (home / ("err" + std::to_string(i))).string();
        // Descriptor 2 is standard error; a file for each run lets a failure below show the
        // message of the run it belongs to.
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
        pid_t pid = 0;
        // Returns without waiting for the child, so the runs overlap; the waiting is left to the
        // second loop.
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0);
        children.push_back(pid);
    }
    for (int i = 0; i < kRuns; ++i) {
        int status = 0;
        ASSERT_TRUE(kelmar::testing::WaitChild(children[i], &status, "a look-up run side by side"));
        // WEXITSTATUS has a meaning only for a child that exited by itself, so WIFEXITED comes
        // first and a child ended by a signal counts as failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "run " << i << ": " << readPage((home / ("err" + std::to_string(i))).string());
        // The same request through the usual helper gives the page to compare with. It is made
        // after child i has ended, though later children may still be running.
        const ToolRun alone =
            runTool(base({"--row", std::to_string(i % 5), "--dict", dictionaries[i % 4]}));
        EXPECT_EQ(readPage((home / ("page" + std::to_string(i))).string()), alone.out) << i;
    }
    // Must come before the folder is removed, which would delete the file this looks for.
    EXPECT_FALSE(fs::exists(ini));
    fs::remove_all(home);
}

}  // namespace
}  // namespace kelmar::testing

// kelmar-lookup as a process: the page bytes it writes, the plain text, and
// its exit codes, over the fixture dictionary.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/page_files.h"
#include "tests/e2e/pages_tool_run.h"
#include "tests/unit/pages_fixture.h"

namespace kelmar::testing {
namespace {

class LookupTool : public ::testing::Test {
protected:
    void SetUp() override {
        env = &PagesEnvironment::get();
        program = (env->root() / "program").string();
        cd = (env->root() / "cd").string();
    }
    std::vector<std::string> base(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--program-dir", program, "--cd", cd};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    PagesEnvironment* env = nullptr;
    std::string program, cd;
};

TEST_F(LookupTool, WritesThePageTheProgramWouldShow) {
    const ToolRun syn = runTool(base({"--row", "1", "--dict", "synonyms"}));
    EXPECT_EQ(syn.status, 0) << syn.err;
    EXPECT_EQ(syn.out, std::string(render::kPageHead) + "<font face=\"Arial\">" + kSyn7 +
                           "<p><hr></p>" + kSyn3 + "<p><hr></p></font></body></html>");
    EXPECT_EQ(syn.err, "");

    // The search by a typed UTF-8 word, into a file.
    const std::string file = (env->root() / "phraseology.htm").string();
    const ToolRun fras = runTool(base({"--word", "ҐАВА", "--dict", "phraseology", "--out", file}));
    EXPECT_EQ(fras.status, 0) << fras.err;
    EXPECT_EQ(fras.out, "");
    const std::string page = readPage(file);
    EXPECT_EQ(page.rfind(render::kPageHead, 0), 0u);
    EXPECT_NE(page.find("\r\nґава\u0301</u></H4>"), std::string::npos);

    const ToolRun empty = runTool(base({"--row", "0", "--dict", "antonyms"}));
    EXPECT_EQ(empty.out, std::string(render::kPageHead) + "</body></html>");
}

TEST_F(LookupTool, RunsBesideAProgramHoldingTheIndexFiles) {
    index::IndexFiles held;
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
    EXPECT_EQ(ant.out.find('<'), std::string::npos);
    EXPECT_EQ(ant.out.find('\x07'), std::string::npos);

    const ToolRun fras = runTool(base({"--row", "1", "--dict", "phraseology", "--text"}));
    EXPECT_NE(fras.out.find("Виберіть фразеологізм"), std::string::npos);
    EXPECT_NE(fras.out.find("ла\u0301па\n"), std::string::npos);
    EXPECT_NE(fras.out.find("одна \"лапа\""), std::string::npos);
    EXPECT_EQ(fras.out.find("MakeT"), std::string::npos);
    EXPECT_EQ(fras.out.find("DelT"), std::string::npos);

    const ToolRun para = runTool(base({"--word", "ґава", "--text"}));
    EXPECT_EQ(para.status, 0) << para.err;
    EXPECT_NE(para.out.find("ґава"), std::string::npos);
}

TEST_F(LookupTool, TheDiscFolderComesFromKelmarCdByDefault) {
    setenv("KELMAR_CD", cd.c_str(), 1);
    const ToolRun run =
        runTool({"--program-dir", program, "--row", "3", "--dict", "transcription"});
    unsetenv("KELMAR_CD");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("size=\"5\">g\xE0</font>"), std::string::npos);
}

TEST_F(LookupTool, ExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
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
        {base({"--word", "ьа"}), 1},
        {base({"--row", "2", "--dict", "phraseology"}), 1},  // units gone: no page
        {{"--program-dir", program + "/missing", "--cd", cd, "--row", "1"}, 1},
        {{"--program-dir", program, "--cd", cd + "/missing", "--row", "1"}, 1},
        {base({"--row", "1", "--out", cd + "/missing/page.htm"}), 1},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, "") << shown;
        if (c.status == 1) {
            // One line, naming the tool.
            EXPECT_EQ(run.err.rfind("kelmar-lookup: ", 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

}  // namespace
}  // namespace kelmar::testing

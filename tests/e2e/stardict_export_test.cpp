// kelmar-lookup --stardict on the sample, opened by sdcv: a form found
// through .syn, a headword, a miss; the command line's refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/bounded_child.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exports dictionaries with the lookup tool into a private folder and asks sdcv for words there,
// comparing its answers with fixed texts and with the tool's own text output. SetUp skips the test
// when the sample is absent; otherwise it makes the folders and sets the environment, which has to
// happen before lookup or sdcv starts a program. The export goes to data/dic, under the data
// directory that sdcv is given.
class StarDictExport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(ORVELIA_CD_DIR) / "tavena.mdb"))
            GTEST_SKIP() << "the sample dictionary is not built";
        root = fs::path(ORVELIA_TEST_TMP) / ("stardict-export-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "data" / "dic");
        // The last argument makes each value replace one that is already set, so the user's own
        // home and configuration give way.
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("ODBCINI", (root / "home" / ".odbc.ini").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }

    BoundedRun lookup(std::vector<std::string> more) {
        std::vector<std::string> args = {KELMAR_LOOKUP, "--program-dir", ORVELIA_PROGRAM_DIR,
                                         "--cd", ORVELIA_CD_DIR};
        args.insert(args.end(), more.begin(), more.end());
        return RunBounded(args, 120s);
    }
    BoundedRun sdcv(const std::string& word) {
        // -n keeps sdcv from asking questions, and -e turns off its fuzzy search, without which a
        // miss could bring up similar words.
        return RunBounded({"sdcv", "--data-dir", (root / "data").string(), "-n", "-e", word}, 60s);
    }
    fs::path root;
};

TEST_F(StarDictExport, SdcvFindsFormsHeadwordsAndNothingElse) {
    if (!fs::exists("/usr/bin/sdcv")) GTEST_SKIP() << "no sdcv";
    const std::string folder = (root / "data" / "dic").string();
    // Both exports land in one folder, so each later query runs against the two dictionaries
    // together.
    for (const char* dict : {"paradigm", "synonyms"}) {
        const BoundedRun run = lookup({"--stardict", folder, "--dict", dict});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with(folder + "/orvelia-" + dict + ".ifo: ")) << run.out;
    }
    struct Case {
        const char* name;
        const char* word;
        std::vector<std::string> holds;
    };
    // The first word is an inflected form that must lead to its headword's article, and the third
    // must bring both homonyms in a single answer.
    const Case cases[] = {
        {"form_through_syn",
         "дітьми",
         {"-->Орвелія: Парадигма\n-->дитина\n", "орудний    дити́ною  дітьми́"}},
        {"headword", "далеко", {"-->Орвелія: Синонімія\n-->далеко\n", "дале́ко, вдалині́"}},
        {"homonyms_in_one_entry", "косою", {"коса́ 1 - іменник", "коса́ 2 - іменник"}},
        {"miss", "ґзґз", {"Nothing similar to ґзґз"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundedRun run = sdcv(c.word);
        // The miss is expected to exit with 0 as well, so the text alone tells it from a find.
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string& h : c.holds)
            EXPECT_NE(run.out.find(h), std::string::npos) << h << "\n" << run.out;
    }
    // The article as --text prints it.
    const BoundedRun text = lookup({"--word", "далеко", "--dict", "synonyms", "--text"});
    ASSERT_EQ(text.status, 0);
    // The closing newlines are dropped, since sdcv need not end the article with the same number
    // of them.
    std::string article = text.out;
    while (!article.empty() && article.back() == '\n') article.pop_back();
    EXPECT_NE(sdcv("далеко").out.find(article), std::string::npos);
}

TEST_F(StarDictExport, RefusesWhatItCannotDo) {
    // Exit code 2 marks options that don't go together; a folder that isn't there gives 1 and has
    // to be named in the message.
    const BoundedRun withRow = lookup({"--stardict", root.string(), "--row", "3"});
    EXPECT_EQ(withRow.status, 2);
    const BoundedRun noFolder = lookup({"--stardict", (root / "missing").string()});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_NE(noFolder.err.find("missing"), std::string::npos) << noFolder.err;
}

}  // namespace
}  // namespace kelmar::testing

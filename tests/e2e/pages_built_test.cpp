// kelmar-lookup on dictionaries the builder made: a small synthetic set, where
// the tool's page must be byte for byte the page the road writes in-process,
// and the sample dictionary of the build, when it is there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include "core/cp1251.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"
#include "render/page_files.h"
#include "render/template_store.h"
#include "tests/e2e/pages_tool_run.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using render::DictionaryMode;

// The first member is the value of --dict, the second the mode the road takes for the same
// dictionary; a wrong pair would compare two different pages.
constexpr std::pair<const char*, DictionaryMode> kDictionaries[] = {
    {"paradigm", DictionaryMode::Paradigm},       {"transcription", DictionaryMode::Transcription},
    {"phraseology", DictionaryMode::Phraseology}, {"synonyms", DictionaryMode::Synonyms},
    {"antonyms", DictionaryMode::Antonyms},
};

// A private HOME for the data source of this process and its children.
fs::path privateHome(const std::string& name) {
    const fs::path root = fs::path(ORVELIA_TEST_TMP) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    // Has to be set before the data source is registered and the first tool runs, so that both use
    // the private .odbc.ini.
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("ODBCINI", (root / "home" / ".odbc.ini").c_str(), 1);
    return root;
}

// Checks the shape of the bytes: a lead byte, then the right number of continuation bytes. Text
// left in CP1251 is caught this way: its "пр" is 0xEF 0xF0, where 0xEF asks for two continuation
// bytes and 0xF0 is not one. Overlong forms and surrogates are not looked for.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xD0 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is
        // 14, so 3. A continuation byte in this place fits no case and gives 0.
        const std::size_t n = b < 0x80         ? 1
                              : (b >> 5) == 6  ? 2
                              : (b >> 4) == 14 ? 3
                              : (b >> 3) == 30 ? 4
                                               : 0;
        // Tested before the inner loop, which reads up to s[i + n - 1].
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(LookupOnBuiltSet, EveryDictionaryGivesThePageOfTheRoad) {
    const fs::path root = privateHome("pages-built");
    ASSERT_EQ(runProcess({TAVENA_BUILD, "--synthetic", "400", (root / "set").string()}), 0);
    const std::string program = (root / "set" / "program").string();
    const std::string cd = (root / "set" / "cd").string();

    index::IndexFiles index;
    ASSERT_TRUE(index.Open(program, index::IndexFiles::Locking::Shared));
    db::RegisterDataSource(cd + "/");
    render::LoadTemplates();
    db::OpenParadigmSets(db::Records());
    fs::create_directories(root / "pages");
    render::PageFiles pages((root / "pages").string() + "/");
    std::string shown;
    // The path of a written page reaches the test through this callback. shown is cleared before
    // each selection, so an old path cannot pass for a new page.
    pages.setView([&](const std::string& path) { shown = path; });
    render::LookupRoad road(index, db::Records(), pages);

    for (const auto& [name, mode] : kDictionaries) {
        int checked = 0;
        // Steps of 7 until three rows are checked: 0, 7 and 14 where no row is passed over. In the
        // three article dictionaries a row without a mark is skipped and not counted.
        for (int row = 0; row < index.rowCount() && checked < 3; row += 7) {
            const bool marked = mode == DictionaryMode::Phraseology ||
                                mode == DictionaryMode::Synonyms ||
                                mode == DictionaryMode::Antonyms;
            if (marked && road.CellMark(row, mode).empty()) continue;
            shown.clear();
            road.SelectRow(row, mode);
            ASSERT_FALSE(shown.empty()) << name << " row " << row;
            const std::string page = readPage(shown);
            const ToolRun byRow = runTool({"--program-dir", program, "--cd", cd, "--row",
                                           std::to_string(row), "--dict", name});
            EXPECT_EQ(byRow.status, 0) << byRow.err;
            EXPECT_EQ(byRow.out, page) << name << " row " << row;

            // The typed headword leads to its own row's page (or an earlier
            // homonym's: the search takes the first of equal codes).
            const std::string word = cp1251::ToUtf8(index.ReadHeadwordText(row).text);
            const ToolRun byWord =
                runTool({"--program-dir", program, "--cd", cd, "--word", word, "--dict", name});
            EXPECT_EQ(byWord.status, 0) << byWord.err;
            // The road searches with the stored CP1251 text and gives the row that the tool should
            // reach by the typed word. The expected page is the one of that row, which need not be
            // the row of the loop.
            const auto found = road.SearchRow(index.ReadHeadwordText(row).text);
            ASSERT_TRUE(found.has_value());
            EXPECT_LE(*found, row);
            shown.clear();
            road.SelectRow(*found, mode);
            EXPECT_EQ(byWord.out, readPage(shown)) << name << " word " << word;

            const ToolRun text = runTool({"--program-dir", program, "--cd", cd, "--row",
                                          std::to_string(row), "--dict", name, "--text"});
            EXPECT_EQ(text.status, 0);
            EXPECT_TRUE(validUtf8(text.out)) << name << " row " << row;
            // No markup left ("<>" is the text of a fixed cell).
            EXPECT_EQ(text.out.find("</"), std::string::npos) << text.out;
            EXPECT_EQ(text.out.find("<font"), std::string::npos) << text.out;
            ++checked;
        }
        // Without this a dictionary in which no row is marked would pass with nothing compared.
        EXPECT_GT(checked, 0) << "no row with an article in " << name;
    }
    // Rows run from 0 to rowCount() - 1, so this is the first one past the end. The command line
    // itself is well formed, hence status 1 and not 2.
    const ToolRun outside =
        runTool({"--program-dir", program, "--cd", cd, "--row", std::to_string(index.rowCount())});
    EXPECT_EQ(outside.status, 1);
    fs::remove_all(root);
}

// The sample dictionary the build compiles into the program and disc folders.
TEST(LookupOnSample, HeadwordsInEveryDictionary) {
    const std::string program = ORVELIA_PROGRAM_DIR;
    const std::string cd = ORVELIA_CD_DIR;
    // Both files must be there. The skip comes before privateHome, so it leaves no folder behind.
    if (!fs::exists(program + "/rlist.ind") || !fs::exists(cd + "/tavena.mdb"))
        GTEST_SKIP() << "the sample dictionary is not built";
    const fs::path root = privateHome("pages-sample");
    index::IndexFiles index;
    ASSERT_TRUE(index.Open(program, index::IndexFiles::Locking::Shared));
    // The tool's default program folder is its own, the build's program folder.
    setenv("KELMAR_CD", cd.c_str(), 1);
    // About twenty headwords spread over the list, each in every dictionary.
    const int step = std::max(1, index.rowCount() / 20);
    for (int row = 0; row < index.rowCount(); row += step) {
        const std::string word = cp1251::ToUtf8(index.ReadHeadwordText(row).text);
        for (const auto& [name, mode] : kDictionaries) {
            const ToolRun run = runTool({"--word", word, "--dict", name});
            // Status 1 is let through for phraseology alone, where a headword whose units are gone
            // has no page. In the other dictionaries it is a failure: a word without synonyms or
            // antonyms still gets a page.
            if (mode == DictionaryMode::Phraseology && run.status == 1) continue;  // units gone
            EXPECT_EQ(run.status, 0) << word << " " << name << ": " << run.err;
            EXPECT_EQ(run.out.rfind("<html>", 0), 0u) << word << " " << name;
            // By row this time, because the word may lead to an earlier homonym and the text of
            // this row would go unchecked.
            const ToolRun text = runTool({"--row", std::to_string(row), "--dict", name, "--text"});
            EXPECT_TRUE(validUtf8(text.out)) << word << " " << name;
        }
    }
    // The variable would otherwise stay set for the tests that follow in this process.
    unsetenv("KELMAR_CD");
    fs::remove_all(root);
}

// The search compares its code with the builder's Digit column: for every
// headword of the sample, the code of the text the list shows is its Digit,
// read through the record set the search uses.
TEST(LookupOnSample, DigitIsTheSearchCodeOfEveryHeadword) {
    const std::string program = ORVELIA_PROGRAM_DIR;
    const std::string cd = ORVELIA_CD_DIR;
    if (!fs::exists(program + "/rlist.ind") || !fs::exists(cd + "/tavena.mdb"))
        GTEST_SKIP() << "the sample dictionary is not built";
    const fs::path root = privateHome("pages-sample-digit");
    index::IndexFiles index;
    ASSERT_TRUE(index.Open(program, index::IndexFiles::Locking::Shared));
    db::RegisterDataSource(cd + "/");
    db::CRecordset nom(db::recordType("CNom"));
    nom.Open("nom");
    int records = 0;
    for (; !nom.IsEOF(); nom.MoveNext(), ++records) {
        // ID counts from 1 and rows from 0: ID 203 is row 202. The two checks stop the test before
        // ReadHeadwordText gets a row outside the index.
        const int row = nom.Long(db::nom::ID) - 1;
        ASSERT_GE(row, 0);
        ASSERT_LT(row, index.rowCount());
        const std::string text = index.ReadHeadwordText(row).text;
        EXPECT_EQ(nom.Text(db::nom::Digit), render::SearchCode(text))
            << "row " << row << " " << cp1251::ToUtf8(text);
    }
    // The loop sees only records that the table has; the count catches headwords of the index that
    // have none.
    EXPECT_EQ(records, index.rowCount());
    nom.Close();
    fs::remove_all(root);
}

// The export of every article: one line per article in row order, each the
// headword, a tab and the article's text as --row gives it, escaped.
TEST(LookupOnSample, AllArticlesOneLineEach) {
    const std::string program = ORVELIA_PROGRAM_DIR;
    const std::string cd = ORVELIA_CD_DIR;
    if (!fs::exists(program + "/rlist.ind") || !fs::exists(cd + "/tavena.mdb"))
        GTEST_SKIP() << "the sample dictionary is not built";
    const fs::path root = privateHome("pages-sample-all");
    index::IndexFiles index;
    ASSERT_TRUE(index.Open(program, index::IndexFiles::Locking::Shared));
    // The expected escaping, written independently of the tool. A carriage return is dropped, so
    // CR LF becomes one \n, and a backslash is doubled, so that a backslash followed by n in the
    // text stays distinct from a line break.
    const auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else if (c == '\\') out += "\\\\";
            else if (c != '\r') out += c;
        }
        return out;
    };
    for (const auto& [name, mode] : kDictionaries) {
        SCOPED_TRACE(name);
        const std::string file = (root / (std::string(name) + ".tab")).string();
        const ToolRun all = runTool({"--program-dir", program, "--cd", cd, "--all", "--dict", name,
                                     "--text", "--out", file});
        ASSERT_EQ(all.status, 0) << all.err;
        std::istringstream lines(readPage(file));
        std::vector<std::pair<std::string, std::string>> entries;
        for (std::string line; std::getline(lines, line);) {
            // Tabs inside an article are escaped, so the one real tab is the border between
            // headword and article, and the split below is unambiguous.
            ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
            const std::size_t tab = line.find('\t');
            entries.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
        // The rows that have an article, in order; spot-check the articles.
        std::size_t next = 0;
        int checked = 0;
        for (int row = 0; row < index.rowCount(); ++row) {
            const bool marked = mode == DictionaryMode::Phraseology ||
                                mode == DictionaryMode::Synonyms ||
                                mode == DictionaryMode::Antonyms;
            // For paradigm and transcription d comes out as Antonyms but is not used: marked is
            // false, and the condition below stops there.
            const index::Dictionary d = mode == DictionaryMode::Phraseology
                                            ? index::Dictionary::Phraseology
                                        : mode == DictionaryMode::Synonyms
                                            ? index::Dictionary::Synonyms
                                            : index::Dictionary::Antonyms;
            if (marked && !index.HasDictionaryArticle(row, d)) continue;
            ASSERT_LT(next, entries.size()) << "row " << row;
            EXPECT_EQ(entries[next].first, cp1251::ToUtf8(index.ReadHeadwordText(row).text));
            // Each comparison starts a process, so only a sample is compared: rows 0, 37, 74 and
            // so on, and in the article dictionaries also the first articles until five are
            // checked, since those rows may have none.
            if (row % 37 == 0 || (marked && checked < 5)) {
                const ToolRun one = runTool({"--program-dir", program, "--cd", cd, "--row",
                                             std::to_string(row), "--dict", name, "--text"});
                EXPECT_EQ(entries[next].second, escaped(one.out)) << "row " << row;
                ++checked;
            }
            ++next;
        }
        // Lines left over after the last row would otherwise go unseen; the check after it rules
        // out an empty export.
        EXPECT_EQ(next, entries.size());
        EXPECT_GT(entries.size(), 0u);
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace kelmar::testing

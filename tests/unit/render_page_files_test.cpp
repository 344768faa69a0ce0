// The page-file ring, the page head and the empty page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/errors.h"
#include "render/page_files.h"

namespace fs = std::filesystem;
using namespace kelmar::render;

namespace {

// Exercises PageFiles, which writes pages in turn to five names, blk$00.tmp to blk$04.tmp, and
// tells a view callback the path of each finished page. Taking a name advances the ring before
// anything is opened, so a failed write still uses up its name, and the view hears only of pages
// that were written. Each test works in a directory of its own, emptied before and removed after.
// The last test runs the same ring with the page held in memory.
class PageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(ORVELIA_TEST_TMP) / (std::string("render_page_files_") + info->name());
        // Clears what a run that ended before TearDown may have left; an old page file would upset
        // the checks that a file does not exist.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Ends in a separator because the tests append file names to it and compare whole path
    // strings.
    std::string dir() const { return m_dir.string() + "/"; }
    // Binary mode keeps the \r\n of the page head as it is. A file that cannot be opened reads as
    // an empty string, so absence is tested with fs::exists instead.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_dir;
};

TEST_F(PageFilesTest, PageHeadIs120Bytes) {
    EXPECT_EQ(kPageHead.size(), 120u);
    EXPECT_EQ(kPageHead.substr(0, 8), "<html>\r\n");
    // 26 is the 24 characters of the body tag plus \r\n.
    EXPECT_EQ(kPageHead.substr(kPageHead.size() - 26), "<body bgcolor=\"#F0F0F0\">\r\n");
}

TEST_F(PageFilesTest, EmptyPageIsTheHeadAndTheClosingTags) {
    PageFiles pages(dir());
    std::vector<std::string> shown;
    pages.setView([&](const std::string& p) { shown.push_back(p); });
    WriteEmptyPage(pages);
    ASSERT_EQ(shown, std::vector<std::string>{dir() + "blk$00.tmp"});
    EXPECT_EQ(read(shown[0]), std::string(kPageHead) + "</body></html>");
    // 120 bytes of head and 14 of closing tags.
    EXPECT_EQ(read(shown[0]).size(), 134u);
}

TEST_F(PageFilesTest, SixthPageOverwritesTheFirstSeventhTheSecond) {
    PageFiles pages(dir());
    std::vector<std::string> shown;
    pages.setView([&](const std::string& p) {
        // Pushed first, so that the size of the list equals the number of the page just written.
        shown.push_back(p);
        // Shown only after the file is complete.
        EXPECT_EQ(read(p), "page " + std::to_string(shown.size()));
    });
    for (int n = 1; n <= 7; ++n) {
        // The counter is the number the next page will take: 0 before page 1, 4 before page 5, and
        // 0 again before page 6.
        EXPECT_EQ(pages.counter(), (n - 1) % 5);
        pages.WritePage("page " + std::to_string(n));
    }
    const std::vector<std::string> expected = {
        dir() + "blk$00.tmp", dir() + "blk$01.tmp", dir() + "blk$02.tmp", dir() + "blk$03.tmp",
        dir() + "blk$04.tmp", dir() + "blk$00.tmp", dir() + "blk$01.tmp"};
    EXPECT_EQ(shown, expected);
    // The navigation path stays at the page last shown, blk$01, while the counter already points
    // at 2.
    EXPECT_EQ(pages.navigationPath(), dir() + "blk$01.tmp");
    EXPECT_EQ(read(m_dir / "blk$00.tmp"), "page 6");
    EXPECT_EQ(read(m_dir / "blk$01.tmp"), "page 7");
    EXPECT_EQ(read(m_dir / "blk$02.tmp"), "page 3");
    EXPECT_EQ(pages.counter(), 2);
}

TEST_F(PageFilesTest, NextPageFileAdvancesWithoutWriting) {
    // The phraseology composer advances the ring even when it writes nothing.
    PageFiles pages(m_dir.string());  // no trailing separator: one is added
    EXPECT_EQ(pages.NextPageFile(), dir() + "blk$00.tmp");
    EXPECT_EQ(pages.NextPageFile(), dir() + "blk$01.tmp");
    EXPECT_FALSE(fs::exists(m_dir / "blk$00.tmp"));
    EXPECT_EQ(pages.counter(), 2);
}

TEST_F(PageFilesTest, NoViewNoCall) {
    PageFiles pages(dir());
    EXPECT_FALSE(pages.hasView());
    // With no callback set the page must still reach the disk.
    pages.WritePage("x");
    EXPECT_EQ(read(m_dir / "blk$00.tmp"), "x");
}

TEST_F(PageFilesTest, FilesArePrivateAndTruncated) {
    PageFiles pages(dir());
    pages.WritePage("a long first page");
    // Four fillers take blk$01 to blk$04, so the next page lands on the long first one. Without
    // truncation the file would read "shortg first page".
    for (int i = 0; i < 4; ++i) pages.WritePage("-");
    pages.WritePage("short");
    EXPECT_EQ(read(m_dir / "blk$00.tmp"), "short");
    struct stat st {};
    ASSERT_EQ(::stat((m_dir / "blk$00.tmp").c_str(), &st), 0);
    // The mask drops the file type bits; what remains is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PageFilesTest, LinkAtARingNameIsNotFollowed) {
    const fs::path target = m_dir / "elsewhere.txt";
    { std::ofstream(target) << "keep me"; }
    // The link sits at the name the first page will take, so a plain open would write through it
    // into elsewhere.txt.
    fs::create_symlink(target, m_dir / "blk$00.tmp");
    PageFiles pages(dir());
    bool told = false;
    pages.setView([&](const std::string&) { told = true; });
    EXPECT_THROW(pages.WritePage("attack"), kelmar::FileError);
    EXPECT_FALSE(told);
    EXPECT_EQ(read(target), "keep me");
    // The ring moved on: the next page goes to the next name.
    pages.WritePage("next");
    EXPECT_TRUE(told);
    EXPECT_EQ(read(m_dir / "blk$01.tmp"), "next");
}

TEST_F(PageFilesTest, UncreatableFileRaisesAndTheViewIsNotTold) {
    // The directory does not exist and the constructor does not create it, so the failure comes
    // only when the page file is opened.
    PageFiles pages(dir() + "missing/");
    bool told = false;
    pages.setView([&](const std::string&) { told = true; });
    // Caught by hand, since the path carried by the error is checked too.
    try {
        WriteEmptyPage(pages);
        FAIL() << "no error";
    } catch (const kelmar::FileError& e) {
        EXPECT_EQ(e.path(), dir() + "missing/blk$00.tmp");
    }
    EXPECT_FALSE(told);
}

TEST_F(PageFilesTest, RemoveAllDeletesTheFiveFiles) {
    PageFiles pages(dir());
    // Only three of the five names exist, so RemoveAll also has to pass over blk$03 and blk$04
    // without an error.
    for (int i = 0; i < 3; ++i) pages.WritePage("p");
    { std::ofstream(m_dir / "other.tmp") << "o"; }
    pages.RemoveAll();
    for (int n = 0; n < 5; ++n)
        EXPECT_FALSE(fs::exists(m_dir / ("blk$0" + std::to_string(n) + ".tmp")));
    // A neighbour with the same extension stays: files go by ring name, not by pattern.
    EXPECT_TRUE(fs::exists(m_dir / "other.tmp"));
}

TEST_F(PageFilesTest, InMemoryTheRingTurnsAndNoFileIsWritten) {
    PageFiles pages{PageFiles::InMemory{}};
    std::vector<std::string> shown, bytes;
    pages.setView([&](const std::string& path) {
        shown.push_back(path);
        // Copied inside the callback, because memoryPage takes no path and gives only the page of
        // the moment.
        bytes.push_back(pages.memoryPage());
    });
    pages.WritePage("first");
    WriteEmptyPage(pages);
    {
        // The single steps in their required order: take a name, create the writer, write, close,
        // then show. The pieces "a" and "b" arrive as one page.
        pages.NextPageFile();
        auto writer = pages.create();
        writer.write("a");
        writer.write("b");
        writer.close();
        // A closed writer refuses more bytes, and the page shown afterwards is still "ab".
        EXPECT_THROW(writer.write("c"), kelmar::FileError);
        pages.show();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"blk$00.tmp", "blk$01.tmp", "blk$02.tmp"}));
    EXPECT_EQ(bytes, (std::vector<std::string>{"first", std::string(kPageHead) + "</body></html>",
                                               "ab"}));
    EXPECT_EQ(pages.counter(), 3);
    pages.RemoveAll();
    // The names carry no directory here, so a stray file would appear in the working directory.
    EXPECT_FALSE(fs::exists("blk$00.tmp"));
}

}  // namespace

#include "index/index_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "core/errors.h"
#include "index_fixture.h"

namespace fs = std::filesystem;
using namespace kelmar::index;
using kelmar::testing::HeadwordRecord;
using kelmar::testing::put32;
using kelmar::testing::writeFile;
using kelmar::testing::writeIndex;

namespace {

class IndexFilesTest : public ::testing::Test {
protected:
    fs::path dir = fs::path(ORVELIA_TEST_TMP) /
                   ("index_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// Windows-1251: вода with a stress mark after о, and a few more words.
const std::string kVoda = "\xE2\xEE\"\xE4\xE0";
const std::string kBaba = "\xE1\xE0\xE1\xE0";

TEST_F(IndexFilesTest, ReadsEveryFieldOfARow) {
    writeIndex(dir,
               {{.article = 700, .text = kBaba},
                {.article = 512, .text = kVoda, .width = 17, .phras = 0, .syn = 5, .ant = -1}},
               {"ab", std::string("t\0zz", 4)}, /*gap=*/3);
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.rowCount(), 2);
    EXPECT_EQ(idx.ReadArticleNumber(1), 512);
    const HeadwordText hw = idx.ReadHeadwordText(1);
    EXPECT_EQ(hw.text, "\xE2\xEE\xE4\xE0");  // shown without the stress mark
    EXPECT_EQ(hw.article, 512);
    EXPECT_TRUE(idx.HasDictionaryArticle(1, Dictionary::Phraseology));  // 0 is not -1
    EXPECT_TRUE(idx.HasDictionaryArticle(1, Dictionary::Synonyms));
    EXPECT_FALSE(idx.HasDictionaryArticle(1, Dictionary::Antonyms));
    EXPECT_FALSE(idx.HasDictionaryArticle(0, Dictionary::Phraseology));
    EXPECT_EQ(idx.ReadTranscription(0), "ab");
    EXPECT_EQ(idx.ReadTranscription(1), "t");  // up to the first zero byte
    // Any order, any number of times: each read seeks absolutely.
    EXPECT_EQ(idx.ReadArticleNumber(0), 700);
    EXPECT_EQ(idx.ReadHeadwordText(0).text, kBaba);
    EXPECT_EQ(idx.ReadArticleNumber(1), 512);
}

TEST_F(IndexFilesTest, RecordsReachedOnlyThroughOffsets) {
    // Offsets decreasing, records anywhere; a synonym marker of a 17-byte field
    // lies at bytes 29..32 of its record.
    std::string orf(64, '\x11'), ind;
    HeadwordRecord second{.article = 9, .text = kBaba, .width = 17, .syn = 77};
    std::string rec2 = kelmar::testing::headwordRecordBytes(second);
    ASSERT_EQ(rec2.substr(29, 4), std::string("\x4D\0\0\0", 4));
    std::string rec1 = kelmar::testing::headwordRecordBytes({.article = 3, .text = kVoda});
    orf += rec2;  // row 1 first in the file
    orf += std::string(5, '\x22');
    const auto at1 = static_cast<std::int32_t>(orf.size());
    orf += rec1;
    put32(ind, at1);
    put32(ind, 64);
    writeFile(dir / "rlist.ind", ind);
    writeFile(dir / "rlist.orf", orf);
    writeFile(dir / "tlist.ind", "");
    writeFile(dir / "tlist.orf", "");
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.ReadArticleNumber(0), 3);
    EXPECT_EQ(idx.ReadArticleNumber(1), 9);
    EXPECT_TRUE(idx.HasDictionaryArticle(1, Dictionary::Synonyms));
    EXPECT_EQ(idx.ReadTranscription(0), "");  // tlist shorter than rlist
}

TEST_F(IndexFilesTest, HeadwordFieldEdgeCases) {
    const std::string elevenQuotes = "\xE0\"\"\"\"\"\"\"\"\"\"\"";  // а + 11 quotes
    std::string noZero = kelmar::testing::shifted(kBaba, 4);            // field of exactly the text
    std::string storedK(3, '\0');
    storedK[0] = static_cast<char>(0xE1 - kHeadwordShift);  // б, then the end mark
    writeIndex(dir,
               {{.article = 1, .text = elevenQuotes},
                {.article = 2, .width = 4, .rawField = noZero},
                {.article = 3, .width = 3, .rawField = storedK},
                {.article = 4, .width = 5, .rawField = std::string("\0abcd", 5)}},
               {});
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.ReadHeadwordText(0).text, "\xE0\"\"");  // nine go, two stay
    EXPECT_EQ(idx.ReadHeadwordText(1).text, kBaba);        // no zero byte: the field ends it
    EXPECT_EQ(idx.ReadHeadwordText(2).text, "\xE1");
    EXPECT_EQ(idx.ReadHeadwordText(3).text, "");           // first stored byte 0
}

TEST(DecodeHeadword, AFieldWithoutAZeroByteEndsWithTheField) {
    // The byte after the field is not zero, so a decoder that read one byte
    // too far would show it.
    std::string bytes = kelmar::testing::shifted(kBaba, 4) + "\x33\x44";
    const auto* field = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(DecodeHeadword(field, 4), kBaba);
    EXPECT_EQ(DecodeHeadword(field, 2), kBaba.substr(0, 2));
    EXPECT_EQ(DecodeHeadword(field, 0), "");
}

TEST_F(IndexFilesTest, BadRowsGiveDefinedResults) {
    std::string orf, ind, torf, tind;
    // row 0: n = 5000; row 1: offset past the end; row 2: record cut short;
    // row 3: negative offset; row 4: n = 101
    put32(ind, 0);
    put32(orf, 42);
    put32(orf, 5000);
    orf += std::string(5000, 'a');
    put32(ind, 1 << 30);
    put32(ind, static_cast<std::int32_t>(orf.size()));
    const auto shortAt = orf.size();
    put32(orf, 43);
    put32(orf, 20);
    orf += "ab";  // 2 of 20 bytes, then the file ends... after row 4's record below
    put32(ind, -8);
    (void)shortAt;
    // Transcriptions: L = 5000, L = 201, L past end.
    put32(tind, 0);
    put32(torf, 5000);
    torf += std::string(300, 'x');
    put32(tind, static_cast<std::int32_t>(torf.size()));
    put32(torf, 201);
    torf += std::string(201, 'y');
    put32(tind, 1 << 30);
    writeFile(dir / "rlist.ind", ind);
    writeFile(dir / "rlist.orf", orf);
    writeFile(dir / "tlist.ind", tind);
    writeFile(dir / "tlist.orf", torf);

    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    ASSERT_EQ(idx.rowCount(), 4);
    EXPECT_EQ(idx.ReadHeadwordText(0).text, "");
    EXPECT_EQ(idx.ReadHeadwordText(0).article, 42);
    EXPECT_FALSE(idx.HasDictionaryArticle(0, Dictionary::Antonyms));
    for (int row : {1, 3, -1, 4, 151972, 1 << 30}) {
        EXPECT_EQ(idx.ReadArticleNumber(row), 0) << row;
        EXPECT_EQ(idx.ReadHeadwordText(row).text, "") << row;
        EXPECT_FALSE(idx.HasDictionaryArticle(row, Dictionary::Synonyms)) << row;
        EXPECT_EQ(idx.ReadTranscription(row), "") << row;
    }
    EXPECT_EQ(idx.ReadArticleNumber(2), 43);
    EXPECT_EQ(idx.ReadHeadwordText(2).text, "");  // short record
    EXPECT_FALSE(idx.HasDictionaryArticle(2, Dictionary::Phraseology));
    EXPECT_EQ(idx.ReadTranscription(0), "");  // L over 200
    EXPECT_EQ(idx.ReadTranscription(1), "");
    EXPECT_EQ(idx.ReadTranscription(2), "");
}

TEST_F(IndexFilesTest, TruncatedOffsetFileCountsWholeOffsetsOnly) {
    writeIndex(dir, {{.article = 1, .text = kBaba}, {.article = 2, .text = kVoda}}, {"a", "b"});
    fs::resize_file(dir / "rlist.ind", 6);  // cut mid-offset
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.rowCount(), 1);
    EXPECT_EQ(idx.ReadArticleNumber(0), 1);
    EXPECT_EQ(idx.ReadArticleNumber(1), 0);
}

TEST_F(IndexFilesTest, OpenFailsWithoutAnyOfTheFourFiles) {
    for (const char* missing : {"rlist.orf", "rlist.ind", "tlist.orf", "tlist.ind"}) {
        writeIndex(dir, {{.article = 1, .text = kBaba}}, {"a"});
        fs::remove(dir / missing);
        IndexFiles idx;
        EXPECT_FALSE(idx.Open(dir.string())) << missing;
        EXPECT_FALSE(idx.isOpen());
    }
}

// A name that opens but is not a regular file is not an index file: a folder
// (open(O_RDONLY) succeeds on one), a device, a pipe (whose open must not wait
// for a writer).
TEST_F(IndexFilesTest, OpenFailsWhenAFileIsNotARegularFile) {
    const struct {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"folder", "rlist.orf", [](const fs::path& p) { fs::create_directory(p); }},
        {"folder", "tlist.ind", [](const fs::path& p) { fs::create_directory(p); }},
        {"device", "rlist.ind", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"pipe", "tlist.orf", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " is a " + c.name);
        fs::remove_all(dir);
        writeIndex(dir, {{.article = 1, .text = kBaba}}, {"a"});
        fs::remove(dir / c.file);
        c.make(dir / c.file);
        for (auto locking : {IndexFiles::Locking::Exclusive, IndexFiles::Locking::Shared}) {
            IndexFiles idx;
            EXPECT_FALSE(idx.Open(dir.string(), locking));
            EXPECT_FALSE(idx.isOpen());
        }
    }
    // Through a link to a regular file it is one.
    fs::remove_all(dir);
    writeIndex(dir / "real", {{.article = 5, .text = kBaba}}, {"a"});
    for (const char* f : {"rlist.orf", "rlist.ind", "tlist.orf", "tlist.ind"})
        fs::create_symlink(dir / "real" / f, dir / f);
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.ReadArticleNumber(0), 5);
}

// /proc/self/mem is a regular file whose reads at an unmapped address fail
// (EIO): a headword file that cannot be read.
constexpr const char* kUnreadable = "/proc/self/mem";

TEST_F(IndexFilesTest, AFailingReadWhileDerivingLetterPositionsFailsTheOpen) {
    writeIndex(dir, {{.article = 1, .text = kBaba}, {.article = 2, .text = kVoda}}, {"a", "b"});
    fs::remove(dir / "rlist.orf");
    fs::create_symlink(kUnreadable, dir / "rlist.orf");
    IndexFiles idx;
    EXPECT_FALSE(idx.Open(dir.string()));  // no exception
    EXPECT_FALSE(idx.isOpen());
    EXPECT_EQ(idx.rowCount(), 0);
}

TEST_F(IndexFilesTest, AFailingReadAfterTheOpenRaisesTheFileError) {
    // Full size: the built-in positions, so the open reads nothing.
    std::string ind;
    for (int i = 0; i < kBuiltInRowCount; ++i) put32(ind, 0);
    writeFile(dir / "rlist.ind", ind);
    fs::create_symlink(kUnreadable, dir / "rlist.orf");
    writeFile(dir / "tlist.ind", "");
    writeFile(dir / "tlist.orf", "");
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_THROW(idx.ReadHeadwordText(0), kelmar::FileError);
    EXPECT_THROW(idx.ReadArticleNumber(7), kelmar::FileError);
    EXPECT_THROW(idx.HasDictionaryArticle(7, Dictionary::Antonyms), kelmar::FileError);
}

TEST_F(IndexFilesTest, SecondExclusiveReaderIsRefusedButSharedReadersAreNot) {
    writeIndex(dir, {{.article = 1, .text = kBaba}}, {"a"});
    IndexFiles first, second, tool;
    ASSERT_TRUE(first.Open(dir.string()));
    EXPECT_FALSE(second.Open(dir.string()));
    EXPECT_TRUE(tool.Open(dir.string(), IndexFiles::Locking::Shared));
    EXPECT_EQ(tool.ReadArticleNumber(0), 1);
    first.Close();
    EXPECT_TRUE(second.Open(dir.string()));
}

TEST_F(IndexFilesTest, LetterPositionsDerivedFromASmallSortedIndex) {
    // а, а, б, в, ґ, ю, я; no г, д..ь
    const std::vector<std::string> words = {"\xE0", "\xE0\xE1", "\xE1", "\"\xE2", "\xB4\xE0",
                                            "\xFE", "\xFF"};
    std::vector<HeadwordRecord> recs;
    for (std::size_t i = 0; i < words.size(); ++i)
        recs.push_back({.article = static_cast<std::int32_t>(i + 1), .text = words[i]});
    writeIndex(dir, recs, {});
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.letterPosition(1), 0);   // А
    EXPECT_EQ(idx.letterPosition(2), 2);   // Б
    EXPECT_EQ(idx.letterPosition(3), 3);   // В (after its stress mark)
    EXPECT_EQ(idx.letterPosition(4), 4);   // Г: none, the next row of a later letter
    EXPECT_EQ(idx.letterPosition(5), 4);   // Ґ
    EXPECT_EQ(idx.letterPosition(31), 0);  // Ь is never used
    EXPECT_EQ(idx.letterPosition(32), 5);  // Ю
    EXPECT_EQ(idx.letterPosition(33), 6);  // Я
    EXPECT_EQ(idx.letterPosition(0), 0);
    EXPECT_EQ(idx.letterPosition(34), 0);
}

TEST_F(IndexFilesTest, LettersAfterTheLastHeadwordGetTheLastRow) {
    // а, б, в only: Г .. Я begin no row and nothing comes after them.
    writeIndex(dir, {{.article = 1, .text = "\xE0"}, {.article = 2, .text = "\xE1"},
                     {.article = 3, .text = "\xE2"}},
               {});
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.letterPosition(3), 2);  // В
    for (int letter : {4, 20, 30, 32, 33}) EXPECT_EQ(idx.letterPosition(letter), 2) << letter;
    EXPECT_EQ(idx.letterPosition(31), 0);
}

TEST_F(IndexFilesTest, AHugeSparseOffsetFileIsCutToTheCeiling) {
    writeIndex(dir, {{.article = 4, .text = kBaba}}, {"a"});
    // Every offset past the first is 0 (a hole): the same record again.
    fs::resize_file(dir / "rlist.ind", static_cast<std::uintmax_t>(kMaxRowCount) * 4 + 4000);
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.rowCount(), kMaxRowCount);
    EXPECT_EQ(idx.ReadArticleNumber(kMaxRowCount - 1), 4);
    EXPECT_EQ(idx.ReadArticleNumber(kMaxRowCount), 0);  // past the ceiling: no row
    EXPECT_EQ(idx.letterPosition(2), 0);                 // Б: every row
    EXPECT_EQ(idx.letterPosition(3), kMaxRowCount - 1);  // В: none, the last row
}

TEST_F(IndexFilesTest, FullSizeOffsetFileUsesTheBuiltInConstants) {
    std::string ind;
    for (int i = 0; i < kBuiltInRowCount; ++i) put32(ind, 0);
    writeFile(dir / "rlist.ind", ind);
    std::string orf;
    kelmar::testing::put32(orf, 99);
    writeFile(dir / "rlist.orf", orf);
    writeFile(dir / "tlist.ind", "");
    writeFile(dir / "tlist.orf", "");
    IndexFiles idx;
    ASSERT_TRUE(idx.Open(dir.string()));
    EXPECT_EQ(idx.rowCount(), 151973);
    EXPECT_EQ(idx.letterPosition(2), 4214);
    EXPECT_EQ(idx.letterPosition(33), 150692);
    EXPECT_EQ(idx.ReadArticleNumber(151972), 99);  // offset from bytes 607888..607891
}

}  // namespace

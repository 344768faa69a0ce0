// The StarDict writer: StarDict's order of words, dictzip's chunks read back
// by zlib and by the real dictzip, and the files read back as a reader does.
#include "tools/kelmar_lookup/stardict.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "core/errors.h"
#include "tests/e2e/bounded_child.h"

namespace kelmar::lookup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison in the caller.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The temporary stream closes at the end of the statement, so all bytes are on disk before a child
// process opens the file.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}
// The casts matter where char is signed: a byte such as 0x8B would otherwise widen to a negative
// number and spoil the upper bits. The caller makes sure that at + 1 is within the string.
std::uint32_t little16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}
// The most significant byte comes first, so 00 00 01 02 gives 258.
std::uint32_t big32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Text that compresses, but not to nothing.
std::string sampleText(std::size_t size) {
    static const char* const words[] = {"дитина ", "коса ", "далеко ", "вдалині́ ", "\n", "ходити "};
    // The fixed seed and the plain modulo give the same text on every run and every standard
    // library; a distribution class would not promise that.
    std::mt19937 random(7);
    std::string out;
    while (out.size() < size) out += words[random() % std::size(words)];
    // The cut may fall inside a two-byte letter. That does no harm, as the text is only ever
    // compared as bytes.
    out.resize(size);
    return out;
}

class StarDictFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders. An id can come round again, so leftovers are removed before the folder is made.
        root = fs::path(ORVELIA_TEST_TMP) / ("stardict-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST(StarDictOrder, ComparesAsciiLettersWithoutCaseThenBytes) {
    struct Pair {
        const char* name;
        const char* a;
        const char* b;
    };
    // In each pair a must sort before b. Plain byte order would put "Banana" (B is 42 hex) before
    // "apple" (a is 61 hex); bytes decide only when the words are equal without case, as with
    // "Apple" and "apple".
    const Pair before[] = {
        {"case_blind_first", "apple", "Banana"},
        {"then_bytes", "Apple", "apple"},
        {"shorter_first", "кос", "коса"},
        {"cyrillic_by_bytes", "коса", "кіт"},  // о (D0 BE) before і (D1 96)
        {"ascii_before_cyrillic", "zebra", "абетка"},
    };
    for (const Pair& p : before) {
        SCOPED_TRACE(p.name);
        EXPECT_LT(StarDictCompare(p.a, p.b), 0);
        EXPECT_GT(StarDictCompare(p.b, p.a), 0);
    }
    EXPECT_EQ(StarDictCompare("коса", "коса"), 0);
}

TEST_F(StarDictFolder, DictzipChunksStandAloneAndTheRealDictzipReadsThem) {
    // Three full chunks and a short one of 1234 bytes, so the last chunk's different length is
    // tested too.
    const std::string data = sampleText(3 * kDictzipChunk + 1234);
    const std::string dz = Dictzip(data);
    // The gzip head with the RA field: version 1, the chunk length, four chunks.
    ASSERT_GT(dz.size(), 30u);
    // The fixed gzip head takes 10 bytes and the extra field's length two more, so the RA field
    // starts at 12. Its own length is at 14, then come the version at 16, the chunk length at 18,
    // the count at 20 and the compressed sizes from 22.
    EXPECT_EQ(dz.substr(0, 4), std::string("\x1F\x8B\x08\x04", 4));
    EXPECT_EQ(dz.substr(12, 2), "RA");
    EXPECT_EQ(little16(dz, 16), 1u);
    EXPECT_EQ(little16(dz, 18), kDictzipChunk);
    ASSERT_EQ(little16(dz, 20), 4u);
    // Each chunk inflates alone to its part of the text.
    std::size_t at = 12 + little16(dz, 10);
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const std::size_t size = little16(dz, 22 + 2 * c);
        z_stream z{};
        // Negative window bits mean raw deflate, without a zlib head. The state is new for each
        // chunk, so a chunk that refers back to text of an earlier one fails here.
        ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
        std::string out(kDictzipChunk, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dz.data() + at));
        z.avail_in = static_cast<uInt>(size);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        // A chunk that ends in a flush gives Z_OK; one that holds the final block gives
        // Z_STREAM_END.
        EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END) << rc;
        out.resize(out.size() - z.avail_out);
        inflateEnd(&z);
        // For the last chunk both sides are 1234 bytes: out was cut to what inflate wrote, and
        // substr stops at the end of the data.
        EXPECT_EQ(out, data.substr(c * kDictzipChunk, kDictzipChunk));
        at += size;
    }
    // Then the stream's end and the trailer.
    EXPECT_LE(at + 8, dz.size());

    if (!fs::exists("/usr/bin/dictzip")) GTEST_SKIP() << "no dictzip";
    writeFile(root / "text.dz", dz);
    const auto whole =
        kelmar::testing::RunBounded({"dictzip", "-d", "-c", (root / "text.dz").string()}, 60s);
    EXPECT_EQ(whole.status, 0) << whole.err;
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not the whole text.
    EXPECT_TRUE(whole.out == data) << whole.out.size() << " bytes back of " << data.size();
    // A stretch across the second and third chunks, read by random access.
    const std::size_t start = 2 * kDictzipChunk - 100, length = 300;
    const auto part =
        kelmar::testing::RunBounded({"dictzip", "-d", "-c", "-s", std::to_string(start), "-e",
                                     std::to_string(length), (root / "text.dz").string()},
                                    60s);
    EXPECT_EQ(part.status, 0) << part.err;
    EXPECT_EQ(part.out, data.substr(start, length));
}

TEST_F(StarDictFolder, EmptyTextIsStillAGzipFile) {
    // dictzip reads no file of no chunks (not even its own), gzip does.
    writeFile(root / "empty.gz", Dictzip(""));
    const auto back =
        kelmar::testing::RunBounded({"gzip", "-d", "-c", (root / "empty.gz").string()}, 60s);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "");
}

TEST_F(StarDictFolder, NoArticlesIsAnErrorAndLeavesNothing) {
    EXPECT_THROW(WriteStarDict(root.string(), "book", "Книга", {}, {{"косою", 1}}),
                 kelmar::FileError);
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(StarDictFolder, FilesReadBackAsAReaderReadsThem) {
    // Out of order on purpose, with 807 ahead of 806: the merged entry must keep the given order
    // of its articles, not that of their numbers.
    const std::vector<StarDictArticle> articles = {
        {"коса", "коса́ 1: волосся", 807},  {"Alpha", "A", 1},
        {"коса", "коса́ 2: знаряддя", 806}, {"alpha", "a", 2},
        {"дитина", "дити́на", 5},
    };
    const std::vector<StarDictForm> forms = {
        {"косою", 807}, {"косою", 806}, {"коса", 807}, {"дітьми", 5}, {"ніщо", 999},
    };
    WriteStarDict(root.string(), "book", "Книга", articles, forms);

    const std::string idx = readFile(root / "book.idx");
    const std::string dz = readFile(root / "book.dict.dz");
    std::string dict;
    {
        writeFile(root / "copy.dz", dz);
        const auto back =
            kelmar::testing::RunBounded({"dictzip", "-d", "-c", (root / "copy.dz").string()}, 60s);
        ASSERT_EQ(back.status, 0) << back.err;
        dict = back.out;
        // Removed so that the folder listing at the end sees only what the writer made.
        fs::remove(root / "copy.dz");
    }
    std::vector<std::pair<std::string, std::string>> entries;
    // A record is the word, a zero byte, then offset and size in four bytes each. "Alpha" takes 5
    // + 9 = 14 bytes, so the next record starts at 14.
    for (std::size_t at = 0; at < idx.size();) {
        const std::size_t end = idx.find('\0', at);
        ASSERT_NE(end, std::string::npos);
        ASSERT_LE(end + 9, idx.size());
        const std::uint32_t offset = big32(idx, end + 1), size = big32(idx, end + 5);
        ASSERT_LE(offset + size, dict.size());
        entries.emplace_back(idx.substr(at, end - at), dict.substr(offset, size));
        at = end + 9;
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Alpha", "A"},
        {"alpha", "a"},
        {"дитина", "дити́на"},
        {"коса", "коса́ 1: волосся\n\nкоса́ 2: знаряддя"},
    };
    EXPECT_EQ(entries, expected);

    const std::string syn = readFile(root / "book.syn");
    std::vector<std::pair<std::string, std::uint32_t>> synonyms;
    // A record here is the form, a zero byte and the entry's position in the index, counted from
    // 0: "дитина" is 2 and "коса" is 3.
    for (std::size_t at = 0; at < syn.size();) {
        const std::size_t end = syn.find('\0', at);
        ASSERT_NE(end, std::string::npos);
        ASSERT_LE(end + 5, syn.size());
        synonyms.emplace_back(syn.substr(at, end - at), big32(syn, end + 1));
        at = end + 5;
    }
    // One form for the one entry of both homonyms; the word itself and a
    // form of no entry left out.
    const std::vector<std::pair<std::string, std::uint32_t>> expectedSyn = {{"дітьми", 2},
                                                                            {"косою", 3}};
    EXPECT_EQ(synonyms, expectedSyn);

    // The counts are of what was written, not of what was passed in: five articles make four
    // entries, and five forms leave two synonyms.
    EXPECT_EQ(readFile(root / "book.ifo"),
              "StarDict's dict ifo file\nversion=2.4.2\nwordcount=4\nsynwordcount=2\nidxfilesize=" +
                  std::to_string(idx.size()) + "\nbookname=Книга\nsametypesequence=m\n");
    // Nothing but the four files.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"book.dict.dz", "book.idx", "book.ifo", "book.syn"}));
}

TEST_F(StarDictFolder, AFolderThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
    EXPECT_THROW(WriteStarDict((root / "missing").string(), "book", "Книга", {{"a", "b", 1}}, {}),
                 kelmar::FileError);
    // This also shows that the writer does not create the missing folder itself.
    EXPECT_TRUE(fs::is_empty(root));
}

}  // namespace
}  // namespace kelmar::lookup

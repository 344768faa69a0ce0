// The form index over the sample dictionary of the build: which headwords and
// cells a form leads to, and the cache file's life (stale, damaged, rebuilt).
#include "index/form_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "form_sample_fixture.h"
#include "index/form_index_format.h"
#include "index/index_files.h"
#include "render/lookup_road.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using index::FormIndex;

// Builds a form index from a private copy of the sample database and asks which headwords and
// cells a typed form leads to. The form is turned into Windows-1251 and then into a search code;
// Find gives hits of row and cell, and Headword gives the word of a row. The tests of a suite
// share one index file through static members, so a test that changes the database, the
// environment or that file must leave them in agreement. Other tests open altered copies or pass
// altered sources and expect Damaged, Stale or Missing.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
// the bytes are written out before the caller opens the file.
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The sample with its form index; the database is a private copy, so a test
// may change it.
class FormIndexSample : public FormSample {
protected:
    // "headword — cell" lines of a typed form, headwords without stress marks.
    static std::set<std::string> linesOf(const FormIndex& fi, const std::string& utf8) {
        std::set<std::string> lines;
        for (const index::FormHit& hit : fi.Find(render::SearchCode(cp1251::FromUtf8(utf8)))) {
            const auto word = fi.Headword(hit.row);
            std::string text = word->text;
            std::erase(text, '"');
            std::string line = cp1251::ToUtf8(text);
            if (word->homonym) line += " " + std::to_string(word->homonym);
            lines.insert(line + " — " + index::FormCellName(word->type, hit.cell, word->feminine));
        }
        return lines;
    }
};

struct FormCase {
    const char* name;
    const char* typed;
    std::vector<std::string> lines;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

const FormCase kFormCases[] = {
    {"past_tense", "ходив", {"ходити — МИНУЛИЙ ЧАС, чол. р."}},
    {"homonyms", "косою", {"коса 1 — орудний, однина", "коса 2 — орудний, однина"}},
    // "до́брий, до́брого" in one cell: each variant is a form of its own.
    {"variants",
     "доброго",
     {"добрий — знахідний, чол. р.", "добрий — родовий, чол. р.", "добрий — родовий, сер. р."}},
    {"stress_and_case_blind", "МА́ТІР", {"мати — знахідний, однина"}},
    {"shared_by_two_headwords", "сьома", {"сьомий — називний, жін. р.", "сім — орудний"}},
    // A form that is another headword: the indeclinable headword is a form too.
    {"equal_to_another_headword", "чому", {"що — давальний", "що — місцевий", "чому — прислівник"}},
    {"noun_footnote",
     "ноги",
     {"нога — родовий, однина", "нога — називний, множина", "нога — знахідний, множина",
      "нога — кличний, множина", "нога — дві, три, чотири"}},
    {"surname_footnote", "Казлаускене", {"Казлаускас — жіноче прізвище, в усіх відмінках"}},
    {"unknown", "ґзґз", {}},
    {"no_letters", "12 ab", {}},
};

// WithParamInterface and not TestWithParam, as the fixture already derives from ::testing::Test
// and a second copy of that base would make its members ambiguous.
class FormIndexForms : public FormIndexSample, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormIndexForms, LeadToTheirHeadwordsAndCells) {
    const FormCase& c = GetParam();
    const std::set<std::string> expected(c.lines.begin(), c.lines.end());
    EXPECT_EQ(linesOf(forms, c.typed), expected);
}

INSTANTIATE_TEST_SUITE_P(Sample, FormIndexForms, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormIndexSample, RowsAndTheSearchLanding) {
    EXPECT_EQ(forms.rowCount(), files.rowCount());
    for (int row : {0, 1, files.rowCount() / 2, files.rowCount() - 1}) {
        const auto word = forms.Headword(row);
        ASSERT_TRUE(word);
        std::string text = word->text;
        std::erase(text, '"');
        EXPECT_EQ(text, files.ReadHeadwordText(row).text) << row;
        EXPECT_EQ(word->article, files.ReadArticleNumber(row)) << row;
        // A headword's own code lands the search on its row (or an equal one before).
        const int landed = forms.SearchRow(render::SearchCode(word->text));
        // Headwords of the same spelling share a code, so a later homonym may land on an earlier
        // row. That is why the codes, not the rows, must be equal.
        EXPECT_LE(landed, row);
        EXPECT_EQ(render::SearchCode(forms.Headword(landed)->text), render::SearchCode(word->text));
    }
    EXPECT_FALSE(forms.Headword(-1));
    EXPECT_FALSE(forms.Headword(files.rowCount()));
    EXPECT_EQ(forms.SearchRow("3333333333"), files.rowCount() - 1);
    EXPECT_EQ(forms.SearchRow(""), 0);
}

// Every key the file holds is found with its entries, whichever stretch of
// keys it falls in; a code between two keys is not.
TEST_F(FormIndexSample, EveryKeyOfTheFileIsFound) {
    const std::string bytes = readAll(cachePath());
    index::form_file::Header h;
    std::memcpy(&h, bytes.data(), sizeof h);
    ASSERT_GT(h.keyCount, 3 * 256u) << "several stretches of keys";
    auto key = [&](std::uint32_t k) {
        index::form_file::KeyRecord r;
        std::memcpy(&r, bytes.data() + h.keysOffset + std::uint64_t{k} * sizeof r, sizeof r);
        return r;
    };
    // Back to digits, as a typed form's code comes.
    auto digits = [](std::string_view packed) {
        std::string out;
        for (const char c : packed) {
            const int v = static_cast<unsigned char>(c);
            out += static_cast<char>('0' + v / 10);
            out += static_cast<char>('0' + v % 10);
        }
        return out;
    };
    for (std::uint32_t k = 0; k < h.keyCount; ++k) {
        const auto a = key(k), b = key(k + 1);
        const std::string code = digits(std::string_view(bytes).substr(
            h.poolOffset + a.poolOffset, b.poolOffset - a.poolOffset));
        ASSERT_EQ(forms.Find(code).size(), b.firstEntry - a.firstEntry) << k;
        // Followed by a zero, it sorts between this key and the next.
        ASSERT_TRUE(forms.Find(code + "00").empty()) << k;
    }
    EXPECT_TRUE(forms.Find("00").empty());    // before the first key
    EXPECT_TRUE(forms.Find("3434").empty());  // past the last
}

TEST_F(FormIndexSample, BuiltInSmallStepsItIsTheSameFile) {
    const fs::path sliced = root / "sliced.idx";
    index::FormIndexBuilder builder(source, files.rowCount(), sliced.string());
    int steps = 0, percent = 0;
    // Step returns true when the file is done. The limit on steps keeps a builder that never
    // finishes from hanging the test.
    while (!builder.Step(std::chrono::microseconds(1)) && steps < 1000000) {
        EXPECT_GE(builder.percent(), percent);
        percent = builder.percent();
        ++steps;
    }
    // Shows that the work really was cut up; a single call that did it all would pass the other
    // checks too.
    EXPECT_GT(steps, 10);
    EXPECT_EQ(builder.percent(), 100);
    // Byte for byte, so the content may not depend on the output path or on where the work was
    // interrupted.
    EXPECT_EQ(readAll(sliced), readAll(cachePath()));
    // Written beside, then renamed: no temporary file stays.
    for (const auto& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(FormIndexSample, TheCacheFolder) {
    EXPECT_EQ(cachePath().rfind((root / "cache").string() + "/Zentari/Tavena/forms-", 0), 0u);
    EXPECT_NE(index::FormIndexCachePath("/other/tavena.mdb"), cachePath());
    setenv("XDG_CACHE_HOME", "", 1);
    EXPECT_EQ(index::FormIndexCachePath(database())
                  .rfind((root / "home").string() + "/.cache/Zentari/Tavena/forms-", 0),
              0u);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
}

// Every way a cache file can be wrong is seen, and the file is never used.
TEST_F(FormIndexSample, AFileThatIsNotRightIsNeverTrusted) {
    const std::string good = readAll(cachePath());
    // The altered bytes go to a file of their own, as the good index is still needed by other
    // tests.
    const fs::path copy = root / "case.idx";
    struct Case {
        const char* name;
        std::function<std::string(std::string)> change;
        FormIndex::OpenResult result;
    };
    // Makes the sum right again after a change, so that Open has to find the fault in the content
    // itself.
    auto withChecksum = [](std::string bytes) {
        const std::uint64_t sum = index::FormIndexChecksum(bytes);
        std::memcpy(bytes.data() + index::kFormIndexChecksumOffset, &sum, sizeof sum);
        return bytes;
    };
    const Case cases[] = {
        {"unchanged", [](std::string b) { return b; }, FormIndex::OpenResult::Ok},
        {"empty", [](std::string) { return std::string(); }, FormIndex::OpenResult::Damaged},
        {"short", [](std::string b) { return b.substr(0, b.size() - 1); },
         FormIndex::OpenResult::Damaged},
        {"header_only", [](std::string b) { return b.substr(0, 64); },
         FormIndex::OpenResult::Damaged},
        {"one_byte_flipped",
         [](std::string b) {
             // The length stays the same and the sum is not renewed, so this is a case for the
             // checksum.
             b[b.size() / 2] ^= 0x20;
             return b;
         },
         FormIndex::OpenResult::Damaged},
        {"other_version",
         [&](std::string b) {
             b[8] = 2;
             return withChecksum(b);
         },
         FormIndex::OpenResult::Damaged},
        {"keys_out_of_order_with_a_good_checksum",
         [&](std::string b) {
             // The first key's pool offset past the pool's end.
             std::uint64_t keys = 0;
             std::memcpy(&keys, b.data() + offsetof(index::form_file::Header, keysOffset), 8);
             const std::uint32_t huge = 0xFFFFFFF0;
             std::memcpy(b.data() + keys, &huge, 4);
             return withChecksum(b);
         },
         FormIndex::OpenResult::Damaged},
    };
    for (const Case& c : cases) {
        writeAll(copy, c.change(good));
        FormIndex fi;
        EXPECT_EQ(fi.Open(copy.string(), source), c.result) << c.name;
        // A refused file must leave the index closed.
        EXPECT_EQ(fi.isOpen(), c.result == FormIndex::OpenResult::Ok) << c.name;
    }
    FormIndex fi;
    EXPECT_EQ(fi.Open((root / "none.idx").string(), source), FormIndex::OpenResult::Missing);
}

// One byte flipped in the middle of each part of a real file: the checksum
// finds it (the path is compared with the source first: another database).
TEST_F(FormIndexSample, AByteFlippedInAnyPartIsFound) {
    const std::string good = readAll(cachePath());
    index::form_file::Header h;
    std::memcpy(&h, good.data(), sizeof h);
    const struct {
        const char* name;
        std::uint64_t offset, size;
        FormIndex::OpenResult result;
    } parts[] = {
        {"path", h.pathOffset, h.pathLength, FormIndex::OpenResult::Stale},
        {"rows", h.rowsOffset, std::uint64_t{h.rowCount} * sizeof(index::form_file::RowRecord),
         FormIndex::OpenResult::Damaged},
        {"names", h.namesOffset, h.namesSize, FormIndex::OpenResult::Damaged},
        {"codes", h.codesOffset, h.codesSize, FormIndex::OpenResult::Damaged},
        {"keys", h.keysOffset, (std::uint64_t{h.keyCount} + 1) * 8, FormIndex::OpenResult::Damaged},
        {"pool", h.poolOffset, h.poolSize, FormIndex::OpenResult::Damaged},
        {"entries", h.entriesOffset, std::uint64_t{h.entryCount} * 4,
         FormIndex::OpenResult::Damaged},
        {"header_source", offsetof(index::form_file::Header, indexSizes), 8,
         FormIndex::OpenResult::Stale},
    };
    const fs::path copy = root / "flipped.idx";
    for (const auto& part : parts) {
        ASSERT_GT(part.size, 0u) << part.name;
        for (const unsigned char bit : {0x01, 0x80}) {
            std::string bytes = good;
            bytes[part.offset + part.size / 2] ^= static_cast<char>(bit);
            writeAll(copy, bytes);
            FormIndex fi;
            EXPECT_EQ(fi.Open(copy.string(), source), part.result) << part.name << " " << int(bit);
            EXPECT_FALSE(fi.isOpen()) << part.name;
        }
    }
}

// The header's counts and sizes decide what is read: a file longer than its
// parts, even with a checksum over all of it, or a huge sparse one, is damaged.
TEST_F(FormIndexSample, AFileLargerThanItsPartsIsDamaged) {
    const std::string good = readAll(cachePath());
    const fs::path copy = root / "larger.idx";
    auto claim = [](std::string& bytes, std::uint64_t size) {
        std::memcpy(bytes.data() + offsetof(index::form_file::Header, fileSize), &size, 8);
    };
    std::string longer = good + std::string(4096, '\0');
    claim(longer, longer.size());
    const std::uint64_t sum = index::FormIndexChecksum(longer);
    std::memcpy(longer.data() + index::kFormIndexChecksumOffset, &sum, sizeof sum);
    writeAll(copy, longer);
    FormIndex fi;
    EXPECT_EQ(fi.Open(copy.string(), source), FormIndex::OpenResult::Damaged);

    // A gigabyte with holes, the header claiming all of it.
    constexpr std::uint64_t kHuge = std::uint64_t{1} << 30;
    std::string header = good.substr(0, sizeof(index::form_file::Header));
    claim(header, kHuge);
    writeAll(copy, good);
    {
        const int fd = ::open(copy.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, header.data(), header.size(), 0), ssize_t(header.size()));
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(kHuge)), 0);
        ::close(fd);
    }
    EXPECT_EQ(fi.Open(copy.string(), source), FormIndex::OpenResult::Damaged);
    fs::remove(copy);
}

// A file cut short while it is open (another program, a full disc): look-ups
// come back empty instead of ending the process with SIGBUS.
TEST_F(FormIndexSample, AFileCutShortUnderTheReaderGivesNothing) {
    const fs::path copy = root / "cut.idx";
    fs::copy_file(cachePath(), copy, fs::copy_options::overwrite_existing);
    for (const std::uintmax_t keep : {std::uintmax_t{0}, std::uintmax_t{4096}}) {
        FormIndex fi;
        ASSERT_EQ(fi.Open(copy.string(), source), FormIndex::OpenResult::Ok);
        const std::string code = render::SearchCode(cp1251::FromUtf8("ходив"));
        fs::resize_file(copy, keep);
        EXPECT_TRUE(fi.Find(code).empty()) << keep;
        EXPECT_FALSE(fi.Headword(files.rowCount() - 1)) << keep;
        (void)fi.SearchRow(code);
        fs::copy_file(cachePath(), copy, fs::copy_options::overwrite_existing);
    }
}

// A FIFO at the cache's path: Open says "damaged" at once instead of waiting
// for a writer forever.
TEST_F(FormIndexSample, AFifoAtThePathDoesNotBlock) {
    const fs::path fifo = root / "fifo.idx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto opening = std::async(std::launch::async, [&] {
        FormIndex fi;
        return fi.Open(fifo.string(), source);
    });
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "Open blocked on a FIFO";
        // A writer releases the blocked open, so the test ends.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        opening.wait();
        ::close(fd);
    } else {
        EXPECT_EQ(opening.get(), FormIndex::OpenResult::Damaged);
    }
    fs::remove(fifo);
}

// The temporary file is always made new: a file linked at a name it might
// take (the old one was the output's name and the process id) is untouched.
TEST_F(FormIndexSample, TheTemporaryFileIsAlwaysNew) {
    const fs::path out = root / "linked.idx";
    const fs::path victim = root / "victim.txt";
    writeAll(victim, "keep me");
    const fs::path planted = out.string() + ".tmp-" + std::to_string(getpid());
    fs::create_hard_link(victim, planted);
    index::BuildFormIndex(source, files.rowCount(), out.string());
    EXPECT_EQ(readAll(victim), "keep me");
    EXPECT_EQ(readAll(out), readAll(cachePath()));
    EXPECT_EQ((fs::status(out).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(planted);
    fs::remove(victim);
    fs::remove(out);
}

// Opened in steps (as the program does at idle time), the verdicts are Open's.
TEST_F(FormIndexSample, OpenedInStepsAsAtOnce) {
    FormIndex fi;
    ASSERT_FALSE(fi.BeginOpen(cachePath(), source));
    EXPECT_FALSE(fi.isOpen());
    std::optional<FormIndex::OpenResult> verdict;
    int steps = 0;
    while (!(verdict = fi.VerifyStep(std::chrono::nanoseconds(1))) && steps < 100000) ++steps;
    EXPECT_EQ(verdict, FormIndex::OpenResult::Ok);
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(fi.isOpen());
    EXPECT_EQ(linesOf(fi, "ходив"), std::set<std::string>{"ходити — МИНУЛИЙ ЧАС, чол. р."});

    const fs::path copy = root / "stepped.idx";
    std::string bytes = readAll(cachePath());
    bytes[bytes.size() - 3] ^= 1;
    writeAll(copy, bytes);
    ASSERT_FALSE(fi.BeginOpen(copy.string(), source));
    while (!(verdict = fi.VerifyStep(std::chrono::nanoseconds(1)))) {
    }
    EXPECT_EQ(verdict, FormIndex::OpenResult::Damaged);
    EXPECT_FALSE(fi.isOpen());
    EXPECT_EQ(fi.BeginOpen((root / "none.idx").string(), source), FormIndex::OpenResult::Missing);
    index::FormIndexSource other = source;
    ++other.databaseSize;
    EXPECT_EQ(fi.BeginOpen(cachePath(), other), FormIndex::OpenResult::Stale);
}

// The database replaced within the same second, at the same size: its time
// to the nanosecond tells.
TEST_F(FormIndexSample, ADatabaseTouchedByOneNanosecondMakesItStale) {
    struct stat st {};
    ASSERT_EQ(::stat(database().c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    if (times[1].tv_nsec == 0) ++times[1].tv_sec;
    ASSERT_EQ(::utimensat(AT_FDCWD, database().c_str(), times, 0), 0);
    const index::FormIndexSource now =
        index::DescribeFormIndexSource(database(), ORVELIA_PROGRAM_DIR);
    FormIndex fi;
    EXPECT_EQ(fi.Open(cachePath(), now), FormIndex::OpenResult::Stale);
    const timespec back[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, database().c_str(), back, 0), 0);
    EXPECT_EQ(fi.Open(cachePath(), index::DescribeFormIndexSource(database(), ORVELIA_PROGRAM_DIR)),
              FormIndex::OpenResult::Ok);
}

TEST_F(FormIndexSample, AChangedDatabaseOrIndexFileMakesItStale) {
    struct Case {
        const char* name;
        std::function<void(index::FormIndexSource&)> change;
    };
    const Case cases[] = {
        {"database_size", [](auto& s) { ++s.databaseSize; }},
        {"database_time", [](auto& s) { s.databaseModifiedNs += 1; }},
        {"database_path", [](auto& s) { s.databasePath += "x"; }},
        {"index_file_size", [](auto& s) { ++s.indexSizes[3]; }},
    };
    for (const Case& c : cases) {
        // One field differs in each case while the file stays as it was, so the answer must be
        // Stale and not Damaged.
        index::FormIndexSource other = source;
        c.change(other);
        FormIndex fi;
        EXPECT_EQ(fi.Open(cachePath(), other), FormIndex::OpenResult::Stale) << c.name;
    }
}

TEST_F(FormIndexSample, RebuiltAfterTheDatabaseChanged) {
    // The database file touched: the description differs, the old file is stale,
    // the rebuild replaces it and opens.
    const fs::path db = database();
    // Five seconds forward changes the time but not the size, so the time alone must make the
    // index stale.
    fs::last_write_time(db, fs::last_write_time(db) + std::chrono::seconds(5));
    const index::FormIndexSource now = index::DescribeFormIndexSource(db, ORVELIA_PROGRAM_DIR);
    EXPECT_NE(now, source);
    FormIndex fi;
    EXPECT_EQ(fi.Open(cachePath(), now), FormIndex::OpenResult::Stale);
    // forms still has the old index open while the new one takes over its path; it is opened again
    // below.
    index::BuildFormIndex(now, files.rowCount(), cachePath());
    EXPECT_EQ(fi.Open(cachePath(), now), FormIndex::OpenResult::Ok);
    EXPECT_EQ(linesOf(fi, "ходив"), std::set<std::string>{"ходити — МИНУЛИЙ ЧАС, чол. р."});
    // Other tests use source together with the file at cachePath, so both statics must move on to
    // the rebuilt index.
    source = now;
    ASSERT_EQ(forms.Open(cachePath(), source), FormIndex::OpenResult::Ok);
}

TEST_F(FormIndexSample, AnUnwritableCacheFolderIsAFileError) {
    writeAll(root / "blocker", "x");
    EXPECT_THROW(
        index::BuildFormIndex(source, files.rowCount(), (root / "blocker" / "forms.idx").string()),
        FileError);
}

}  // namespace
}  // namespace kelmar::testing

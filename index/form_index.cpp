/*
 * Answers two questions from a checked cache file: which headwords and cells have a given form,
 * and which row a typed beginning falls on. The base class drives the opening: checkHeader proves
 * that the parts fit the file, then verifyParts proves the order of the keys and gathers the
 * samples in memory that Find needs. Look-ups read only small stretches from disk and check
 * offsets again before using them. A failed read gives an empty or missing result, not an
 * exception. The rest describes the source files, names the cache file and words the labels of the
 * cells.
 */
#include "index/form_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "index/form_index_format.h"
#include "index/pread_file.h"
#include "render/paradigm_layouts.h"
#include "render/paradigm_page.h"

namespace kelmar::index {
namespace {

using namespace form_file;

// The order is part of the file format: sizes are stored and compared by position, so a reordering
// makes existing caches Stale.
constexpr const char* kIndexFileNames[4] = {"rlist.orf", "rlist.ind", "tlist.orf", "tlist.ind"};

// Takes XDG_CACHE_HOME only when it is an absolute path, else falls back to .cache under HOME.
// Empty when neither serves, which callers must take as having no cache.
std::string cacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = std::string(home) + "/.cache";
    }
    if (base.back() != '/') base += '/';
    return base + "Zentari/Tavena/";
}

}  // namespace

// The path is made absolute and normalized because it is compared as text with the one in the
// header; another spelling of it would look like another database. Throws FileError when the
// database or one of the four index files cannot be examined.
FormIndexSource DescribeFormIndexSource(const std::string& databasePath,
                                        const std::string& programDir) {
    FormIndexSource source;
    std::error_code ec;
    const std::filesystem::path db = std::filesystem::absolute(databasePath, ec);
    source.databasePath = ec ? databasePath : db.lexically_normal().string();
    struct stat st {};
    if (stat(databasePath.c_str(), &st) != 0) throw FileError(databasePath, "cannot look at");
    source.databaseSize = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    source.databaseModifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::string dir = programDir.empty() ? "./" : programDir;
    if (dir.back() != '/') dir += '/';
    for (int i = 0; i < 4; ++i) {
        const std::string path = dir + kIndexFileNames[i];
        if (stat(path.c_str(), &st) != 0) throw FileError(path, "cannot look at");
        source.indexSizes[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(st.st_size);
    }
    return source;
}

// Hashes the path as given, so callers should pass the normalized one from DescribeFormIndexSource
// to arrive at the same file. Two paths with the same hash would share a name, but the path kept
// in the header then makes the file Stale rather than wrongly used.
std::string FormIndexCachePath(const std::string& databasePath) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return {};
    // FNV-1a of the path: one cache file per database, a short fixed name.
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : databasePath) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    char name[40];
    std::snprintf(name, sizeof name, "forms-%016llx.idx", static_cast<unsigned long long>(h));
    return folder + name;
}

std::uint64_t FormIndexChecksum(std::string_view bytes) { return CheckedFileChecksum(bytes); }

// --- Cell names ----------------------------------------------------------------

std::string FormCellName(int typeCode, int cell, bool feminine) {
    // Tested before the type is looked up, so an indeclinable word gets its label even where
    // FindParadigmType knows no such type. The padding spaces at the end are cut; a label of
    // spaces alone becomes empty, as npos + 1 is 0.
    if (cell == kIndeclinableCell) {
        const std::string_view label = render::IndeclinableLabel(typeCode);
        return std::string(label.substr(0, label.find_last_not_of(' ') + 1));
    }
    const render::ParadigmType* type = render::FindParadigmType(typeCode);
    if (!type) return {};
    if (cell >= 1 && cell <= type->formCount) {
        std::string key(render::CellKey(type->templateId, cell));
        // Each pass shortens the key by one character, so the loop ends: "a / b" becomes "a, b".
        for (std::size_t at; (at = key.find(" / ")) != std::string::npos;) key.replace(at, 3, ", ");
        return key;
    }
    // Cells outside 1..formCount have a name only if the type's footnote rule gives them one; the
    // others yield an empty string.
    switch (type->footnote) {
        case render::FootnoteRule::Noun:
            if (cell == kFootnoteCell) return feminine ? "дві, три, чотири" : "два, три, чотири";
            break;
        case render::FootnoteRule::SurnameA:
            if (cell == kFootnoteCell) return "жіноче прізвище, в усіх відмінках";
            break;
        case render::FootnoteRule::SurnameB:
            if (cell == kFootnoteCell) return "жіноче прізвище, в усіх відмінках";
            if (cell == kMaidenFootnoteCell) return "дівоче прізвище";
            break;
        case render::FootnoteRule::None:
            break;
    }
    return {};
}

// --- Reader --------------------------------------------------------------------

struct FormIndex::Header : form_file::Header {};

// Every kEvery-th key's code, kept in memory once the file is checked: a
// look-up finds its stretch of keys here and reads that stretch at once.
struct FormIndex::KeySamples {
    // A larger step saves memory but makes every look-up read a longer stretch. verifyParts and
    // Find both rely on sample i being key i * kEvery.
    static constexpr std::uint32_t kEvery = 256;
    std::string codes;                // the codes one after another
    std::vector<std::uint32_t> ends;  // where each ends in codes
    std::string_view code(std::size_t i) const {
        const std::uint32_t from = i == 0 ? 0 : ends[i - 1];
        return std::string_view(codes).substr(from, ends[i] - from);
    }
};

// The keys' order, then the key samples, a piece at a time.
struct FormIndex::Verification {
    // Kept across calls, so that a check stopped at its deadline goes on from the same key or
    // sample. previous carries the comparison over the border between two chunks.
    std::uint64_t nextKey = 0;
    KeyRecord previous{0, 0};
    std::uint64_t nextSample = 0;
    std::unique_ptr<KeySamples> samples = std::make_unique<KeySamples>();
};

FormIndex::FormIndex() = default;
// Close calls the virtual closeParts, so it has to run here, while the object is still a
// FormIndex; the base destructor would be too late.
FormIndex::~FormIndex() { Close(); }

void FormIndex::closeParts() {
    m_header.reset();
    m_verification.reset();
    m_samples.reset();
}

bool FormIndex::read(std::uint64_t offset, std::size_t length, void* out) const {
    return m_file.read(offset, length, out);
}

std::uint64_t FormIndex::storedChecksum() const { return m_header->checksum; }

std::optional<FormIndex::OpenResult> FormIndex::checkHeader(const FormIndexSource* expected) {
    auto h = std::make_unique<Header>();
    if (!read(0, sizeof(form_file::Header), static_cast<form_file::Header*>(h.get())) ||
        !checked_file::HeaderFits<form_file::Header>(*h, kMagic, kVersion, m_file.size()))
        return OpenResult::Damaged;
    // The parts in their order, each where the one before ends (8-byte
    // aligned), the last ending the file; no part larger than its rows or
    // keys can make it (a name or a code is at most 255 bytes).
    constexpr std::uint64_t kMaxText = 255;
    if (h->rowCount > static_cast<std::uint32_t>(kMaxFormIndexRows) ||
        h->namesSize > kMaxText * h->rowCount || h->codesSize > kMaxText * h->rowCount ||
        h->keyCount > h->entryCount || h->poolSize > kMaxText * h->keyCount)
        return OpenResult::Damaged;
    // The chain also bounds every length by the file size, so CheckSource, which allocates a
    // string of pathLength bytes, must come after it. The keys count one more than keyCount for
    // the closing key. The entries are compared directly because the file ends at their last byte,
    // without padding.
    checked_file::PartChain parts;
    if (!parts.next(0, sizeof(form_file::Header)) || !parts.next(h->pathOffset, h->pathLength) ||
        !parts.next(h->rowsOffset, std::uint64_t{h->rowCount} * sizeof(RowRecord)) ||
        !parts.next(h->namesOffset, h->namesSize) || !parts.next(h->codesOffset, h->codesSize) ||
        !parts.next(h->keysOffset, (std::uint64_t{h->keyCount} + 1) * sizeof(KeyRecord)) ||
        !parts.next(h->poolOffset, h->poolSize) || h->entriesOffset != parts.end() ||
        h->fileSize != h->entriesOffset + std::uint64_t{h->entryCount} * sizeof(std::uint32_t))
        return OpenResult::Damaged;
    if (expected) {
        if (const auto verdict =
                checked_file::CheckSource<form_file::Header>(*h, m_file, *expected))
            return verdict;
    }
    // Stored only once all checks have passed; storedChecksum and verifyParts dereference it
    // without a test.
    m_header = std::move(h);
    m_verification = std::make_unique<Verification>();
    return std::nullopt;
}

// Two stages, each able to stop at the deadline: first all the keys, then the samples. A key's
// code and entries end where the next key's begin, so pool offsets 0, 4, 9 mean codes of 4 and 5
// bytes.
std::optional<FormIndex::OpenResult> FormIndex::verifyParts(
    std::chrono::steady_clock::time_point deadline) {
    const Header& h = *m_header;
    Verification& v = *m_verification;
    // The keys must run forward, or a key's span would be negative.
    constexpr std::size_t kPerChunk = (256 << 10) / sizeof(KeyRecord);
    std::vector<KeyRecord> keys;
    // Runs through index keyCount, which is the closing key. It must end exactly at the sizes of
    // the pool and the entries, or bytes would belong to no key.
    while (v.nextKey <= h.keyCount) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(kPerChunk, h.keyCount + 1 - v.nextKey));
        keys.resize(n);
        if (!read(h.keysOffset + v.nextKey * sizeof(KeyRecord), n * sizeof(KeyRecord), keys.data()))
            return OpenResult::Damaged;
        for (const KeyRecord& key : keys) {
            if (key.poolOffset < v.previous.poolOffset || key.firstEntry < v.previous.firstEntry ||
                key.poolOffset > h.poolSize || key.firstEntry > h.entryCount)
                return OpenResult::Damaged;
            v.previous = key;
        }
        v.nextKey += n;
        if (v.nextKey <= h.keyCount && std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
    }
    if (v.nextKey == h.keyCount + 1 &&
        (v.previous.poolOffset != h.poolSize || v.previous.firstEntry != h.entryCount))
        return OpenResult::Damaged;
    // One past the value the loop ends with, so a call that resumes among the samples skips both
    // the loop and the test of the closing key.
    v.nextKey = h.keyCount + 2;  // checked
    for (KeySamples& samples = *v.samples; v.nextSample * KeySamples::kEvery < h.keyCount;) {
        const std::uint64_t k = v.nextSample * KeySamples::kEvery;
        // The key after it is read too, since only the difference of the two offsets gives the
        // code's length. With 600 keys the samples are keys 0, 256 and 512.
        KeyRecord pair[2];
        if (!read(h.keysOffset + k * sizeof(KeyRecord), sizeof pair, pair) ||
            pair[1].poolOffset < pair[0].poolOffset || pair[1].poolOffset > h.poolSize)
            return OpenResult::Damaged;
        const std::size_t at = samples.codes.size();
        samples.codes.resize(at + (pair[1].poolOffset - pair[0].poolOffset));
        if (!read(h.poolOffset + pair[0].poolOffset, samples.codes.size() - at,
                  samples.codes.data() + at))
            return OpenResult::Damaged;
        samples.ends.push_back(static_cast<std::uint32_t>(samples.codes.size()));
        if (++v.nextSample % 64 == 0 && std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
    }
    // Handed over before Ok is returned: Find dereferences m_samples as soon as the file counts as
    // open.
    m_samples = std::move(v.samples);
    m_verification.reset();
    return OpenResult::Ok;
}

int FormIndex::rowCount() const { return isOpen() ? static_cast<int>(m_header->rowCount) : 0; }

std::size_t FormIndex::entryCount() const { return isOpen() ? m_header->entryCount : 0; }

// Does not check row or whether the file is open; callers must.
bool FormIndex::rowRecord(int row, void* out) const {
    return read(m_header->rowsOffset + std::uint64_t(row) * sizeof(RowRecord), sizeof(RowRecord),
                out);
}

std::optional<FormHeadword> FormIndex::Headword(int row) const {
    if (!isOpen() || row < 0 || row >= rowCount()) return std::nullopt;
    const Header& h = *m_header;
    RowRecord r;
    if (!rowRecord(row, &r)) return std::nullopt;
    FormHeadword w;
    // A name that would reach outside its part leaves the text empty while the other fields are
    // still filled in; only a failed read loses the whole headword.
    if (std::uint64_t{r.nameOffset} + r.nameLength <= h.namesSize) {
        w.text.resize(r.nameLength);
        if (!read(h.namesOffset + r.nameOffset, r.nameLength, w.text.data())) return std::nullopt;
    }
    w.article = r.article;
    w.homonym = r.homonym;
    w.type = r.type;
    w.feminine = (r.flags & kFeminineFlag) != 0;
    return w;
}

// Gives an empty string when the row cannot be read, which SearchRow then sorts below every other
// code. Needs an open file.
std::string FormIndex::rowCode(int row) const {
    const Header& h = *m_header;
    RowRecord r;
    std::string code;
    if (!rowRecord(row, &r) || std::uint64_t{r.codeOffset} + r.codeLength > h.codesSize)
        return code;
    code.resize(r.codeLength);
    if (!read(h.codesOffset + r.codeOffset, r.codeLength, code.data())) code.clear();
    return code;
}

// Finds the first row whose code is not below the packed key, or the last row when all are below.
// With codes b, d, f, a search for c gives row 1 and for g row 2. The result is -1 only when there
// are no rows, which includes a closed file.
int FormIndex::SearchRow(std::string_view letterCode) const {
    const int rows = rowCount();
    if (rows == 0) return -1;
    const std::string key = PackCode(letterCode);
    // Rows are in letter-code order, as the search relies on.
    int lo = 0, hi = rows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (rowCode(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < rows ? lo : rows - 1;
}

// Searches twice: the samples in memory pick a stretch of at most 256 keys, then that stretch is
// read and searched for an exact match. No hits can mean an unknown form, a closed file or a
// failed read alike.
std::vector<FormHit> FormIndex::Find(std::string_view letterCode) const {
    std::vector<FormHit> hits;
    if (!isOpen()) return hits;
    const std::string key = PackCode(letterCode);
    if (key.empty()) return hits;
    const Header& h = *m_header;
    const KeySamples& samples = *m_samples;
    // The stretch of keys the code falls in: after the last sample not above it.
    std::size_t a = 0, b = samples.ends.size();
    while (a < b) {
        const std::size_t mid = a + (b - a) / 2;
        // Equality moves on as well, so that a code that is itself a sample is looked for in the
        // stretch it opens.
        if (samples.code(mid) <= std::string_view(key))
            a = mid + 1;
        else
            b = mid;
    }
    if (a == 0) return hits;
    // Here a is one past the chosen sample. With 700 keys and a = 3, first is 512 and count is
    // 188, the shorter last stretch; 189 records are read, the last being the closing key.
    const std::uint64_t first = (a - 1) * std::uint64_t{KeySamples::kEvery};
    const std::uint64_t count = std::min<std::uint64_t>(KeySamples::kEvery, h.keyCount - first);
    // Its keys with the one after, and their codes, each in one read; they
    // must run forward (a file changed under the reader may not).
    std::vector<KeyRecord> keys(count + 1);
    if (!read(h.keysOffset + first * sizeof(KeyRecord), keys.size() * sizeof(KeyRecord),
              keys.data()))
        return hits;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].poolOffset < keys[i - 1].poolOffset ||
            keys[i].firstEntry < keys[i - 1].firstEntry)
            return hits;
    if (keys.back().poolOffset > h.poolSize || keys.back().firstEntry > h.entryCount) return hits;
    std::string pool(keys.back().poolOffset - keys.front().poolOffset, '\0');
    if (!read(h.poolOffset + keys.front().poolOffset, pool.size(), pool.data())) return hits;
    // The pool holds this stretch's codes alone, so file offsets are shifted by that of its first
    // key. Valid for i below count, as it looks at key i + 1.
    auto codeAt = [&](std::size_t i) {
        return std::string_view(pool).substr(keys[i].poolOffset - keys.front().poolOffset,
                                             keys[i + 1].poolOffset - keys[i].poolOffset);
    };
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (codeAt(mid) < std::string_view(key))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= count || codeAt(lo) != std::string_view(key)) return hits;
    // The next key's first entry ends this one's: 40 and 43 give three values.
    std::vector<std::uint32_t> values(keys[lo + 1].firstEntry - keys[lo].firstEntry);
    if (!read(h.entriesOffset + std::uint64_t{keys[lo].firstEntry} * 4, values.size() * 4,
              values.data()))
        return hits;
    for (const std::uint32_t v : values) {
        // An entry packs the row above the low 8 bits and the cell within them: 0x1203 is row 18,
        // cell 3. verifyParts does not look into entries, so rows out of range are dropped here.
        const int row = static_cast<int>(v >> 8);
        if (row < static_cast<int>(h.rowCount)) hits.push_back({row, static_cast<int>(v & 0xFF)});
    }
    return hits;
}

}  // namespace kelmar::index

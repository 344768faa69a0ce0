/*
 * Opens a stored form index, checks it against the database it was built from, and answers lookups
 * in its bytes. The source description and cache path made here are what a caller hands to Open,
 * which maps the file; OpenBytes keeps a string instead. Both point m_data and m_size at the bytes
 * and run the same check, and a failed check closes the index again. The lookups then compute
 * addresses from the header's offsets without testing them again, so they depend on that check.
 * What it leaves unchecked, the row records and the entry values, is tested where it is read.
 */
#include "index/form_index.h"

#include <fcntl.h>
#include <sys/mman.h>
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
#include "render/paradigm_layouts.h"
#include "render/paradigm_page.h"

namespace kelmar::index {
namespace {

using namespace form_file;

// The order is that of indexSizes, which check compares element by element with the sizes stored
// in the header.
constexpr const char* kIndexFileNames[4] = {"rlist.orf", "rlist.ind", "tlist.orf", "tlist.ind"};

std::string cacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    // A relative XDG_CACHE_HOME is ignored and HOME is used. In either branch base is not empty,
    // which the back() call below needs.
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

FormIndexSource DescribeFormIndexSource(const std::string& databasePath,
                                        const std::string& programDir) {
    FormIndexSource source;
    // The path is made absolute and normalized because check compares it as text: "./a.db" and
    // "a.db" must give the same source. Symbolic links are not resolved.
    std::error_code ec;
    const std::filesystem::path db = std::filesystem::absolute(databasePath, ec);
    source.databasePath = ec ? databasePath : db.lexically_normal().string();
    struct stat st {};
    if (stat(databasePath.c_str(), &st) != 0) throw FileError(databasePath, "cannot look at");
    source.databaseSize = static_cast<std::uint64_t>(st.st_size);
    // Seconds are widened before the multiplication, so it runs in 64 bits. 2 s and 5 ns give
    // 2000000005.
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

// The path is hashed as given, so a relative and an absolute spelling name different files. If two
// databases ever shared a hash, the path stored in the file would differ and Open would report
// Stale.
std::string FormIndexCachePath(const std::string& databasePath) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return {};
    // FNV-1a of the path: one cache file per database, a short fixed name.
    std::uint64_t h = 0xCBF29CE484222325ULL;
    // The cast stops bytes from 0x80 up being sign-extended where char is signed, which would
    // change the file name.
    for (const char c : databasePath) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    char name[40];
    std::snprintf(name, sizeof name, "forms-%016llx.idx", static_cast<unsigned long long>(h));
    return folder + name;
}

std::uint64_t FormIndexChecksum(std::string_view bytes) {
    RunningChecksum sum(bytes.size());
    sum.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return sum.finish();
}

// --- Cell names ----------------------------------------------------------------

std::string FormCellName(int typeCode, int cell, bool feminine) {
    if (cell == kIndeclinableCell) {
        const std::string_view label = render::IndeclinableLabel(typeCode);
        // Cuts the trailing spaces. For a label of spaces alone, find_last_not_of gives npos, and
        // npos + 1 wraps to 0, leaving an empty name.
        return std::string(label.substr(0, label.find_last_not_of(' ') + 1));
    }
    const render::ParadigmType* type = render::FindParadigmType(typeCode);
    if (!type) return {};
    // Table cells are tried before the footnotes, so 27 and 28 reach the switch only when the
    // table has fewer forms than that.
    if (cell >= 1 && cell <= type->formCount) {
        std::string key(render::CellKey(type->templateId, cell));
        // Each pass shortens the key by one character, so the loop ends.
        for (std::size_t at; (at = key.find(" / ")) != std::string::npos;) key.replace(at, 3, ", ");
        return key;
    }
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

struct FormIndex::Mapping {
    // mmap reports failure as MAP_FAILED, not null, so this start value keeps the destructor from
    // unmapping something that was not mapped.
    void* address = MAP_FAILED;
    std::size_t length = 0;
    ~Mapping() {
        if (address != MAP_FAILED) munmap(address, length);
    }
};

FormIndex::FormIndex() = default;
// Defined here, where Mapping is complete; unique_ptr cannot delete the incomplete type the header
// declares.
FormIndex::~FormIndex() = default;

void FormIndex::Close() {
    m_mapping.reset();
    m_bytes.clear();
    m_data = nullptr;
    m_size = 0;
}

FormIndex::OpenResult FormIndex::Open(const std::string& path, const FormIndexSource& expected) {
    Close();
    // With O_NOFOLLOW a symbolic link at the path fails to open and comes back as Damaged, not
    // Missing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? OpenResult::Missing : OpenResult::Damaged;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(sizeof(Header))) {
        ::close(fd);
        return OpenResult::Damaged;
    }
    auto mapping = std::make_unique<Mapping>();
    mapping->length = static_cast<std::size_t>(st.st_size);
    mapping->address = mmap(nullptr, mapping->length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping->address == MAP_FAILED) {
        ::close(fd);
        return OpenResult::Damaged;
    }
    // Set before the check, which reads m_size. On failure Close undoes it.
    m_data = static_cast<const unsigned char*>(mapping->address);
    m_size = mapping->length;
    m_mapping = std::move(mapping);
    // The descriptor is needed only for the check; the mapping stays valid after it is closed.
    const OpenResult result = check(&expected, fd);
    ::close(fd);
    if (result != OpenResult::Ok) Close();
    return result;
}

FormIndex::OpenResult FormIndex::OpenBytes(std::string bytes, const FormIndexSource* expected) {
    Close();
    m_bytes = std::move(bytes);
    if (m_bytes.size() < sizeof(Header)) {
        m_bytes.clear();
        return OpenResult::Damaged;
    }
    // Taken after the move, because a short string keeps its characters inside the object and
    // moving it changes their address.
    m_data = reinterpret_cast<const unsigned char*>(m_bytes.data());
    m_size = m_bytes.size();
    const OpenResult result = check(expected, -1);
    if (result != OpenResult::Ok) Close();
    return result;
}

// Goes from cheap to costly: header, bounds of the parts, source, checksum, keys. The source comes
// before the checksum, so a file built from other files is reported Stale without being read
// whole.
FormIndex::OpenResult FormIndex::check(const FormIndexSource* expected, int fd) {
    // A file is checked through pread, not through the mapping: its pages go
    // through the page cache without all landing in this process.
    auto read = [&](std::uint64_t offset, std::size_t length, void* out) {
        // This branch tests no bounds, so each range must have been proved inside the bytes before
        // read is called.
        if (fd < 0) {
            std::memcpy(out, m_data + offset, length);
            return true;
        }
        auto* to = static_cast<char*>(out);
        while (length > 0) {
            const ssize_t n = ::pread(fd, to, length, static_cast<off_t>(offset));
            // pread may be interrupted or deliver less than asked, hence the loop. A result of 0
            // means the file ended early.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            to += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::size_t>(n);
        }
        return true;
    };
    Header h;
    if (!read(0, sizeof h, &h)) return OpenResult::Damaged;
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion ||
        h.headerSize != sizeof(Header) || h.fileSize != m_size)
        return OpenResult::Damaged;
    // Every part inside the file, at its exact size.
    const std::uint64_t size = m_size;
    // Subtracting instead of adding offset and length avoids a wrap on huge values. With size 100,
    // offset 96 and length 8, 8 exceeds the 4 bytes left and the part is refused.
    auto fits = [size](std::uint64_t offset, std::uint64_t length) {
        return offset % 8 == 0 && offset <= size && length <= size - offset;
    };
    // Counts are widened to 64 bits before multiplying so that a large one cannot wrap to a small
    // size. The keys part holds one record more than keyCount, the closing key.
    if (h.rowCount > static_cast<std::uint32_t>(kMaxFormIndexRows) ||
        !fits(h.pathOffset, h.pathLength) ||
        !fits(h.rowsOffset, std::uint64_t{h.rowCount} * sizeof(RowRecord)) ||
        !fits(h.namesOffset, h.namesSize) || !fits(h.codesOffset, h.codesSize) ||
        !fits(h.keysOffset, (std::uint64_t{h.keyCount} + 1) * sizeof(KeyRecord)) ||
        !fits(h.poolOffset, h.poolSize) ||
        !fits(h.entriesOffset, std::uint64_t{h.entryCount} * sizeof(std::uint32_t)) ||
        h.namesSize > UINT32_MAX || h.codesSize > UINT32_MAX || h.poolSize > UINT32_MAX)
        return OpenResult::Damaged;
    if (expected) {
        std::string path(h.pathLength, '\0');
        if (!read(h.pathOffset, path.size(), path.data())) return OpenResult::Damaged;
        const bool same = path == expected->databasePath &&
                          h.databaseSize == expected->databaseSize &&
                          h.databaseModifiedNs == expected->databaseModifiedNs &&
                          std::equal(std::begin(h.indexSizes), std::end(h.indexSizes),
                                     expected->indexSizes.begin());
        if (!same) return OpenResult::Stale;
    }
    constexpr std::size_t kChunk = 1 << 20;
    // Small files get a buffer of their own size. A file of 2500000 bytes is read as 1048576,
    // 1048576 and 402848.
    std::vector<unsigned char> chunk(std::min<std::uint64_t>(kChunk, size));
    RunningChecksum sum(size);
    for (std::uint64_t at = 0; at < size; at += kChunk) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
        if (!read(at, n, chunk.data())) return OpenResult::Damaged;
        sum.update(chunk.data(), n);
    }
    if (sum.finish() != h.checksum) return OpenResult::Damaged;
    // The keys must run forward, or a key's span would be negative.
    KeyRecord previous{0, 0};
    const std::size_t perChunk = kChunk / sizeof(KeyRecord);
    std::vector<KeyRecord> keys;
    // The bound is inclusive so that the closing key is read too; an index with no keys still has
    // that one record.
    for (std::uint64_t first = 0; first <= h.keyCount; first += perChunk) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, h.keyCount + 1 - first));
        keys.resize(n);
        if (!read(h.keysOffset + first * sizeof(KeyRecord), n * sizeof(KeyRecord), keys.data()))
            return OpenResult::Damaged;
        for (const KeyRecord& key : keys) {
            if (key.poolOffset < previous.poolOffset || key.firstEntry < previous.firstEntry ||
                key.poolOffset > h.poolSize || key.firstEntry > h.entryCount)
                return OpenResult::Damaged;
            previous = key;
        }
    }
    // The closing key must stand exactly at the end of both parts, since the last real key's code
    // and entries run up to it.
    if (previous.poolOffset != h.poolSize || previous.firstEntry != h.entryCount)
        return OpenResult::Damaged;
    return OpenResult::Ok;
}

namespace {
Header headerOf(const unsigned char* data) {
    Header h;
    // Copied out instead of cast, as bytes held in a string need not be aligned for Header.
    std::memcpy(&h, data, sizeof h);
    return h;
}
}  // namespace

int FormIndex::rowCount() const { return isOpen() ? static_cast<int>(headerOf(m_data).rowCount) : 0; }

std::size_t FormIndex::entryCount() const { return isOpen() ? headerOf(m_data).entryCount : 0; }

std::optional<FormHeadword> FormIndex::Headword(int row) const {
    if (!isOpen() || row < 0 || row >= rowCount()) return std::nullopt;
    const Header h = headerOf(m_data);
    RowRecord r;
    std::memcpy(&r, m_data + h.rowsOffset + std::uint64_t(row) * sizeof r, sizeof r);
    FormHeadword w;
    // check does not look into row records, so the name's range is tested here. A bad one leaves
    // the text empty while the other fields are still filled.
    if (std::uint64_t{r.nameOffset} + r.nameLength <= h.namesSize)
        w.text.assign(reinterpret_cast<const char*>(m_data + h.namesOffset + r.nameOffset),
                      r.nameLength);
    w.article = r.article;
    w.homonym = r.homonym;
    w.type = r.type;
    w.feminine = (r.flags & kFeminineFlag) != 0;
    return w;
}

// The caller must have an open index and a row in range. The view points into the index's bytes
// and ends with Close.
std::string_view FormIndex::rowCode(int row) const {
    const Header h = headerOf(m_data);
    RowRecord r;
    std::memcpy(&r, m_data + h.rowsOffset + std::uint64_t(row) * sizeof r, sizeof r);
    if (std::uint64_t{r.codeOffset} + r.codeLength > h.codesSize) return {};
    return {reinterpret_cast<const char*>(m_data + h.codesOffset + r.codeOffset), r.codeLength};
}

int FormIndex::SearchRow(std::string_view letterCode) const {
    const int rows = rowCount();
    if (rows == 0) return -1;
    // An empty key is not greater than any row code, so the search lands on row 0.
    const std::string key = PackCode(letterCode);
    // Rows are in letter-code order, as the search relies on.
    int lo = 0, hi = rows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // string_view compares bytes as unsigned, so the rows must be sorted that way for the
        // halving to work.
        if (rowCode(mid) < std::string_view(key)) lo = mid + 1;
        else hi = mid;
    }
    return lo < rows ? lo : rows - 1;
}

std::vector<FormHit> FormIndex::Find(std::string_view letterCode) const {
    std::vector<FormHit> hits;
    if (!isOpen()) return hits;
    const std::string key = PackCode(letterCode);
    if (key.empty()) return hits;
    const Header h = headerOf(m_data);
    auto keyAt = [&](std::uint32_t k) {
        KeyRecord r;
        std::memcpy(&r, m_data + h.keysOffset + std::uint64_t{k} * sizeof r, sizeof r);
        return r;
    };
    // Reads the key after k to find where the code ends, so k must be below keyCount.
    auto codeAt = [&](std::uint32_t k) {
        const KeyRecord a = keyAt(k), b = keyAt(k + 1);
        return std::string_view(reinterpret_cast<const char*>(m_data + h.poolOffset + a.poolOffset),
                                b.poolOffset - a.poolOffset);
    };
    std::uint32_t lo = 0, hi = h.keyCount;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (codeAt(mid) < std::string_view(key)) lo = mid + 1;
        else hi = mid;
    }
    // The bound is tested first: at keyCount, codeAt would read past the closing key.
    if (lo >= h.keyCount || codeAt(lo) != std::string_view(key)) return hits;
    // If this key's first entry is 5 and the next key's is 8, the hits are entries 5, 6 and 7.
    const std::uint32_t first = keyAt(lo).firstEntry, last = keyAt(lo + 1).firstEntry;
    for (std::uint32_t e = first; e < last; ++e) {
        std::uint32_t v;
        std::memcpy(&v, m_data + h.entriesOffset + std::uint64_t{e} * 4, 4);
        // Row 300, cell 5 is stored as 300 * 256 + 5 = 76805; the shift gives back 300 and the
        // mask 5. Entries naming a row outside the index are skipped.
        const int row = static_cast<int>(v >> 8);
        if (row < static_cast<int>(h.rowCount)) hits.push_back({row, static_cast<int>(v & 0xFF)});
    }
    return hits;
}

}  // namespace kelmar::index

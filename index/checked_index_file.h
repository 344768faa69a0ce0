// What the form index and the word index share as cache files of our own:
// a header that names the files the index was built from, parts laid out one
// after another (8-byte aligned), and a checksum over the whole file with its
// own field taken as zero. A file is checked whole, at once or in steps,
// before it is trusted; one that fails is closed. Losing it loses nothing.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "index/pread_file.h"

namespace kelmar::index {

// What a form index (and the word index beside it) was built from: the
// database file and the index files.
struct FormIndexSource {
    std::string databasePath;
    std::uint64_t databaseSize = 0;
    std::int64_t databaseModifiedNs = 0;
    std::array<std::uint64_t, 4> indexSizes{};  // rlist.orf, rlist.ind, tlist.orf, tlist.ind
    bool operator==(const FormIndexSource&) const = default;
};

// Where every such file stores its checksum.
inline constexpr std::size_t kCheckedFileChecksumOffset = 24;

// The file's checksum, fed in file order in pieces of any size; the word
// at kCheckedFileChecksumOffset counts as zero.
class RunningChecksum {
public:
    explicit RunningChecksum(std::uint64_t fileSize) : m_hash(0x6B656C6D6172ULL ^ fileSize) {}
    void update(const unsigned char* data, std::size_t length) {
        while (length > 0) {
            const std::size_t take = std::min<std::size_t>(8 - m_carryLength, length);
            std::memcpy(m_carry + m_carryLength, data, take);
            m_carryLength += take;
            data += take;
            length -= take;
            if (m_carryLength == 8) {
                std::uint64_t word;
                std::memcpy(&word, m_carry, 8);
                if (m_position == kCheckedFileChecksumOffset) word = 0;
                mix(word);
                m_position += 8;
                m_carryLength = 0;
            }
        }
    }
    std::uint64_t finish() {
        std::uint64_t tail = 0;
        std::memcpy(&tail, m_carry, m_carryLength);
        mix(tail);
        return m_hash ^ (m_hash >> 32);
    }

private:
    void mix(std::uint64_t word) {
        m_hash = (m_hash ^ word) * 0x9E3779B97F4A7C15ULL;
        m_hash ^= m_hash >> 29;
    }
    std::uint64_t m_hash;
    std::uint64_t m_position = 0;
    unsigned char m_carry[8] = {};
    std::size_t m_carryLength = 0;
};

// The checksum of a whole file's bytes.
std::uint64_t CheckedFileChecksum(std::string_view bytes);

// The open-and-check road; a subclass checks its own header and parts.
// Look-ups are const but share the file's block cache: one thread at a time.
class CheckedIndexFile {
public:
    enum class OpenResult { Ok, Missing, Stale, Damaged };

    CheckedIndexFile(const CheckedIndexFile&) = delete;
    CheckedIndexFile& operator=(const CheckedIndexFile&) = delete;

    // Opens the file and checks it whole: its structure, its checksum, and
    // that it was built from expected. Anything but Ok leaves it closed.
    OpenResult Open(const std::string& path, const FormIndexSource& expected);
    // The same checks over bytes in memory (a copy is kept); with no expected
    // source any source is taken.
    OpenResult OpenBytes(std::string bytes, const FormIndexSource* expected = nullptr);
    // Open in steps, for a caller that must stay responsive: BeginOpen makes
    // the cheap checks (the header, the parts' places, the source) and gives
    // the verdict when one of them fails; otherwise nothing, and VerifyStep,
    // called until it gives a verdict, reads the rest for about budget a call.
    std::optional<OpenResult> BeginOpen(const std::string& path, const FormIndexSource& expected);
    std::optional<OpenResult> VerifyStep(std::chrono::steady_clock::duration budget);
    void Close();
    bool isOpen() const { return m_open; }

protected:
    CheckedIndexFile();
    virtual ~CheckedIndexFile();

    // The header's checks and the source's (with checked_file's helpers);
    // nothing when the rest is to be read.
    virtual std::optional<OpenResult> checkHeader(const FormIndexSource* expected) = 0;
    // The checksum the header holds.
    virtual std::uint64_t storedChecksum() const = 0;
    // The parts' own checks once the checksum holds, for about until
    // deadline; nothing while there is more to read.
    virtual std::optional<OpenResult> verifyParts(
        std::chrono::steady_clock::time_point deadline) = 0;
    // Drops what the subclass keeps of a file (called by Close).
    virtual void closeParts() = 0;

    PreadFile m_file;

private:
    OpenResult finish(OpenResult verdict);
    struct Summing;
    std::unique_ptr<Summing> m_summing;  // while a file is being checked
    bool m_open = false;
};

// Helpers for the headers, which all begin with these fields, in this order:
//   char magic[8]; uint32 version, headerSize; uint64 fileSize, checksum,
//   databaseSize; int64 databaseModifiedNs; uint64 indexSizes[4];
//   uint32 pathLength
// and name the database path's place as pathOffset.
namespace checked_file {

inline std::uint64_t Aligned(std::uint64_t at) { return at + (8 - at % 8) % 8; }

template <class Header>
void StampHeader(Header& h, const char (&magic)[8], std::uint32_t version,
                 const FormIndexSource& source) {
    static_assert(offsetof(Header, checksum) == kCheckedFileChecksumOffset);
    static_assert(sizeof(Header) % 8 == 0);
    std::memcpy(h.magic, magic, sizeof magic);
    h.version = version;
    h.headerSize = sizeof(Header);
    h.databaseSize = source.databaseSize;
    h.databaseModifiedNs = source.databaseModifiedNs;
    std::copy(source.indexSizes.begin(), source.indexSizes.end(), h.indexSizes);
    h.pathLength = static_cast<std::uint32_t>(source.databasePath.size());
}

// The magic, the version and the sizes are this file's.
template <class Header>
bool HeaderFits(const Header& h, const char (&magic)[8], std::uint32_t version,
                std::uint64_t fileSize) {
    return std::memcmp(h.magic, magic, sizeof magic) == 0 && h.version == version &&
           h.headerSize == sizeof(Header) && h.fileSize == fileSize;
}

// Nothing when the file was built from expected; Stale when from other
// files, Damaged when its path cannot be read.
template <class Header>
std::optional<CheckedIndexFile::OpenResult> CheckSource(const Header& h, const PreadFile& file,
                                                        const FormIndexSource& expected) {
    std::string path(h.pathLength, '\0');
    if (!file.read(h.pathOffset, path.size(), path.data()))
        return CheckedIndexFile::OpenResult::Damaged;
    const bool same =
        path == expected.databasePath && h.databaseSize == expected.databaseSize &&
        h.databaseModifiedNs == expected.databaseModifiedNs &&
        std::equal(std::begin(h.indexSizes), std::end(h.indexSizes), expected.indexSizes.begin());
    if (!same) return CheckedIndexFile::OpenResult::Stale;
    return std::nullopt;
}

// The parts in their order, each where the one before ends, 8-byte aligned.
class PartChain {
public:
    // False when the part does not start where the one before ends.
    bool next(std::uint64_t offset, std::uint64_t length) {
        if (offset != m_at) return false;
        m_at = Aligned(offset + length);
        return true;
    }
    // Where the next part starts.
    std::uint64_t end() const { return m_at; }

private:
    std::uint64_t m_at = 0;
};

// A new temporary file beside path, its folder made first. Always a new file
// (mkostemp opens with O_EXCL): whatever stands at a guessable name, a link
// to another file among them, stays as it is. Throws kelmar::FileError.
int CreateTemporaryBeside(const std::string& path, std::string& temp);
// Writes it all, going on after a signal; false when it cannot.
bool WriteAll(int fd, const char* data, std::size_t length);
// Closes fd and renames temp to path; when that or the writing (written)
// failed, removes temp and throws kelmar::FileError.
void PutInPlace(int fd, const std::string& temp, const std::string& path, bool written = true);

}  // namespace checked_file
}  // namespace kelmar::index

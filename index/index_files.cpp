/*
 * Finds variable-length records by row number: an .ind file holds one 4-byte offset per row, and
 * the matching .orf file holds the record at that offset. Open() must succeed first; it takes the
 * four descriptors, the row count and the letter positions that the other methods share. Each
 * record read then goes through recordOffset(), which checks the row, and down to readAt(), which
 * does the file access. Bad rows and short records come back as defaults, while a refused read
 * travels up as FileError.
 */
#include "index/index_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/letter_code.h"
#include "core/strings.h"
#include "lintova/lintova.h"

namespace kelmar::index {
namespace {

// The order must match enum File, because Open() uses one number to index the names, paths and
// descriptors.
constexpr const char* kFileNames[] = {"rlist.orf", "rlist.ind", "tlist.orf", "tlist.ind"};
constexpr unsigned kMaxStressMarks = 9;

// Built byte by byte, so host byte order and alignment do not matter. The bytes are widened to
// unsigned before shifting to keep the top byte out of a sign bit; FF FF FF FF gives -1.
std::int32_t littleEndian32(const unsigned char* b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) |
                                     static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

// Opens a regular file read-only; -1 for anything else (a folder, a device, a
// pipe: O_NONBLOCK keeps the open of a pipe from waiting for a writer) and,
// when exclusive, for a file another process holds ("without sharing").
int openRegularFile(const std::string& path, bool exclusive) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    // LOCK_NB makes a held lock fail at once instead of waiting. A shared open takes no lock, so
    // it works beside an exclusive holder.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string DecodeHeadword(const unsigned char* field, std::size_t width) {
    // One byte more than the widest field, so the text always has its terminator.
    char text[kMaxHeadwordField + 1] = {};
    std::size_t len = 0;
    // The addition wraps modulo 256: a stored 0x28 becomes 0xC0, the first capital of the alphabet
    // table. Both length limits are tested before the byte is read.
    for (; len < width && len < static_cast<std::size_t>(kMaxHeadwordField) && field[len] != 0; ++len)
        text[len] = static_cast<char>(static_cast<unsigned char>(field[len] + kHeadwordShift));
    text[len] = '\0';
    char quote[] = "\"";
    DelFromStr(text, quote, kMaxStressMarks);
    return std::string(text);
}

IndexFiles::~IndexFiles() { Close(); }

bool IndexFiles::Open(const std::string& programDir, Locking locking) {
    Close();
    const std::string dir = WithSlash(programDir);
    std::int64_t indSize = 0;
    for (int f = 0; f < FileCount; ++f) {
        m_paths[f] = dir + kFileNames[f];
        const int fd = openRegularFile(m_paths[f], locking == Locking::Exclusive);
        if (fd < 0) {
            Close();
            return false;
        }
        m_fds[f] = fd;
        if (f == RlistInd) {
            struct stat st {};
            indSize = ::fstat(fd, &st) == 0 ? st.st_size : 0;
        }
    }
    // Needs exactly 607892 bytes. One stray byte more still gives 151973 rows, but the letter
    // positions are then searched for instead of taken from the table.
    if (indSize == static_cast<std::int64_t>(kBuiltInRowCount) * 4) {
        m_rowCount = kBuiltInRowCount;
        m_letterPositions = kBuiltInLetterPositions;
        return true;
    }
    // A trailing partial offset is ignored: 10 bytes make 2 rows. The limit is applied in 64 bits,
    // before narrowing to int.
    const std::int64_t rows = indSize / 4;
    m_rowCount = rows > kMaxRowCount ? kMaxRowCount : static_cast<int>(rows);
    try {
        // Reads headwords through the normal path, so the descriptors and m_rowCount must already
        // be set.
        deriveLetterPositions();
    } catch (const FileError&) {
        // Files that cannot be read at start-up are files that cannot be opened.
        Close();
        return false;
    }
    return true;
}

void IndexFiles::Close() {
    for (int& fd : m_fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // With no rows, recordOffset() refuses every row, so record reads after Close() return
    // defaults and do not reach the throw in readAt().
    m_rowCount = 0;
}

std::size_t IndexFiles::readAt(File f, std::int64_t pos, void* buf, std::size_t len) const {
    if (m_fds[f] < 0) throw FileError(m_paths[f], "index file is not open");
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(buf);
    while (done < len) {
        // pread takes its position as an argument, so reads share no file position. It may deliver
        // less than asked, hence the loop.
        const ssize_t got = ::pread(m_fds[f], out + done, len - done, pos + static_cast<std::int64_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError(m_paths[f], std::string("cannot read index file (") + std::strerror(errno) + ")");
        }
        if (got == 0) break;  // end of file: a short read, not an error
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool IndexFiles::readInt(File f, std::int64_t pos, std::int32_t& value) const {
    unsigned char b[4];
    if (pos < 0 || readAt(f, pos, b, 4) != 4) return false;
    value = littleEndian32(b);
    return true;
}

bool IndexFiles::recordOffset(File indexFile, int row, std::int32_t& offset) const {
    if (row < 0 || row >= m_rowCount) return false;
    // The offset of row 3 is at byte 12. A negative offset is still stored in the output, so
    // callers must test the result before using it.
    return readInt(indexFile, static_cast<std::int64_t>(row) * 4, offset) && offset >= 0;
}

std::int32_t IndexFiles::ReadArticleNumber(int row) const {
    std::int32_t p = 0, article = 0;
    if (!recordOffset(RlistInd, row, p) || !readInt(RlistOrf, p, article)) return 0;
    return article;
}

HeadwordText IndexFiles::ReadHeadwordText(int row) const {
    HeadwordText result;
    std::int32_t p = 0;
    if (!recordOffset(RlistInd, row, p)) return result;
    unsigned char head[8];
    const std::size_t got = readAt(RlistOrf, p, head, sizeof head);
    // A record cut after 4 to 7 bytes keeps its article number and gets an empty text.
    if (got >= 4) result.article = littleEndian32(head);
    if (got < 8) return result;
    const std::int32_t n = littleEndian32(head + 4);
    // Keeps the read below inside raw, and stops a negative length before it is cast to an
    // unsigned size.
    if (n <= 0 || n > kMaxHeadwordField) return result;
    unsigned char raw[kMaxHeadwordField];
    if (readAt(RlistOrf, static_cast<std::int64_t>(p) + 8, raw, static_cast<std::size_t>(n)) !=
        static_cast<std::size_t>(n))
        return result;
    result.text = DecodeHeadword(raw, static_cast<std::size_t>(n));
    return result;
}

bool IndexFiles::HasDictionaryArticle(int row, Dictionary d) const {
    std::int32_t p = 0, n = 0, marker = 0;
    if (!recordOffset(RlistInd, row, p) || !readInt(RlistOrf, static_cast<std::int64_t>(p) + 4, n))
        return false;
    if (n < 0 || n > kMaxHeadwordField) return false;
    // Three 4-byte markers follow the headword field. With p = 1000 and n = 12, the synonyms
    // marker is at 1000 + 8 + 12 + 4 = 1024.
    const int skip = d == Dictionary::Phraseology ? 0 : d == Dictionary::Synonyms ? 4 : 8;
    if (!readInt(RlistOrf, static_cast<std::int64_t>(p) + 8 + n + skip, marker)) return false;
    return marker != kNoArticle;
}

std::string IndexFiles::ReadTranscription(int row) const {
    std::int32_t p = 0, len = 0;
    if (!recordOffset(TlistInd, row, p) || !readInt(TlistOrf, p, len)) return {};
    if (len <= 0 || len > kMaxTranscriptionField) return {};
    char buf[kMaxTranscriptionField];
    if (readAt(TlistOrf, static_cast<std::int64_t>(p) + 4, buf, static_cast<std::size_t>(len)) !=
        static_cast<std::size_t>(len))
        return {};
    // The buffer has no terminator when the field is full, so the search for a zero byte is
    // bounded by len.
    return std::string(buf, ::strnlen(buf, static_cast<std::size_t>(len)));
}

int IndexFiles::letterPosition(int letterNumber) const {
    if (letterNumber < 1 || letterNumber > kLetterCount) return 0;
    return m_letterPositions[letterNumber - 1];
}

int IndexFiles::initialLetterOfRow(int row) const {
    return InitialLetterNumber(ReadHeadwordText(row).text);
}

void IndexFiles::deriveLetterPositions() {
    // Rows are sorted by letter code, so initial letters never decrease:
    // a lower bound per letter finds its first row in a few reads.
    m_letterPositions.fill(0);
    // Without this, the fallback to the last row would store -1.
    if (m_rowCount == 0) return;
    for (int letter = 1; letter <= kLetterCount; ++letter) {
        if (letter == kSoftSignLetter) continue;
        int lo = 0, hi = m_rowCount;
        // With initial letters 1, 1, 3, 3, letter 2 narrows to row 2, the first row of letter 3.
        // Letter 4 ends at lo = 4, past the end, and gets row 3.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (initialLetterOfRow(mid) < letter) lo = mid + 1;
            else hi = mid;
        }
        m_letterPositions[letter - 1] = lo < m_rowCount ? lo : m_rowCount - 1;
    }
}

}  // namespace kelmar::index

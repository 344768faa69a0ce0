/*
 * Turns an untrusted cache file into an open one through a fixed chain, and holds the helpers that
 * write such a file. An opening call closes what was open, takes the new bytes and has the
 * subclass check the header; VerifyStep then sums the bytes piece by piece and hands over to the
 * subclass's verifyParts. Nearly every verdict passes through finish, the one place that marks the
 * file open. On the writing side the order is CreateTemporaryBeside, WriteAll, PutInPlace.
 */
#include "index/checked_index_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/errors.h"

namespace kelmar::index {

using Clock = std::chrono::steady_clock;

std::uint64_t CheckedFileChecksum(std::string_view bytes) {
    RunningChecksum sum(bytes.size());
    sum.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return sum.finish();
}

// Exists only between a passed header check and the verdict, so its presence is what tells
// VerifyStep that a check is under way.
struct CheckedIndexFile::Summing {
    explicit Summing(std::uint64_t size) : sum(size) {}
    RunningChecksum sum;
    std::uint64_t summed = 0;
};

CheckedIndexFile::CheckedIndexFile() = default;
CheckedIndexFile::~CheckedIndexFile() = default;

void CheckedIndexFile::Close() {
    m_file.Close();
    m_summing.reset();
    closeParts();
    m_open = false;
}

CheckedIndexFile::OpenResult CheckedIndexFile::Open(const std::string& path,
                                                    const FormIndexSource& expected) {
    std::optional<OpenResult> verdict = BeginOpen(path, expected);
    while (!verdict) verdict = VerifyStep(std::chrono::hours(1));
    return *verdict;
}

// A subclass's checkHeader must return nothing on success, not Ok: finish would take Ok as final
// and open the file with its checksum unread.
std::optional<CheckedIndexFile::OpenResult> CheckedIndexFile::BeginOpen(
    const std::string& path, const FormIndexSource& expected) {
    Close();
    switch (m_file.Open(path)) {
        case PreadFile::OpenStatus::Ok:
            break;
        case PreadFile::OpenStatus::Missing:
            return OpenResult::Missing;
        case PreadFile::OpenStatus::Unusable:
            return OpenResult::Damaged;
    }
    const std::optional<OpenResult> verdict = checkHeader(&expected);
    if (verdict) return finish(*verdict);
    m_summing = std::make_unique<Summing>(m_file.size());
    return std::nullopt;
}

CheckedIndexFile::OpenResult CheckedIndexFile::OpenBytes(std::string bytes,
                                                         const FormIndexSource* expected) {
    Close();
    m_file.SetBytes(std::move(bytes));
    std::optional<OpenResult> verdict = checkHeader(expected);
    if (verdict) return finish(*verdict);
    m_summing = std::make_unique<Summing>(m_file.size());
    while (!verdict) verdict = VerifyStep(std::chrono::hours(1));
    return *verdict;
}

// With no check under way it repeats the outcome, but coarsely: Ok if open, otherwise Damaged,
// even where the verdict was Missing or Stale. Each call reads at least one piece, so a zero
// budget still gets on: 600 KiB takes pieces of 256, 256 and 88.
std::optional<CheckedIndexFile::OpenResult> CheckedIndexFile::VerifyStep(Clock::duration budget) {
    if (!m_summing) return m_open ? OpenResult::Ok : OpenResult::Damaged;
    const auto deadline = Clock::now() + budget;
    Summing& s = *m_summing;
    const std::uint64_t size = m_file.size();
    constexpr std::size_t kChunk = 256 << 10;
    std::vector<unsigned char> chunk;
    while (s.summed < size) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - s.summed));
        chunk.resize(n);
        if (!m_file.read(s.summed, n, chunk.data())) return finish(OpenResult::Damaged);
        s.sum.update(chunk.data(), n);
        s.summed += n;
        // RunningChecksum::finish alters the hash, so it may run only once, after the last piece.
        if (s.summed == size && s.sum.finish() != storedChecksum())
            return finish(OpenResult::Damaged);
        if (Clock::now() >= deadline) return std::nullopt;
    }
    const std::optional<OpenResult> verdict = verifyParts(deadline);
    if (!verdict) return std::nullopt;
    return finish(*verdict);
}

// Destroys the Summing that VerifyStep refers to, so callers return at once.
CheckedIndexFile::OpenResult CheckedIndexFile::finish(OpenResult verdict) {
    m_summing.reset();
    if (verdict == OpenResult::Ok)
        m_open = true;
    else
        Close();
    return verdict;
}

namespace checked_file {

// A failure to make the folder is not reported here; it shows when mkostemp fails. The same folder
// keeps the later rename within one file system.
int CreateTemporaryBeside(const std::string& path, std::string& temp) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string pattern = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw FileError(pattern, "cannot create");
    temp = std::move(pattern);
    return fd;
}

// A write may take only part: of 100 bytes, 60 go out and the loop sends the other 40.
bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// The descriptor is closed even after a failed write, and a failing close counts as a failed
// write. The rename comes last, so path never names a half-written file.
void PutInPlace(int fd, const std::string& temp, const std::string& path, bool written) {
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw FileError(path, "cannot write");
    }
}

}  // namespace checked_file
}  // namespace kelmar::index

/*
 * Serves reads at any offset from either an open descriptor or an owned string; whether m_fd is
 * set decides which. Open and SetBytes both begin with Close, so one source replaces the other and
 * a failed Open leaves an object of size 0. Small reads of a file are put together from Blocks,
 * which is made when Open succeeds and dropped by Close. The size taken at Open bounds the reads.
 */
#include "index/pread_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelmar::index {

// The last few blocks read from the file: look-ups come back to the same keys,
// rows and names, and a scan of the rows reads them in order.
struct PreadFile::Blocks {
    static constexpr std::size_t kSize = 4096;
    static constexpr std::size_t kCount = 8;
    struct Block {
        // No offset divided by kSize can give UINT64_MAX, so it marks a block that holds nothing.
        std::uint64_t index = UINT64_MAX;
        std::size_t length = 0;
        std::uint64_t used = 0;
        unsigned char data[kSize];
    };
    Block blocks[kCount];
    std::uint64_t clock = 0;
};

PreadFile::PreadFile() = default;
PreadFile::~PreadFile() { Close(); }

PreadFile::OpenStatus PreadFile::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? OpenStatus::Missing : OpenStatus::Unusable;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return OpenStatus::Unusable;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_blocks = std::make_unique<Blocks>();
    return OpenStatus::Ok;
}

void PreadFile::SetBytes(std::string bytes) {
    Close();
    // The size is taken before the move, which leaves bytes with unspecified contents.
    m_size = bytes.size();
    m_bytes = std::move(bytes);
}

void PreadFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_bytes.clear();
    m_size = 0;
    m_blocks.reset();
}

bool PreadFile::read(std::uint64_t offset, std::size_t length, void* out) const {
    // Subtracting from m_size, rather than adding offset and length, keeps a huge offset from
    // wrapping round to a small sum.
    if (offset > m_size || length > m_size - offset) return false;
    auto* to = static_cast<unsigned char*>(out);
    if (m_fd < 0) {
        if (offset + length > m_bytes.size()) return false;
        std::memcpy(to, m_bytes.data() + offset, length);
        return true;
    }
    // Large reads (the check's) go straight to the file.
    if (length > Blocks::kSize) {
        while (length > 0) {
            const ssize_t n = ::pread(m_fd, to, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            to += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::size_t>(n);
        }
        return true;
    }
    Blocks& cache = *m_blocks;
    while (length > 0) {
        const std::uint64_t index = offset / Blocks::kSize;
        Blocks::Block* block = nullptr;
        for (Blocks::Block& b : cache.blocks)
            if (b.index == index) block = &b;
        if (!block) {
            // The block with the lowest use stamp is replaced; unfilled ones still have 0 and go
            // first.
            block = &cache.blocks[0];
            for (Blocks::Block& b : cache.blocks)
                if (b.used < block->used) block = &b;
            // The buffer is about to be overwritten. If the read then gets nothing, no later
            // look-up may take this block for its former contents.
            block->index = UINT64_MAX;
            std::size_t got = 0;
            while (got < Blocks::kSize) {
                const ssize_t n = ::pread(m_fd, block->data + got, Blocks::kSize - got,
                                          static_cast<off_t>(index * Blocks::kSize + got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            if (got == 0) return false;
            block->index = index;
            block->length = got;
        }
        block->used = ++cache.clock;
        // A read may cross blocks: 20 bytes at offset 8190 take 2 from block 1 (within is 4094)
        // and 18 from block 2.
        const std::size_t within = static_cast<std::size_t>(offset % Blocks::kSize);
        if (within >= block->length) return false;
        const std::size_t n = std::min(length, block->length - within);
        std::memcpy(to, block->data + within, n);
        to += n;
        offset += n;
        length -= n;
    }
    return true;
}

}  // namespace kelmar::index

// A cache file read with pread through a few cached blocks, or bytes in
// memory. Nothing is mapped: a file cut short or replaced under the reader
// only makes reads fail (a mapping would end the program with SIGBUS).
// Reads are const but share the block cache: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelmar::index {

class PreadFile {
public:
    enum class OpenStatus { Ok, Missing, Unusable };

    PreadFile();
    ~PreadFile();
    PreadFile(const PreadFile&) = delete;
    PreadFile& operator=(const PreadFile&) = delete;

    // A regular file, not followed through a link, opened without blocking
    // (a FIFO or a device at the path must not hold the caller).
    OpenStatus Open(const std::string& path);
    // Reads come from a copy of bytes instead.
    void SetBytes(std::string bytes);
    void Close();

    std::uint64_t size() const { return m_size; }
    // Copies length bytes at offset; false when they are not there.
    bool read(std::uint64_t offset, std::size_t length, void* out) const;

private:
    struct Blocks;
    int m_fd = -1;
    std::string m_bytes;
    std::uint64_t m_size = 0;
    std::unique_ptr<Blocks> m_blocks;
};

}  // namespace kelmar::index

// What the form-index reader and builder agree on about the file (see
// form_index.h for the layout). Little-endian, every part 8-byte aligned.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

#include "index/form_index.h"

namespace kelmar::index::form_file {

inline constexpr char kMagic[8] = {'K', 'L', 'M', 'F', 'O', 'R', 'M', 'S'};
inline constexpr std::uint32_t kVersion = 1;

struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t headerSize;
    std::uint64_t fileSize;
    std::uint64_t checksum;  // at kFormIndexChecksumOffset
    std::uint64_t databaseSize;
    std::int64_t databaseModifiedNs;
    std::uint64_t indexSizes[4];
    std::uint32_t pathLength;
    std::uint32_t rowCount;
    std::uint32_t keyCount;  // without the closing key
    std::uint32_t entryCount;
    std::uint64_t pathOffset, rowsOffset, namesOffset, namesSize, codesOffset, codesSize,
        keysOffset, poolOffset, poolSize, entriesOffset;
};
static_assert(offsetof(Header, checksum) == kFormIndexChecksumOffset);
static_assert(sizeof(Header) % 8 == 0);

struct RowRecord {
    std::uint32_t nameOffset;
    std::uint32_t codeOffset;
    std::int32_t article;
    std::int32_t homonym;
    std::uint8_t nameLength;
    std::uint8_t codeLength;
    std::uint8_t type;
    std::uint8_t flags;
};
static_assert(sizeof(RowRecord) == 20);
inline constexpr std::uint8_t kFeminineFlag = 1;

struct KeyRecord {
    std::uint32_t poolOffset;
    std::uint32_t firstEntry;
};

// A letter code with two decimal digits packed into each byte (the letter
// numbers 1..33 keep their order); stops at the first pair that is not digits.
inline std::string PackCode(std::string_view digits) {
    std::string packed;
    packed.reserve(digits.size() / 2);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const char a = digits[i], b = digits[i + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') break;
        packed += static_cast<char>((a - '0') * 10 + (b - '0'));
    }
    return packed;
}

// The file's checksum, fed in file order in pieces of any size; the word
// at kFormIndexChecksumOffset counts as zero.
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
                if (m_position == kFormIndexChecksumOffset) word = 0;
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

}  // namespace kelmar::index::form_file

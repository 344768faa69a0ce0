// What the form-index reader and builder agree on about the file (see
// form_index.h for the layout). Little-endian, every part 8-byte aligned.
#pragma once

#include <cstddef>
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

}  // namespace kelmar::index::form_file

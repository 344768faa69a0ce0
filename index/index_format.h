// What the reader and the builder agree on about the four index files.
#pragma once

#include <array>
#include <cstdint>

namespace kelmar::index {

// Headword text is stored as (byte - K) mod 256; a stored 0 ends the text.
// 0x98 has no character in Windows-1251, so no real letter is lost to the end mark.
inline constexpr unsigned char kHeadwordShift = 0x98;

inline constexpr int kMaxHeadwordField = 100;       // n, bytes of a stored headword
inline constexpr int kMaxTranscriptionField = 200;  // L, bytes of a transcription

// The distribution's data: its row count and the first row of every initial letter.
inline constexpr int kBuiltInRowCount = 151973;
// The most rows a data set of another size may have: a damaged, huge offset
// file must not make a list of billions of rows.
inline constexpr int kMaxRowCount = kBuiltInRowCount * 16;
inline constexpr int kLetterCount = 33;
inline constexpr int kSoftSignLetter = 31;  // Ь begins no headword
inline constexpr std::array<int, kLetterCount> kBuiltInLetterPositions = {
    0,      4214,   9962,   21697,  27053,  27229,  33365,  35257,  35600,  36539,  46865,
    46869,  48595,  48647,  48746,  57144,  60271,  65743,  75994,  84097,  110190, 117706,
    129402, 135081, 138564, 141677, 143720, 144837, 146757, 149381, 0,      150422, 150692};

// The 33 letters in alphabet order, Windows-1251 capitals (letter number = index + 1).
inline constexpr std::array<unsigned char, kLetterCount> kAlphabetCapitals = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xA5, 0xC4, 0xC5, 0xAA, 0xC6, 0xC7, 0xC8,
    0xB2, 0xAF, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDC, 0xDE, 0xDF};

// Marker value meaning "no article in this dictionary".
inline constexpr std::int32_t kNoArticle = -1;

}  // namespace kelmar::index

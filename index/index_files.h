// The headword index (rlist.ind/rlist.orf) and the transcription index
// (tlist.ind/tlist.orf), opened once from the program directory.
//
// Every read starts with an absolute seek. Rows outside the index, offsets
// past a file's end, short records and over-wide fields give defined results
// (empty text, article number 0, no article, empty transcription) and never
// touch memory beyond the field buffers. A seek or read that the system
// refuses throws kelmar::FileError.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "index/index_format.h"

namespace kelmar::index {

enum class Dictionary { Phraseology, Synonyms, Antonyms };

struct HeadwordText {
    std::string text;          // Windows-1251, stress marks removed (up to nine)
    std::int32_t article = 0;  // article number of the row
};

class IndexFiles {
public:
    // Exclusive: the program's own open; a file another process holds fails.
    // Shared: tools that read beside a running program.
    enum class Locking { Exclusive, Shared };

    IndexFiles() = default;
    ~IndexFiles();
    IndexFiles(const IndexFiles&) = delete;
    IndexFiles& operator=(const IndexFiles&) = delete;

    // Opens rlist.orf, rlist.ind, tlist.orf, tlist.ind from programDir (a
    // folder path; a trailing '/' is optional). Returns false, with nothing left
    // open, when any file cannot be opened, is not a regular file or cannot be
    // locked, and when a read fails while the letter positions are derived
    // (see rowCount()); it throws nothing.
    bool Open(const std::string& programDir, Locking locking = Locking::Exclusive);
    void Close();
    bool isOpen() const { return m_fds[0] >= 0; }

    std::int32_t ReadArticleNumber(int row) const;
    HeadwordText ReadHeadwordText(int row) const;
    bool HasDictionaryArticle(int row, Dictionary d) const;
    // The transcription bytes up to the first zero byte (at most 200).
    std::string ReadTranscription(int row) const;

    // 151973 with the built-in letter positions when rlist.ind holds exactly
    // that many offsets; otherwise the count of whole offsets in rlist.ind (at
    // most kMaxRowCount) and positions found by a binary search over the
    // headwords' initial letters. A letter that begins no row gets the first
    // row of a later letter, or the last row when no later letter has one.
    int rowCount() const { return m_rowCount; }
    // Letter number 1..33 -> first row of that letter (0 for Ь and out of range).
    int letterPosition(int letterNumber) const;
    const std::array<int, kLetterCount>& letterPositions() const { return m_letterPositions; }

private:
    enum File { RlistOrf, RlistInd, TlistOrf, TlistInd, FileCount };

    // Reads up to len bytes at pos; returns the count read (short at end of file).
    std::size_t readAt(File f, std::int64_t pos, void* buf, std::size_t len) const;
    bool readInt(File f, std::int64_t pos, std::int32_t& value) const;
    bool recordOffset(File indexFile, int row, std::int32_t& offset) const;
    int initialLetterOfRow(int row) const;
    void deriveLetterPositions();

    std::array<int, FileCount> m_fds{-1, -1, -1, -1};
    std::array<std::string, FileCount> m_paths;
    int m_rowCount = 0;
    std::array<int, kLetterCount> m_letterPositions{};
};

// Decodes a stored headword field: adds K to each byte before the first zero
// byte, then removes at most nine double quotes, each search from the start.
std::string DecodeHeadword(const unsigned char* field, std::size_t width);

}  // namespace kelmar::index

// The form index: every form of every paradigm table and every indeclinable
// headword, keyed by its letter code, each entry naming the headword's row
// and the cell of the table where the form stands.
//
// Built from the data set through the record-set base (so it works on any
// disc), kept in the user's cache folder, keyed by the files it came from.
// The file is our own format, read with pread through a few cached blocks
// and binary search; nothing is loaded whole, and a file cut short or
// replaced under the reader only makes look-ups come back empty (a mapping
// would end the program with SIGBUS). A file that is short, damaged, of
// another version or built from other files is never trusted: Open says so
// and the caller builds it anew. Losing the file loses nothing.
//
// File layout (little-endian), each part 8-byte aligned:
//   header (magic "KLMFORMS", version, sizes, checksum, source key, offsets)
//   the database path
//   rows:    per row: headword offset/length, letter-code offset/length,
//            article number, homonym number, paradigm type, flags
//   names:   the headwords with their stress marks (Windows-1251)
//   codes:   the rows' letter codes (nom.Digit), two digits packed per byte
//   keys:    sorted distinct form codes: (code offset, first entry), plus one
//            closing key; a key's entries run to the next key's first
//   pool:    the form codes, packed like the rows' codes
//   entries: per form: row << 8 | cell, sorted by row and cell within a key
// The parts follow each other in this order, so the header's counts and sizes
// decide the file's size: a file of any other size is damaged, and nothing
// past the parts is ever read. The checksum covers the whole file with its
// own field taken as zero.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/checked_index_file.h"

namespace kelmar::index {

// Describes the files as they are now; throws kelmar::FileError when one of
// them cannot be looked at.
FormIndexSource DescribeFormIndexSource(const std::string& databasePath,
                                        const std::string& programDir);

// $XDG_CACHE_HOME/Zentari/Tavena/ (default ~/.cache/Zentari/Tavena/), then a
// file named after the database path; empty when neither variable is set.
std::string FormIndexCachePath(const std::string& databasePath);

// Cells besides the table's placeholders 1..26.
inline constexpr int kIndeclinableCell = 0;     // the indeclinable headword itself
inline constexpr int kFootnoteCell = 27;        // the form a footnote names
inline constexpr int kMaidenFootnoteCell = 28;  // the maiden name of the "lt" footnote
// Entries keep rows in 24 bits.
inline constexpr int kMaxFormIndexRows = 1 << 24;

struct FormHit {
    int row = 0;
    int cell = 0;
};

struct FormHeadword {
    std::string text;  // Windows-1251, stress marks as double quotes
    std::int32_t article = 0;
    std::int32_t homonym = 0;
    int type = 0;           // paradigm type code
    bool feminine = false;  // grammar code "ж"
};

// The cell's name in the table's own words (UTF-8), labels joined by ", ":
// "МИНУЛИЙ ЧАС, чол. р.", "родовий, однина"; the indeclinable label for
// cell 0; the footnote's words for the footnote cells. Empty when the type
// has no such cell.
std::string FormCellName(int typeCode, int cell, bool feminine = false);

// Opened and checked as a CheckedIndexFile; look-ups are const but share
// a block cache: one thread at a time.
class FormIndex : public CheckedIndexFile {
public:
    FormIndex();
    ~FormIndex() override;

    int rowCount() const;
    std::size_t entryCount() const;
    // The rows and cells of a form's letter code (two digits per letter, as
    // AlphaToDigit makes it), by row and cell; empty for an unknown code.
    std::vector<FormHit> Find(std::string_view letterCode) const;
    // The row's headword; nothing for a row outside the index.
    std::optional<FormHeadword> Headword(int row) const;
    // The row the headword search lands on for a letter code: the first row
    // whose code is not less; the last row past every headword.
    int SearchRow(std::string_view letterCode) const;

private:
    std::optional<OpenResult> checkHeader(const FormIndexSource* expected) override;
    std::uint64_t storedChecksum() const override;
    std::optional<OpenResult> verifyParts(std::chrono::steady_clock::time_point deadline) override;
    void closeParts() override;
    // Copies length bytes at offset, from the file or the bytes in memory;
    // false when they are not there (a file cut short under the reader).
    bool read(std::uint64_t offset, std::size_t length, void* out) const;
    bool rowRecord(int row, void* out) const;
    std::string rowCode(int row) const;

    struct Header;
    struct Verification;
    struct KeySamples;
    std::unique_ptr<Header> m_header;
    std::unique_ptr<Verification> m_verification;
    std::unique_ptr<KeySamples> m_samples;
};

// The checksum of a form-index file's bytes (its own field taken as zero);
// the fuzz target uses it to get past the check.
std::uint64_t FormIndexChecksum(std::string_view bytes);
// Where the checksum is stored in the file.
inline constexpr std::size_t kFormIndexChecksumOffset = kCheckedFileChecksumOffset;

// Builds the index in steps, for a caller that must stay responsive. Reads
// through its own record sets (the program's instances keep their state).
class FormIndexBuilder {
public:
    // rowCount: the word list's row count; rows of "nom" outside it are skipped.
    FormIndexBuilder(FormIndexSource source, int rowCount, std::string outputPath);
    ~FormIndexBuilder();
    FormIndexBuilder(const FormIndexBuilder&) = delete;
    FormIndexBuilder& operator=(const FormIndexBuilder&) = delete;

    // Works for about budget (never much past it), then returns; true once
    // the file is written (to a temporary file, then renamed). Throws
    // kelmar::DatabaseError and kelmar::FileError; the builder is done then.
    bool Step(std::chrono::steady_clock::duration budget);
    bool done() const;
    // 0..100.
    int percent() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The whole build at once; progress gets the percent whenever it grows.
void BuildFormIndex(const FormIndexSource& source, int rowCount, const std::string& outputPath,
                    const std::function<void(int)>& progress = {});

}  // namespace kelmar::index

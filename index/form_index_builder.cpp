// Building the form index in steps: read "nom", then the fifteen paradigm
// tables, sort the entries, write the file. Each step stops near its budget,
// so the program can build it on its user-interface thread.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "db/record_types.h"
#include "db/recordset.h"
#include "index/form_index.h"
#include "index/form_index_format.h"
#include "render/lookup_road.h"
#include "render/paradigm_layouts.h"

namespace kelmar::index {
namespace {

using Clock = std::chrono::steady_clock;
using db::ColumnDesc;
using db::FieldKind;

using namespace form_file;

// Only what the index needs of "nom": the comment (Field4) is not read.
constexpr ColumnDesc kNomColumns[] = {
    {"ID", FieldKind::Long},     {"Field1", FieldKind::Long}, {"Field2", FieldKind::Text},
    {"Field3", FieldKind::Long}, {"Field5", FieldKind::Int},  {"Field6", FieldKind::Text},
    {"Field7", FieldKind::Text}, {"Digit", FieldKind::Text},
};
// Places in kNomColumns, not field numbers: Field4 is not read, so kType, which is Field5, sits at
// 4 and kDigit at 7. The two lists must stay in the same order, or readNom takes one column's
// value for another's.
enum NomColumn : std::size_t { kId, kArticle, kHeadword, kHomonym, kType, kGram, kNote, kDigit };
const db::RecordTypeDesc kNomType{"CNom", kNomColumns};

// Indexed by field number, which limits projection() to tables whose columnCount is at most 30:
// its last field is columnCount - 1, and Field29 is the last name here.
constexpr const char* kFieldNames[] = {
    "Field0",  "Field1",  "Field2",  "Field3",  "Field4",  "Field5",  "Field6",  "Field7",
    "Field8",  "Field9",  "Field10", "Field11", "Field12", "Field13", "Field14", "Field15",
    "Field16", "Field17", "Field18", "Field19", "Field20", "Field21", "Field22", "Field23",
    "Field24", "Field25", "Field26", "Field27", "Field28", "Field29"};

// A paradigm table read as Field1 (article), Field2 (headword), then the
// form columns Field4..: FieldN sits at N - 2 (ID and Field3 are not read).
struct ParadigmProjection {
    std::vector<ColumnDesc> columns;
    db::RecordTypeDesc type;
};
// The projections are built once, at the first call, and live to the end of the program, so the
// returned reference stays good. Type codes count from 1 and the vector from 0; a code outside
// 1..kParadigmTypeCount would index past it.
const ParadigmProjection& projection(int typeCode) {
    static const std::vector<ParadigmProjection> all = [] {
        std::vector<ParadigmProjection> v(db::kParadigmTypeCount);
        for (int t = 1; t <= db::kParadigmTypeCount; ++t) {
            ParadigmProjection& p = v[static_cast<std::size_t>(t - 1)];
            p.columns.push_back({kFieldNames[1], FieldKind::Long});
            p.columns.push_back({kFieldNames[2], FieldKind::Text});
            // Starts at 4 to leave out Field3. A table with a columnCount of 10 gives Field4 to
            // Field9, at places 2 to 7 behind the article and the headword.
            for (int n = 4; n < db::paradigmTable(t).columnCount; ++n)
                p.columns.push_back({kFieldNames[n], FieldKind::Text});
            p.type = {db::paradigmTable(t).recordType, p.columns};
        }
        return v;
    }();
    return all[static_cast<std::size_t>(typeCode - 1)];
}
// Field 1 is at 0, field 2 at 1, field 4 at 2, field 12 at 10. Ask only for fields the projection
// holds: 3 would give 1, which is the headword's place.
constexpr std::size_t columnOfField(int n) { return n == 1 ? 0 : n == 2 ? 1 : std::size_t(n - 2); }

// Which footnote mark the row carries in "nom". addRecord adds footnote forms only when this mark
// and the paradigm type's own footnote rule agree.
enum class Note : std::uint8_t { None, Pl, F0, Lt };

// What is gathered about one row until layOut turns it into a RowRecord. A row "nom" has no record
// for keeps these defaults and still gets its record in the file, so that row numbers stay
// positions.
struct RowInfo {
    std::int32_t article = 0;
    std::int32_t homonym = 0;
    int type = 0;
    bool feminine = false;
    // Set by the first record seen for the row; later records with the same ID are passed over.
    bool present = false;
    Note note = Note::None;
    std::string name;  // Windows-1251, with stress marks
    std::string code;  // nom.Digit, packed
};

// One form on its way into the index. The code is held as an offset and not a pointer because the
// arena may move whenever it grows during reading.
struct Entry {
    std::uint32_t codeOffset;
    // Row << 8 | cell, so comparing the numbers compares rows first and cells second. Row 7, cell
    // 27 is 7 * 256 + 27 = 1819.
    std::uint32_t rowCell;
    std::uint8_t codeLength;
};

// Sorts in pieces: runs first, then merge passes, each resumable.
template <class T, class Less>
class SlicedSort {
public:
    // Keeps a reference to the caller's vector: it must outlive the sorter and must not change in
    // size or content between steps.
    SlicedSort(std::vector<T>& data, Less less) : m_a(data), m_less(less) {}

    // True when sorted.
    bool step(Clock::time_point deadline) {
        const std::size_t n = m_a.size();
        // First stage: sorted runs of kRun elements. The clock is read after a run, so each call
        // made in this stage sorts at least one.
        while (m_runStart < n) {
            const std::size_t end = std::min(n, m_runStart + kRun);
            std::sort(m_a.begin() + std::ptrdiff_t(m_runStart), m_a.begin() + std::ptrdiff_t(end),
                      m_less);
            m_runStart = end;
            if (Clock::now() >= deadline) return false;
        }
        if (m_b.size() != n) {
            m_b.resize(n);  // a step of its own: it touches every page
            return false;
        }
        // Second stage: each pass merges neighbouring runs of m_width from m_a into m_b. With 5000
        // elements the runs are 0..2047, 2048..4095 and 4096..4999; the pass at width 2048 merges
        // the first two and copies the third, the pass at 4096 merges the rest, and 8192 ends the
        // loop.
        while (m_width < n) {
            while (m_lo < n) {
                // Both bounds are cut to n. For a last run without a partner mid equals hi, so the
                // right side is empty and the merge is a plain copy.
                const std::size_t mid = std::min(n, m_lo + m_width);
                const std::size_t hi = std::min(n, m_lo + 2 * m_width);
                // A merge stopped by the deadline leaves m_merging set, and the next call goes on
                // from the saved m_i, m_j and m_k. Setting them again would start the pair over.
                if (!m_merging) {
                    m_i = m_lo, m_j = mid, m_k = m_lo;
                    m_merging = true;
                }
                for (int moved = 0; m_k < hi; ++moved) {
                    // On a tie the left element goes first, so merging keeps the order of equal
                    // elements. When the right side is used up the left must still have some,
                    // because m_k has not reached hi.
                    if (m_j >= hi || (m_i < mid && !m_less(m_a[m_j], m_a[m_i])))
                        m_b[m_k++] = m_a[m_i++];
                    else
                        m_b[m_k++] = m_a[m_j++];
                    if (moved == 4096) {
                        moved = 0;
                        if (Clock::now() >= deadline) return false;
                    }
                }
                m_merging = false;
                m_lo = hi;
            }
            // The swap exchanges contents, not references: the merged data is now in the caller's
            // vector and the old data becomes the scratch space of the next pass. After the last
            // pass the result is therefore where the caller looks for it.
            m_a.swap(m_b);
            m_width *= 2;
            m_lo = 0;
            ++m_passes;
            // The pass just finished may have been the last one, so a passed deadline does not by
            // itself mean there is more to do.
            if (Clock::now() >= deadline) return m_width >= n;
        }
        return true;
    }
    int passes() const { return m_passes; }

private:
    // sortEntries repeats this number when it estimates the passes; change both together.
    static constexpr std::size_t kRun = 2048;
    std::vector<T>& m_a;
    std::vector<T> m_b;
    Less m_less;
    std::size_t m_runStart = 0, m_width = kRun, m_lo = 0, m_i = 0, m_j = 0, m_k = 0;
    bool m_merging = false;
    int m_passes = 0;
};

}  // namespace

// Everything the build carries from one step to the next. Each phase method returns true when its
// phase is over; on false it is called again and goes on from what it left here.
struct FormIndexBuilder::State {
    // The order is the order of work, and the numbers index kSteps in Step, so a new phase needs
    // its method at the same place there.
    enum class Phase { Nom, Articles, Tables, Sort, Collect, LayOut, Write, Done };

    FormIndexSource source;
    int rowCount = 0;
    std::string outputPath;
    Phase phase = Phase::Nom;
    int percent = 0;

    // The table being read, used by readNom and then by readTables. Both take null to mean "open
    // the next one", so each must reset it when a table ends.
    std::unique_ptr<db::CRecordset> set;
    std::vector<RowInfo> rows;
    int nomRead = 0;
    std::vector<std::pair<std::int32_t, int>> articleRows;  // (article, row), sorted
    std::unique_ptr<SlicedSort<std::pair<std::int32_t, int>, std::less<>>> articleSorter;
    int table = 1;
    // Used for the percent only: the records read so far are measured against the rows that
    // inflect.
    std::size_t inflectingRows = 0, tableRecordsRead = 0;

    std::string arena;  // packed form codes
    std::vector<Entry> entries;
    struct ByCode {
        const std::string* arena;
        // Compares the bytes both codes have, then puts the shorter code first, then goes by row
        // and cell. This brings equal codes together and gives the order the file promises within
        // a key.
        bool operator()(const Entry& a, const Entry& b) const {
            const int c = std::memcmp(arena->data() + a.codeOffset, arena->data() + b.codeOffset,
                                      std::min(a.codeLength, b.codeLength));
            if (c != 0) return c < 0;
            if (a.codeLength != b.codeLength) return a.codeLength < b.codeLength;
            return a.rowCell < b.rowCell;
        }
    };
    std::unique_ptr<SlicedSort<Entry, ByCode>> sorter;
    int expectedPasses = 1;

    // Collecting the sorted entries into keys and entries.
    std::size_t collected = 0;
    std::vector<KeyRecord> keys;
    std::string pool;
    std::vector<std::uint32_t> outEntries;

    void addForm(int row, int cell, std::string_view text) {
        // Variants in one cell ("ма\"тері, ма\"тір") give one entry each.
        std::size_t start = 0;
        // The test is <= so that empty text and a trailing comma end cleanly: for "a," the second
        // round takes an empty piece at 2, which addVariant drops, and start becomes 3.
        while (start <= text.size()) {
            std::size_t end = text.find_first_of(",;", start);
            if (end == std::string_view::npos) end = text.size();
            addVariant(row, cell, text.substr(start, end - start));
            start = end + 1;
        }
    }
    void addVariant(int row, int cell, std::string_view variant) {
        // The variant goes through the search's own code and is then packed, so it is stored in
        // the form the key bytes have in the file. Text that yields no code makes no entry.
        const std::string code = PackCode(render::SearchCode(std::string(variant)));
        if (code.empty()) return;
        entries.push_back({static_cast<std::uint32_t>(arena.size()),
                           static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(cell),
                           static_cast<std::uint8_t>(code.size())});
        arena += code;
    }

    bool readNom(Clock::time_point deadline) {
        // When the old file was there, unlink succeeds and the method returns with set still null;
        // the next call comes here again, has nothing left to delete and opens the table.
        if (!set) {
            // A stale file is of no use; it goes first, in a step of its own.
            if (::unlink(outputPath.c_str()) == 0) return false;
            rows.assign(static_cast<std::size_t>(rowCount), RowInfo{});
            set = std::make_unique<db::CRecordset>(kNomType);
            set->Open("nom");
        }
        for (int n = 0; !set->IsEOF(); ++n) {
            // IDs count from 1 and rows from 0. The ID decides the row, not the place in the
            // table, so records may come in any order.
            const int row = set->Long(kId) - 1;
            if (row >= 0 && row < rowCount && !rows[std::size_t(row)].present) {
                RowInfo& r = rows[static_cast<std::size_t>(row)];
                r.present = true;
                r.article = set->Long(kArticle);
                r.homonym = set->Long(kHomonym);
                r.type = set->Long(kType);
                r.feminine = set->Text(kGram) == "\xE6";  // ж
                const std::string& note = set->Text(kNote);
                r.note = note == "pl"   ? Note::Pl
                         : note == "f0" ? Note::F0
                         : note == "lt" ? Note::Lt
                                        : Note::None;
                r.name = set->Text(kHeadword);
                r.code = PackCode(set->Text(kDigit));
                // Types 31 to 52 have no paradigm table to supply forms, so the headword itself is
                // the form. It goes in whole, not split at commas as table cells are.
                if (r.type >= 31 && r.type <= 52) addVariant(row, kIndeclinableCell, r.name);
            }
            ++nomRead;
            set->MoveNext();
            // The check comes after MoveNext, so a break leaves the set on the first unread
            // record. The clock is read once in 64 records to keep it cheap.
            if (n % 64 == 63 && Clock::now() >= deadline) break;
        }
        // Reading "nom" is the first 45 percent. The cap holds it there if the table has more
        // records than rowCount, since skipped records count too.
        percent = std::min(45, 45 * nomRead / std::max(1, rowCount));
        if (!set->IsEOF()) return false;
        set.reset();
        return true;
    }

    // The inflecting rows by article number, for the paradigm records to find.
    bool indexArticles(Clock::time_point deadline) {
        // The first call only fills the list and returns; sorting begins with the next. The list
        // must be complete before the sorter is made, because the sorter works on it in place.
        if (!articleSorter) {
            for (std::size_t row = 0; row < rows.size(); ++row) {
                const RowInfo& r = rows[row];
                if (!r.present || r.type < 1 || r.type > db::kParadigmTypeCount) continue;
                articleRows.emplace_back(r.article, static_cast<int>(row));
            }
            inflectingRows = articleRows.size();
            articleSorter = std::make_unique<SlicedSort<std::pair<std::int32_t, int>, std::less<>>>(
                articleRows, std::less<>{});
            return false;
        }
        if (!articleSorter->step(deadline)) return false;
        articleSorter.reset();
        return true;
    }

    void addRecord(int typeCode) {
        const render::ParadigmType& type = *render::FindParadigmType(typeCode);
        const std::int32_t article = set->Long(columnOfField(1));
        // The comparison looks at the article alone, so the -1 beside it has no effect. The result
        // is all rows sharing the article number, in row order.
        auto range = std::equal_range(
            articleRows.begin(), articleRows.end(), std::pair<std::int32_t, int>(article, -1),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it) {
            const int row = it->second;
            RowInfo& r = rows[static_cast<std::size_t>(row)];
            // Homonyms may share an article while inflecting by different tables; only the rows of
            // the table being read take forms from this record.
            if (r.type != typeCode) continue;
            // The page prints the paradigm's own headword.
            if (!set->Text(columnOfField(2)).empty()) r.name = set->Text(columnOfField(2));
            // The cell number k is the one kept in the entry; type.column(k) is the field it is
            // printed from, and columnOfField turns that into the place in the projection.
            for (int k = 1; k <= type.formCount; ++k)
                addForm(row, k, set->Text(columnOfField(type.column(k))));
            // Footnote forms, where the page's footnote shows them.
            using render::FootnoteRule;
            if (type.footnote == FootnoteRule::Noun && r.note == Note::Pl)
                addForm(row, kFootnoteCell, set->Text(columnOfField(render::kNounFootnoteColumn)));
            else if (type.footnote == FootnoteRule::SurnameA && r.note == Note::F0)
                addForm(row, kFootnoteCell,
                        set->Text(columnOfField(render::kSurnameAFootnoteColumn)));
            else if (type.footnote == FootnoteRule::SurnameB && r.note == Note::Lt) {
                // This footnote names two forms, so each gets a cell of its own and a look-up can
                // tell them apart.
                addForm(row, kFootnoteCell,
                        set->Text(columnOfField(render::kSurnameBFemaleFormColumn)));
                addForm(row, kMaidenFootnoteCell,
                        set->Text(columnOfField(render::kSurnameBMaidenFormColumn)));
            }
        }
        ++tableRecordsRead;
    }

    bool readTables(Clock::time_point deadline) {
        while (table <= db::kParadigmTypeCount) {
            if (!set) {
                set = std::make_unique<db::CRecordset>(projection(table).type);
                set->Open(db::paradigmTable(table).table);
            }
            for (int n = 0; !set->IsEOF(); ++n) {
                addRecord(table);
                set->MoveNext();
                if (n % 32 == 31 && Clock::now() >= deadline) break;
            }
            // The tables take the percent from 45 to 90. With 1000 inflecting rows and 200 records
            // read it is 45 + 9 = 54. The inner limits keep it at 90 or less and avoid dividing by
            // zero.
            percent = 45 + static_cast<int>(45 * std::min(tableRecordsRead, inflectingRows) /
                                            std::max<std::size_t>(1, inflectingRows));
            if (!set->IsEOF()) return false;
            set.reset();
            ++table;
            // If the table just finished was the last, the phase is over even though the time is
            // up.
            if (Clock::now() >= deadline) return table > db::kParadigmTypeCount;
        }
        return true;
    }

    bool sortEntries(Clock::time_point deadline) {
        if (!sorter) {
            // The comparison reads the codes through the arena, which must not change from here
            // on. Nothing adds forms after the tables are read.
            sorter = std::make_unique<SlicedSort<Entry, ByCode>>(entries, ByCode{&arena});
            for (std::size_t w = 2048; w < entries.size(); w *= 2) ++expectedPasses;
        }
        const bool sorted = sorter->step(deadline);
        percent = 90 + 8 * std::min(sorter->passes(), expectedPasses) / std::max(1, expectedPasses);
        // Dropping the sorter frees its scratch copy of the entries before the next parts are
        // built.
        if (sorted) sorter.reset();
        return sorted;
    }

    // Turns the sorted entries into the keys, pool and entries parts. Suppose code A stands at row
    // 1 cell 1 twice and at row 2 cell 3, and code B at row 1 cell 2. The entries become 257, 515,
    // 258; A's key starts at entry 0 and B's at 2.
    bool collect(Clock::time_point deadline) {
        const ByCode less{&arena};
        for (int n = 0; collected < entries.size(); ++n, ++collected) {
            const Entry& e = entries[collected];
            if (collected > 0) {
                const Entry& p = entries[collected - 1];
                // In sorted order an entry that is not greater than the one before is equal to it
                // in code, row and cell.
                if (!less(p, e)) continue;  // the same form twice in one cell
            }
            const bool newKey = collected == 0 || codeDiffers(entries[collected - 1], e);
            if (newKey) {
                keys.push_back({static_cast<std::uint32_t>(pool.size()),
                                static_cast<std::uint32_t>(outEntries.size())});
                pool.append(arena, e.codeOffset, e.codeLength);
            }
            outEntries.push_back(e.rowCell);
            if (n % 4096 == 4095 && Clock::now() >= deadline) {
                // The return skips the loop's own increment. Without this line the next call would
                // take the same entry again and store it twice.
                ++collected;
                return collected >= entries.size();
            }
        }
        return true;
    }
    bool codeDiffers(const Entry& a, const Entry& b) const {
        return a.codeLength != b.codeLength ||
               std::memcmp(arena.data() + a.codeOffset, arena.data() + b.codeOffset,
                           a.codeLength) != 0;
    }

    // The file's parts in order, laid out once the entries are collected.
    Header header{};
    std::vector<RowRecord> records;
    std::string names, codes;
    std::vector<std::string_view> pieces;
    std::size_t piece = 0, pieceDone = 0;
    std::string temp;
    int fd = -1;
    std::unique_ptr<RunningChecksum> checksum;

    std::size_t laidOut = 0;

    // The row records, names and codes, then the parts' places; true when done.
    bool layOut(Clock::time_point deadline) {
        // Has an effect only on the first call; after a pause the size is already right and the
        // records filled so far stay.
        records.resize(rows.size());
        for (std::size_t& i = laidOut; i < rows.size(); ++i) {
            if (i % 4096 == 4095 && Clock::now() >= deadline) return false;
            const RowInfo& r = rows[i];
            // The record keeps each length in one byte, so the name and the code are cut at 255
            // bytes to match.
            const std::string_view name = std::string_view(r.name).substr(0, 255);
            const std::string_view code = std::string_view(r.code).substr(0, 255);
            records[i] = {static_cast<std::uint32_t>(names.size()),
                          static_cast<std::uint32_t>(codes.size()),
                          r.article,
                          r.homonym,
                          static_cast<std::uint8_t>(name.size()),
                          static_cast<std::uint8_t>(code.size()),
                          static_cast<std::uint8_t>(std::clamp(r.type, 0, 255)),
                          static_cast<std::uint8_t>(r.feminine ? kFeminineFlag : 0)};
            names += name;
            codes += code;
        }
        rows.clear();
        rows.shrink_to_fit();
        // The closing key: a code's length and its number of entries are found by subtracting from
        // the next key, and this gives the last real key a next one. It is left out of keyCount
        // below.
        keys.push_back({static_cast<std::uint32_t>(pool.size()),
                        static_cast<std::uint32_t>(outEntries.size())});

        Header& h = header;
        checked_file::StampHeader(h, kMagic, kVersion, source);
        h.rowCount = static_cast<std::uint32_t>(rowCount);
        h.keyCount = static_cast<std::uint32_t>(keys.size() - 1);
        h.entryCount = static_cast<std::uint32_t>(outEntries.size());
        h.namesSize = names.size();
        h.codesSize = codes.size();
        h.poolSize = pool.size();

        static constexpr char kZeros[8] = {};
        std::uint64_t at = 0;
        // Notes where the part starts, then pads with zeros to the next multiple of 8: a 13-byte
        // part is followed by 3 zeros. The pieces are views, so the strings and vectors behind
        // them must not change until they are written.
        auto add = [&](std::string_view bytes, std::uint64_t* offset) {
            if (offset) *offset = at;
            pieces.push_back(bytes);
            at += bytes.size();
            if (at % 8) {
                pieces.emplace_back(kZeros, 8 - at % 8);
                at += 8 - at % 8;
            }
        };
        auto bytesOf = [](const auto& v) {
            return std::string_view(reinterpret_cast<const char*>(v.data()),
                                    v.size() * sizeof(v[0]));
        };
        // The offsets are filled in after this view is taken, which works because it points at the
        // header itself and nothing is written before the next phase.
        add({reinterpret_cast<const char*>(&header), sizeof header}, nullptr);
        add(source.databasePath, &h.pathOffset);
        add(bytesOf(records), &h.rowsOffset);
        add(names, &h.namesOffset);
        add(codes, &h.codesOffset);
        add(bytesOf(keys), &h.keysOffset);
        add(pool, &h.poolOffset);
        // The last part ends the file unpadded.
        h.entriesOffset = at;
        pieces.push_back(bytesOf(outEntries));
        h.fileSize = at + pieces.back().size();
        checksum = std::make_unique<RunningChecksum>(h.fileSize);
        return true;
    }

    // Writes the pieces a megabyte at a time into the temporary file; true
    // when the file is complete and in place.
    bool write(Clock::time_point deadline) {
        if (fd < 0) fd = checked_file::CreateTemporaryBeside(outputPath, temp);
        constexpr std::size_t kChunk = 1 << 20;
        while (piece < pieces.size()) {
            const std::string_view p = pieces[piece];
            const std::size_t n = std::min(kChunk, p.size() - pieceDone);
            writeAll(p.data() + pieceDone, n);
            // The checksum must see the same bytes in the same order as the file, padding
            // included.
            checksum->update(reinterpret_cast<const unsigned char*>(p.data() + pieceDone), n);
            pieceDone += n;
            if (pieceDone == p.size()) {
                ++piece;
                pieceDone = 0;
            }
            // Checked after a chunk, so every call moves forward; when the last piece is out the
            // method goes on to finish the file whatever the time.
            if (Clock::now() >= deadline && piece < pieces.size()) return false;
        }
        // The checksum is known only after all the pieces have passed, so the header, written
        // first, is written again at offset 0.
        header.checksum = checksum->finish();
        if (::pwrite(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
            fail("cannot write");
        const int closing = fd;
        // Cleared before the hand-over, so that abandon() neither closes the descriptor a second
        // time nor deletes the temporary name.
        fd = -1;
        checked_file::PutInPlace(closing, temp, outputPath);
        return true;
    }
    void writeAll(const char* data, std::size_t length) {
        if (!checked_file::WriteAll(fd, data, length)) fail("cannot write");
    }
    [[noreturn]] void fail(const char* what) {
        abandon();
        throw FileError(temp, what);
    }
    // Leaves no temporary file behind.
    void abandon() {
        // fd is open only while the temporary file is unfinished, so calling this again, or after
        // success, does nothing.
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
            ::unlink(temp.c_str());
        }
    }
    ~State() { abandon(); }
};

FormIndexBuilder::FormIndexBuilder(FormIndexSource source, int rowCount, std::string outputPath)
    : m_state(std::make_unique<State>()) {
    // Row numbers must fit the 24 bits above the cell in an entry. The check comes before
    // outputPath is moved from, since the message needs it.
    if (rowCount < 0 || rowCount >= kMaxFormIndexRows)
        throw FileError(outputPath, "too many rows for the form index");
    m_state->source = std::move(source);
    m_state->rowCount = rowCount;
    m_state->outputPath = std::move(outputPath);
}

// Defined here, where State is complete; unique_ptr could not delete it from the header.
FormIndexBuilder::~FormIndexBuilder() = default;

bool FormIndexBuilder::done() const { return m_state->phase == State::Phase::Done; }

int FormIndexBuilder::percent() const { return m_state->percent; }

bool FormIndexBuilder::Step(Clock::duration budget) {
    State& s = *m_state;
    using Phase = State::Phase;
    const Clock::time_point deadline = Clock::now() + budget;
    try {
        // One step a phase, in the order of Phase.
        static constexpr std::array kSteps = {
            &State::readNom, &State::indexArticles, &State::readTables, &State::sortEntries,
            &State::collect, &State::layOut,        &State::write};
        static_assert(kSteps.size() == static_cast<std::size_t>(Phase::Done));
        while (s.phase != Phase::Done) {
            // A phase may return false with time left, for instance after deleting the old file.
            // So false means only "call again", not that the budget is spent.
            if (!(s.*kSteps[static_cast<std::size_t>(s.phase)])(deadline)) return false;
            s.phase = static_cast<Phase>(static_cast<int>(s.phase) + 1);
            if (s.phase == Phase::Done)
                s.percent = 100;
            else if (Clock::now() >= deadline)
                return false;
        }
        return true;
    } catch (...) {
        // After a failure the table is closed, the temporary file removed and the phase set to
        // Done. A later Step then returns true at once, so it is the exception, not done(), that
        // tells the caller the build failed.
        s.set.reset();
        s.abandon();
        s.phase = Phase::Done;
        throw;
    }
    return true;
}

void BuildFormIndex(const FormIndexSource& source, int rowCount, const std::string& outputPath,
                    const std::function<void(int)>& progress) {
    FormIndexBuilder builder(source, rowCount, outputPath);
    // Starts below every real percent, so that 0 is reported too.
    int shown = -1;
    while (!builder.Step(std::chrono::milliseconds(100))) {
        if (progress && builder.percent() != shown) progress(shown = builder.percent());
    }
    // The Step that finishes returns true and skips the loop body, so 100 is reported here.
    if (progress && shown != 100) progress(100);
}

}  // namespace kelmar::index

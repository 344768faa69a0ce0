// The road of a lookup: what the word list does once a row is selected, from
// reading the row's article number to the page of the current dictionary.
// Core only: the GUI plugs in the view (through PageFiles) and the wait cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/record_types.h"
#include "index/index_files.h"
#include "render/page_files.h"

namespace kelmar::render {

// The dictionary mode: the upper-case Windows-1251 letter of the dictionary.
enum class DictionaryMode : unsigned char {
    Paradigm = 0xCF,       // П
    Transcription = 0xD2,  // Т
    Phraseology = 0xD4,    // Ф
    Synonyms = 0xD1,       // С
    Antonyms = 0xC0,       // А
};

class LookupRoad {
public:
    // All three are owned by the caller and must outlive the road. The record
    // sets must have been opened (OpenParadigmSets) before the first selection.
    LookupRoad(index::IndexFiles& index, db::RecordSets& records, PageFiles& pages);

    // Called with true/false to turn the wait cursor on/off; may be empty.
    void setWaitCursor(WaitCursorFn fn) { m_waitCursor = std::move(fn); }

    // Column-2 text of a row in Windows-1251: "\xD4" (Ф), "\xD1" (С) or the Latin
    // "A" when the row has an article in that dictionary; empty otherwise and
    // always empty in paradigm and transcription mode.
    std::string CellMark(int row, DictionaryMode mode) const;

    // Row selection: the column-2 mark, the row's article number made current,
    // CNom filtered by "Field1 = n" and re-queried, then the composer of the
    // mode (or the empty page in Ф/С/А without an article). Index, database
    // and file errors propagate (kelmar::FileError, kelmar::DatabaseError);
    // the current article number is then already the new one, and the wait
    // cursor is off again (no page will load to turn it off).
    void SelectRow(int row, DictionaryMode mode);

    // The search's core: the row to select for a typed text (Windows-1251), or
    // nothing when the text's first Ukrainian letter is the soft sign. A text
    // without Ukrainian letters gives the current record's row; a text past
    // every headword gives the last row. Only the first 99 letters count.
    // Leaves CNom on the found record; past every headword it stays on the
    // record that was current. Throws kelmar::DatabaseError.
    std::optional<int> SearchRow(const std::string& windows1251Text);

    // 1 and "1" before the first selection.
    std::int32_t currentArticle() const { return m_article; }
    const std::string& currentArticleText() const { return m_articleText; }
    // CNom.ID - 1: the row of the record the last re-query made current.
    int currentRecordRow() const;

private:
    void compose(int row, DictionaryMode mode, const WaitCursorFn& cursor);

    index::IndexFiles& m_index;
    db::RecordSets& m_records;
    PageFiles& m_pages;
    WaitCursorFn m_waitCursor;
    std::int32_t m_article = 1;
    std::string m_articleText = "1";
};

// The letter code of a Windows-1251 text (two digits per Ukrainian letter),
// cut to the first 99 letters.
std::string SearchCode(const std::string& windows1251Text);

}  // namespace kelmar::render

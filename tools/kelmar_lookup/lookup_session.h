// A look-up session: the index files, the page templates and the database
// opened once, then any number of pages by the program's own road, composed
// in memory. kelmar-lookup runs one per process; a server keeps one open and
// answers every request from it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"
#include "render/page_files.h"

namespace kelmar::lookup {

// A file the session needs is missing or cannot be opened; the message says
// which.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LookupSession {
public:
    // programDir holds the index files, cdDir the database (tavena.mdb); a
    // trailing '/' is optional. The index files are opened shared, so a
    // running program beside the session is not disturbed. An SQLite
    // database is read through the sqlite3 C API on one connection for every
    // record set of the session; any other (an Access file) through ODBC by
    // the file's path, never the user's data source. Throws SessionError, and
    // DatabaseError when the database cannot be opened.
    LookupSession(const std::string& programDir, const std::string& cdDir);
    ~LookupSession();
    LookupSession(const LookupSession&) = delete;
    LookupSession& operator=(const LookupSession&) = delete;

    index::IndexFiles& index() { return m_index; }
    int rowCount() const { return m_index.rowCount(); }
    const std::string& database() const { return m_database; }
    const std::string& programDir() const { return m_programDir; }
    // The road the session's record sets read (for record sets of the same
    // process that should share its connection: db::UseProcessDatabase).
    const db::DatabaseRoad& databaseRoad() const { return m_road; }

    // The row the program's search lands on for a word typed in UTF-8 (stress
    // marks and apostrophes as a user types them), or nullopt when it selects
    // none. Throws DatabaseError.
    std::optional<int> searchRow(std::string_view typedUtf8);
    // The same for a spelling already in Windows-1251.
    std::optional<int> searchRowSpelt(const std::string& windows1251);

    // The page of a row (0 .. rowCount() - 1, else std::out_of_range) in a
    // dictionary, UTF-8 HTML byte for byte as the program writes it, or
    // nullptr when the road shows none (the headword's phraseological units
    // are missing). Valid until the next call. Each record set is opened at
    // its first use and then only re-queried. Throws DatabaseError, FileError.
    const std::string* page(int row, render::DictionaryMode mode);

    // Opens every paradigm set now, as the program does at start (for a run
    // over every row).
    void openParadigmSets();

private:
    void openHeadwords();

    std::string m_programDir, m_database;
    db::DatabaseRoad m_road;
    db::RecordSets m_records;
    index::IndexFiles m_index;
    render::PageFiles m_pages;
    render::LookupRoad m_lookupRoad{m_index, m_records, m_pages};
    const std::string* m_shown = nullptr;
    bool m_paradigmSetsOpen = false;
};

}  // namespace kelmar::lookup

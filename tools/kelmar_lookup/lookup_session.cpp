/*
 * Keeps one set of open files and tables behind many page requests. The constructor checks the
 * files, binds the record sets to one database road and registers a view that notes where a
 * composed page lies; page() clears that note, lets the look-up road select the row and returns
 * what the view noted. The headword table opens on first use, so the searches and page() call
 * openHeadwords() first.
 */
#include "tools/kelmar_lookup/lookup_session.h"

#include <unistd.h>

#include "core/strings.h"
#include "core/text_input.h"
#include "db/data_source.h"
#include "render/template_store.h"

namespace kelmar::lookup {

namespace {

// The template store is the process's: loaded by the first session, freed
// by the last.
int s_sessions = 0;

}  // namespace

LookupSession::LookupSession(const std::string& programDir, const std::string& cdDir)
    : m_programDir(WithSlash(programDir)),
      m_database(WithSlash(cdDir) + db::kDatabaseFileName),
      m_pages(render::PageFiles::InMemory{}) {
    if (access(m_database.c_str(), R_OK) != 0) throw SessionError("missing file " + m_database);
    if (!m_index.Open(m_programDir, index::IndexFiles::Locking::Shared))
        throw SessionError("cannot open the index files in " + m_programDir);
    m_road = db::OpenDatabaseFile(m_database);
    m_records.UseDatabase(m_road);
    // Counted only after the checks above: a constructor that throws runs no destructor, so a
    // session counted earlier would keep the templates from being released.
    if (s_sessions++ == 0) render::LoadTemplates();
    m_pages.setView([this](const std::string&) { m_shown = &m_pages.memoryPage(); });
}

LookupSession::~LookupSession() {
    if (--s_sessions == 0) render::ReleaseTemplates();
}

void LookupSession::openHeadwords() {
    if (!m_records.CNom.IsOpen()) m_records.CNom.Open("nom");
}

void LookupSession::openParadigmSets() {
    db::OpenParadigmSets(m_records);
    m_paradigmSetsOpen = true;
}

std::optional<int> LookupSession::searchRow(std::string_view typedUtf8) {
    openHeadwords();
    return searchRowSpelt(text::TypedToWindows1251Utf8(typedUtf8));
}

std::optional<int> LookupSession::searchRowSpelt(const std::string& windows1251) {
    openHeadwords();
    return m_lookupRoad.SearchRow(windows1251);
}

const std::string* LookupSession::page(int row, render::DictionaryMode mode) {
    if (row < 0 || row >= rowCount()) throw std::out_of_range("row " + std::to_string(row));
    openHeadwords();
    if (mode == render::DictionaryMode::Paradigm && !m_paradigmSetsOpen) {
        // Only the paradigm table of the headword's type, opened when it is
        // first needed: a start reads one table, not fifteen.
        db::CRecordset& nom = m_records.CNom;
        // The headword table is narrowed to the row's article and re-queried before its type is
        // read; a type without a record set gives null below and opens nothing.
        nom.SetFilter(db::articleFilter(m_index.ReadArticleNumber(row)));
        nom.Requery();
        const int type = nom.Long(db::nom::Field5);
        if (db::CRecordset* set = m_records.paradigm(type); set && !set->IsOpen())
            set->Open(db::paradigmTable(type).table);
    }
    // Without this, a row for which the road shows nothing would return the page of the call
    // before.
    m_shown = nullptr;
    m_lookupRoad.SelectRow(row, mode);
    return m_shown;
}

}  // namespace kelmar::lookup

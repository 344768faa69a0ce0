#include "render/lookup_road.h"

#include "core/letter_code.h"
#include "render/compose_context.h"
#include "render/paradigm_page.h"
#include "render/phraseology_page.h"
#include "render/relation_pages.h"
#include "render/transcription_page.h"

namespace kelmar::render {
namespace {

// The search code buffer holds 200 bytes: the codes of 99 letters.
constexpr std::size_t kMaxCodeLetters = 99;
// The code of the soft sign, which begins no headword.
constexpr std::string_view kSoftSignCode = "31";

struct ArticleDictionary {
    DictionaryMode mode;
    index::Dictionary dictionary;
    const char* mark;  // Windows-1251
};

// Antonyms are marked with the Latin capital A, not the Cyrillic letter.
constexpr ArticleDictionary kArticleDictionaries[] = {
    {DictionaryMode::Phraseology, index::Dictionary::Phraseology, "\xD4"},
    {DictionaryMode::Synonyms, index::Dictionary::Synonyms, "\xD1"},
    {DictionaryMode::Antonyms, index::Dictionary::Antonyms, "A"},
};

const ArticleDictionary* articleDictionary(DictionaryMode mode) {
    for (const auto& d : kArticleDictionaries)
        if (d.mode == mode) return &d;
    return nullptr;
}

}  // namespace

std::string SearchCode(const std::string& windows1251Text) {
    std::string code = LetterCode(windows1251Text);
    if (code.size() > 2 * kMaxCodeLetters) code.resize(2 * kMaxCodeLetters);
    return code;
}

LookupRoad::LookupRoad(index::IndexFiles& index, db::RecordSets& records, PageFiles& pages)
    : m_index(index), m_records(records), m_pages(pages) {}

std::string LookupRoad::CellMark(int row, DictionaryMode mode) const {
    const ArticleDictionary* d = articleDictionary(mode);
    if (!d || !m_index.HasDictionaryArticle(row, d->dictionary)) return {};
    return d->mark;
}

int LookupRoad::currentRecordRow() const { return m_records.CNom.Long(db::nom::ID) - 1; }

void LookupRoad::SelectRow(int row, DictionaryMode mode) {
    // A page that is never shown never turns the cursor off: when an error
    // abandons the selection, the levels still on are taken back here.
    int levelsOn = 0;
    const WaitCursorFn cursor = [this, &levelsOn](bool on) {
        levelsOn += on ? 1 : -1;
        if (m_waitCursor) m_waitCursor(on);
    };
    try {
        compose(row, mode, cursor);
    } catch (...) {
        for (; levelsOn > 0; --levelsOn)
            if (m_waitCursor) m_waitCursor(false);
        throw;
    }
}

void LookupRoad::compose(int row, DictionaryMode mode, const WaitCursorFn& cursor) {
    cursor(true);
    const std::string mark = CellMark(row, mode);
    m_article = m_index.ReadArticleNumber(row);
    m_articleText = std::to_string(m_article);
    m_records.CNom.SetFilter(db::articleFilter(m_article));
    m_records.CNom.Requery();
    cursor(false);

    ComposeContext context{m_pages, m_records, m_index, cursor};
    switch (mode) {
        case DictionaryMode::Paradigm:
            ShowParadigm(context, m_article);
            return;
        case DictionaryMode::Transcription:
            ShowTranscription(context, row);
            return;
        case DictionaryMode::Phraseology:
        case DictionaryMode::Synonyms:
        case DictionaryMode::Antonyms:
            break;
    }
    if (mark.empty()) {
        WriteEmptyPage(m_pages);
    } else if (mode == DictionaryMode::Phraseology) {
        ShowPhraseology(context, m_article);
    } else if (mode == DictionaryMode::Synonyms) {
        ShowSynonyms(context, m_article);
    } else {
        ShowAntonyms(context, m_article);
    }
}

std::optional<int> LookupRoad::SearchRow(const std::string& windows1251Text) {
    const std::string code = SearchCode(windows1251Text);
    if (code.starts_with(kSoftSignCode)) return std::nullopt;
    int row;
    if (code.empty()) {
        row = currentRecordRow();
    } else {
        db::CRecordset& nom = m_records.CNom;
        std::string previous = nom.Filter();
        nom.SetFilter(*db::searchFilter(code));  // the code holds digits only
        nom.Requery();
        if (nom.IsEOF()) {
            // Past every headword: the nearest headword is the last one. The
            // current headword record stays the one it was, so that a
            // dictionary switch still finds the selected row.
            nom.SetFilter(std::move(previous));
            nom.Requery();
            row = m_index.rowCount() - 1;
        } else {
            row = nom.Long(db::nom::ID) - 1;
        }
    }
    if (row < 0 || row >= m_index.rowCount()) return std::nullopt;
    return row;
}

}  // namespace kelmar::render

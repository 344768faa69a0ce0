/*
 * Turns source headword blocks into rows, converting text to the stored encoding and checking each
 * block against its paradigm type. CompileHeadwords makes one HeadwordCompiler per block; its run
 * method fills the row field by field and continues past errors, so one pass can report several
 * mistakes in a block. A row with an error is dropped, and the entry in diags tells the caller.
 * Types found in the paradigm table have their cells placed by forms, while types 31..52 go to
 * noForms, which rejects inflected material.
 */
#include <algorithm>
#include <charconv>

#include "index/index_format.h"
#include "render/paradigm_layouts.h"
#include "tools/tavena_build/compiler.h"
#include "tools/tavena_build/stored_text.h"

namespace kelmar::builder {

// Returns the highest column in use plus one, or 0 for an unknown type: a highest column of 9
// gives 10. The maximum runs over all forms, so columns need not ascend with k.
int ParadigmColumnCount(int typeCode) {
    const render::ParadigmType* t = render::FindParadigmType(typeCode);
    if (!t) return 0;
    // The last column is the last form or the last footnote column.
    int last = 0;
    for (int k = 1; k <= t->formCount; ++k) last = std::max(last, t->column(k));
    switch (t->footnote) {
        case render::FootnoteRule::Noun:
            last = std::max(last, render::kNounFootnoteColumn);
            break;
        case render::FootnoteRule::SurnameA:
            last = std::max(last, render::kSurnameAFootnoteColumn);
            break;
        case render::FootnoteRule::SurnameB:
            last = std::max(
                {last, render::kSurnameBFemaleFormColumn, render::kSurnameBMaidenFormColumn});
            break;
        case render::FootnoteRule::None:
            break;
    }
    return last + 1;
}

const char* ParadigmTableName(int typeCode) {
    const render::ParadigmType* t = render::FindParadigmType(typeCode);
    return t ? t->table : nullptr;
}

namespace {

constexpr std::size_t kMaxText = 255;     // any stored text column
constexpr std::size_t kMaxHeadword = 99;  // decoded text of the headword index

bool isIndeclinable(int type) { return type >= 31 && type <= 52; }

// Succeeds only when a number fills the whole string: «12a» stops before end, «-3» parses but is
// negative, and an empty string, a leading space or a plus sign fails in from_chars.
bool parseNumber(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 0;
}

class HeadwordCompiler {
public:
    HeadwordCompiler(const SourceHeadword& w, Diagnostics& diags) : m_w(w), m_diags(diags) {}

    bool run(Row& row) {
        row.file = m_w.file;
        row.line = m_w.line;
        if (store(m_w.word, m_w.line, "headword", row.headword)) {
            // Measured in stored bytes, after store has applied the wider limit of 255: a headword
            // of 120 bytes passes there and fails here.
            if (row.headword.size() > kMaxHeadword)
                error(m_w.line, "headword longer than 99 characters");
            // The word list removes nine stress marks; a tenth would show as a quote.
            if (std::count(row.headword.begin(), row.headword.end(), '"') > 9)
                error(m_w.line, "headword with more than nine stress marks");
        }
        number(m_w.homonym, "homonym", row.homonym);
        // A type that is not a number is reported inside number, which returns false, so the
        // unknown type message is not added to it.
        if (!m_w.type.given()) {
            error(m_w.line, "no type: line (paradigm type 1..15 or 31..52)");
        } else if (number(m_w.type, "type", row.type) && !render::FindParadigmType(row.type) &&
                   !isIndeclinable(row.type)) {
            error(m_w.type.line,
                  "unknown paradigm type " + m_w.type.text + " (1..15 inflect, 31..52 do not)");
            row.type = 0;
        }
        storeField(m_w.gram, "gram", row.gram);
        storeField(m_w.note, "note", row.note);
        storeField(m_w.comment, "comment", row.comment);
        transcription(row.transcription);
        for (const SourcePhrase& p : m_w.phrases) {
            UnitLink unit{{}, p.article, p.line};
            if (store(p.unit, p.line, "phrase", unit.text)) row.units.push_back(std::move(unit));
        }
        for (const Located& s : m_w.synonyms) row.synonyms.push_back({s.text, s.line});
        for (const Located& a : m_w.antonyms) row.antonyms.push_back({a.text, a.line});
        if (const render::ParadigmType* t = render::FindParadigmType(row.type))
            forms(*t, row);
        else if (isIndeclinable(row.type))
            noForms(row.type);
        return m_ok;
    }

private:
    void error(int line, std::string message) {
        m_diags.add(m_w.file, line, std::move(message));
        m_ok = false;
    }

    // ToStored returns an empty string on success and otherwise the reason. Length is checked
    // after conversion because the limit counts stored bytes. By then out is already filled, so
    // callers must go by the result or by m_ok, not by whether out is empty.
    bool store(const std::string& utf8, int line, const char* what, std::string& out) {
        const std::string why = ToStored(utf8, out);
        if (!why.empty()) {
            error(line, std::string(what) + ": " + why);
            return false;
        }
        if (out.size() > kMaxText) {
            error(line, std::string(what) + " longer than 255 bytes in Windows-1251");
            return false;
        }
        return true;
    }

    void storeField(const Located& field, const char* what, std::string& out) {
        if (field.given()) store(field.text, field.line, what, out);
    }

    // False means absent or bad, and only the bad case adds an error. An absent field leaves out
    // untouched; a bad one resets it to 0, because a value over 1000000 has already been parsed
    // into it.
    bool number(const Located& field, const char* what, int& out) {
        if (!field.given()) return false;
        if (!parseNumber(field.text, out) || out > 1000000) {
            error(field.line, std::string(what) + ": «" + field.text + "» is not a number");
            out = 0;
            return false;
        }
        return true;
    }

    void transcription(std::string& out) {
        const Located& t = m_w.transcription;
        if (!t.given()) return;
        // The transcription stays in UTF-8 and does not go through store, so the limit counts
        // UTF-8 bytes and a two-byte letter counts twice.
        if (!IsValidUtf8(t.text))
            error(t.line, "transcription: not valid UTF-8");
        else if (t.text.size() > static_cast<std::size_t>(index::kMaxTranscriptionField))
            error(t.line, "transcription longer than 200 bytes");
        else
            out = t.text;
    }

    // The footnote fields a type may carry, and which note code needs them.
    struct FootnoteField {
        const Located SourceHeadword::*field;
        const char* key;
        int type;
        const char* note;
        int column;
    };

    void forms(const render::ParadigmType& t, Row& row) {
        // Columns from 2 up to the count minus one get a slot each: a count of 10 gives 8 slots,
        // and column 9 is slot 7. Hence the minus two wherever a column is stored.
        row.columns.assign(static_cast<std::size_t>(ParadigmColumnCount(t.typeCode) - 2), {});
        row.columns[0] = row.headword;  // Field2, the word at the top of the page
        // Holds the line where each cell was first given, 0 meaning not yet; k starts at 1, so
        // slot 0 is spare.
        std::vector<int> lineOfField(static_cast<std::size_t>(t.formCount) + 1, 0);
        for (const SourceForm& f : m_w.forms) {
            const int k = render::FieldOfKey(t.templateId, f.cell);
            if (k == 0) {
                error(f.line, "unknown cell «" + f.cell + "» for type " + std::to_string(row.type) +
                                  " (tavena-build --cells " + std::to_string(row.type) +
                                  " lists them)");
                continue;
            }
            if (lineOfField[k]) {
                error(f.line, "cell «" + f.cell + "» given twice (first on line " +
                                  std::to_string(lineOfField[k]) + ")");
                continue;
            }
            // Recorded before store, so that a form failing conversion is not also listed as
            // missing.
            lineOfField[k] = f.line;
            store(f.form, f.line, "form", row.columns[t.column(k) - 2]);
        }
        std::string missing;
        for (int k = 1; k <= t.formCount; ++k)
            if (!lineOfField[k])
                missing += (missing.empty() ? "«" : ", «") +
                           std::string(render::CellKey(t.templateId, k)) + "»";
        if (!missing.empty()) error(m_w.line, "forms missing: " + missing);

        // Type 15 has two entries, so the note lt needs both lt-form and lt-maiden, and each
        // absent one gets its own error.
        static const FootnoteField kFootnotes[] = {
            {&SourceHeadword::plForm, "pl-form", 1, "pl", render::kNounFootnoteColumn},
            {&SourceHeadword::f0Form, "f0-form", 2, "f0", render::kSurnameAFootnoteColumn},
            {&SourceHeadword::ltForm, "lt-form", 15, "lt", render::kSurnameBFemaleFormColumn},
            {&SourceHeadword::ltMaiden, "lt-maiden", 15, "lt", render::kSurnameBMaidenFormColumn},
        };
        for (const FootnoteField& f : kFootnotes) {
            const Located& value = m_w.*f.field;
            // For the right type a value is stored whatever the note says; the note only makes the
            // value required.
            if (value.given() && f.type != row.type) {
                error(value.line, std::string(f.key) + ": only for type " + std::to_string(f.type));
            } else if (value.given()) {
                store(value.text, value.line, f.key, row.columns[f.column - 2]);
            } else if (f.type == row.type && m_w.note.text == f.note) {
                error(m_w.note.line, std::string("note: ") + f.note + " needs " + f.key + ":");
            }
        }
    }

    // Reports each stray form or footnote at its own line and stores nothing, so row.columns stays
    // empty for these types.
    void noForms(int type) {
        for (const SourceForm& f : m_w.forms)
            error(f.line, "form for cell «" + f.cell + "», but type " + std::to_string(type) +
                              " does not inflect");
        const Located* footnotes[] = {&m_w.plForm, &m_w.f0Form, &m_w.ltForm, &m_w.ltMaiden};
        for (const Located* f : footnotes)
            if (f->given()) error(f->line, "footnote form, but the word does not inflect");
    }

    const SourceHeadword& m_w;
    Diagnostics& m_diags;
    bool m_ok = true;
};

}  // namespace

void CompileHeadwords(const std::vector<SourceHeadword>& words, std::vector<Row>& rows,
                      Diagnostics& diags) {
    rows.reserve(rows.size() + words.size());
    for (const SourceHeadword& w : words) {
        Row row;
        // A failed block adds no row, so positions in rows and words can differ.
        if (HeadwordCompiler(w, diags).run(row)) rows.push_back(std::move(row));
    }
}

}  // namespace kelmar::builder

/*
 * Turns the current headword record into an HTML page. ShowParadigm picks the route by type code:
 * an inflected word fills a copy of its template, token by token, from its paradigm record, while
 * an indeclinable one gets a short page put together from strings. Record text is Windows-1251 and
 * the literals here are UTF-8, so literals pass through cp before they are joined to record text,
 * and UkrToUtf8 converts the result for the page.
 */
#include "render/paradigm_page.h"

#include <array>
#include <cstring>

#include "core/cp1251.h"
#include "lintova/lintova.h"
#include "render/gram_label.h"
#include "render/page_text.h"
#include "render/paradigm_layouts.h"
#include "render/template_store.h"

namespace kelmar::render {
namespace {

// Both bounds are inclusive and must match the label array: 52 - 31 + 1 = 22 entries, with code 38
// at index 7.
constexpr int kFirstIndeclinable = 31;
constexpr int kLastIndeclinable = 52;

// Labels of the indeclinable types 31..52.
constexpr std::array<const char*, 22> kIndeclinableLabels = {
    "прислівник",
    "вигук",
    "сполучник",
    "частка",
    "прийменник",
    "присудкове слово",
    "вставне слово",
    "незмінне слово ",  // the trailing space reaches the page
    "абревіатура",
    "сполука",
    "дієприслівник",
    "займенник з часткою",
    "сполучник і частка",
    "сполучник і частки",
    "прислівник, сполучник і частка",
    "прислівник і частка",
    "числівник з прийменником",
    "іменник з прийменником",
    "прислівник з частками",
    "займенник з прийменником",
    "дієприслівник з часткою",
    "прислівник і частка",
};

// Footnote texts and the note codes that select them (Latin, compared whole).
constexpr const char* kNounFeminine = "* Але: дві, три, чотири ";
constexpr const char* kNounOther = "* Але: два, три, чотири ";
// Ends in a space because the stored form is appended directly.
constexpr const char* kSurnameA = "* Жіночі прізвища можуть також мати в усіх відмінках форму ";
constexpr const char* kSurnameBForms = "* В усіх відмінках жіноче прізвище має форму ";
constexpr const char* kSurnameBMaiden = ", дівоче - ";
constexpr const char* kSurnameBFixed =
    "* Жіночі прізвища цього типу як в однині, так і в множині не змінюються.";

// Allows a literal to be compared or joined with record text; mixing the two encodings in one
// string would garble the page.
std::string cp(const char* utf8) { return cp1251::FromUtf8(utf8); }

// The footnote in Windows-1251 for the paradigm record rs.
std::string footnote(FootnoteRule rule, const db::CRecordset& nom, const db::CRecordset& rs) {
    const std::string& note = nom.Text(db::nom::Field7);
    switch (rule) {
        case FootnoteRule::None:
            return {};
        case FootnoteRule::Noun:
            if (note != "pl") return {};
            // Field6 is compared in Windows-1251, so the literal is converted first. It decides
            // between "дві" and "два" in the note.
            return cp(nom.Text(db::nom::Field6) == cp("ж") ? kNounFeminine : kNounOther) +
                   rs.Text(kNounFootnoteColumn);
        case FootnoteRule::SurnameA:
            if (note != "f0") return {};
            return cp(kSurnameA) + rs.Text(kSurnameAFootnoteColumn);
        case FootnoteRule::SurnameB:
            // Unlike the other rules, a different note code still yields a footnote here, the
            // fixed sentence.
            if (note != "lt") return cp(kSurnameBFixed);
            return cp(kSurnameBForms) + rs.Text(kSurnameBFemaleFormColumn) + cp(kSurnameBMaiden) +
                   rs.Text(kSurnameBMaidenFormColumn);
    }
    return {};
}

// Homonym 0 means no number; 2 appends " 2". Space and digits are ASCII, so this works before
// conversion as well.
std::string withHomonym(std::string word, std::int32_t homonym) {
    if (homonym != 0) word += ' ' + std::to_string(homonym);
    return word;
}

// The page of a type 1..15 from its template and its paradigm record.
std::string paradigmPage(const ParadigmType& type, const std::string& tmpl,
                         const db::CRecordset& nom, const db::CRecordset& rs) {
    std::string page = tmpl;
    // An empty footnote still has to be substituted, as that removes the marker from the page.
    Substitute(page, "*[text]", UkrToUtf8(footnote(type.footnote, nom, rs)));
    MakeGramLabel(nom, page);
    Substitute(page, "[(sem comment)]", UkrToUtf8(nom.Text(db::nom::Field4)));
    // The word comes from the paradigm record, its homonym number from the headword record.
    Substitute(page, "[WORD]", UkrToUtf8(withHomonym(rs.Text(2), nom.Long(db::nom::Field3))));
    // Ascending order: Field__1 is a prefix of Field__10..19 and comes first in
    // every template.
    for (int k = 1; k <= type.formCount; ++k)
        Substitute(page, "Field__" + std::to_string(k), UkrToUtf8(rs.Text(type.column(k))));
    return page;
}

}  // namespace

bool Substitute(std::string& page, std::string_view token, std::string_view value) {
    // SReplace works on NUL-terminated buffers sized by the caller for the
    // result; the page, pattern and value are copied into such buffers.
    std::string pattern(token);
    // Cut at the first NUL, where SReplace would stop reading, so that the size computed below
    // fits what is inserted.
    std::string replacement(value.substr(0, value.find('\0')));
    const std::size_t length = std::strlen(page.c_str());
    // Room for the worst case, in which the token adds nothing back: 100 bytes of page and 5 of
    // value need 106 with the NUL.
    page.resize(length + replacement.size() + 1, '\0');
    const int replaced = SReplace(page.data(), pattern.data(), replacement.data());
    // Drops the spare bytes; otherwise NULs would stay at the end of the page.
    page.resize(std::strlen(page.c_str()));
    return replaced != 0;
}

std::string_view IndeclinableLabel(int typeCode) {
    if (typeCode < kFirstIndeclinable || typeCode > kLastIndeclinable) return {};
    return kIndeclinableLabels[static_cast<std::size_t>(typeCode - kFirstIndeclinable)];
}

std::string IndeclinablePage(std::string_view headword, std::int32_t homonym,
                             std::string_view comment, int typeCode) {
    std::string page(kPageHead);
    page += "<font face=\"Arial\" size=\"2\">";
    page += "<h4 align=\"center\">";
    page += "<font color=\"#cc3300\">";
    page += UkrToUtf8(headword);
    if (homonym != 0) page += ' ' + std::to_string(homonym);
    page += "</font>";
    page += "<font color=\"#008080\">";
    page += "<span style=\"font-weight: 400\">";
    page += " - ";
    // A code outside the range leaves the label blank but still gives a page.
    if (typeCode >= kFirstIndeclinable && typeCode <= kLastIndeclinable)
        page += UkrToUtf8(
            cp(kIndeclinableLabels[static_cast<std::size_t>(typeCode - kFirstIndeclinable)]));
    page += "</span></font></h4>";
    // An empty comment leaves out the whole heading, not just its text.
    if (!comment.empty()) {
        page += "<h4 align=\"center\"><span style=\"FONT-WEIGHT: 400\"><i>";
        page += UkrToUtf8(comment);
        page += "</i></span></h4>";
    }
    page += "<hr><p align=\"center\">";
    page += UkrToUtf8(cp("незмінювана словникова одиниця"));
    page += "</p></body></html>";
    page += "</font></body> </html>";
    return page;
}

void ShowParadigm(ComposeContext& ctx, std::int32_t article) {
    if (ctx.waitCursor) ctx.waitCursor(true);
    const db::CRecordset& nom = ctx.records.CNom;
    const int typeCode = nom.Long(db::nom::Field5);

    // Stays empty when the type is unknown, or the record set, template or record is missing; the
    // test at the end relies on that.
    std::string page;
    if (const ParadigmType* type = FindParadigmType(typeCode)) {
        db::CRecordset* rs = ctx.records.paradigm(typeCode);
        const std::string& tmpl = Template(type->templateId);
        if (rs && !tmpl.empty()) {
            // The filter must be set before Requery, which selects the rows by it.
            rs->SetFilter(db::articleFilter(article));
            rs->Requery();
            // A headword without its paradigm record gets the empty page.
            if (!rs->IsEOF()) page = paradigmPage(*type, tmpl, nom, *rs);
        }
    } else if (typeCode >= kFirstIndeclinable && typeCode <= kLastIndeclinable) {
        page = IndeclinablePage(nom.Text(db::nom::Field2), nom.Long(db::nom::Field3),
                                nom.Text(db::nom::Field4), typeCode);
    }
    if (page.empty())
        WriteEmptyPage(ctx.pages);
    else
        ctx.pages.WritePage(page);
}

}  // namespace kelmar::render

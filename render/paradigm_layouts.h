// The paradigm tables as data: the thirteen template layouts (which form
// stands in which cell) and the fifteen paradigm types (which record set,
// template and columns feed a page).
//
// The templates in render/templates/ are generated from this table, the
// template tests read it, the builder maps source cell names through it and
// kelmar-lookup --text prints tables from it. All texts are UTF-8.
//
// Cell keys. Every value cell has a stable key made of the labels that locate
// it, joined by " / ":
//  - case tables (nouns, surnames, adjectives, pronouns, numerals):
//    "<row label> / <column label>", the column label being the lowest header
//    label above the cell ("родовий / однина", "орудний / жін. р.",
//    "місцевий / множина"); when that header cell is empty, the row label
//    alone ("давальний" in templates 161 and 172);
//  - verb tables:
//    * a cell in a labelled row: "<section> / <row label>", the section being
//      the last full-width header above ("МАЙБУТНІЙ ЧАС / 2 особа"); when the
//      row holds two one-row value cells side by side (the person rows, the
//      fixed "<>" cell counting), the column label "однина" or "множина"
//      follows ("Наказовий спосіб / 2 особа / однина"); the infinitive, above
//      every header, is "Інфінітив";
//    * a cell spanning rows (the past-tense plural): "<section> / <column
//      label>" ("МИНУЛИЙ ЧАС / множина"); so the gender rows are
//      "МИНУЛИЙ ЧАС / чол. р.", "МИНУЛИЙ ЧАС / жін. р.", ... as labelled;
//    * a cell filling a full-width row: the header above it, prefixed by
//      "<tense> / " when that header names no tense (contains no "ЧАС") and a
//      tense header stands above it ("ТЕПЕРІШНІЙ ЧАС / Дієприслівник",
//      "МИНУЛИЙ ЧАС / Дієприслівник").
// Labels are written as the layout gives them ("чол.р." in template 169,
// "чол. р." elsewhere). Keys are unique within a template.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmar::render {

enum class CellKind : unsigned char {
    Label,  // grey cell, bold blue text (may be empty)
    Value,  // one field placeholder
    Fixed,  // the value cell that always shows "<>"
};

inline constexpr std::string_view kFixedCellText = "<>";
inline constexpr std::string_view kFixedCellMarkup = "&lt;&gt;";

struct LayoutCell {
    CellKind kind = CellKind::Label;
    std::string text;  // label text; empty for value cells
    int field = 0;     // placeholder number of a value cell (Field__<field>)
    int colSpan = 1;
    int rowSpan = 1;
};
using LayoutRow = std::vector<LayoutCell>;

enum class TableKind : unsigned char { Cases, Verb };

struct TemplateLayout {
    int id = 0;
    std::string title;
    TableKind kind = TableKind::Cases;
    bool hyphen = false;  // the heading joins word and label by "-" instead of U+2013
    int fieldCount = 0;   // placeholders 1..fieldCount
    int columnCount = 0;  // grid columns of the table
    std::vector<LayoutRow> rows;
    std::vector<std::string> keys;  // keys[k - 1] is the key of Field__k
};

// The thirteen layouts in ascending id.
const std::vector<TemplateLayout>& TemplateLayouts();
// nullptr for an id that is not a template.
const TemplateLayout* FindTemplateLayout(int templateId);
// The key of Field__field in that template; empty when there is none.
std::string_view CellKey(int templateId, int field);
// The placeholder number of a key in that template; 0 when there is none.
int FieldOfKey(int templateId, std::string_view key);

// A cell placed on the table grid (rows and columns from 0).
struct PlacedCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int colSpan = 1;
    CellKind kind = CellKind::Label;
    std::string text;
    int field = 0;
};
// The cells of rows placed as a browser places them (spans push later cells
// of the rows below to the right).
std::vector<PlacedCell> PlaceCells(const std::vector<LayoutRow>& rows);
// The keys of the value cells among placed cells, by the rule above, as
// (field, key) pairs in the cells' order. Also used on tables read back from
// a rendered page.
std::vector<std::pair<int, std::string>> KeyCells(TableKind kind,
                                                  const std::vector<PlacedCell>& cells);

// Footnote rules of the paradigm pages.
enum class FootnoteRule : unsigned char {
    None,
    Noun,      // note code "pl": "* Але: дві|два, три, чотири " + Field18
    SurnameA,  // note code "f0": fixed text + Field25
    SurnameB,  // note code "lt": fixed text + Field18 + ", дівоче - " + Field19; else fixed text
};
// Stored columns that feed the footnotes (FieldN of the paradigm record).
inline constexpr int kNounFootnoteColumn = 18;        // CImen
inline constexpr int kSurnameAFootnoteColumn = 25;    // CPrizv
inline constexpr int kSurnameBFemaleFormColumn = 18;  // CPrizv2
inline constexpr int kSurnameBMaidenFormColumn = 19;  // CPrizv2

inline constexpr int kMaxForms = 26;

struct ParadigmType {
    int typeCode;            // CNom's Field5, 1..15
    const char* recordType;  // "CImen", ...
    const char* table;       // "imen", ...
    int templateId;
    int formCount;  // placeholders Field__1 .. Field__formCount
    // columns[k - 1] = N: Field__k gets FieldN of the paradigm record (k + 3,
    // except type 6: Field__20 <- Field25, Field__21 <- Field23, Field__22 <- Field24).
    std::array<std::uint8_t, kMaxForms> columns;
    FootnoteRule footnote;

    // FieldN feeding placeholder k (1..formCount); 0 outside.
    int column(int k) const {
        return k >= 1 && k <= formCount ? columns[static_cast<std::size_t>(k - 1)] : 0;
    }
};

// The fifteen types, indexed by type code - 1.
std::span<const ParadigmType> ParadigmTypes();
// nullptr for a code outside 1..15.
const ParadigmType* FindParadigmType(int typeCode);

}  // namespace kelmar::render

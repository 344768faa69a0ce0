/*
 * Describes inflection tables as rows of cells and derives the key that names each value cell.
 * Helpers build the rows, buildLayouts collects the templates, PlaceCells puts a template's cells
 * on a grid, and KeyCells then reads the labels beside and above each value; it needs the grid
 * because spans shift columns. The result is built once, on first use, and the lookups read that
 * shared table. A separate constant table ties type codes to templates and record columns.
 */
#include "render/paradigm_layouts.h"

#include <algorithm>
#include <map>

namespace kelmar::render {
namespace {

LayoutCell L(std::string text, int colSpan = 1, int rowSpan = 1) {
    return {CellKind::Label, std::move(text), 0, colSpan, rowSpan};
}
LayoutCell V(int field, int colSpan = 1, int rowSpan = 1) {
    return {CellKind::Value, {}, field, colSpan, rowSpan};
}
// Field 0 means no placeholder. KeyCells still counts this cell as a value, so the plural beside
// it keeps its number label.
LayoutCell Fixed() { return {CellKind::Fixed, {}, 0, 1, 1}; }

// Tables of six cases leave out the last name; a caseCount above 7 would read past the end.
const char* const kSevenCases[] = {"називний", "родовий",  "давальний", "знахідний",
                                   "орудний",  "місцевий", "кличний"};

// Case rows: row r holds r, r + step, r + 2 step, ... one per value column.
void addCaseRows(std::vector<LayoutRow>& rows, int caseCount, int valueColumns) {
    // Fields run down one column before the next: with 6 cases and 4 value columns, row 2 holds
    // fields 2, 8, 14 and 20.
    for (int r = 1; r <= caseCount; ++r) {
        LayoutRow row{L(kSevenCases[r - 1])};
        for (int c = 0; c < valueColumns; ++c) row.push_back(V(r + c * caseCount));
        rows.push_back(std::move(row));
    }
}

// Six cases in four value columns give 24 fields and 5 grid columns, the extra one for the case
// names. The header has to fill the same width.
TemplateLayout caseTable(int id, std::string title, std::vector<LayoutRow> header, int caseCount,
                         int valueColumns) {
    TemplateLayout t{id,
                     std::move(title),
                     TableKind::Cases,
                     id == 167,
                     caseCount * valueColumns,
                     1 + valueColumns,
                     std::move(header),
                     {}};
    addCaseRows(t.rows, caseCount, valueColumns);
    return t;
}

// Header of the adjective-like tables: three genders under "однина".
std::vector<LayoutRow> genderHeader() {
    // The outer cells span both rows, so the genders of the second row land in columns 1 to 3 and
    // column 4 keeps "множина" as its lowest label.
    return {{L("відмінок", 1, 2), L("однина", 3), L("множина", 1, 2)},
            {L("чол. р."), L("жін. р."), L("сер. р.")}};
}

// The rows every verb table starts with: infinitive and imperative.
std::vector<LayoutRow> verbOpening() {
    // Uses fields 1 to 4. KeyCells takes the second row as number labels for columns 1 and 2 and
    // applies them to the person rows, so it must stay above them.
    return {{L("Інфінітив"), V(1, 2)},
            {L(""), L("однина"), L("множина")},
            {L("Наказовий спосіб", 3)},
            {L("1 особа"), Fixed(), V(3)},
            {L("2 особа"), V(2), V(4)}};
}

// Takes six fields, singular before plural: first = 5 gives 5 and 6, then 7 and 8, then 9 and 10.
void addPersons(std::vector<LayoutRow>& rows, int first) {
    const char* const persons[] = {"1 особа", "2 особа", "3 особа"};
    for (int p = 0; p < 3; ++p)
        rows.push_back({L(persons[p]), V(first + 2 * p), V(first + 2 * p + 1)});
}

// Past tense block: masculine with the spanning plural, then feminine, neuter.
void addPast(std::vector<LayoutRow>& rows, const char* const genders[3], int m, int f, int n,
             int plural) {
    rows.push_back({L("МИНУЛИЙ ЧАС", 3)});
    // The plural cell also covers column 2 of the next two rows, which therefore list one value
    // each. The three rows must stay together.
    rows.push_back({L(genders[0]), V(m), V(plural, 1, 3)});
    rows.push_back({L(genders[1]), V(f)});
    rows.push_back({L(genders[2]), V(n)});
}

void addSingle(std::vector<LayoutRow>& rows, const char* header, int field) {
    rows.push_back({L(header, 3)});
    rows.push_back({V(field, 3)});
}

TemplateLayout verb169() {
    TemplateLayout t{169, "дієслово доконаного виду", TableKind::Verb, false, 18, 3, verbOpening(),
                     {}};
    t.rows.push_back({L("МАЙБУТНЬО-ТЕПЕРІШНІЙ ЧАС", 3)});
    addPersons(t.rows, 5);
    const char* const genders[] = {"чол.р.", "жін.р.", "сер.р."};
    addPast(t.rows, genders, 11, 12, 13, 14);
    addSingle(t.rows, "Активний дієприкметник", 15);
    addSingle(t.rows, "Пасивний дієприкметник", 16);
    addSingle(t.rows, "Безособова форма", 17);
    addSingle(t.rows, "Дієприслівник", 18);
    return t;
}

// Templates 170 and 171: they differ in the present-tense header and in the
// numbering of the past tense.
TemplateLayout imperfectiveVerb(int id, std::string title, const char* present, int m, int f, int n,
                                int plural) {
    // Fields 1-4 are the opening, 5-16 the two person blocks, 17-18 single rows, 19-22 the past
    // and 23-26 the closing single rows.
    TemplateLayout t{id, std::move(title), TableKind::Verb, false, 26, 3, verbOpening(), {}};
    t.rows.push_back({L("МАЙБУТНІЙ ЧАС", 3)});
    addPersons(t.rows, 5);
    t.rows.push_back({L(present, 3)});
    addPersons(t.rows, 11);
    addSingle(t.rows, "Активний дієприкметник", 17);
    addSingle(t.rows, "Дієприслівник", 18);
    const char* const genders[] = {"чол. р.", "жін. р.", "сер. р."};
    addPast(t.rows, genders, m, f, n, plural);
    // This header already stands under the present tense with field 17. The tense in the key, now
    // the past one, keeps the two fields apart.
    addSingle(t.rows, "Активний дієприкметник", 23);
    addSingle(t.rows, "Пасивний дієприкметник", 24);
    addSingle(t.rows, "Безособова форма", 25);
    addSingle(t.rows, "Дієприслівник", 26);
    return t;
}

std::vector<TemplateLayout> buildLayouts() {
    std::vector<TemplateLayout> all;
    all.push_back(caseTable(159, "числівник кількісний 1", genderHeader(), 6, 4));
    all.push_back(caseTable(160, "числівник кількісний 2",
                            {{L("відмінок"), L("чол. р."), L("жін. р.")}}, 6, 2));
    all.push_back(caseTable(161, "кількісний числівник", {{L("відмінок"), L("")}}, 6, 1));
    all.push_back(
        caseTable(164, "прізвище 1", {{L("відмінок"), L("чол. і жін. р."), L("множина")}}, 7, 2));
    all.push_back(
        caseTable(165, "прізвище 2", {{L("відмінок"), L("чол. р."), L("множина")}}, 7, 2));
    all.push_back(caseTable(166, "прізвище",
                            {{L("відмінок"), L("чол. р."), L("жін. р."), L("множина")}}, 7, 3));
    all.push_back(caseTable(167, "іменник", {{L("відмінок"), L("однина"), L("множина")}}, 7, 2));
    all.push_back(caseTable(168, "прикметник", genderHeader(), 6, 4));
    all.push_back(verb169());
    all.push_back(
        imperfectiveVerb(170, "дієслово недоконаного виду", "ТЕПЕРІШНІЙ ЧАС", 19, 21, 22, 20));
    all.push_back(imperfectiveVerb(171, "дієслово недоконаного і доконаного виду",
                                   "ТЕПЕРІШНІЙ (ТЕПЕРІШНЬО-МАЙБУТНІЙ) ЧАС", 19, 20, 21, 22));
    all.push_back(caseTable(172, "займенник", {{L("відмінок"), L("")}}, 6, 1));
    all.push_back(caseTable(173, "прикметник", genderHeader(), 6, 4));
    for (TemplateLayout& t : all) {
        // Sized before filling, so that keys[field - 1] exists for each field accepted below.
        t.keys.assign(static_cast<std::size_t>(t.fieldCount), std::string());
        for (auto& [field, key] : KeyCells(t.kind, PlaceCells(t.rows)))
            if (field >= 1 && field <= t.fieldCount)
                t.keys[static_cast<std::size_t>(field - 1)] = key;
    }
    return all;
}

// An empty part vanishes with its separator: "давальний" and "" give plain "давальний".
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += " / ";
        out += p;
    }
    return out;
}

bool namesTense(std::string_view header) { return header.find("ЧАС") != std::string_view::npos; }

// Field__1 reads column 4, Field__2 column 5 and so on; entries past forms stay 0. forms must not
// exceed kMaxForms.
constexpr std::array<std::uint8_t, kMaxForms> shifted(int forms) {
    std::array<std::uint8_t, kMaxForms> c{};
    for (int k = 1; k <= forms; ++k)
        c[static_cast<std::size_t>(k - 1)] = static_cast<std::uint8_t>(k + 3);
    return c;
}

// Type 6: the template numbers the past plural 20, the table stores it last.
constexpr std::array<std::uint8_t, kMaxForms> type6Columns() {
    // The plain shift would give fields 20, 21 and 22 the columns 23, 24 and 25; the three
    // assignments rotate them. Indexes are one below the field numbers.
    std::array<std::uint8_t, kMaxForms> c = shifted(26);
    c[19] = 25;
    c[20] = 23;
    c[21] = 24;
    return c;
}

// Entries must stay in type-code order without gaps, since FindParadigmType indexes by code - 1.
// Each form count equals the field count of its template; types may share a template, as 3 and 7
// do.
constexpr ParadigmType kTypes[] = {
    {1, "CImen", "imen", 167, 14, shifted(14), FootnoteRule::Noun},
    {2, "CPrizv", "prizv", 166, 21, shifted(21), FootnoteRule::SurnameA},
    {3, "CPrik", "prik", 168, 24, shifted(24), FootnoteRule::None},
    {4, "CZajm", "zajm", 172, 6, shifted(6), FootnoteRule::None},
    {5, "CZajmpr", "zajmpr", 173, 24, shifted(24), FootnoteRule::None},
    {6, "CDies", "dienedok", 170, 26, type6Columns(), FootnoteRule::None},
    {7, "CDiepr", "diepr", 168, 24, shifted(24), FootnoteRule::None},
    {8, "CDiedok", "diedok", 169, 18, shifted(18), FootnoteRule::None},
    {9, "CChis", "chis", 161, 6, shifted(6), FootnoteRule::None},
    {10, "CChispr", "chispr", 159, 24, shifted(24), FootnoteRule::None},
    {11, "CChis1", "chis1", 159, 24, shifted(24), FootnoteRule::None},
    {12, "CChis2", "chis2", 160, 12, shifted(12), FootnoteRule::None},
    {13, "CDie2", "die2", 171, 26, shifted(26), FootnoteRule::None},
    {14, "CPrizv1", "prizv1", 164, 14, shifted(14), FootnoteRule::None},
    {15, "CPrizv2", "prizv2", 165, 14, shifted(14), FootnoteRule::SurnameB},
};

}  // namespace

// The table is const once built, so the pointers and views that the lookups return into it stay
// valid while the program runs.
const std::vector<TemplateLayout>& TemplateLayouts() {
    static const std::vector<TemplateLayout> layouts = buildLayouts();
    return layouts;
}

const TemplateLayout* FindTemplateLayout(int templateId) {
    for (const TemplateLayout& t : TemplateLayouts())
        if (t.id == templateId) return &t;
    return nullptr;
}

std::string_view CellKey(int templateId, int field) {
    const TemplateLayout* t = FindTemplateLayout(templateId);
    if (!t || field < 1 || field > t->fieldCount) return {};
    return t->keys[static_cast<std::size_t>(field - 1)];
}

// Compares whole keys. Fields start at 1, which leaves 0 free to mean "not found".
int FieldOfKey(int templateId, std::string_view key) {
    const TemplateLayout* t = FindTemplateLayout(templateId);
    if (!t) return 0;
    const auto it = std::find(t->keys.begin(), t->keys.end(), key);
    return it == t->keys.end() ? 0 : static_cast<int>(it - t->keys.begin()) + 1;
}

std::vector<PlacedCell> PlaceCells(const std::vector<LayoutRow>& rows) {
    std::vector<PlacedCell> placed;
    std::map<std::pair<int, int>, bool> taken;  // (row, column) covered by a span from above
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        int column = 0;
        // In the second header row of template 168, column 0 is taken from above, so "чол. р."
        // moves to column 1.
        for (const LayoutCell& cell : rows[static_cast<std::size_t>(r)]) {
            while (taken.count({r, column})) ++column;
            // PlacedCell takes rowSpan before colSpan, the reverse of LayoutCell.
            placed.push_back(
                {r, column, cell.rowSpan, cell.colSpan, cell.kind, cell.text, cell.field});
            for (int dr = 0; dr < cell.rowSpan; ++dr)
                for (int dc = 0; dc < cell.colSpan; ++dc) taken[{r + dr, column + dc}] = true;
            column += cell.colSpan;
        }
    }
    return placed;
}

std::vector<std::pair<int, std::string>> KeyCells(TableKind kind,
                                                  const std::vector<PlacedCell>& cells) {
    int columnCount = 0;
    for (const PlacedCell& c : cells) columnCount = std::max(columnCount, c.column + c.colSpan);
    auto isValue = [](const PlacedCell& c) { return c.kind != CellKind::Label; };
    auto rowLabel = [&](int row) -> std::string {
        for (const PlacedCell& c : cells)
            if (c.row == row && c.column == 0 && c.kind == CellKind::Label) return c.text;
        return {};
    };
    auto rowHasValue = [&](int row) {
        return std::any_of(cells.begin(), cells.end(),
                           [&](const PlacedCell& c) { return c.row == row && isValue(c); });
    };
    std::vector<std::pair<int, std::string>> keys;

    if (kind == TableKind::Cases) {
        // The lowest header label over a column, from the rows without values.
        auto columnLabel = [&](int column) {
            // The covering header in the lowest row wins. In template 168, column 2 lies under
            // "однина" in row 0 and "жін. р." in row 1, so field 8 gets "родовий / жін. р.".
            std::string label;
            int bestRow = -1;
            for (const PlacedCell& c : cells)
                if (c.kind == CellKind::Label && !rowHasValue(c.row) && c.column <= column &&
                    column < c.column + c.colSpan && c.row > bestRow) {
                    bestRow = c.row;
                    label = c.text;
                }
            return label;
        };
        for (const PlacedCell& c : cells)
            if (c.kind == CellKind::Value)
                keys.emplace_back(c.field, join({rowLabel(c.row), columnLabel(c.column)}));
        return keys;
    }

    // Verb tables, walked row by row.
    std::string section, tense;
    std::map<int, std::string> numberLabels;  // column -> "однина" / "множина"
    int lastRow = 0;
    for (const PlacedCell& c : cells) lastRow = std::max(lastRow, c.row);
    for (int r = 0; r <= lastRow; ++r) {
        std::vector<const PlacedCell*> row;
        for (const PlacedCell& c : cells)
            if (c.row == r) row.push_back(&c);
        if (!rowHasValue(r)) {
            // A single full-width label opens a section. The tense changes just when the header
            // names one, so it outlives headers such as "Безособова форма" and can prefix their
            // keys.
            if (row.size() == 1 && row[0]->colSpan == columnCount) {
                section = row[0]->text;
                if (namesTense(section)) tense = section;
            } else {
                for (const PlacedCell* c : row)
                    if (!c->text.empty()) numberLabels[c->column] = c->text;
            }
            continue;
        }
        // The spanning plural is not counted, so a masculine past row has one value and its key
        // ends at the gender. The imperative "1 особа" has two, and its key ends in "множина".
        const int oneRowValues =
            static_cast<int>(std::count_if(row.begin(), row.end(), [&](const PlacedCell* c) {
                return isValue(*c) && c->rowSpan == 1;
            }));
        for (const PlacedCell* c : row) {
            if (c->kind != CellKind::Value) continue;
            std::string key;
            // The order of tests matters. The infinitive spans two of three columns, matches none
            // of the first three and gets its row label alone, as no section is open yet.
            if (c->colSpan == columnCount)
                key = namesTense(section) ? section : join({tense, section});
            else if (c->rowSpan > 1)
                key = join({section, numberLabels[c->column]});
            else if (c->colSpan == 1 && oneRowValues >= 2)
                key = join({section, rowLabel(r), numberLabels[c->column]});
            else
                key = join({section, rowLabel(r)});
            keys.emplace_back(c->field, std::move(key));
        }
    }
    return keys;
}

std::span<const ParadigmType> ParadigmTypes() { return kTypes; }

const ParadigmType* FindParadigmType(int typeCode) {
    if (typeCode < 1 || typeCode > static_cast<int>(std::size(kTypes))) return nullptr;
    return &kTypes[typeCode - 1];
}

}  // namespace kelmar::render

// The thirteen page templates: the store, their skeleton and their tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>

#include "db/record_types.h"
#include "render/paradigm_layouts.h"
#include "render/template_store.h"

using namespace kelmar::render;

namespace {

// A second, independent statement of the facts, against which both the markup and the layout
// tables are checked.
struct Expected {
    int id;
    const char* title;
    int fields;
};
// Ids, titles and placeholder counts of the templates, as published.
const Expected kExpected[] = {
    {159, "числівник кількісний 1", 24},
    {160, "числівник кількісний 2", 12},
    {161, "кількісний числівник", 6},
    {164, "прізвище 1", 14},
    {165, "прізвище 2", 14},
    {166, "прізвище", 21},
    {167, "іменник", 14},
    {168, "прикметник", 24},
    {169, "дієслово доконаного виду", 18},
    {170, "дієслово недоконаного виду", 26},
    {171, "дієслово недоконаного і доконаного виду", 26},
    {172, "займенник", 6},
    {173, "прикметник", 24},
};

// Moves on by one character after each hit, so overlapping hits count too: "aa" occurs twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class TemplatesTest : public ::testing::Test {
protected:
    // Each test starts with a freshly loaded store and empties it afterwards, so a test may
    // release the templates itself.
    void SetUp() override { ASSERT_EQ(LoadTemplates(), 1); }
    void TearDown() override { ReleaseTemplates(); }
};

TEST_F(TemplatesTest, StoreHoldsTheCommittedFiles) {
    for (const Expected& e : kExpected) {
        // The reference is the file in the source tree, read in binary mode so that the line ends
        // count as well.
        const std::filesystem::path file = std::filesystem::path(ORVELIA_SOURCE_DIR) /
                                           "render/templates" / (std::to_string(e.id) + ".htm");
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file that cannot be opened also reads as empty, so this stops the test before a
        // meaningless comparison.
        ASSERT_FALSE(bytes.str().empty()) << file;
        EXPECT_EQ(Template(e.id), bytes.str()) << e.id;
        EXPECT_EQ(Template(e.id).c_str()[Template(e.id).size()], '\0');
    }
    // An id without a template yields an empty string. 162 lies in a gap of the numbering, 0
    // outside it.
    EXPECT_TRUE(Template(162).empty());
    EXPECT_TRUE(Template(0).empty());
}

TEST_F(TemplatesTest, ReleaseEmptiesTheStoreAndLoadingAgainRestoresIt) {
    // Has to be a copy, because the store is emptied before the comparison at the end.
    const std::string before = Template(170);
    ReleaseTemplates();
    EXPECT_TRUE(Template(170).empty());
    EXPECT_EQ(LoadTemplates(), 1);
    EXPECT_EQ(Template(170), before);
}

// Checks the fixed parts that the composer relies on: each token to be filled occurs once, and the
// parts of the body follow each other in one order.
TEST_F(TemplatesTest, EveryTemplateFollowsTheSkeleton) {
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.id);
        const std::string& t = Template(e.id);
        // With start position 0, rfind can match only at the very beginning of the text.
        EXPECT_EQ(t.rfind("<html>", 0), 0u);
        EXPECT_EQ(count(t, "<title>" + std::string(e.title) + "</title>"), 1u);
        EXPECT_EQ(
            count(t, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
            1u);
        // The composer replaces the first occurrence only, so a second one would stay visible on
        // the page.
        for (const char* token : {"[WORD]", "[gram]", "[(sem comment)]", "*[text]"})
            EXPECT_EQ(count(t, token), 1u) << token;

        // Order of the body's parts.
        const std::size_t body = t.find("<body bgcolor=\"#F0F0F0\">");
        const std::size_t font = t.find("<font face=\"Arial\" size=\"2\">");
        const std::size_t h4a = t.find("<h4 align=\"center\">");
        // Starts behind the first heading, so it finds the second one, which holds the comment.
        const std::size_t h4b = t.find("<h4 align=\"center\">", h4a + 1);
        const std::size_t hr = t.find("<hr>");
        const std::size_t table = t.find("<table border=\"1\" align=\"center\"");
        const std::size_t foot = t.find("<p>*[text]</p>");
        // The last closing tag is the one for the font around the whole body; the coloured parts
        // inside close earlier.
        const std::size_t fontEnd = t.rfind("</font>");
        const std::size_t bodyEnd = t.find("</body>");
        // find returns npos, the largest value, for a part that is absent, so such a part fails
        // the comparison in which it stands on the left.
        EXPECT_LT(t.find("</head>"), body);
        EXPECT_LT(body, font);
        EXPECT_LT(font, h4a);
        EXPECT_LT(h4a, t.find("[WORD]"));
        EXPECT_LT(t.find("[gram]"), h4b);
        EXPECT_LT(h4b, t.find("[(sem comment)]"));
        EXPECT_LT(t.find("[(sem comment)]"), hr);
        EXPECT_LT(hr, table);
        EXPECT_LT(table, foot);
        EXPECT_LT(t.find("</table>"), foot);
        EXPECT_LT(foot, fontEnd);
        EXPECT_LT(fontEnd, bodyEnd);
        EXPECT_LT(bodyEnd, t.find("</html>"));
        EXPECT_EQ(count(t, "<h4 align=\"center\">"), 2u);

        // Heading: word in red, dash and label in teal, normal weight.
        const std::string dash = e.id == 167 ? "-" : "\u2013";
        EXPECT_EQ(count(t, "<font color=\"#CC3300\">[WORD]</font>"), 1u);
        EXPECT_EQ(count(t, "<font color=\"#008080\"><span style=\"font-weight: 400\"> " + dash +
                               " [gram]</span></font>"),
                  1u);
        EXPECT_EQ(count(t, "<i>[(sem comment)]</i>"), 1u);
        // Makes sure the hyphen variant has not slipped into a template that should have the en
        // dash.
        if (e.id != 167) {
            EXPECT_EQ(count(t, " - [gram]"), 0u);
        }
    }
}

TEST_F(TemplatesTest, PlaceholdersOnceEachAndLowerNumbersFirst) {
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.id);
        const std::string& t = Template(e.id);
        const std::regex placeholder("Field__([0-9]+)");
        // Collects the numbers in the order of the markup, which need not be ascending.
        std::vector<int> seen;
        for (std::sregex_iterator it(t.begin(), t.end(), placeholder), end; it != end; ++it)
            seen.push_back(std::stoi((*it)[1]));
        std::vector<int> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(static_cast<std::size_t>(e.fields));
        std::iota(all.begin(), all.end(), 1);
        // Equality with 1 to fields rules out gaps, duplicates and numbers beyond the count at the
        // same time. For template 161 the list must be exactly 1 to 6.
        EXPECT_EQ(sorted, all);
        // Field__k must be found before any Field__k<digit>: the composers
        // replace first occurrences in ascending order.
        for (int k = 1; k <= e.fields; ++k) {
            const std::string token = "Field__" + std::to_string(k);
            const std::size_t first = t.find(token);
            ASSERT_NE(first, std::string::npos);
            // The character after the first hit must open a tag. If Field__10 stood before
            // Field__1, the hit would be followed by "0", and filling Field__1 would damage the
            // other placeholder.
            EXPECT_EQ(t.compare(first, token.size() + 1, token + "<"), 0) << token;
        }
    }
}

TEST_F(TemplatesTest, CellsAreGreyLabelsOrMarginValues) {
    // The dot does not match a line break, so only a cell written on a single line is found. The
    // count of values at the end would reveal a value cell that was split.
    const std::regex cell("<td([^>]*)>(.*?)</td>");
    // The whole group is optional, which allows a grey cell with no text.
    const std::regex label("(<b><font color=\"#000080\">[^<]+</font></b>)?");
    // A white cell holds either one placeholder or the fixed text "<>" in its escaped form, and
    // nothing else.
    const std::regex value("<p style=\"margin-left: 10\">(Field__[0-9]+|&lt;&gt;)</p>");
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.id);
        const std::string& t = Template(e.id);
        int values = 0, fixed = 0;
        for (std::sregex_iterator it(t.begin(), t.end(), cell), end; it != end; ++it) {
            const std::string attrs = (*it)[1], content = (*it)[2];
            // The grey background is the only thing that tells a label cell from a value cell.
            if (attrs.find("bgcolor=\"#C0C0C0\"") != std::string::npos) {
                EXPECT_TRUE(std::regex_match(content, label)) << content;
            } else {
                EXPECT_TRUE(std::regex_match(content, value)) << content;
                content.find("&lt;&gt;") != std::string::npos ? ++fixed : ++values;
            }
        }
        EXPECT_EQ(values, e.fields);
        // The three verb templates have one fixed cell each, for the imperative first person
        // singular, which has no form to fill in.
        const bool verb = e.id >= 169 && e.id <= 171;
        EXPECT_EQ(fixed, verb ? 1 : 0);
        EXPECT_EQ(count(t, "&lt;&gt;"), verb ? 1u : 0u);
    }
}

// The rows and cells of the markup, as the layout table describes them.
TEST_F(TemplatesTest, MarkupRowsAreTheLayoutRows) {
    // Rows are read back from the markup and compared with the layout table, so the two
    // descriptions cannot drift apart unnoticed.
    const std::regex rowRe("<tr>(.*?)</tr>");
    const std::regex cellRe("<td([^>]*)>(.*?)</td>");
    const std::regex colspan("colspan=\"([0-9]+)\"");
    const std::regex rowspan("rowspan=\"([0-9]+)\"");
    const std::regex text("<b><font color=\"#000080\">([^<]*)</font></b>");
    const std::regex field("Field__([0-9]+)");
    for (const TemplateLayout& layout : TemplateLayouts()) {
        SCOPED_TRACE(layout.id);
        std::string flat = Template(layout.id);
        // A row runs over several lines and the dot in the patterns stops at line breaks, so they
        // are removed first. This is done on a copy, which leaves the store as it is.
        std::erase_if(flat, [](char ch) { return ch == '\r' || ch == '\n'; });
        std::vector<LayoutRow> rows;
        for (std::sregex_iterator r(flat.begin(), flat.end(), rowRe), end; r != end; ++r) {
            // A named copy is needed: the cell iterator below keeps iterators into this string for
            // as long as it runs.
            const std::string inner = (*r)[1];
            LayoutRow row;
            // The end iterator of the outer loop serves here too, since a default-constructed one
            // marks the end of any sequence.
            for (std::sregex_iterator c(inner.begin(), inner.end(), cellRe); c != end; ++c) {
                const std::string attrs = (*c)[1], content = (*c)[2];
                LayoutCell cell;
                std::smatch m;
                // A cell without the attribute keeps the default span of LayoutCell, and that is
                // what the layout must then have.
                if (std::regex_search(attrs, m, colspan)) cell.colSpan = std::stoi(m[1]);
                if (std::regex_search(attrs, m, rowspan)) cell.rowSpan = std::stoi(m[1]);
                // The order of the tests decides the kind: grey is a label, a white cell with a
                // placeholder is a value, and a white cell without one is fixed.
                if (attrs.find("#C0C0C0") != std::string::npos) {
                    cell.kind = CellKind::Label;
                    // A grey cell without text keeps the default text, so the layout must have the
                    // same there.
                    if (std::regex_search(content, m, text)) cell.text = m[1];
                } else if (std::regex_search(content, m, field)) {
                    cell.kind = CellKind::Value;
                    cell.field = std::stoi(m[1]);
                } else {
                    cell.kind = CellKind::Fixed;
                }
                row.push_back(cell);
            }
            rows.push_back(row);
        }
        // Fatal, because the loops below index both tables with the same row and cell numbers.
        ASSERT_EQ(rows.size(), layout.rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), layout.rows[r].size()) << "row " << r;
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const LayoutCell &a = rows[r][c], &b = layout.rows[r][c];
                EXPECT_EQ(a.kind, b.kind) << r << "/" << c;
                EXPECT_EQ(a.text, b.text) << r << "/" << c;
                EXPECT_EQ(a.field, b.field) << r << "/" << c;
                EXPECT_EQ(a.colSpan, b.colSpan) << r << "/" << c;
                EXPECT_EQ(a.rowSpan, b.rowSpan) << r << "/" << c;
            }
        }
    }
}

TEST(ParadigmLayouts, AgreeWithThePublishedTable) {
    // Together with the lookup of every id below, equal sizes mean the layouts contain no template
    // beyond the expected ones.
    ASSERT_EQ(TemplateLayouts().size(), std::size(kExpected));
    for (const Expected& e : kExpected) {
        const TemplateLayout* t = FindTemplateLayout(e.id);
        ASSERT_NE(t, nullptr) << e.id;
        EXPECT_EQ(t->title, e.title);
        EXPECT_EQ(t->fieldCount, e.fields);
        EXPECT_EQ(t->hyphen, e.id == 167);
        // A key has to identify one cell within its template, so an insertion that finds the key
        // already present is a failure.
        std::set<std::string> keys;
        for (int k = 1; k <= t->fieldCount; ++k) {
            const std::string key(CellKey(e.id, k));
            EXPECT_FALSE(key.empty()) << e.id << " " << k;
            EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
            // The two lookups must be inverse to each other: number to key and back gives the same
            // number.
            EXPECT_EQ(FieldOfKey(e.id, key), k);
        }
    }
    EXPECT_EQ(FindTemplateLayout(162), nullptr);
    // Template 167 has 14 fields, so 15 is the first number beyond the end and yields an empty
    // key.
    EXPECT_EQ(CellKey(167, 15), "");
    // 0 can serve as "not found" because field numbers start at 1.
    EXPECT_EQ(FieldOfKey(167, "nothing"), 0);
}

// A key joins the headings that apply to a cell with " / ", for example row and column heading, or
// section, person and number for a verb.
TEST(ParadigmLayouts, KeysNameTheCellsOfTheTables) {
    struct Key {
        int id, field;
        const char* key;
    };
    // The samples sit mostly at the edges of rows and columns, where a shift in numbering shows.
    // Template 168 has six cases per column, numbered downwards: field 8 is the second case of the
    // second column, and 19 opens the fourth.
    const Key keys[] = {
        {167, 1, "називний / однина"},
        {167, 7, "кличний / однина"},
        {167, 8, "називний / множина"},
        {167, 14, "кличний / множина"},
        {164, 1, "називний / чол. і жін. р."},
        {165, 9, "родовий / множина"},
        {166, 7, "кличний / чол. р."},
        {166, 14, "кличний / жін. р."},
        {166, 21, "кличний / множина"},
        {168, 1, "називний / чол. р."},
        {168, 8, "родовий / жін. р."},
        {168, 18, "місцевий / сер. р."},
        {168, 19, "називний / множина"},
        {159, 24, "місцевий / множина"},
        {173, 13, "називний / сер. р."},
        {160, 12, "місцевий / жін. р."},
        {161, 3, "давальний"},
        {172, 6, "місцевий"},
        {169, 1, "Інфінітив"},
        {169, 2, "Наказовий спосіб / 2 особа / однина"},
        {169, 3, "Наказовий спосіб / 1 особа / множина"},
        {169, 9, "МАЙБУТНЬО-ТЕПЕРІШНІЙ ЧАС / 3 особа / однина"},
        {169, 11, "МИНУЛИЙ ЧАС / чол.р."},
        {169, 13, "МИНУЛИЙ ЧАС / сер.р."},
        {169, 14, "МИНУЛИЙ ЧАС / множина"},
        {169, 18, "МИНУЛИЙ ЧАС / Дієприслівник"},
        {170, 10, "МАЙБУТНІЙ ЧАС / 3 особа / множина"},
        {170, 11, "ТЕПЕРІШНІЙ ЧАС / 1 особа / однина"},
        {170, 17, "ТЕПЕРІШНІЙ ЧАС / Активний дієприкметник"},
        {170, 18, "ТЕПЕРІШНІЙ ЧАС / Дієприслівник"},
        {170, 19, "МИНУЛИЙ ЧАС / чол. р."},
        {170, 20, "МИНУЛИЙ ЧАС / множина"},
        {170, 21, "МИНУЛИЙ ЧАС / жін. р."},
        {170, 22, "МИНУЛИЙ ЧАС / сер. р."},
        {170, 24, "МИНУЛИЙ ЧАС / Пасивний дієприкметник"},
        {170, 26, "МИНУЛИЙ ЧАС / Дієприслівник"},
        {171, 16, "ТЕПЕРІШНІЙ (ТЕПЕРІШНЬО-МАЙБУТНІЙ) ЧАС / 3 особа / множина"},
        {171, 19, "МИНУЛИЙ ЧАС / чол. р."},
        {171, 20, "МИНУЛИЙ ЧАС / жін. р."},
        {171, 21, "МИНУЛИЙ ЧАС / сер. р."},
        {171, 22, "МИНУЛИЙ ЧАС / множина"},
        {171, 25, "МИНУЛИЙ ЧАС / Безособова форма"},
    };
    for (const Key& k : keys) EXPECT_EQ(CellKey(k.id, k.field), k.key) << k.id << " " << k.field;
    // Same layout, other titles.
    for (int k = 1; k <= 24; ++k) {
        // The three templates can share keys because a key is made from the cell headings and not
        // from the title.
        EXPECT_EQ(CellKey(159, k), CellKey(168, k));
        EXPECT_EQ(CellKey(173, k), CellKey(168, k));
    }
}

TEST(ParadigmLayouts, PastPluralSpansTheGenderRowsRightOfTheMasculine) {
    // Template id, field of the masculine past, field of the plural past. The plural is numbered
    // last of the four in 169 and 171, but directly after the masculine in 170.
    for (auto [id, masculine, plural] : {std::tuple{169, 11, 14}, {170, 19, 20}, {171, 19, 22}}) {
        // PlaceCells works out the row and column of each cell, which cannot be read from its
        // index in the row once earlier cells span several rows or columns.
        const std::vector<PlacedCell> cells = PlaceCells(FindTemplateLayout(id)->rows);
        const auto find = [&](int field) {
            // The result is dereferenced at once, so the field asked for must exist in the layout.
            return *std::find_if(cells.begin(), cells.end(), [&](const PlacedCell& c) {
                return c.kind == CellKind::Value && c.field == field;
            });
        };
        const PlacedCell m = find(masculine), p = find(plural);
        EXPECT_EQ(p.row, m.row) << id;
        // One plural cell stands beside the masculine, feminine and neuter rows: it starts in the
        // masculine row, one column to the right, and spans three rows.
        EXPECT_EQ(p.column, m.column + 1) << id;
        EXPECT_EQ(p.rowSpan, 3) << id;
        // The imperative first person singular is the fixed cell.
        const auto fixed = std::find_if(cells.begin(), cells.end(), [](const PlacedCell& c) {
            return c.kind == CellKind::Fixed;
        });
        // Must be fatal, since the iterator is dereferenced next.
        ASSERT_NE(fixed, cells.end());
        EXPECT_EQ(fixed->row, 3);
        EXPECT_EQ(fixed->column, 1);
    }
}

// Ties three descriptions together: the list of paradigm types, the database tables and the
// template layouts. A change in one without the others fails here.
TEST(ParadigmTypes, FeedTheTemplatesFromTheirTables) {
    struct Type {
        int code;
        const char* recordType;
        int templateId, forms;
        FootnoteRule footnote;
    };
    // Code, record type, template, number of forms and footnote rule. Only types 1, 2 and 15 have
    // a rule other than None.
    const Type types[] = {
        {1, "CImen", 167, 14, FootnoteRule::Noun},
        {2, "CPrizv", 166, 21, FootnoteRule::SurnameA},
        {3, "CPrik", 168, 24, FootnoteRule::None},
        {4, "CZajm", 172, 6, FootnoteRule::None},
        {5, "CZajmpr", 173, 24, FootnoteRule::None},
        {6, "CDies", 170, 26, FootnoteRule::None},
        {7, "CDiepr", 168, 24, FootnoteRule::None},
        {8, "CDiedok", 169, 18, FootnoteRule::None},
        {9, "CChis", 161, 6, FootnoteRule::None},
        {10, "CChispr", 159, 24, FootnoteRule::None},
        {11, "CChis1", 159, 24, FootnoteRule::None},
        {12, "CChis2", 160, 12, FootnoteRule::None},
        {13, "CDie2", 171, 26, FootnoteRule::None},
        {14, "CPrizv1", 164, 14, FootnoteRule::None},
        {15, "CPrizv2", 165, 14, FootnoteRule::SurnameB},
    };
    ASSERT_EQ(ParadigmTypes().size(), 15u);
    for (const Type& t : types) {
        SCOPED_TRACE(t.code);
        const ParadigmType* p = FindParadigmType(t.code);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->typeCode, t.code);
        EXPECT_STREQ(p->recordType, t.recordType);
        // The name must equal the one in the database layer, which is also where the tables are
        // looked up by type code.
        EXPECT_STREQ(p->table, kelmar::db::paradigmTable(t.code).table);
        EXPECT_EQ(p->templateId, t.templateId);
        EXPECT_EQ(p->formCount, t.forms);
        // A type must supply exactly as many forms as its template has placeholders; otherwise
        // some would stay unfilled or some forms would have no cell.
        EXPECT_EQ(p->formCount, FindTemplateLayout(t.templateId)->fieldCount);
        EXPECT_EQ(p->footnote, t.footnote);
        const int n = kelmar::db::paradigmTable(t.code).columnCount;
        for (int k = 1; k <= p->formCount; ++k) {
            // Form k normally comes from column k + 3, so form 1 is Field4. In type 6 the template
            // numbers the plural before the feminine and neuter, while the table stores it after
            // them: 20, 21 and 22 read columns 25, 23 and 24, and 23 is back to 26.
            const int expected = t.code == 6 && k == 20   ? 25
                                 : t.code == 6 && k == 21 ? 23
                                 : t.code == 6 && k == 22 ? 24
                                                          : k + 3;
            EXPECT_EQ(p->column(k), expected) << k;
            EXPECT_LT(p->column(k), n);  // Field(N-1) is the last column
        }
        // Forms are counted from 1 to formCount. A number on either side gives 0, which cannot be
        // mistaken for a form's column because those start at 4.
        EXPECT_EQ(p->column(0), 0);
        EXPECT_EQ(p->column(p->formCount + 1), 0);
    }
    // 0 and 16 are the codes next to the valid range of 1 to 15. Code 31 is in use for headwords,
    // but it belongs to an indeclinable type and so has no paradigm.
    EXPECT_EQ(FindParadigmType(0), nullptr);
    EXPECT_EQ(FindParadigmType(16), nullptr);
    EXPECT_EQ(FindParadigmType(31), nullptr);
}

}  // namespace

// kelmar-lookup --text: page HTML to plain lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/bounded_cost.h"
#include "tools/kelmar_lookup/plain_text.h"

namespace kelmar::lookup {
namespace {

TEST(PageToText, DropsMarkupScriptsAndCrossReferenceMarks) {
    const struct {
        std::string html, text;
    } cases[] = {
        {"<p>во<!--\x07"
         "123-->да</p><script>MakeT(1)</script><style>.DelT{}</style>",
         "вода\n"},
        {"<head><title>іменник</title></head><body>a<br>b</body>", "a\nb\n"},
        {"&lt;&gt; &amp; &#1169;&#x491; &nbsp;&bogus;", "<> & ґґ &bogus;\n"},
        {"<p>a   \r\n\t b</p><p></p><p></p><p>c</p>", "a b\n\nc\n"},
        // A byte that is not UTF-8 is a Windows-1251 letter (the phonetic codes).
        {"<font>\xE0\"</font>", "а\"\n"},
        {"<h4>unit</h4><div class = DelT>its <b>article</b></div>", "unit\n\n    its article\n"},
        {"x<hr>y", "x\n--------------------\ny\n"},
        {"<p>unclosed <b", "unclosed\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(PageToText(c.html), c.text) << c.html;
}

TEST(PageToText, TablesBecomeAlignedColumnsWithSpans) {
    const std::string html =
        "<table border=1><tr><td rowspan=\"2\">в</td><td colspan=2>однина</td></tr>"
        "<tr><td>a</td><td>bb</td></tr>"
        "<tr><td>x</td><td><p style=\"margin-left: "
        "10\">cc\u0301c</td><td>d</td></tr></table><p>*</p>";
    // The accent takes no column; the cell spanned from above keeps its place.
    EXPECT_EQ(PageToText(html), "в  однина\n   a    bb\nx  cc\u0301c  d\n\n*\n");
}

// Spans are bounded as a browser bounds them: colspan at most 1000, rowspan
// at most 65534 and never past the table's last row.
TEST(PageToText, SpansAreBoundedAsInABrowser) {
    // A rowspan past the last row does not add empty lines below the table.
    EXPECT_EQ(PageToText("<table><tr><td rowspan=999>a</td><td>b</td></tr>"
                         "<tr><td>c</td></tr></table>x"),
              "a  b\n   c\n\nx\n");
    // colspan=5000 counts as 1000: "a" spans c's column (1 wide) and 999
    // empty ones, each after a gap of 2; then the gap before "b".
    const std::string wide =
        PageToText("<table><tr><td colspan=5000>a</td><td>b</td></tr>"
                   "<tr><td>c</td></tr></table>");
    EXPECT_EQ(wide.substr(0, wide.find('\n')), "a" + std::string(1 + 999 * 2 - 1 + 2, ' ') + "b");
}

// Twenty cells of colspan=999 rowspan=999 held a map of a million positions
// each; now they cost what the table's real rows and columns do.
TEST(PageToText, HugeSpansCostWhatTheTableHas) {
    std::string html = "<table>";
    for (int r = 0; r < 20; ++r) html += "<tr><td colspan=999 rowspan=999>c</td></tr>";
    html += "</table>";
    EXPECT_BOUNDED_COST(60, std::size_t{1} << 30, {
        const std::string text = PageToText(html);
        if (std::count(text.begin(), text.end(), 'c') != 20) std::_Exit(1);
    });
}

// Each <script> once looked for its end tag in a lowered copy of the whole
// page: quadratic. Many of them, with end tags of any case, are all skipped.
TEST(PageToText, ManyScriptsAreSkippedInOnePass) {
    std::string html = "<p>a</p>";
    for (int i = 0; i < 40000; ++i) html += i % 2 ? "<script>x()</script>" : "<SCRIPT>y</ScRiPt>";
    html += "<p>b</p>";
    EXPECT_BOUNDED_COST(20, 0, {
        if (PageToText(html) != "a\n\nb\n") std::_Exit(1);
    });
}

TEST(OneLineField, EscapesWhatWouldEndTheFieldOrTheLine) {
    EXPECT_EQ(OneLineField("a\r\nb\nc"), "a\\nb\\nc");
    EXPECT_EQ(OneLineField("x\ty"), "x\\ty");
    // A backslash is doubled, so "\\n" in the text stays two characters.
    EXPECT_EQ(OneLineField("c:\\new"), "c:\\\\new");
    EXPECT_EQ(OneLineField("ґава\u0301"), "ґава\u0301");
    EXPECT_EQ(OneLineField(""), "");
}

}  // namespace
}  // namespace kelmar::lookup

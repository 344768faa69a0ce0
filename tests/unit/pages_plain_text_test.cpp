// kelmar-lookup --text: page HTML to plain lines.
#include <gtest/gtest.h>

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

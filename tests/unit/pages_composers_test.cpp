// The transcription, phraseology, synonym and antonym pages, byte for byte,
// over a real SQLite database through the ODBC driver manager.
#include <gtest/gtest.h>

#include "render/compose_context.h"
#include "render/phraseology_page.h"
#include "render/relation_pages.h"
#include "render/transcription_page.h"
#include "tests/unit/pages_fixture.h"

namespace kelmar::testing {
namespace {

using render::kPageHead;

// Pairs the fixture's page ring, index and cursor with the database records, so that a test can
// call a composer directly. The tests then look at three things: the bytes of the last page, the
// list of shown paths and the list of cursor switches.
class ComposerTest : public PagesTest {
protected:
    // The page counter lives in pages, not in the context, so a context made anew goes on with the
    // numbering where the last one stopped.
    render::ComposeContext context() {
        return render::ComposeContext{*pages, db::Records(), env->index(), cursor};
    }
};

TEST_F(ComposerTest, TranscriptionPageKeepsTheStoredBytes) {
    struct Case {
        int row;
        std::string text;
    };
    // A kept double quote, a byte of the phonetic font, a record of length 0.
    const Case cases[] = {{1, "ab\"c"}, {3, "g\xE0"}, {2, ""}};
    // Counts calls, not rows: rows 1, 3 and 2 must land in pages 0, 1 and 2.
    int file = 0;
    for (const auto& c : cases) {
        auto ctx = context();
        render::ShowTranscription(ctx, c.row);
        const std::string expected = std::string(kPageHead) +
                                     "<h4 align=\"center\"><font face=\"Arial\" "
                                     "color=\"#008080\">Транскрипція</font></h4><hr>"
                                     "<p align=\"center\"><font face=\"Divizud\" size=\"5\">" +
                                     c.text + "</font></p></body></html>";
        // Fatal on purpose: with nothing shown, back() on the empty vector below would be
        // undefined.
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(file + 1));
        EXPECT_EQ(shown.back(), pagePath(file));
        EXPECT_EQ(lastPage(), expected) << "row " << c.row;
        ++file;
    }
    // One switch-on for each page and no switch-off, since the composer leaves that to the loading
    // of the page.
    EXPECT_EQ(cursorEvents, std::vector<bool>({true, true, true}));
}

// The page of units (heading text as UTF-8, stored article bytes).
std::string phraseologyPage(const std::vector<std::pair<std::string, std::string>>& units) {
    // Headings and article bytes go in as given, with no conversion here, so a caller passes each
    // in the form the page must hold.
    std::string page = std::string(kPageHead) + "<font face=\"Arial\">" +
                       "<h4 align=\"center\"><font color=\"#008080\">\r\nВиберіть фразеологізм\r\n"
                       "</font>\r\n</h4><hr>\r\n";
    // Units are numbered from 2, and that number ties a heading's MakeT call to the id of its div.
    // After the loop n is one past the last number used.
    int n = 2;
    for (const auto& [heading, article] : units) {
        const std::string number = std::to_string(n++);
        page +=
            "</font></font></i></b><font face=\"Arial\">"
            "<H4 class = 'blackT' tabindex=0 onMouseOver=\"className='blueT'\" "
            "onMouseOut=\"className='blackT'\" onClick=\"MakeT(" +
            number + ")\" title=\"Нати\u0301сніть мишею!\"><u>\r\n" + heading +
            "</u></H4>\r\n<div class = DelT style=\"background-color: #E3E3E3;\" id=div" + number +
            " >\r\n" + article + "</div>\r\n";
    }
    page +=
        "</font></body>\r\n"
        "<style>\r\n.blackT{color:Black}\r\n.blueT{color:#800000;cursor:pointer}\r\n"
        ".redT{color:red;cursor:pointer}\r\n.DelT{display:none}\r\n.DispT{display:block}\r\n"
        "</style>\r\n"
        "<script>\r\n\tfunction MakeT(nom) {\r\n\t\tvar div;\r\n\t\tswitch (nom) {\r\n";
    // The switch starts at 1 although no heading calls MakeT(1). Three units leave n at 5, which
    // gives cases 1 to 4 for div2 to div4; no units would still give case 1.
    for (int k = 1; k < n; ++k) {
        const std::string number = std::to_string(k);
        page +=
            "\t\tcase " + number + ":\r\n\t\t\tdiv = document.getElementById(\"div" + number +
            "\");\r\n\t\t\tif (div.className == \"DispT\")\r\n\t\t\t\tdiv.className = \"DelT\";\r\n"
            "\t\t\telse\r\n\t\t\t\tdiv.className = \"DispT\";\r\n\t\t\tExpanded(div);\r\n"
            "\t\t\tbreak;\r\n";
    }
    // This tail does not depend on the units. The script makes the headings work as buttons from
    // the keyboard: preventDefault keeps Space from scrolling the page, and the e.repeat test
    // keeps a held key from opening and closing the unit over and over.
    return page +
           "\t\t}\r\n\t}\r\n"
           "\tfunction Expanded(div) {\r\n"
           "\t\tvar h = div.previousElementSibling;\r\n"
           "\t\twhile (h && h.tagName != \"H4\") h = h.previousElementSibling;\r\n"
           "\t\tif (h) h.setAttribute(\"aria-expanded\", div.className == \"DispT\");\r\n"
           "\t}\r\n"
           "\tfor (var h of document.querySelectorAll(\"H4[onclick]\")) {\r\n"
           "\t\th.setAttribute(\"role\", \"button\");\r\n"
           "\t\th.setAttribute(\"aria-expanded\", \"false\");\r\n"
           "\t}\r\n"
           "\tdocument.addEventListener(\"keydown\", function (e) {\r\n"
           "\t\tvar h = e.target;\r\n"
           "\t\tif ((e.key == \"Enter\" || e.key == \" \") && !e.repeat && h.tagName == \"H4\" && "
           "h.onclick) {\r\n"
           "\t\t\te.preventDefault();\r\n\t\t\th.click();\r\n\t\t}\r\n\t});\r\n"
           "</script>\r\n</html>";
}

TEST_F(ComposerTest, PhraseologyWithOneUnit) {
    auto ctx = context();
    render::ShowPhraseology(ctx, 40);
    // The stress mark of the unit becomes a combining accent; cases 1 and 2.
    EXPECT_EQ(lastPage(), phraseologyPage({{"ґава\u0301", kFras2}}));
    // Checked apart from phraseologyPage, whose own loop bound shapes the expected text: the same
    // slip in both bounds would pass the comparison above.
    EXPECT_NE(lastPage().find("case 1:"), std::string::npos);
    EXPECT_EQ(lastPage().find("case 3:"), std::string::npos);
    EXPECT_EQ(shown, std::vector<std::string>({pagePath(0)}));
    EXPECT_EQ(cursorEvents, std::vector<bool>({true}));
}

TEST_F(ComposerTest, PhraseologyWithThreeUnitsInDeliveryOrder) {
    auto ctx = context();
    render::ShowPhraseology(ctx, 20);
    // Items 2, 3, 4 from FArticle1 and FArticle12; the empty article writes nothing,
    // the open <i> of the second article is closed by the next item's reset.
    EXPECT_EQ(lastPage(),
              phraseologyPage({{"ла\u0301па", kFras1}, {"другий", kFras12}, {"третій", kFras2}}));
}

// The page number is taken even when no page is written, so page 0 stays without a file and the
// next composer gets page 1.
TEST_F(ComposerTest, PhraseologyWithoutUnitsWritesNothingButAdvancesTheRing) {
    auto ctx = context();
    render::ShowPhraseology(ctx, 30);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(fs::exists(pagePath(0)));
    EXPECT_EQ(pages->counter(), 1);
    // Turned on, then off again: no page will load to turn it off.
    EXPECT_EQ(cursorEvents, std::vector<bool>({true, false}));
    render::ShowTranscription(ctx, 1);
    EXPECT_EQ(shown, std::vector<std::string>({pagePath(1)}));
}

// The missing unit takes no number either: the one left is div2 and the switch ends at case 2,
// just as on a page with a single unit.
TEST_F(ComposerTest, PhraseologyLeavesOutAUnitWhoseArticleIsMissing) {
    auto ctx = context();
    render::ShowPhraseology(ctx, 50);
    EXPECT_EQ(lastPage(), phraseologyPage({{"є", kFras1}}));
}

// Follows every article, the last one included, so two articles give two separators.
const std::string kSeparator = "<p><hr></p>";

// The order matters as well as the content: kSyn7 must come before kSyn3.
TEST_F(ComposerTest, SynonymsWithTwoArticles) {
    auto ctx = context();
    render::ShowSynonyms(ctx, 20);
    EXPECT_EQ(lastPage(), std::string(kPageHead) + "<font face=\"Arial\">" + kSyn7 + kSeparator +
                              kSyn3 + kSeparator + "</font></body></html>");
    EXPECT_EQ(cursorEvents, std::vector<bool>({true}));
}

TEST_F(ComposerTest, AntonymsHaveNoFontElement) {
    auto ctx = context();
    render::ShowAntonyms(ctx, 20);
    // The cross-reference mark and the bytes reach the page unchanged.
    EXPECT_EQ(lastPage(), std::string(kPageHead) + kAnt5 + kSeparator + "</body></html>");
}

// Unlike the phraseology page, a relation page with no articles is still written and shown, so
// these three calls use pages 0, 1 and 2.
TEST_F(ComposerTest, RelationPagesSkipAMissingArticleAndStillShowAnEmptyList) {
    auto ctx = context();
    render::ShowSynonyms(ctx, 50);
    EXPECT_EQ(lastPage(), std::string(kPageHead) + "<font face=\"Arial\">" + kSyn3 + kSeparator +
                              "</font></body></html>");
    render::ShowAntonyms(ctx, 50);
    EXPECT_EQ(lastPage(), std::string(kPageHead) + "</body></html>");
    // With no article at all the font element is still opened and closed, while the antonym page
    // above goes straight from the head to the closing tags.
    render::ShowSynonyms(ctx, 60);
    EXPECT_EQ(lastPage(), std::string(kPageHead) + "<font face=\"Arial\"></font></body></html>");
    EXPECT_EQ(shown, std::vector<std::string>({pagePath(0), pagePath(1), pagePath(2)}));
}

}  // namespace
}  // namespace kelmar::testing

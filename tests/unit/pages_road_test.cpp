// The lookup road (row selection from the mark on) and the search's core,
// over the fixture dictionary.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.h"
#include "render/lookup_road.h"
#include "render/paradigm_page.h"
#include "tests/unit/pages_fixture.h"

namespace kelmar::testing {
namespace {

using render::DictionaryMode;
using render::kPageHead;

const std::string kEmptyPage = std::string(kPageHead) + "</body></html>";

class RoadTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        road = std::make_unique<render::LookupRoad>(env->index(), db::Records(), *pages);
        road->setWaitCursor(cursor);
    }
    std::unique_ptr<render::LookupRoad> road;
};

TEST_F(RoadTest, BeforeTheFirstSelection) {
    EXPECT_EQ(road->currentArticleText(), "1");
    EXPECT_EQ(road->currentArticle(), 1);
    // CNom opened unfiltered stands on the first record of "nom".
    EXPECT_EQ(road->currentRecordRow(), 0);
}

TEST_F(RoadTest, ColumnTwoMarks) {
    struct Case {
        int row;
        DictionaryMode mode;
        std::string mark;
    };
    const Case cases[] = {
        {1, DictionaryMode::Phraseology, "\xD4"}, {1, DictionaryMode::Synonyms, "\xD1"},
        {1, DictionaryMode::Antonyms, "A"},  // Latin, not the Cyrillic 0xC0
        {1, DictionaryMode::Paradigm, ""},        {1, DictionaryMode::Transcription, ""},
        {0, DictionaryMode::Phraseology, ""},     {4, DictionaryMode::Antonyms, ""},
        {99, DictionaryMode::Synonyms, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(road->CellMark(c.row, c.mode), c.mark)
            << "row " << c.row << " mode " << static_cast<int>(c.mode);
}

TEST_F(RoadTest, SelectionMakesTheArticleCurrentAndShowsItsPage) {
    road->SelectRow(1, DictionaryMode::Synonyms);
    EXPECT_EQ(road->currentArticle(), 20);
    EXPECT_EQ(road->currentArticleText(), "20");
    EXPECT_EQ(db::Records().CNom.Filter(), "Field1 = 20");
    EXPECT_EQ(road->currentRecordRow(), 1);
    EXPECT_EQ(lastPage(), std::string(kPageHead) + "<font face=\"Arial\">" + kSyn7 + "<p><hr></p>" +
                              kSyn3 + "<p><hr></p></font></body></html>");
    // On and off around the lookup, then on by the composer until the page loads.
    EXPECT_EQ(cursorEvents, std::vector<bool>({true, false, true}));

    road->SelectRow(1, DictionaryMode::Antonyms);
    EXPECT_EQ(lastPage(), std::string(kPageHead) + kAnt5 + "<p><hr></p></body></html>");
    road->SelectRow(3, DictionaryMode::Phraseology);
    EXPECT_NE(lastPage().find("ґава\u0301</u></H4>"), std::string::npos);
    EXPECT_EQ(shown, std::vector<std::string>({pagePath(0), pagePath(1), pagePath(2)}));
}

TEST_F(RoadTest, WithoutAnArticleTheDictionaryGetsTheEmptyPage) {
    const std::pair<int, DictionaryMode> cases[] = {{5, DictionaryMode::Phraseology},
                                                    {3, DictionaryMode::Synonyms},
                                                    {4, DictionaryMode::Antonyms}};
    for (const auto& [row, mode] : cases) {
        cursorEvents.clear();
        road->SelectRow(row, mode);
        EXPECT_EQ(lastPage(), kEmptyPage) << row;
        EXPECT_EQ(road->currentArticle(), env->index().ReadArticleNumber(row));
        // The empty page is no composer's: the cursor stays off.
        EXPECT_EQ(cursorEvents, std::vector<bool>({true, false}));
    }
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(RoadTest, TranscriptionIsReadByRowNumber) {
    // Row 1 holds article 20; the transcription is that of row 1, not of row 19.
    road->SelectRow(1, DictionaryMode::Transcription);
    EXPECT_NE(lastPage().find("size=\"5\">ab\"c</font>"), std::string::npos);
    EXPECT_EQ(road->currentArticleText(), "20");
    EXPECT_EQ(db::Records().CNom.Filter(), "Field1 = 20");
}

TEST_F(RoadTest, ParadigmModeShowsTheHeadwordsParadigmPage) {
    road->SelectRow(3, DictionaryMode::Paradigm);
    EXPECT_EQ(lastPage(), render::IndeclinablePage(cp1251::FromUtf8("ґава"), 0, "", 31));
}

TEST_F(RoadTest, PhraseologyWithoutUnitsKeepsThePageButTakesAFile) {
    road->SelectRow(2, DictionaryMode::Phraseology);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(cursorEvents, std::vector<bool>({true, false, true, false}));
    road->SelectRow(2, DictionaryMode::Transcription);
    EXPECT_EQ(shown, std::vector<std::string>({pagePath(1)}));
}

TEST_F(RoadTest, AnErrorTakesTheWaitCursorBack) {
    // The unit's table is missing: the database error abandons the page.
    EXPECT_THROW(road->SelectRow(6, DictionaryMode::Phraseology), DatabaseError);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(std::count(cursorEvents.begin(), cursorEvents.end(), true),
              std::count(cursorEvents.begin(), cursorEvents.end(), false));
    EXPECT_EQ(road->currentArticleText(), "70");
    // The next selection works as before.
    road->SelectRow(3, DictionaryMode::Phraseology);
    EXPECT_EQ(shown.size(), 1u);
}

TEST(SearchCodeTest, LetterCodes) {
    EXPECT_EQ(render::SearchCode(cp1251::FromUtf8("ґава")), "05010301");
    EXPECT_EQ(render::SearchCode(cp1251::FromUtf8("ҐАВА")), "05010301");
    EXPECT_EQ(render::SearchCode("abc 12"), "");
    std::string many;
    for (int i = 0; i < 150; ++i) many += cp1251::FromUtf8("я");
    EXPECT_EQ(render::SearchCode(many), std::string(99 * 2, '3'));
}

TEST_F(RoadTest, SearchFindsTheFirstHeadwordNotBeforeTheText) {
    struct Case {
        std::string utf8;
        int row;
    };
    const Case cases[] = {
        {"ґава", 3}, {"ҐаВа", 3}, {"ґав", 3}, {"ґб", 5},
        {"а", 0},    {"аб", 1},   {"яя", 6},  // past every headword: the last row
    };
    for (const auto& c : cases)
        EXPECT_EQ(road->SearchRow(cp1251::FromUtf8(c.utf8)), c.row) << c.utf8;
    road->SearchRow(cp1251::FromUtf8("ґава"));
    EXPECT_EQ(db::Records().CNom.Filter(), "Digit >= '05010301'");
    EXPECT_TRUE(cursorEvents.empty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(RoadTest, SearchPastEveryHeadwordKeepsTheCurrentHeadwordRecord) {
    // The dictionary switch re-selects CNom.ID - 1: after an empty re-query it
    // must still be the selected row, also when the last row is selected already.
    road->SelectRow(2, DictionaryMode::Paradigm);
    EXPECT_EQ(road->SearchRow(cp1251::FromUtf8("яя")), 6);
    EXPECT_EQ(road->currentRecordRow(), 2);
    road->SelectRow(6, DictionaryMode::Paradigm);
    for (int search = 0; search < 2; ++search) {
        EXPECT_EQ(road->SearchRow(cp1251::FromUtf8("яя")), 6);
        EXPECT_EQ(road->currentRecordRow(), 6) << "search " << search;
    }
    EXPECT_EQ(db::Records().CNom.Filter(), "Field1 = 70");
}

TEST_F(RoadTest, SearchStopsAtTheSoftSign) {
    road->SelectRow(4, DictionaryMode::Paradigm);
    for (const char* text : {"ьа", "Ьа", "x ь"})
        EXPECT_EQ(road->SearchRow(cp1251::FromUtf8(text)), std::nullopt) << text;
    EXPECT_EQ(db::Records().CNom.Filter(), "Field1 = 50");
}

TEST_F(RoadTest, SearchWithoutUkrainianLettersReselectsTheCurrentRow) {
    road->SelectRow(4, DictionaryMode::Paradigm);
    EXPECT_EQ(road->SearchRow("abc 12"), 4);
    EXPECT_EQ(road->SearchRow(""), 4);
    EXPECT_EQ(db::Records().CNom.Filter(), "Field1 = 50");
}

TEST_F(RoadTest, SearchCountsTheFirst99LettersOnly) {
    // Row 0's code is that of 99 letters а; the hundredth letter would put the
    // text after it.
    std::string text;
    for (int i = 0; i < 99; ++i) text += cp1251::FromUtf8("а");
    EXPECT_EQ(road->SearchRow(text), 0);
    EXPECT_EQ(road->SearchRow(text + cp1251::FromUtf8("я")), 0);
    EXPECT_EQ(road->SearchRow(text + cp1251::FromUtf8("яяяяяяяяяя")), 0);
}

}  // namespace
}  // namespace kelmar::testing

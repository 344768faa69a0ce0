// "Did you mean": which headwords a mistyped word is offered, in which order,
// and what is never offered.
#include "index/suggestions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp1251.h"
#include "form_sample_fixture.h"
#include "render/page_text.h"

namespace kelmar::testing {
namespace {

using index::Suggester;

// Headwords as they are stored: Windows-1251, the stress as a double quote.
std::vector<Suggester::Entry> smallList() {
    // The position in this array is the row number the tests expect: ру"ка is 0, ім'я" is 5, and
    // the two equal кі"т entries are 13 and 14. New words belong at the end, or the rows in
    // kHeadwordCases and the check against row 0 go wrong.
    const char* words[] = {"ру\"ка",   "рі\"ка",     "ру\"чка",  "обо\"в'язок", "сім'я\"",
                           "ім'я\"",   "інтерне\"т", "їжачо\"к", "бу\"дь-який", "ґа\"нок",
                           "ана\"нас", "а\"нна",     "ге\"ній",  "кі\"т",       "кі\"т"};
    std::vector<Suggester::Entry> list;
    int row = 0;
    for (const char* w : words) list.push_back({cp1251::FromUtf8(w), row++});
    return list;
}

// The stored quote becomes a combining acute after the vowel, so expectations read ру́ка where the
// list holds ру"ка. The order is kept, because the tests read it as nearness.
std::vector<std::string> shown(const std::vector<index::Suggestion>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(render::UkrToUtf8(s.headword));
    return out;
}

struct SuggestCase {
    const char* name;
    const char* typed;
    std::vector<std::string> first;  // the suggestions, nearest first (a prefix of them)
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SuggestCase; a failure then names the case instead of dumping the struct's bytes.
void PrintTo(const SuggestCase& c, std::ostream* os) { *os << c.name; }

const SuggestCase kCases[] = {
    {"letter_typed_twice", "руука", {"ру́ка"}},
    {"lost_apostrophe", "обовязок", {"обо́в'язок"}},
    {"lost_apostrophe_short", "сімя", {"сім'я́"}},
    {"latin_i", "iнтернет", {"інтерне́т"}},
    {"i_for_yi", "іжачок", {"їжачо́к"}},
    {"lost_hyphen", "будьякий", {"бу́дь-який"}},
    {"g_for_ghe_with_upturn", "ганок", {"ґа́нок"}},
    {"doubled_letter_typed_once", "ана", {"а́нна"}},
    {"keyboard_neighbour", "рукв", {"ру́ка"}},
    {"swapped_neighbours", "урка", {"ру́ка"}},
    // и/і costs less than an ordinary slip: ріка before рука.
    {"pairs_before_other_letters", "рика", {"рі́ка", "ру́ка"}},
    {"two_ordinary_steps", "ручкамп", {"ру́чка"}},
    {"three_steps_away", "бзкф", {}},
    {"no_letters", "123", {}},
    {"empty", "", {}},
};

class SuggestionCases : public ::testing::TestWithParam<SuggestCase> {};

TEST_P(SuggestionCases, NearestFirst) {
    const SuggestCase& c = GetParam();
    const Suggester suggester(smallList());
    const std::vector<std::string> got = shown(suggester.Suggest(c.typed));
    // An empty expectation needs its own check: as a prefix it would match whatever was offered.
    // got.front() is evaluated only when the check fails, which is when there is an element to
    // show.
    if (c.first.empty()) {
        EXPECT_TRUE(got.empty()) << got.front();
        return;
    }
    // Ends the test before begin() + size could run past a shorter result. For рика two entries
    // are compared, рі́ка then ру́ка, and what follows them is left open.
    ASSERT_GE(got.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.first.size()), c.first);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Small, SuggestionCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Suggestions, NeverTheTypedHeadwordItselfNorMoreThanAsked) {
    const Suggester suggester(smallList());
    // The spellings differ in case and in where the stress stands, once even on а where the stored
    // word has it on у, yet each must count as row 0.
    for (const char* typed : {"рука", "РУКА́", "ру\u0301ка"})
        for (const auto& s : suggester.Suggest(typed)) EXPECT_NE(s.row, 0) << typed;
    EXPECT_LE(suggester.Suggest("ра", 3).size(), 3u);
    EXPECT_TRUE(suggester.Suggest("рука", 0).empty());
}

TEST(Suggestions, OneLinePerHeadwordText) {
    const Suggester suggester(smallList());
    // Rows 13 and 14 both read кі"т, one letter away from кот, so a list built per row would show
    // the same line twice.
    const std::vector<std::string> got = shown(suggester.Suggest("кот"));
    EXPECT_EQ(std::count(got.begin(), got.end(), "кі́т"), 1);
}

TEST(Suggestions, CostsStayWithinTwoSteps) {
    const Suggester suggester(smallList());
    // None of these is a headword of the list, so a cost of 0 would be wrong. The 100 exceeds the
    // 15 entries, so the count cannot hide a suggestion that costs too much.
    for (const char* typed : {"руука", "рика", "рчка", "а", "ру"})
        for (const auto& s : suggester.Suggest(typed, 100)) {
            EXPECT_GT(s.cost, 0) << typed;
            EXPECT_LE(s.cost, index::kSuggestionLimit) << typed;
        }
}

struct HeadwordCase {
    const char* name;
    const char* typed;
    int row;  // -1: not a headword
};
void PrintTo(const HeadwordCase& c, std::ostream* os) { *os << c.name; }

const HeadwordCase kHeadwordCases[] = {
    {"plain", "рука", 0},
    {"stress_and_capitals", "РУ\u0301КА", 0},
    {"typographic_apostrophe", "ім\u2019я", 5},
    {"modifier_letter_apostrophe", "ім\u02BCя", 5},
    {"lost_apostrophe_is_not_the_headword", "імя", -1},
    {"lost_hyphen_is_not_the_headword", "будьякий", -1},
    {"latin_i_is_not_the_headword", "iнтернет", -1},
    {"homonyms_give_the_first_row", "кіт", 13},
    {"a_form_is_not_a_headword", "руки", -1},
};

class HeadwordCases : public ::testing::TestWithParam<HeadwordCase> {};

TEST_P(HeadwordCases, Found) {
    const HeadwordCase& c = GetParam();
    const Suggester suggester(smallList());
    // An empty optional equals no int, so a missing headword fails the comparison below without
    // being dereferenced.
    const std::optional<int> row = suggester.FindHeadword(c.typed);
    if (c.row < 0)
        EXPECT_FALSE(row);
    else
        EXPECT_EQ(row, c.row);
}

INSTANTIATE_TEST_SUITE_P(Small, HeadwordCases, ::testing::ValuesIn(kHeadwordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Over the sample's form index: forms lead to their headwords.
class SampleSuggestions : public FormSample {};

TEST_F(SampleSuggestions, FormsAndTyposOfTheSample) {
    const Suggester suggester(forms);
    EXPECT_EQ(suggester.size(), static_cast<std::size_t>(files.rowCount()));
    EXPECT_EQ(shown(suggester.Suggest("руука")).front(), "рука́");
    // A form of the headword comes first: it is no typo at all.
    EXPECT_EQ(shown(suggester.Suggest("руки")).front(), "рука́");
    // A form typed without its apostrophe.
    EXPECT_EQ(shown(suggester.Suggest("імям")).front(), "ім'я́");
    // Two slips at once: a Latin i and a lost apostrophe.
    EXPECT_EQ(shown(suggester.Suggest("iмя")).front(), "ім'я́");
    EXPECT_TRUE(suggester.Suggest("ґзґзґзґз").empty());
    // Must be an ASSERT, since the next statement dereferences the same result.
    ASSERT_TRUE(suggester.FindHeadword("рука"));
    EXPECT_EQ(cp1251::ToUtf8(files.ReadHeadwordText(*suggester.FindHeadword("рука")).text), "рука");
}

}  // namespace
}  // namespace kelmar::testing

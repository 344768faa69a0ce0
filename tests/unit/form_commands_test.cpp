// kelmar-lookup's --list patterns, JSON strings and --limit values.
#include "tools/kelmar_lookup/form_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp1251.h"
#include "tests/unit/bounded_cost.h"

namespace kelmar::lookup {
namespace {

struct PatternCase {
    const char* name;
    const char* pattern;   // UTF-8, as typed
    const char* headword;  // UTF-8, stress as '"' the way the data keeps it
    bool matches;
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

const PatternCase kPatternCases[] = {
    // A trailing star matches nothing as well: the whole word is found.
    {"trailing_star_matches_nothing", "ма\u0301ти*", "ма\"ти", true},
    {"trailing_star_matches_a_run", "ма\u0301ти*", "ма\"тися", true},
    {"leading_star_matches_nothing", "*мати", "ма\"ти", true},
    {"stars_only", "***", "ма\"ти", true},
    {"question_needs_a_letter", "мати?", "ма\"ти", false},
    {"run_of_stars_between", "м***и", "ма\"ти", true},
    {"run_of_stars_needs_the_rest", "м***ю", "ма\"ти", false},
    {"case_blind", "МАТИ", "ма\"ти", true},
    {"shorter_word", "мати*", "ма\"т", false},
};

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, MatchStressAndCaseBlind) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(HeadwordPattern(c.pattern).matches(cp1251::FromUtf8(c.headword)), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, Patterns, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 130,000 stars took 77 s over the full word list: each star of the run was
// retried at every letter. A run counts as one star.
TEST(Patterns, ARunOfStarsCostsWhatOneStarDoes) {
    const std::string stars(130000, '*');
    const std::string headword = cp1251::FromUtf8("перепе\"лиця");
    EXPECT_BOUNDED_COST(20, 0, {
        const HeadwordPattern any(stars);
        const HeadwordPattern ending(stars + "ця" + stars + "я");
        for (int i = 0; i < 150000; ++i)
            if (!any.matches(headword) || ending.matches(headword)) std::_Exit(1);
    });
}

// A JSON string from any text: the quotation mark, the backslash and every
// control character escaped, the rest (UTF-8 included) as it is.
struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

const JsonCase kJsonCases[] = {
    {"plain", "ма\u0301ти", "\"ма\u0301ти\""},
    {"quotation_mark", "a\"b", "\"a\\\"b\""},
    {"backslash", "a\\b", "\"a\\\\b\""},
    {"tab_and_line_feed", "a\tb\n", "\"a\\u0009b\\u000a\""},
    {"lowest_and_highest_control", std::string("\0\x1F", 2), "\"\\u0000\\u001f\""},
    {"delete_is_no_control_in_json", "\x7F", "\"\x7F\""},
    {"empty", "", "\"\""},
};

class Json : public ::testing::TestWithParam<JsonCase> {};

TEST_P(Json, StringsAreEscaped) { EXPECT_EQ(JsonString(GetParam().text), GetParam().json); }

INSTANTIATE_TEST_SUITE_P(Cases, Json, ::testing::ValuesIn(kJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --limit 0 would print nothing for a form that exists: it is refused.
TEST(Limit, IsACountOfAtLeastOne) {
    EXPECT_EQ(ParseLimit("1"), 1);
    EXPECT_EQ(ParseLimit("250"), 250);
    for (const char* wrong : {"0", "-1", "", "x", "3x", " 3"})
        EXPECT_FALSE(ParseLimit(wrong)) << wrong;
}

}  // namespace
}  // namespace kelmar::lookup

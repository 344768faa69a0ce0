// The cross-reference mark in copied article HTML.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "ui/cross_reference.h"

namespace {

using kelmar::ui::FindCrossReference;
using namespace std::string_literals;

struct Case {
    const char* name;
    // A std::string rather than a C string: the cases with a zero byte are built from "..."s
    // literals, which keep the bytes after it.
    std::string html;
    std::optional<std::string> reference;
};

// Test names and failure reports show the case's name, never its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
// gtest takes only letters, digits and underscores in a case name, so "first mark wins" runs as
// first_mark_wins. Names must still differ after this change, since gtest refuses duplicates.
std::string testName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class CrossReference : public ::testing::TestWithParam<Case> {};

TEST_P(CrossReference, FindsTheFirstMark) {
    EXPECT_EQ(FindCrossReference(GetParam().html), GetParam().reference) << GetParam().name;
}

// A literal is split after \x07 wherever a digit follows. A hex escape takes in every hex digit
// behind it, so "\x071234" would be one oversized escape instead of the mark and "1234". Before
// '?', '!', '-' or a blank no split is needed.
const Case kCases[] = {
    {"digits",
     "<b>слово<!--\x07"
     "1234--></b>",
     "1234"},
    {"first mark wins",
     "<!--\x07"
     "12--><!--\x07"
     "34-->",
     "12"},
    {"question mark", "<i>x<!--\x07?--></i>", std::nullopt},
    {"exclamation mark", "<!--\x07!-->", std::nullopt},
    // Only the first marked comment counts, even when it has no target.
    {"no target before a target",
     "<!--\x07?--><!--\x07"
     "55-->",
     std::nullopt},
    {"empty", "<!--\x07-->", std::nullopt},
    {"junk",
     "<!--\x07"
     "12a-->",
     std::nullopt},
    {"blank inside", "<!--\x07 12-->", std::nullopt},
    {"sign", "<!--\x07-12-->", std::nullopt},
    {"plain comment", "<!-- 1234 -->", std::nullopt},
    {"no mark", "<p>просто текст</p>", std::nullopt},
    {"nothing", "", std::nullopt},
    {"unclosed",
     "<!--\x07"
     "1234",
     std::nullopt},
    {"mark at the very end", "text<!--\x07", std::nullopt},
    {"end half there",
     "<!--\x07"
     "1234--",
     std::nullopt},
    {"ends exactly after the mark",
     "<!--\x07"
     "7-->",
     "7"},
    {"closing far away",
     "<!--\x07"
     "1<b>-->",
     std::nullopt},
    {"zero byte ends the text",
     "<!--\x07"
     "12\0-->"s,
     std::nullopt},
    {"mark after a zero byte",
     "abc\0<!--\x07"
     "12-->"s,
     std::nullopt},
    {"marker split by a byte",
     "<!-- \x07"
     "12-->",
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, CrossReference, ::testing::ValuesIn(kCases), testName);

// The shortened view ends in "99--", while the '>' that would complete the comment lies in memory
// right behind it. A search running past the view's end would find "99" here; the full buffer then
// shows that the last byte alone makes the difference.
TEST(CrossReference, MarkAtTheEndOfABufferReadsNothingBeyondIt) {
    // The view of a larger buffer stops before the closing "-->".
    const std::string buffer =
        "<p><!--\x07"
        "99-->";
    EXPECT_EQ(FindCrossReference(std::string_view(buffer).substr(0, buffer.size() - 1)),
              std::nullopt);
    EXPECT_EQ(FindCrossReference(buffer), "99");
}

}  // namespace

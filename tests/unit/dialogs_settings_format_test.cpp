// The stored "Position" text: splitting, reading numbers, defaults, formatting.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/settings_format.h"

using namespace kelmar::settings;

namespace {

// Checks the one-line text that holds a window rectangle, two text fields and a font face: four
// numbers split by commas, the rest split by tildes, the face in quotes. ParsePosition takes such
// a line apart, ParseStoredValue puts a length limit and defaults in front of it, and
// FormatPosition writes the line back. The tests tie them together: the default text parses to an
// empty PositionValue, which is formatted as that same text.
const std::string kQuote = "\"";

struct ParseCase {
    const char* name;
    std::string value;
    PositionValue expected;
};

// GoogleTest finds this by the argument's type and prints the case name in place of the raw bytes
// of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParsePositionTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePositionTest, SplitsAndReads) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParsePosition(c.value), c.expected) << c.value;
}

// A number or text counts only up to its separator. 1,2,3~5~8 lacks the third comma, so the third
// number is 0 and the fourth, read up to the tilde, is 3; 1,2,3 lacks the tilde too and loses its
// 3. The case names become parts of test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, ParsePositionTest,
    ::testing::Values(
        ParseCase{"Example",
                  "10,20,710,520~1 ( 8pt)~10~\"Arial\"",
                  {{10, 20, 710, 520}, "1 ( 8pt)", "10", "Arial"}},
        ParseCase{"ExampleTwelve",
                  "10,20,710,520~1 ( 8pt)~12~\"Arial\"",
                  {{10, 20, 710, 520}, "1 ( 8pt)", "12", "Arial"}},
        ParseCase{"Default", "0,0,0,0~~~\"\"", {{0, 0, 0, 0}, "", "", ""}},
        ParseCase{"NoSeparators", "hello world", {{0, 0, 0, 0}, "", "", ""}},
        ParseCase{"Empty", "", {{0, 0, 0, 0}, "", "", ""}},
        // Without its closing quote the face name is empty.
        ParseCase{"NoClosingQuote", "1,2,3,4~~8~\"Arial", {{1, 2, 3, 4}, "", "8", ""}},
        ParseCase{"NoQuotes", "1,2,3,4~~8~Arial", {{1, 2, 3, 4}, "", "8", ""}},
        ParseCase{"FaceWithBlanksAndCyrillic",
                  "1,2,3,4~~8~\"Шрифт Нова\"",
                  {{1, 2, 3, 4}, "", "8", "Шрифт Нова"}},
        ParseCase{"TextAfterClosingQuote", "1,2,3,4~~8~\"A\"B\"", {{1, 2, 3, 4}, "", "8", "A"}},
        // A minimised window reports all four negative: placed as four zeros.
        ParseCase{
            "AllNegative", "-32000,-32000,-31840,-31976~~8~\"A\"", {{0, 0, 0, 0}, "", "8", "A"}},
        ParseCase{"SomeNegative", "-4,-4,1284,-1~~8~\"A\"", {{-4, -4, 1284, -1}, "", "8", "A"}},
        ParseCase{"NonNumeric", "x,12px, 7,+9~~~\"\"", {{0, 12, 7, 9}, "", "", ""}},
        // A missing separator empties its field and leaves the rest whole.
        ParseCase{"MissingTilde", "1,2,3,4~5 (18pt)", {{1, 2, 3, 4}, "", "", ""}},
        ParseCase{"MissingComma", "1,2,3~5~8~\"A\"", {{1, 2, 0, 3}, "5", "8", "A"}},
        ParseCase{"OnlyCommas", "1,2,3", {{1, 2, 0, 0}, "", "", ""}},
        // A long number field is read whole and saturates.
        ParseCase{"LongNumbers",
                  "12345678901,-99999999999,00000000042,2147483647~~~\"\"",
                  {{INT_MAX, INT_MIN, 42, INT_MAX}, "", "", ""}}),
    [](const auto& info) { return info.param.name; });

// Leading blanks, one sign, then digits up to the first other character; "- 3" gives 0 because the
// sign must touch its digit. Overflow is judged by value, not length, so the zeros before 17 do no
// harm.
TEST(ReadNumberTest, ReadsLikeTheListFontRule) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"", 0},
                 {"8", 8},
                 {"  12", 12},
                 {"\t-7x", -7},
                 {"+3", 3},
                 {"- 3", 0},
                 {"abc", 0},
                 {"10pt", 10},
                 {"2147483647", INT_MAX},
                 {"2147483648", INT_MAX},
                 {"-2147483648", INT_MIN},
                 {"-2147483649", INT_MIN},
                 {"0000000000000000000000000000017", 17},
                 {"99999999999999999999999999999999999", INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(StoredValueTest, MissingOrOverlongGivesDefaults) {
    const PositionValue defaults = ParsePosition(kDefaultValue);
    EXPECT_EQ(defaults, PositionValue{});
    EXPECT_EQ(kDefaultValue.size(), 12u);
    EXPECT_EQ(ParseStoredValue(std::nullopt), defaults);

    // 99 characters fit the buffer; one more does not.
    const std::string head = "1,2,3,4~~8~" + kQuote;
    // 12 characters of head, 86 letters and the closing quote make 99. One letter more makes 100,
    // and the whole value is dropped, not just its face.
    std::string fits = head + std::string(kMaxValueLength - head.size() - 1, 'a') + kQuote;
    ASSERT_EQ(fits.size(), 99u);
    EXPECT_EQ(ParseStoredValue(fits).faceName, std::string(86, 'a'));
    std::string tooLong = head + std::string(kMaxValueLength - head.size(), 'a') + kQuote;
    ASSERT_EQ(tooLong.size(), 100u);
    EXPECT_EQ(ParseStoredValue(tooLong), defaults);
}

TEST(StoredValueTest, LimitCountsCharactersNotBytes) {
    // 88 Cyrillic letters are 176 bytes of UTF-8 but 99 characters in all.
    std::string face;
    // 86 letters of two bytes each: the value has 12 + 86 + 1 = 99 characters in 185 bytes.
    for (int i = 0; i < 86; ++i) face += "ж";
    const std::string value = "1,2,3,4~~8~" + kQuote + face + kQuote;
    ASSERT_EQ(CharacterCount(value), 99u);
    EXPECT_EQ(ParseStoredValue(value).faceName, face);
    // The extra letter stands after the closing quote, where parsing would pass over it; the zero
    // rectangle shows that the count, now 100, brought the defaults.
    EXPECT_EQ(ParseStoredValue(value + "ж").rect, WindowRect{});
}

TEST(CharacterCountTest, CountsCodePointsAndStrayBytes) {
    EXPECT_EQ(CharacterCount(""), 0u);
    EXPECT_EQ(CharacterCount("abc"), 3u);
    EXPECT_EQ(CharacterCount("Орвелія"), 7u);
    EXPECT_EQ(CharacterCount("\xD0"), 1u);  // cut sequence
    // The literal is split because the a would otherwise be read as one more hex digit of the
    // escape before it.
    EXPECT_EQ(CharacterCount("\xFF\xFE"
                             "a"),
              3u);  // bytes that start nothing
    EXPECT_EQ(CharacterCount("\xF0\x9F\x98\x80"), 1u);
    // Overlong leads start nothing: two stray bytes each.
    EXPECT_EQ(CharacterCount("\xC0\x80"), 2u);
    EXPECT_EQ(CharacterCount("\xC1\xBF"), 2u);
}

TEST(FormatPositionTest, WritesTheSevenFields) {
    const PositionValue value{{10, 20, 710, 520}, "1 ( 8pt)", "10", "Arial"};
    EXPECT_EQ(FormatPosition(value), "10,20,710,520~1 ( 8pt)~10~\"Arial\"");
    EXPECT_EQ(FormatPosition(PositionValue{}), kDefaultValue);
    EXPECT_EQ(FormatPosition({{-8, -8, 1288, 1008}, "", "8", "MS Sans Serif"}),
              "-8,-8,1288,1008~~8~\"MS Sans Serif\"");
}

TEST(FormatPositionTest, RoundTrips) {
    // No rectangle here has four negative numbers, as ParsePosition would turn those into zeros.
    // INT_MIN and INT_MAX show that saturation leaves the limits themselves alone.
    const PositionValue values[] = {
        {{10, 20, 710, 520}, "1 ( 8pt)", "10", "Arial"},
        {{0, 0, 640, 480}, "", "", ""},
        {{-4, -4, 1284, 1028}, "7 (36pt)", "36", "DejaVu Sans"},
        {{INT_MIN, 0, INT_MAX, 5}, "", "8", "Шрифт"},
    };
    for (const PositionValue& v : values) EXPECT_EQ(ParsePosition(FormatPosition(v)), v);
}

}  // namespace

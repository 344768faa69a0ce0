// Typed text on its way to Windows-1251: letters given as a base letter and a
// combining mark arrive composed; everything else maps as before.
#include "core/text_input.h"

#include <gtest/gtest.h>

#include "core/cp1251.h"

namespace {

using kelmar::text::TypedToWindows1251;
using kelmar::text::TypedToWindows1251Utf8;

struct Case {
    const char* name;
    const char* utf8;      // as typed or pasted
    const char* expected;  // UTF-8 of the Windows-1251 result
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"i_diaeresis", "\u0456\u0308", "ї"},
    {"capital_i_diaeresis", "\u0406\u0308жак", "Їжак"},
    {"short_i", "\u0438\u0306", "й"},
    {"capital_short_i", "\u0418\u0306ог", "Йог"},
    {"io", "\u0435\u0308лка", "ёлка"},
    {"short_u", "\u0443\u0306", "ў"},
    {"already_composed", "їжак", "їжак"},
    // A stress mark has no composed letter: it stays a mark, which has no byte.
    {"stress_stays", "ма\u0301ти", "ма?ти"},
    // A mark below between the letter and the breve does not block it.
    {"mark_below_between", "\u0438\u0323\u0306", "й?"},
    // A mark of a class above 230 (ypogegrammeni, 240) goes after the breve
    // in canonical order: it does not block it either.
    {"class_240_between", "\u0438\u0345\u0306", "й?"},
    // Two marks above: only the first may join the letter.
    {"two_marks_above", "\u0438\u0301\u0306", "и??"},
    // Composed letters outside Windows-1251 still compose (and have no byte).
    {"grave_e", "\u0435\u0300", "?"},
    // Latin look-alikes are not Cyrillic: they stay as they are.
    {"latin_i_diaeresis", "i\u0308", "i?"},
    {"latin_e_letters", "eкo", "eкo"},
    {"mark_at_start", "\u0308і", "?і"},
    {"invalid_utf8", "а\xFFб", "а?б"},
    {"empty", "", ""},
};

class TypedText : public ::testing::TestWithParam<Case> {};

TEST_P(TypedText, ComposesBeforeTheCodePage) {
    const Case& c = GetParam();
    const std::string expected = kelmar::cp1251::FromUtf8(c.expected);
    EXPECT_EQ(TypedToWindows1251Utf8(c.utf8), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TypedText, Utf16SurrogatesAndLoneHalves) {
    // "ї" decomposed, a letter outside the basic plane, a lone high surrogate.
    const std::u16string text = u"\u0456\u0308\U0001F600\xD800а";
    EXPECT_EQ(TypedToWindows1251(text), kelmar::cp1251::FromUtf8("ї??а"));
    EXPECT_EQ(TypedToWindows1251(u"\u0438\u0306\u0435\u0308"), kelmar::cp1251::FromUtf8("йё"));
}

}  // namespace

// The grammatical labels of the paradigm pages.
#include <gtest/gtest.h>

#include "core/cp1251.h"
#include "render/gram_label.h"
#include "render/page_text.h"

using kelmar::cp1251::FromUtf8;
using kelmar::render::GramLabelText;
using kelmar::render::UkrToUtf8;

namespace {

// The code goes through FromUtf8 before the call, and the returned label goes through UkrToUtf8
// before the comparison, so the rows themselves stay readable UTF-8.
struct Case {
    int type;
    const char* code;   // UTF-8, converted to the stored Windows-1251
    const char* label;  // UTF-8
};

// The type picks the base and the code picks what is added. A base brings its own trailing blank,
// so type 4 with an empty code gives "займенник " and type 5 with "мн" gives "займенник
// множинний". A code unknown to the type leaves the bare base: "др" adds nothing in type 1 but
// counts in type 9. "сполучен" replaces the whole label in types 1 and 15.
TEST(GramLabel, BaseLabelAndAdditionJoinWithoutASeparatorOfTheirOwn) {
    const Case cases[] = {
        {1, "ч", "іменник чоловічого роду"},
        {1, "ж", "іменник жіночого роду"},
        {1, "с", "іменник середнього роду"},
        {1, "мн", "іменник множинний"},
        {1, "чж", "іменник чоловічого або жіночого роду"},
        {1, "жс", "іменник жіночого  або середнього роду"},  // two spaces
        {1, "чс", "іменник чоловічого або середнього роду"},
        {1, "імчпр", "іменник чоловічого роду з прикметником"},
        {1, "імжпр", "іменник жіночого роду з прикметником"},
        {1, "імспр", "іменник середнього роду з прикметником"},
        {1, "іммнпр", "іменник множинний з прикметником"},
        {1, "сполучен", "словосполучення"},
        {3, "кф", "прикметник  - коротка форма"},
        {3, "вщ_ст", "прикметник  - вищий ступінь"},
        {3, "нвщ_ст", "прикметник  - найвищий ступінь"},
        {2, "ч", "прізвище чоловічого роду"},
        {4, "", "займенник "},
        {5, "мн", "займенник множинний"},
        {6, "", "дієслово недоконаного виду "},
        {7, "ж", "дієприкметник жіночого роду"},
        {8, "", "дієслово доконаного виду "},
        {9, "др", "числівник дробовий "},
        {9, "", "числівник кількісний "},
        {9, "ч", "числівник кількісний чоловічого роду"},
        {10, "", "числівник порядковий "},
        {11, "ч", "числівник кількісний чоловічого роду"},
        {12, "ч", "числівник кількіснийчоловічого роду"},  // no space in type 12
        {13, "", "дієслово недоконаного і доконаного виду "},
        {14, "ч", "прізвище чоловічого роду"},
        {15, "сполучен", "словосполучення"},
        // Codes match whole texts only.
        {1, "Ч", "іменник "},
        {1, "ч ", "іменник "},
        {1, "др", "іменник "},
        {1, "pl", "іменник "},
        {10, "сполученн", "числівник порядковий "},
    };
    for (const Case& c : cases) {
        const std::string label = GramLabelText(c.type, FromUtf8(c.code));
        EXPECT_EQ(UkrToUtf8(label), c.label) << "type " << c.type << " code " << c.code;
        // Looks at the label before UkrToUtf8, so a quote is seen even if the conversion would
        // rewrite it.
        EXPECT_EQ(label.find('"'), std::string::npos);
    }
}

// The type decides before the code does: 16 gives an empty label even with "ч", a code that type 1
// knows.
TEST(GramLabel, NoLabelOutsideTheInflectingTypes) {
    EXPECT_EQ(GramLabelText(0, ""), "");
    EXPECT_EQ(GramLabelText(16, FromUtf8("ч")), "");
    EXPECT_EQ(GramLabelText(31, ""), "");
}

}  // namespace

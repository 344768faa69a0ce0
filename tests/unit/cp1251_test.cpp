/*
 * Checks the conversion between Windows-1251 and Unicode, in single characters, UTF-8 and UTF-16,
 * including what becomes of input that has no counterpart.
 */
#include "core/cp1251.h"

#include <gtest/gtest.h>

using namespace kelmar::cp1251;

TEST(Cp1251, UkrainianLettersAndSigns) {
    struct Case { unsigned char byte; char32_t cp; };
    for (const Case& c : {Case{0xA5, 0x0490}, {0xB4, 0x0491}, {0xAA, 0x0404}, {0xBA, 0x0454},
                          {0xB2, 0x0406}, {0xB3, 0x0456}, {0xAF, 0x0407}, {0xBF, 0x0457},
                          {0xC0, 0x0410}, {0xFF, 0x044F}, {0xA8, 0x0401}, {0x92, 0x2019},
                          {0xAB, 0x00AB}, {0x97, 0x2014}, {0xB9, 0x2116}, {0xA0, 0x00A0},
                          {0x41, 0x41}}) {
        EXPECT_EQ(ToUnicode(c.byte), c.cp) << int(c.byte);
        EXPECT_EQ(FromUnicode(c.cp), c.byte) << int(c.byte);
    }
    // Windows-1251 leaves byte 0x98 unassigned, so it cannot survive a round trip and is left out
    // of the one below.
    EXPECT_EQ(ToUnicode(0x98), 0xFFFDu);
    EXPECT_EQ(FromUnicode(0x4E00), '?');
}

TEST(Cp1251, RoundTripOfEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x98) all += static_cast<char>(b);
    EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
    EXPECT_EQ(FromUtf16(ToUtf16(all)), all);
}

TEST(Cp1251, InvalidUtf8BecomesQuestionMarks) {
    // The literal is split because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(FromUtf8("a\xFF" "b"), "a?b");
    EXPECT_EQ(FromUtf8("\xD0"), "?");          // cut sequence at the end
    EXPECT_EQ(FromUtf8("\xD0\x41"), "?A");     // bad continuation
    // One question mark per character, not one per byte.
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), "?");  // a character Windows-1251 lacks
}

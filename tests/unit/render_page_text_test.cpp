// The page text encoder and the placeholder substitution.
#include <gtest/gtest.h>

#include <string>

#include "core/cp1251.h"
#include "render/page_text.h"
#include "render/paradigm_page.h"

using kelmar::render::Substitute;
using kelmar::render::UkrToUtf8;

namespace {

// Tests the two text steps behind a page: UkrToUtf8, which encodes stored Windows-1251 text as
// UTF-8, and Substitute, which puts a value in the place of a token. The encoder is more than a
// plain conversion, since a double quote in the source marks stress and becomes the combining
// accent U+0301 after the letter before it. It has a form that returns a string and one that fills
// a given string, and both must agree.
struct Case {
    const char* name;
    std::string source;  // Windows-1251
    std::string utf8;
};

TEST(UkrToUtf8, EncodesEveryByteAsItsCharacter) {
    const Case cases[] = {
        {"ascii", "abc 12<p>", "abc 12<p>"},
        {"capitals", "\xC0\xD9\xDC\xDE\xDF", "АЩЬЮЯ"},
        {"small", "\xE0\xF9\xFC\xFE\xFF", "ащьюя"},
        {"ukrainian", "\xA5\xB4\xAA\xBA\xAF\xBF\xB2\xB3", "ҐґЄєЇїІі"},
        {"stress", "\xEC\xE0\"\xEC\xE0", "ма\xCC\x81ма"},
        {"stress at the end", "\xF1\xEB\xEE\xE2\xEE\"", "слово\xCC\x81"},
        // Bytes the encoder once copied raw, now proper UTF-8.
        {"yo", "\xA8\xB8", "Ёё"},
        {"russian letters", "\xDA\xDB\xDD\xFA\xFB\xFD", "ЪЫЭъыэ"},
        {"apostrophe", "\xEF\x92\xFF\xF2\xFC", "п’ять"},
        {"quotes", "\xAB\xF2\xE0\xBB", "«та»"},
        {"dash", "\x97", "—"},
        {"numero", "\xB9", "№"},
        {"no-break space", "\xA0", "\u00A0"},
        {"no character", "\x98", "\uFFFD"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UkrToUtf8(c.source), c.utf8) << c.name;
        // Starts non-empty, so a form that appended to the destination would fail.
        std::string out = "old text";
        UkrToUtf8(c.source.c_str(), out);
        EXPECT_EQ(out, c.utf8) << c.name << " (C form replaces the destination)";
    }
}

TEST(UkrToUtf8, EveryByteRoundTripsThroughTheOneTable) {
    for (int b = 1; b < 256; ++b) {
        // These two do not come out as their own character: the quote becomes an accent and 0x98
        // becomes U+FFFD. Zero is left out by the loop's start because it ends the text.
        if (b == '"' || b == 0x98) continue;
        const std::string source(1, static_cast<char>(b));
        EXPECT_EQ(kelmar::cp1251::FromUtf8(UkrToUtf8(source)), source) << "byte " << b;
    }
}

TEST(UkrToUtf8, StopsAtTheTerminator) {
    // The length is given because a view built from the bare literal would itself end at the zero
    // byte, and the encoder's own stop would go untested.
    EXPECT_EQ(UkrToUtf8(std::string_view("\xE0\0\xE1", 3)), "а");
    std::string out = "x";
    // A null source counts as empty text and still clears the destination.
    UkrToUtf8(nullptr, out);
    EXPECT_EQ(out, "");
}

TEST(Substitute, ReplacesTheFirstOccurrenceOnly) {
    std::string page = "<p>[WORD] and [WORD]</p>";
    EXPECT_TRUE(Substitute(page, "[WORD]", "слово"));
    EXPECT_EQ(page, "<p>слово and [WORD]</p>");
}

TEST(Substitute, AbsentTokenLeavesThePage) {
    std::string page = "<p>Field__1</p>";
    // The result tells whether the token was found; a miss changes nothing.
    EXPECT_FALSE(Substitute(page, "[gram]", "x"));
    EXPECT_EQ(page, "<p>Field__1</p>");
}

TEST(Substitute, EmptyValueRemovesTheToken) {
    std::string page = "<p>*[text]</p>";
    // The asterisk is part of the token here, so it disappears as well.
    EXPECT_TRUE(Substitute(page, "*[text]", ""));
    EXPECT_EQ(page, "<p></p>");
}

TEST(Substitute, LongValuesAreNotCut) {
    std::string page = "a[x]b";
    const std::string value(300000, 'v');
    EXPECT_TRUE(Substitute(page, "[x]", value));
    EXPECT_EQ(page, "a" + value + "b");
}

TEST(Substitute, LaterTokensAreSearchedOverInsertedValues) {
    // The composers rely on ascending order: Field__1 first, so Field__10 is intact.
    std::string page = "Field__1 Field__10";
    // Tokens match as plain text, and Field__1 is also the start of Field__10. If Field__10 stood
    // first on the page, this call would turn it into "one0" and leave the real Field__1 in place.
    Substitute(page, "Field__1", "one");
    Substitute(page, "Field__10", "ten");
    EXPECT_EQ(page, "one ten");
}

}  // namespace

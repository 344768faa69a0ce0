/*
 * Checks the string routines declared in lintova.h on Windows-1251 text held in plain char arrays:
 * insertion, deletion, replacement, letter coding, character classes and lowercasing. The routines
 * edit their argument in place, so the editing tests pass a writable copy from buffer(), sized for
 * the growth expected, and then compare the whole string and the return value. The coding tests go
 * through code(), which hands AlphaToDigit an output array of two digits a letter.
 */
#include "lintova/lintova.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Windows-1251 literals written by byte, so the test reads the same on any editor.
const std::string kGanok = "\xA5\xE0\xED\xEE\xEA";       // Ґанок
const std::string kGANOK = "\xA5\xC0\xCD\xCE\xCA";       // ҐАНОК
// Ґ goes from A5 to B4, while А..Я lie 0x20 below their small letters (C0 to E0), so this word
// covers both kinds of lowering.
const std::string kGanokLower = "\xB4\xE0\xED\xEE\xEA";  // ґанок

// `extra` must cover what the routine will add: "abc" with extra 2 gives 6 bytes, room for 5
// characters and the end zero.
std::vector<char> buffer(const std::string& s, std::size_t extra = 0) {
    std::vector<char> b(s.begin(), s.end());
    b.resize(s.size() + extra + 1, '\0');
    return b;
}

std::string code(std::string word) {
    // Filled with X so that the end zero has to come from AlphaToDigit itself, even for an empty
    // word, where the array is a single byte.
    std::vector<char> out(word.size() * 2 + 1, 'X');
    AlphaToDigit(word.data(), out.data());
    return out.data();
}

TEST(InsIntoStr, InsertsAtPointAnywhereInTheString) {
    struct Case { const char* dest; std::size_t at; const char* text; const char* want; };
    for (const Case& c : std::vector<Case>{{"abcdef", 3, "XY", "abcXYdef"},
                                           {"abc", 0, "XY", "XYabc"},
                                           {"abc", 3, "XY", "abcXY"},
                                           {"abc", 1, "", "abc"},
                                           {"", 0, "XY", "XY"}}) {
        // Room for exactly the inserted text: "abcdef" with "XY" gets 9 bytes, 8 characters and
        // the end zero.
        auto b = buffer(c.dest, std::string(c.text).size());
        std::string text = c.text;
        EXPECT_EQ(InsIntoStr(b.data(), text.data(), b.data() + c.at), 0);
        EXPECT_STREQ(b.data(), c.want) << c.dest << " @" << c.at;
    }
}

TEST(InsIntoStr, TextTakenFromTheDestinationItself) {
    auto b = buffer("abcdef", 3);
    // The source "def" is part of the tail that moves right by three, so the result is right only
    // if the text is taken as it stood before the move.
    EXPECT_EQ(InsIntoStr(b.data(), b.data() + 3, b.data() + 1), 0);  // inserts "def"
    EXPECT_STREQ(b.data(), "adefbcdef");
}

// Restarting matters for "aabb": deleting "ab" at offset 1 leaves "ab", which begins before the
// point of deletion. A search going on from offset 1 would miss it and return 1 instead of 2.
TEST(DelFromStr, CountsAndRestartsFromTheStart) {
    struct Case { const char* s; const char* pat; unsigned n; int want; const char* after; };
    for (const Case& c : std::vector<Case>{
             {"\xE2\xEE\"\xE4\xE0\"\xEC\xE8\"", "\"", 9, 3, "\xE2\xEE\xE4\xE0\xEC\xE8"},
             {"\xE2\xEE\"\xE4\xE0\"\xEC\xE8\"", "\"", 2, 2, "\xE2\xEE\xE4\xE0\xEC\xE8\""},
             {"aabb", "ab", 5, 2, ""},  // the deletion forms the next occurrence
             {"abc", "b", 0, 0, "abc"},
             {"abc", "x", 3, 0, "abc"},
             {"abc", "", 4, 4, "abc"},  // empty pattern: every pass counts, nothing goes
             {"abcabc", "abc", 1, 1, "abc"}}) {
        auto b = buffer(c.s);
        std::string pat = c.pat;
        EXPECT_EQ(DelFromStr(b.data(), pat.data(), c.n), c.want) << c.s;
        EXPECT_STREQ(b.data(), c.after) << c.s;
    }
}

// One call replaces one occurrence and returns 1; 0 means the pattern was not found and the string
// is unchanged.
TEST(SReplace, FirstOccurrenceOnly) {
    auto b = buffer("[WORD] [WORD]", 10);
    std::string pat = "[WORD]", x = "x";
    EXPECT_EQ(SReplace(b.data(), pat.data(), x.data()), 1);
    EXPECT_STREQ(b.data(), "x [WORD]");
    EXPECT_EQ(SReplace(b.data(), pat.data(), x.data()), 1);
    EXPECT_STREQ(b.data(), "x x");
    EXPECT_EQ(SReplace(b.data(), pat.data(), x.data()), 0);
    EXPECT_STREQ(b.data(), "x x");
}

TEST(SReplace, ReplacementHoldingThePatternIsNotSearchedAgain) {
    // The text grows from 5 to 10 characters, since 8 replace 3. The result still holds "[1]"
    // twice, so a second pass over it would show.
    auto b = buffer("a[1]b", 20);
    std::string pat = "[1]", rep = "<[1][1]>";
    EXPECT_EQ(SReplace(b.data(), pat.data(), rep.data()), 1);
    EXPECT_STREQ(b.data(), "a<[1][1]>b");
}

// An empty pattern matches at offset 0, so this acts as an insertion at the start and returns 1.
TEST(SReplace, EmptyPatternPutsReplacementInFront) {
    auto b = buffer("abc", 2);
    std::string pat = "", rep = "XY";
    EXPECT_EQ(SReplace(b.data(), pat.data(), rep.data()), 1);
    EXPECT_STREQ(b.data(), "XYabc");
}

TEST(SReplace, ShorterReplacementMovesTheTailLeft) {
    // No extra room is needed: 10 characters give way to 1, and ">tail" with its end zero moves 9
    // places left.
    auto b = buffer("<[LONGNAME]>tail");
    std::string pat = "[LONGNAME]", rep = "z";
    EXPECT_EQ(SReplace(b.data(), pat.data(), rep.data()), 1);
    EXPECT_STREQ(b.data(), "<z>tail");
}

// A letter's code is its two-digit place in the 33-letter alphabet, whatever its case: м 17, я 33,
// т 23, а 01. Other bytes add nothing to the output.
TEST(AlphaToDigit, LetterCodes) {
    struct Case { std::string word; const char* want; };
    for (const Case& c : std::vector<Case>{
             {kGanok, "0501181915"},
             {kGANOK, "0501181915"},
             {"\xEC'\xFF\xF2\xE0", "17332301"},        // м'ята: the apostrophe is skipped
             {"\xA5\xE0\xE2\xE0", "05010301"},         // ґава
             {"\xC3\xC0\xC2\xC0", "04010301"},         // ГАВА
             {"\xA8\xDA\xDB\xDD\xB8\xFA\xFB\xFD", ""},  // Ё Ъ Ы Э are not Ukrainian
             {"word 123 -", ""},
             {"", ""},
             {"\xAA\xBA\xB2\xB3\xAF\xBF\xDC\xFC\xDE\xFE\xDF\xFF", "080812121313313132323333"}}) {
        EXPECT_EQ(code(c.word), c.want) << c.want;
    }
}

TEST(AlphaToDigit, EveryLetterInAlphabetOrder) {
    // Capitals and small letters of the whole alphabet give 01..33 in turn.
    const std::string capitals =
        "\xC0\xC1\xC2\xC3\xA5\xC4\xC5\xAA\xC6\xC7\xC8\xB2\xAF\xC9\xCA\xCB\xCC"
        "\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDC\xDE\xDF";
    std::string small = capitals;
    LargeToSmall(small.data());
    std::string want;
    // Two digits each, with a leading zero below ten: 7 gives "07" and 33 gives "33", 66 digits in
    // all.
    for (int i = 1; i <= 33; ++i) want += std::string(1, char('0' + i / 10)) + char('0' + i % 10);
    EXPECT_EQ(code(capitals), want);
    EXPECT_EQ(code(small), want);
    // The bytes themselves, Я included: the letter code would not tell.
    EXPECT_EQ(small,
              "\xE0\xE1\xE2\xE3\xB4\xE4\xE5\xBA\xE6\xE7\xE8\xB3\xBF\xE9\xEA\xEB\xEC"
              "\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFC\xFE\xFF");
}

TEST(CharacterClasses, VowelsAndPunctuation) {
    const std::string vowels = "\xE0\xE5\xE8\xB3\xBF\xEE\xF3\xBA\xFE\xFF";
    const std::string punct = " !\"(),.:;<>?[]{}";
    // The counter is an int because a char cannot reach 256, and it lets a failure print the byte
    // as a number.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(InVocal(c), vowels.find(c) != std::string::npos ? 1 : 0) << b;
        // Zero is ruled out explicitly: it ends a string and does not count as punctuation.
        EXPECT_EQ(InPunct(c), c != 0 && punct.find(c) != std::string::npos ? 1 : 0) << b;
    }
    EXPECT_EQ(InVocal('\xC0'), 0);  // А: capitals are not vowels here
    EXPECT_EQ(InPunct('-'), 0);
    EXPECT_EQ(InPunct('\''), 0);
}

TEST(LargeToSmall, LowersCyrillicCapitalsOnly) {
    auto b = buffer(kGANOK);
    LargeToSmall(b.data());
    EXPECT_EQ(std::string(b.data()), kGanokLower);

    // The literal is split before "AZ" because A is a hex digit and would be read as part of the
    // \xDD escape. Ё and the Latin letters are expected to stay as they are.
    auto other = buffer("\xA8\xDA\xDB\xDD" "AZ" "\xAA\xB2\xAF");  // Ё Ъ Ы Э A Z Є І Ї
    LargeToSmall(other.data());
    EXPECT_EQ(std::string(other.data()), "\xA8\xFA\xFB\xFD" "AZ" "\xBA\xB3\xBF");
}

TEST(LargeToSmall, StringLongerThanTheOldBufferIsLoweredWhole) {
    std::string s(5000, '\xC0');
    // A different last letter shows that the lowering reached the very end and not just the run of
    // equal bytes.
    s += "\xC1";
    LargeToSmall(s.data());
    EXPECT_EQ(s, std::string(5000, '\xE0') + "\xE1");
}

}  // namespace

// The source syntax and the text conversion on their own, including bytes no
// writer would type (the parser must report, never crash).
#include <gtest/gtest.h>

#include "core/letter_code.h"
#include "tools/tavena_build/compiler.h"
#include "tools/tavena_build/cross_references.h"
#include "tools/tavena_build/source_parser.h"
#include "tools/tavena_build/stored_text.h"

using namespace kelmar::builder;

// ToStored gives its result through the second argument and returns the reason for a refusal,
// which is empty on success.
TEST(BuilderStoredText, ConvertsStressAndRefusesWhatCannotBeStored) {
    struct Case {
        const char* utf8;
        const char* stored;  // nullptr: refused
        const char* why = "";
    };
    // In the source the stress mark follows its vowel as U+0301; stored, it becomes a plain double
    // quote in the same place. That is why a double quote typed in the source is refused: it could
    // not be told from a stress. The typographic apostrophe turns into two bytes, 92 FF.
    const Case cases[] = {
        {"ма́ти", "\xEC\xE0\"\xF2\xE8"},
        {"Ґа́нок", "\xA5\xE0\"\xED\xEE\xEA"},
        {"МА́ТИ", "\xCC\xC0\"\xD2\xC8"},
        {"м’ята", "\xEC\x92\xFF\xF2\xE0"},
        {"", ""},
        {"́а", nullptr, "stress mark U+0301 not after a vowel"},
        {"н́", nullptr, "stress mark U+0301 not after a vowel"},
        {"сло\"во", nullptr, "plain double quote"},
        {"мʼята", nullptr, "character U+02BC is not in Windows-1251"},
        {"a\tb", nullptr, "control character U+0009"},
        {"\xFF", nullptr, "not valid UTF-8"},
        {"\xC0\x80", nullptr, "not valid UTF-8"},      // overlong NUL
        {"\xED\xA0\x80", nullptr, "not valid UTF-8"},  // surrogate
        {"\xD0", nullptr, "not valid UTF-8"},          // cut short
        {"\xC2\x98", nullptr, "character U+0098 is not in Windows-1251"},
    };
    for (const Case& c : cases) {
        std::string stored;
        const std::string why = ToStored(c.utf8, stored);
        if (c.stored) {
            EXPECT_EQ(why, "") << c.utf8;
            EXPECT_EQ(stored, c.stored) << c.utf8;
            // Accepted text must come back unchanged, so the stored form loses nothing.
            EXPECT_EQ(StoredToUtf8(stored), c.utf8);
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.utf8 << ": " << why;
        }
    }
    // Two digits for each letter, its place in the Ukrainian alphabet: ґ 05, а 01, н 18, о 19, к
    // 15. The stress mark adds no digits.
    EXPECT_EQ(kelmar::LetterCode("\xA5\xE0\"\xED\xEE\xEA"), "0501181915");
    EXPECT_EQ(WithoutStress("\xEC\xE0\"\xF2\xE8"), "\xEC\xE0\xF2\xE8");
}

TEST(BuilderParser, ReadsFieldsFormsAndLineEnds) {
    std::vector<SourceHeadword> words;
    Diagnostics diags;
    ParseWords("w.txt",
               "\xEF\xBB\xBF# comment\r\nword: ну\r\n\r\ntype: 34 \r\n  comment:  так  \r\n"
               "synonyms: a , b\r\nphrase: ну => й ну => x\r\nродовий / однина = \r\n",
               words, diags);
    EXPECT_TRUE(diags.empty()) << FormatDiagnostic(diags.items().front());
    // An ASSERT, because the next line takes the first element.
    ASSERT_EQ(words.size(), 1u);
    const SourceHeadword& w = words[0];
    EXPECT_EQ(w.word, "ну");
    EXPECT_EQ(w.line, 2);
    EXPECT_EQ(w.type.text, "34");
    EXPECT_EQ(w.type.line, 4);
    EXPECT_EQ(w.comment.text, "так");
    ASSERT_EQ(w.synonyms.size(), 2u);
    EXPECT_EQ(w.synonyms[1].text, "b");
    ASSERT_EQ(w.phrases.size(), 1u);
    EXPECT_EQ(w.phrases[0].unit, "ну => й ну");  // the last arrow separates the article name
    EXPECT_EQ(w.phrases[0].article, "x");
    ASSERT_EQ(w.forms.size(), 1u);
    EXPECT_EQ(w.forms[0].form, "");  // an empty cell is written on purpose
    EXPECT_EQ(w.forms[0].line, 8);
}

TEST(BuilderParser, ReportsSyntaxMistakesByLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"type: 1\n", "w.txt:1: field outside a headword block"},
        {"\n\nназивний = x\n", "w.txt:3: form outside a headword block"},
        {"word: a\nщось без знака\n", "w.txt:2: neither a field"},
        {"word: a\ntype: 1\ntype: 2\n", "w.txt:3: type: given twice (first on line 2)"},
        {"word:\n", "w.txt:1: empty headword"},
        {"word: a\nphrase: без стрілки\n", "w.txt:2: phrase: write «unit text => article name»"},
        {"word: a\nsynonyms: a,,b\n", "w.txt:2: synonyms: empty article name"},
        {"word: a\n = x\n", "w.txt:2: form without a cell name"},
    };
    // Only the first report is looked at, and rfind with position 0 matches at its very start, so
    // the expected text may be the beginning of a longer message.
    for (const Case& c : cases) {
        std::vector<SourceHeadword> words;
        Diagnostics diags;
        ParseWords("w.txt", c.text, words, diags);
        ASSERT_FALSE(diags.empty()) << c.text;
        EXPECT_EQ(FormatDiagnostic(diags.items().front()).rfind(c.expected, 0), 0u)
            << FormatDiagnostic(diags.items().front());
    }
    std::vector<SourceArticle> articles;
    Diagnostics diags;
    ParseArticles("a.txt", "<p>x</p>\narticle: a,b\narticle: ok\ntable: 3\n", ArticleKind::Synonyms,
                  articles, diags);
    ASSERT_EQ(diags.items().size(), 3u);
    EXPECT_EQ(FormatDiagnostic(diags.items()[0]), "a.txt:1: text before the first article: line");
    EXPECT_EQ(FormatDiagnostic(diags.items()[1]),
              "a.txt:2: article: a name is needed, without commas");
    EXPECT_EQ(FormatDiagnostic(diags.items()[2]),
              "a.txt:4: table: belongs only to phraseology articles");
}

TEST(BuilderParser, SurvivesArbitraryBytes) {
    // The first input is given its length of 12 because it contains zero bytes; built from the
    // literal alone it would end at the first one.
    const std::string inputs[] = {
        std::string("\0\0word: \0\n=\0", 12), "word: x\n{{{{}}\n=", "\r\r\r\n\n",
        "word: a\xFF\xFE\ntype: \xC0\n\xD0\xBF = \xE0\n", std::string(5000, '=')};
    // There is nothing to compare: the test passes when no call crashes or throws. Whatever the
    // parser made of the bytes also goes through compiling and linking, so those steps meet
    // half-filled headwords too.
    for (const std::string& in : inputs) {
        std::vector<SourceHeadword> words;
        std::vector<SourceArticle> articles;
        Diagnostics diags;
        ParseWords("f", in, words, diags);
        ParseArticles("f", in, ArticleKind::Phraseology, articles, diags);
        Dictionary dict;
        CompileHeadwords(words, dict.rows, diags);
        LinkDictionary(dict, diags);
    }
}

TEST(BuilderReferences, MalformedReferencesAreReported) {
    std::vector<Row> rows(2);
    // Headwords are given in their stored Windows-1251 bytes, while the references below are
    // written in UTF-8.
    rows[0].headword = "\xED\xF3";  // ну
    rows[0].article = 77;
    rows[1].headword = "\xEA\xE0\xE7\xE0\"\xF2\xE8";  // каза́ти
    rows[1].article = 88;
    const HeadwordFinder finder(rows);
    struct Case {
        const char* line;
        const char* result;  // nullptr: refused
    };
    // A found reference becomes a span with the row's article number in an HTML comment: {{ну}}
    // finds the first row and carries 77. With two parts, the first is the text shown in
    // {{Ну!|ну}}, but {{ну|0}} gives a homonym number. The literals are broken after \x07 because
    // a hex escape would swallow the digits that follow.
    const Case cases[] = {
        {"{{ну}} і {{ну|0}}",
         "<span>ну<!--\x07"
         "77--></span> і <span>ну<!--\x07"
         "77--></span>"},
        {"{{Ну!|ну}}",
         "<span>Ну!<!--\x07"
         "77--></span>"},
        {"{{ну|!}}", "<span>ну<!--\x07!--></span>"},
        {"без посилань {", "без посилань {"},
        {"{{}}", nullptr},
        {"{{a|b|c|d}}", nullptr},
        {"{{ну|ну|x}}", nullptr},
        {"{{|ну}}", nullptr},
        {"{{ну|1}}", nullptr},
        {"{{a|b|1|x}}", nullptr},
        {"{{ну|ну|0|x}}", nullptr},  // four parts, even when the first three would do
        // Stress is compared only when the reference writes it.
        {"{{казати}}",
         "<span>казати<!--\x07"
         "88--></span>"},
        {"{{каза́ти}}",
         "<span>каза́ти<!--\x07"
         "88--></span>"},
        {"{{ка́зати}}", nullptr},
    };
    for (const Case& c : cases) {
        Diagnostics diags;
        const std::string out = ResolveReferences(c.line, finder, "f", 1, diags);
        if (c.result) {
            EXPECT_TRUE(diags.empty()) << c.line;
            EXPECT_EQ(out, c.result);
        } else {
            // For a refused reference the report alone counts; the returned text is not checked.
            EXPECT_FALSE(diags.empty()) << c.line;
        }
    }
}

// A bad source is refused with its file and line, and the output folder is
// left exactly as it was.
#include <sstream>

#include "render/paradigm_layouts.h"
#include "tests/unit/builder_helpers.h"
#include "tools/tavena_build/builder.h"

namespace fs = std::filesystem;
using namespace kelmar;
using kelmar::testing::writeText;

namespace {

// The tests change only copies of this folder, since they all start from it.
const fs::path kGood = fs::path(ORVELIA_SOURCE_DIR) / "tests/unit/builder_fixtures/good";

// A type 1 block: line 1 word, line 2 type, then the extra field lines, then
// the fourteen forms in table order (one of them left out or replaced on request).
std::string nounBlock(const std::string& word, const std::vector<std::string>& extra = {},
                      const std::string& skipCell = "", const std::string& replaceCell = "",
                      const std::string& replacement = "") {
    std::string s = "word: " + word + "\ntype: 1\n";
    for (const auto& e : extra) s += e + "\n";
    const auto* t = render::FindParadigmType(1);
    // Cells are numbered from 1. Their names are taken from the layout tables, so the block
    // follows the table order by itself.
    for (int k = 1; k <= t->formCount; ++k) {
        const std::string cell(render::CellKey(t->templateId, k));
        // The cell is left out altogether, which differs from a cell written with nothing after
        // the equals sign.
        if (cell == skipCell) continue;
        s += cell + " = " + (cell == replaceCell ? replacement : "ха́та") + "\n";
    }
    return s;
}

struct Case {
    const char* name;
    // Written over a copy of the good source, so a path that already exists there is replaced and
    // a new one is added.
    std::vector<std::pair<std::string, std::string>> writes;  // path in the source, content
    std::string expected;  // "path:line: message start", relative to the source folder
    // Applied after the writes, for cases where the mistake is an absent file.
    std::vector<std::string> removes = {};
};

// Makes gtest name the case in its output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
    // The letter takes two bytes in UTF-8 but one in Windows-1251. These 256 letters are 512 bytes
    // here and 256 when stored, one more than the 255 allowed for a form.
    const std::string a256 = [] {
        std::string s;
        for (int i = 0; i < 256; ++i) s += "а";
        return s;
    }();
    // One letter over the limit of 99. The cut at byte 200 falls between two letters, so the text
    // stays valid UTF-8.
    const std::string a100 = a256.substr(0, 200);  // 100 letters, two bytes each in UTF-8
    return {
        {"UnknownType",
         {{"words/zz.txt", "word: ха́та\ntype: 20\n"}},
         "words/zz.txt:2: unknown paradigm type 20"},
        {"UnknownCell",
         {{"words/zz.txt", nounBlock("ха́та") + "родовий / двоїна = ха́ти\n"}},
         "words/zz.txt:17: unknown cell «родовий / двоїна» for type 1"},
        {"CellTwice",
         {{"words/zz.txt", nounBlock("ха́та") + "родовий / однина = ха́ти\n"}},
         "words/zz.txt:17: cell «родовий / однина» given twice (first on line 4)"},
        {"FormMissing",
         {{"words/zz.txt", nounBlock("ха́та", {}, "кличний / множина")}},
         "words/zz.txt:1: forms missing: «кличний / множина»"},
        {"FormForIndeclinable",
         {{"words/zz.txt", "word: ну\ntype: 34\nназивний = ну\n"}},
         "words/zz.txt:3: form for cell «називний», but type 34 does not inflect"},
        {"FormOver255Bytes",
         {{"words/zz.txt", nounBlock("ха́та", {}, "", "родовий / однина", a256)}},
         "words/zz.txt:4: form longer than 255 bytes"},
        {"CharacterNotInWindows1251",
         {{"words/zz.txt", nounBlock("ха́та", {}, "", "родовий / однина", "хатаʼ")}},
         "words/zz.txt:4: form: character U+02BC is not in Windows-1251"},
        {"HeadwordOver99Characters",
         {{"words/zz.txt", "word: " + a100 + "\ntype: 31\n"}},
         "words/zz.txt:1: headword longer than 99 characters"},
        {"TenStressMarks",
         {{"words/zz.txt", "word: а́а́а́а́а́ а́а́а́а́а́\ntype: 40\n"}},
         "words/zz.txt:1: headword with more than nine stress marks"},
        {"TranscriptionOver200Bytes",
         {{"words/zz.txt", "word: ну\ntype: 34\ntranscription: " + std::string(201, 'n') + "\n"}},
         "words/zz.txt:3: transcription longer than 200 bytes"},
        {"ReferenceToMissingHeadword",
         {{"articles/synonyms/m.txt", "article: мати\n\n<p>{{ма́ти}}</p>\n<p>{{невідоме}}</p>\n"}},
         "articles/synonyms/m.txt:4: cross-reference to «невідоме»: no such headword"},
        {"ReferenceToMissingHomonym",
         {{"articles/synonyms/m.txt", "article: мати\n<p>{{ключ|3}}</p>\n"}},
         "articles/synonyms/m.txt:2: cross-reference to «ключ|3»: no such headword"},
        {"AmbiguousReference",
         {{"articles/synonyms/m.txt", "article: мати\n<p>{{ключ}}</p>\n"}},
         "articles/synonyms/m.txt:2: cross-reference to «ключ» fits 2 headwords; give the homonym "
         "number"},
        {"UnclosedReference",
         {{"pages/k.htm", "<p>\n<p>{{мабу́ть</p>\n"}},
         "pages/k.htm:2: «{{» without «}}» on the same line"},
        {"DuplicateHomonym",
         {{"words/zz.txt", "word: ключ\nhomonym: 1\ntype: 31\n"}},
         "words/zz.txt:1: duplicate headword «ключ» with homonym number 1"},
        {"StressNotAfterVowel",
         {{"words/zz.txt", "word: н́у\ntype: 34\n"}},
         "words/zz.txt:1: headword: stress mark U+0301 not after a vowel"},
        {"PlainDoubleQuote",
         {{"words/zz.txt", "word: ну\ntype: 34\ncomment: «так» і \"ні\"\n"}},
         "words/zz.txt:3: comment: plain double quote"},
        {"UnknownField",
         {{"words/zz.txt", "word: ну\ntype: 34\nslovo: x\n"}},
         "words/zz.txt:3: unknown field «slovo»"},
        {"NoType", {{"words/zz.txt", "# a comment\nword: ну\n"}}, "words/zz.txt:2: no type: line"},
        {"PhraseToMissingArticle",
         {{"words/zz.txt", "word: ну\ntype: 34\nphrase: ну й ну => немає\n"}},
         "words/zz.txt:3: no phraseology article «немає»"},
        {"SynonymToMissingArticle",
         {{"words/zz.txt", "word: ну\ntype: 34\nsynonyms: мати, немає\n"}},
         "words/zz.txt:3: no synonym article «немає»"},
        {"UnusedArticle",
         {{"articles/antonyms/zz.txt", "article: зайва\n<p>x</p>\n"}},
         "articles/antonyms/zz.txt:1: antonym article «зайва» is used by no headword"},
        {"PhraseologyWithoutTable",
         {{"articles/phraseology/zz.txt", "article: без\n<p>x</p>\n"},
          {"words/zz.txt", "word: ну\ntype: 34\nphrase: ну => без\n"}},
         "articles/phraseology/zz.txt:1: phraseology article «без» needs «table: N» (1..33)"},
        {"NoteWithoutFootnoteForm",
         {{"words/zz.txt", nounBlock("ха́та", {"note: pl"})}},
         "words/zz.txt:3: note: pl needs pl-form:"},
        {"FootnoteFormOfAnotherType",
         {{"words/zz.txt", "word: ну\ntype: 34\nlt-form: ну\n"}},
         "words/zz.txt:3: footnote form, but the word does not inflect"},
        {"NoUkrainianLetter",
         {{"words/zz.txt", "word: UNESCO\ntype: 39\n"}},
         "words/zz.txt:1: headword «UNESCO» has no Ukrainian letter"},
        {"MissingPage", {}, "pages/info.htm: missing page", {"pages/info.htm"}},
    };
}

class BuilderRefusal : public ::testing::TestWithParam<Case> {};

}  // namespace

// Calls the builder in this process, without the command line, on a damaged copy of the good
// source. The report must carry the right place, and neither the output folder nor its
// surroundings may change.
TEST_P(BuilderRefusal, NamesFileAndLineAndLeavesOutputAlone) {
    const Case& c = GetParam();
    const fs::path dir = kelmar::testing::builderTempDir();
    const fs::path src = dir / "src", out = dir / "out";
    fs::copy(kGood, src, fs::copy_options::recursive);
    // The writes come first and the removals second, so a removal has the last word on a path.
    for (const auto& [path, text] : c.writes) writeText(src / path, text);
    for (const auto& path : c.removes) fs::remove(src / path);
    // A previous build stands in OUT.
    writeText(out / "program" / "rlist.ind", "old");

    std::ostringstream err;
    EXPECT_EQ(builder::BuildFromSource(src, out, err), builder::kExitRefused);
    // The source folder is put in front, so the full path is compared as well. The text may stand
    // anywhere in the report, since one mistake can bring further messages.
    EXPECT_NE(err.str().find((src / c.expected).string()), std::string::npos)
        << "expected: " << c.expected << "\ngot:\n"
        << err.str();
    EXPECT_EQ(kelmar::testing::readAll(out / "program" / "rlist.ind"), "old");
    // The earlier output had no cd folder, so finding one would mean that part of the refused
    // build got through.
    EXPECT_FALSE(fs::exists(out / "cd"));
    // Looks for work files left next to the output folder. The names are sorted because a
    // directory listing has no fixed order.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"out", "src"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, BuilderRefusal, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepted side of two limits whose other side is refused above: 99 characters against 100,
// and 200 bytes against 201.
TEST(BuilderLimits, HeadwordOf99CharactersAndTranscriptionOf200BytesAreAccepted) {
    const fs::path dir = kelmar::testing::builderTempDir();
    fs::copy(kGood, dir / "src", fs::copy_options::recursive);
    std::string word;
    for (int i = 0; i < 98; ++i) word += "а";
    // It counts as a character of its own, so 98 letters and the mark make 99. It follows a vowel,
    // as the stress rule demands.
    word += "\xCC\x81";  // the stress mark is the 99th character
    writeText(dir / "src/words/zz.txt",
              "word: " + word + "\ntype: 31\ntranscription: " + std::string(200, 't') + "\n");
    std::ostringstream err;
    ASSERT_EQ(builder::BuildFromSource(dir / "src", dir / "out", err), builder::kExitOk)
        << err.str();
    EXPECT_TRUE(fs::exists(dir / "out/cd/tavena.mdb"));
}

TEST(BuilderCommandLine, ExitCodesAndMessages) {
    using kelmar::testing::runBuilder;
    const fs::path dir = kelmar::testing::builderTempDir();
    // Usage mistakes.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{},
                                               {"onlyone"},
                                               {"--synthetic", "x", (dir / "s").string()},
                                               {"--synthetic", "0", (dir / "s").string()},
                                               {"--cells", "16"},
                                               {"--bogus", "a", "b"}}) {
        // Each of these has to end with exit code 2 and the usage text: too few arguments, a count
        // that is not a number or is 0, a type without cells to list, and an unknown option.
        const auto r = runBuilder(args, dir);
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage: tavena-build"), std::string::npos);
    }
    // A good build says nothing.
    auto r = runBuilder({kGood.string(), (dir / "out").string()}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::exists(dir / "out/program/rlist.orf"));
    // A rebuild replaces the previous output, also when OUT ends with a slash.
    r = runBuilder({kGood.string(), (dir / "out").string() + "/"}, dir);
    // The second build goes to the folder the first one filled, so this also shows that the
    // builder accepts its own output for replacement.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out/cd/tavena.mdb"));
    // No entry whose name starts with .out may remain beside the output; rfind with position 0
    // tests just the start of the name.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind(".out", 0), std::string::npos) << e.path();
    // A folder that is not a build output is never replaced.
    writeText(dir / "mine" / "notes.txt", "keep");
    r = runBuilder({kGood.string(), (dir / "mine").string()}, dir);
    // The code is 2, as for usage mistakes, because the output argument is at fault and not the
    // source. The file inside must keep its text.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("not a previous build output"), std::string::npos) << r.err;
    EXPECT_EQ(kelmar::testing::readAll(dir / "mine" / "notes.txt"), "keep");
    // A refused source: message on stderr, exit code 1.
    writeText(dir / "bad/words/a.txt", "word: ну\ntype: 99\n");
    r = runBuilder({(dir / "bad").string(), (dir / "out2").string()}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find((dir / "bad/words/a.txt").string() + ":2: unknown paradigm type 99"),
              std::string::npos)
        << r.err;
    // With no earlier output in place, a refused build must not leave an output folder at all.
    EXPECT_FALSE(fs::exists(dir / "out2"));
    // The cell names a source writer needs.
    r = runBuilder({"--cells", "6"}, dir);
    EXPECT_EQ(r.exitCode, 0);
    // The line break in the expected text ties the match to the end of a line, so a longer cell
    // name would not pass.
    EXPECT_NE(r.out.find("МИНУЛИЙ ЧАС / множина\n"), std::string::npos);
}

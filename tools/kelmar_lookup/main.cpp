// kelmar-lookup: the page the program would show for a row or a typed word,
// produced headless by the same road, beside a running program.
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/cp1251.h"
#include "core/errors.h"
#include "core/letter_code.h"
#include "core/strings.h"
#include "core/text_input.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "index/article_words.h"
#include "index/form_index.h"
#include "index/index_files.h"
#include "index/suggestions.h"
#include "render/lookup_road.h"
#include "render/page_files.h"
#include "render/page_text.h"
#include "render/template_store.h"
#include "tools/kelmar_lookup/article_commands.h"
#include "tools/kelmar_lookup/form_commands.h"
#include "tools/kelmar_lookup/lookup_session.h"
#include "tools/kelmar_lookup/plain_text.h"
#include "tools/kelmar_lookup/stardict.h"

namespace {

using kelmar::WithSlash;
using kelmar::render::DictionaryMode;

// Printed in two places by main: on standard output for --help, on standard error after a
// complaint. Both times kFormUsage follows directly. parse never reads this text, so a new option
// needs its entry in kOptionTable as well.
constexpr std::string_view kUsage =
    "usage: kelmar-lookup [--program-dir DIR] [--cd DIR]\n"
    "                     (--row N | --word TEXT | --nearest TEXT | --all)\n"
    "                     [--dict paradigm|transcription|phraseology|synonyms|antonyms]\n"
    "                     [--out FILE] [--text]\n"
    "  --word     the article of the headword TEXT (stress, case and the form of the\n"
    "             apostrophe not counting); when it is none, the nearest headwords\n"
    "             on standard error and exit code 1\n"
    "  --nearest  the article the program's search lands on for TEXT\n"
    "       kelmar-lookup [--program-dir DIR] [--cd DIR] --stardict FOLDER [--dict D]\n"
    "  --all  every article of the dictionary, one line each: headword, a tab, the\n"
    "         article (line breaks as \\n, tabs as \\t, backslashes as \\\\)\n"
    "       kelmar-lookup [--program-dir DIR] [--cd DIR] --in-articles WORD\n"
    "                     [--dict phraseology|synonyms|antonyms] [--json]\n"
    "  --in-articles  the phraseological units, synonym and antonym articles\n"
    "                 holding any form of WORD: row, headword, dictionary, title\n";

// What the command line asks for, filled option by option and checked as a whole at the end of
// parse. An empty string or unset optional stands for an option not given. The fallbacks are
// settled later: an empty programDir by ownFolder, an empty cdDir by the environment, an empty
// outFile by standard output.
struct Options {
    std::string programDir;
    std::string cdDir;
    std::optional<int> row;
    std::optional<std::string> word;
    std::optional<std::string> nearest;
    std::optional<std::string> inArticles;
    // Kept apart from mode because mode starts as Paradigm: without this flag --in-articles could
    // not tell an explicit --dict paradigm, which parse refuses, from no --dict at all, which
    // leaves the search without a chosen dictionary.
    bool dictGiven = false;
    bool all = false;
    DictionaryMode mode = DictionaryMode::Paradigm;
    std::string outFile;
    bool text = false;
    kelmar::lookup::FormOptions forms;
    std::string stardict;  // the folder of a StarDict export
};

// Thrown for a command line or setting that cannot be used; main answers with the usage and exit
// code 2. An empty message is the signal for --help, which gives the usage on standard output and
// exit code 0.
struct UsageError {
    std::string message;
};
// Thrown when the request is well formed but cannot be fulfilled; main prints one line without the
// usage and returns 1.
struct Failure {
    std::string message;
};

// Names are compared exactly, so "Synonyms" is refused. A dictionary added here also needs a row
// in kBooks of exportStarDict, and a case in articleDictionary if the word index covers it.
constexpr std::pair<std::string_view, DictionaryMode> kDictionaries[] = {
    {"paradigm", DictionaryMode::Paradigm},       {"transcription", DictionaryMode::Transcription},
    {"phraseology", DictionaryMode::Phraseology}, {"synonyms", DictionaryMode::Synonyms},
    {"antonyms", DictionaryMode::Antonyms},
};

int parseRow(const std::string& value) {
    int n = 0;
    // from_chars accepts no leading blanks or plus sign and stops at the first character that is
    // not a digit, so end has to be compared with the end of the value: "12a" would otherwise pass
    // as 12. A minus sign does get through, and lookUpOne turns "-1" away against the bounds of
    // the list.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty())
        throw UsageError{"not a row number: " + value};
    return n;
}

DictionaryMode parseDictionary(const std::string& value) {
    for (const auto& [name, mode] : kDictionaries)
        if (value == name) return mode;
    throw UsageError{"unknown dictionary: " + value};
}

// The dictionaries whose articles the word index covers.
std::optional<kelmar::index::Dictionary> articleDictionary(DictionaryMode mode) {
    switch (mode) {
        case DictionaryMode::Phraseology:
            return kelmar::index::Dictionary::Phraseology;
        case DictionaryMode::Synonyms:
            return kelmar::index::Dictionary::Synonyms;
        case DictionaryMode::Antonyms:
            return kelmar::index::Dictionary::Antonyms;
        // Paradigm and Transcription end up here. The callers give the empty result a meaning:
        // parse refuses such a --dict for --in-articles, and exportAll then tries each row instead
        // of asking the index first.
        default:
            return std::nullopt;
    }
}

// One entry per option: whether a value follows it, and what it sets.
struct KnownOption {
    std::string_view name;
    bool takesValue;
    // A plain function pointer, to which the captureless lambdas of the table convert, so the
    // table can be constexpr. An option without a value is handed an empty string; an entry may
    // throw UsageError for a bad value.
    void (*apply)(Options&, const std::string& value);
};

// A repeated option runs its entry again and overwrites the earlier value: "--row 3 --row 5"
// leaves row 5. Conflicts between different options are not seen here but at the end of parse.
constexpr KnownOption kOptionTable[] = {
    {"--program-dir", true, [](Options& o, const std::string& v) { o.programDir = v; }},
    {"--cd", true, [](Options& o, const std::string& v) { o.cdDir = v; }},
    {"--row", true, [](Options& o, const std::string& v) { o.row = parseRow(v); }},
    {"--word", true, [](Options& o, const std::string& v) { o.word = v; }},
    {"--nearest", true, [](Options& o, const std::string& v) { o.nearest = v; }},
    {"--all", false, [](Options& o, const std::string&) { o.all = true; }},
    {"--dict", true,
     [](Options& o, const std::string& v) {
         o.mode = parseDictionary(v);
         o.dictGiven = true;
     }},
    {"--in-articles", true, [](Options& o, const std::string& v) { o.inArticles = v; }},
    {"--out", true, [](Options& o, const std::string& v) { o.outFile = v; }},
    {"--text", false, [](Options& o, const std::string&) { o.text = true; }},
    {"--form", true, [](Options& o, const std::string& v) { o.forms.form = v; }},
    {"--list", true, [](Options& o, const std::string& v) { o.forms.list = v; }},
    {"--limit", true,
     [](Options& o, const std::string& v) {
         const std::optional<long> n = kelmar::lookup::ParseLimit(v);
         if (!n) throw UsageError{"not a limit: " + v};
         o.forms.limit = *n;
     }},
    {"--json", false, [](Options& o, const std::string&) { o.forms.json = true; }},
    {"--stardict", true, [](Options& o, const std::string& v) { o.stardict = v; }},
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") throw UsageError{};
        const KnownOption* known = nullptr;
        for (const KnownOption& s : kOptionTable)
            if (s.name == arg) known = &s;
        if (!known) throw UsageError{"unknown option: " + std::string(arg)};
        std::string value;
        if (known->takesValue) {
            if (i + 1 >= argc) throw UsageError{"missing value after " + std::string(arg)};
            // Takes the next argument whatever it looks like and moves i past it, so a value may
            // begin with a dash: in "--word --help" the second argument is the word, not a call
            // for help.
            value = argv[++i];
        }
        known->apply(o, value);
    }
    // How many of the four ways to choose pages were given. "--row 3 --all" makes 2 and no choice
    // makes 0, both refused by the last test. The other kinds of work demand 0 and return before
    // that test is reached.
    const int chosen =
        int(o.row.has_value()) + int(o.word.has_value()) + int(o.nearest.has_value()) + int(o.all);
    // The kinds of work are told apart in the same order as in run: StarDict export, word index,
    // forms, then pages. Keep the two in step, since run takes the first that applies and relies
    // on these checks to have refused the mixtures.
    if (!o.stardict.empty()) {
        if (chosen != 0 || o.inArticles || o.forms.active() || o.text || !o.outFile.empty())
            throw UsageError{"--stardict goes with --dict only"};
        return o;
    }
    if (o.inArticles) {
        if (chosen != 0 || o.forms.active() || o.forms.limit >= 0 || !o.outFile.empty() || o.text)
            throw UsageError{"--in-articles goes with --dict and --json only"};
        if (o.dictGiven && !articleDictionary(o.mode))
            throw UsageError{"--in-articles: --dict phraseology, synonyms or antonyms"};
        return o;
    }
    // Runs for page look-ups as well, before active() is asked, so a complaint about the form
    // options comes ahead of the one about a missing --row or --word.
    if (const auto problem = kelmar::lookup::CheckFormOptions(o.forms)) throw UsageError{*problem};
    if (o.forms.active()) {
        if (chosen != 0)
            throw UsageError{"--form and --list go without --row, --word, --nearest and --all"};
        return o;
    }
    if (chosen != 1) throw UsageError{"give one of --row, --word, --nearest and --all"};
    return o;
}

std::string ownFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, which is why the string below is built from the
    // returned length. The link names the running executable, whatever the current folder is.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw Failure{"cannot find the tool's own folder"};
    const std::string exe(path, static_cast<std::size_t>(n));
    // The slash is kept: "/opt/tools/kelmar-lookup" gives "/opt/tools/".
    return exe.substr(0, exe.rfind('/') + 1);
}

// Driver messages may span lines; the report is one line.
std::string oneLine(std::string text) {
    // Each break becomes one blank, so "\r\n" inside the text leaves two. Blanks at the end are
    // dropped: "failed\r\n" comes out as "failed".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// What a run reads: the index files and the database, read by the file's
// path rather than through the user's data source, so runs side by side (and
// a running program) never rewrite each other's registration. Pages are
// composed in memory.
class Session : public kelmar::lookup::LookupSession {
public:
    // The two folder functions are static because they run before the base class is constructed. A
    // missing disc folder therefore surfaces here as a UsageError, with exit code 2, although
    // parse has already accepted the command line.
    explicit Session(const Options& o) : LookupSession(programDirOf(o), cdDirOf(o)) {
        // The form index, when it is built, reads through the same connection.
        kelmar::db::UseProcessDatabase(databaseRoad());
    }

private:
    static std::string programDirOf(const Options& o) {
        return o.programDir.empty() ? ownFolder() : o.programDir;
    }
    static std::string cdDirOf(const Options& o) {
        // --cd wins over KELMAR_CD, and a variable set to nothing counts as not set.
        std::string cd = o.cdDir;
        if (cd.empty())
            if (const char* env = std::getenv("KELMAR_CD")) cd = env;
        if (cd.empty()) throw UsageError{"no disc folder: give --cd or set KELMAR_CD"};
        return cd;
    }
};

// Standard output, or the file --out names, opened at the first write so a
// failed look-up leaves no file behind; every failure is a Failure.
class Output {
public:
    explicit Output(std::string path) : m_path(std::move(path)) {}
    ~Output() {
        // Finds an open file only when finish did not run, as when an exception passes through
        // run. The result of the close is not looked at, since a destructor must not throw; what
        // was written by then stays in the file.
        if (m_file) std::fclose(m_file);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream()) != bytes.size()) fail();
    }
    // Has to follow the last write: stdio buffers, so a full disk may show only at the flush or
    // close, and here it still becomes a Failure. It goes through stream(), so a run that wrote
    // nothing leaves an empty file when --out is given.
    void finish() {
        FILE* file = stream();
        // Cleared before the close because fclose ends the stream even when it reports an error;
        // otherwise the throw from fail would lead the destructor to close it a second time.
        m_file = nullptr;
        if (file == stdout ? std::fflush(file) != 0 : std::fclose(file) != 0) fail();
    }

private:
    FILE* stream() {
        if (m_path.empty()) return stdout;
        if (!m_file) m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file) fail();
        return m_file;
    }
    [[noreturn]] void fail() const {
        throw Failure{m_path.empty() ? "cannot write the page to standard output"
                                     : "cannot write " + m_path};
    }

    std::string m_path;
    FILE* m_file = nullptr;
};

std::string shownForm(const Options& o, const std::string& page) {
    return o.text ? kelmar::lookup::PageToText(page) : page;
}

// The row of the headword spelt as typed: among the rows of the search's
// letter code, where the search lands.
std::optional<int> headwordRow(Session& session, const std::string& typed) {
    using namespace kelmar;
    const std::string spelling = index::TypedSpelling(typed);
    const std::string key = index::SpellingKey(spelling);
    // Nothing of the typed text is left to compare, so the search is not asked at all.
    if (key.empty()) return std::nullopt;
    const auto landing = session.searchRowSpelt(spelling);
    if (!landing) return std::nullopt;
    const std::string code = LetterCode(spelling);
    // Walks down from the landing row while the letter code stays the same, which requires rows of
    // one code to stand together in the list. If the landing row itself has another code, the loop
    // stops at once and the word is no headword. Of several rows with the same key the first is
    // taken.
    for (int row = *landing; row < session.index().rowCount(); ++row) {
        const std::string text = session.index().ReadHeadwordText(row).text;
        if (LetterCode(text) != code) break;
        if (index::SpellingKey(text) == key) return row;
    }
    return std::nullopt;
}

// Nothing on standard output; the nearest headwords on standard error.
int notAHeadword(Session& session, const std::string& typed) {
    using namespace kelmar;
    std::string line = oneLine(typed) + ": немає в словнику";
    try {
        // Opened only once the headword is known to be missing, so a successful look-up never
        // waits for the form index to be built. Only FileError is forgiven below; failures of
        // other kinds go on to main.
        index::FormIndex forms;
        lookup::OpenFormIndex(forms, session.index(), session.database(), session.programDir(),
                              STDERR_FILENO);
        const index::Suggester suggester(forms);
        // Gathered apart from line, which is extended after the whole list is made: an exception
        // halfway leaves the plain answer without a broken tail.
        std::string shown;
        for (const index::Suggestion& s : suggester.Suggest(typed))
            shown += (shown.empty() ? "" : ", ") + render::UkrToUtf8(s.headword);
        if (!shown.empty()) line += "; можливо: " + shown;
    } catch (const FileError&) {
        // No cache folder for the form index: the answer without suggestions.
    }
    std::cerr << line << '\n';
    return 1;
}

// One page: the row given, the headword typed, or the row the search lands
// on for the word. Returns the exit code.
int lookUpOne(const Options& o, Session& session, Output& out) {
    using namespace kelmar;
    int row = 0;
    if (o.row) {
        row = *o.row;
        const int count = session.index().rowCount();
        // parseRow lets any int through, so the bounds are tested here, before the row reaches the
        // session. With 100 rows, 0 to 99 are accepted.
        if (row < 0 || row >= count)
            throw Failure{"row " + std::to_string(row) + " is outside the list (0 to " +
                          std::to_string(count - 1) + ")"};
    } else if (o.nearest) {
        const auto found = session.searchRow(*o.nearest);
        if (!found) throw Failure{"no headword to select for \"" + *o.nearest + "\""};
        row = *found;
    } else {
        const auto found = headwordRow(session, *o.word);
        if (!found) return notAHeadword(session, *o.word);
        row = *found;
    }
    const std::string* page = session.page(row, o.mode);
    if (!page) throw Failure{"no page: the headword's phraseological units are missing"};
    out.write(shownForm(o, *page));
    return 0;
}

// Every article of the dictionary in row order; rows without one are left out.
void exportAll(const Options& o, Session& session, Output& out) {
    using namespace kelmar;
    if (o.mode == DictionaryMode::Paradigm) session.openParadigmSets();
    const std::optional<index::Dictionary> dictionary = articleDictionary(o.mode);
    const int count = session.index().rowCount();
    std::string line;
    for (int row = 0; row < count; ++row) {
        // Asked only for the three dictionaries the word index covers. For paradigm and
        // transcription the optional is empty and each row goes on to page, where a null result
        // also means that the row is left out.
        if (dictionary && !session.index().HasDictionaryArticle(row, *dictionary)) continue;
        const std::string* page = session.page(row, o.mode);
        if (!page) continue;
        // Both halves pass through OneLineField, so the tab added between them is the only raw one
        // on the line and the newline can only end the record. A reader can split at the tab and
        // undo the escapes.
        line = lookup::OneLineField(cp1251::ToUtf8(session.index().ReadHeadwordText(row).text));
        line += '\t';
        line += lookup::OneLineField(shownForm(o, *page));
        line += '\n';
        out.write(line);
    }
}

// --form or --list over the form index, built first when it is not there.
int answerForms(const Options& o, Session& session, Output& out) {
    kelmar::index::FormIndex forms;
    kelmar::lookup::OpenFormIndex(forms, session.index(), session.database(), session.programDir(),
                                  STDERR_FILENO);
    std::ostringstream text;
    // The answer is gathered in memory and written after the command has returned, so an exception
    // on the way puts nothing out. The text is written whatever the code is, and the code is
    // passed on as the exit code.
    const int code = kelmar::lookup::RunFormCommand(o.forms, forms, text);
    out.write(text.str());
    return code;
}

// --in-articles over the word index, both indexes built first when missing.
int answerInArticles(const Options& o, Session& session, Output& out) {
    // The form index has to be open first: both the opening of the word index and the command
    // itself take it.
    kelmar::index::FormIndex forms;
    kelmar::lookup::OpenFormIndex(forms, session.index(), session.database(), session.programDir(),
                                  STDERR_FILENO);
    kelmar::index::ArticleWords words;
    kelmar::lookup::OpenArticleWords(words, forms, session.database(), session.programDir());
    std::ostringstream text;
    const int code = kelmar::lookup::RunInArticles(
        *o.inArticles, o.dictGiven ? articleDictionary(o.mode) : std::nullopt, o.forms.json, forms,
        words, text);
    out.write(text.str());
    return code;
}

// --stardict: the dictionary as StarDict files, the paradigms' forms in .syn.
void exportStarDict(const Options& o, Session& session, Output& out) {
    using namespace kelmar;
    struct Book {
        DictionaryMode mode;
        const char* name;
        const char* title;
        std::optional<index::Dictionary> articles;
    };
    static const Book kBooks[] = {
        {DictionaryMode::Paradigm, "paradigm", "Парадигма", std::nullopt},
        {DictionaryMode::Transcription, "transcription", "Транскрипція", std::nullopt},
        {DictionaryMode::Phraseology, "phraseology", "Фразеологія", index::Dictionary::Phraseology},
        {DictionaryMode::Synonyms, "synonyms", "Синонімія", index::Dictionary::Synonyms},
        {DictionaryMode::Antonyms, "antonyms", "Антонімія", index::Dictionary::Antonyms},
    };
    // The result is dereferenced without a test for the end, so kBooks must hold a row for each
    // mode that --dict can yield.
    const Book& book = *std::find_if(std::begin(kBooks), std::end(kBooks),
                                     [&](const Book& b) { return b.mode == o.mode; });
    if (o.mode == DictionaryMode::Paradigm) session.openParadigmSets();
    const auto articles =
        lookup::CollectArticles(session.index(), book.articles ? &*book.articles : nullptr,
                                [&](int row) { return session.page(row, o.mode); });
    const lookup::StarDictWritten written = lookup::WriteStarDict(
        o.stardict, std::string("orvelia-") + book.name, std::string("Орвелія: ") + book.title,
        articles, lookup::ParadigmForms());
    // Only this report goes through Output; the dictionary itself goes to the folder given. parse
    // refuses --out for this work, so the line lands on standard output.
    out.write(written.ifoPath + ": " + std::to_string(written.words) + " words, " +
              std::to_string(written.forms) + " forms\n");
}

int run(const Options& o) {
    Session session(o);
    Output out(o.outFile);
    if (!o.stardict.empty()) {
        exportStarDict(o, session, out);
        out.finish();
        return 0;
    }
    if (o.inArticles) {
        const int code = answerInArticles(o, session, out);
        out.finish();
        return code;
    }
    if (o.forms.active()) {
        const int code = answerForms(o, session, out);
        out.finish();
        return code;
    }
    int code = 0;
    if (o.all)
        exportAll(o, session, out);
    else
        code = lookUpOne(o, session, out);
    // finish would create the --out file even with nothing written, so it is skipped after the
    // exit code 1 of notAHeadword. The branches above finish whatever their code is, because their
    // answer has been written by then.
    if (code == 0) out.finish();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const UsageError& e) {
        if (e.message.empty()) {
            std::cout << kUsage << kelmar::lookup::kFormUsage;
            return 0;
        }
        std::cerr << "kelmar-lookup: " << oneLine(e.message) << '\n'
                  << kUsage << kelmar::lookup::kFormUsage;
        return 2;
    } catch (const Failure& e) {
        std::cerr << "kelmar-lookup: " << oneLine(e.message) << '\n';
    } catch (const kelmar::lookup::SessionError& e) {
        std::cerr << "kelmar-lookup: " << oneLine(e.what()) << '\n';
    } catch (const kelmar::DatabaseError& e) {
        std::cerr << "kelmar-lookup: database error: " << oneLine(e.what()) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "kelmar-lookup: " << oneLine(e.what()) << '\n';
    }
    // Reached from the handlers that do not return themselves. UsageError and Failure do not
    // derive from std::exception and would escape without handlers of their own. The
    // std::exception handler stands last because handlers are tried in order and it would take the
    // more specific exceptions derived from it.
    return 1;
}

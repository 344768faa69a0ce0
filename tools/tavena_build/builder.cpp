#include "tools/tavena_build/builder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "tools/tavena_build/child_run.h"
#include "tools/tavena_build/compiler.h"
#include "tools/tavena_build/database_writer.h"
#include "tools/tavena_build/index_writer.h"
#include "tools/tavena_build/scratch.h"
#include "tools/tavena_build/source_parser.h"
#include "tools/tavena_build/synthetic.h"

namespace kelmar::builder {
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings and odd bytes unchanged. An empty file counts as read: the
// insertion then sets the fail bit of buf, not of in, and the result is true with empty text.
bool readFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    text = std::move(buf).str();
    return !in.bad();
}

// The *.txt files of a folder in name order; none when the folder is missing.
std::vector<fs::path> textFiles(const fs::path& dir, std::vector<std::string>& inputs) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The folder itself is an input: a file added to it changes its time.
    if (fs::is_directory(dir, ec)) inputs.push_back(dir.string());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt" && it->is_regular_file(ec))
            files.push_back(it->path());
    // Directory iteration has no defined order; sorting makes the parse order, and so the order of
    // diagnostics, repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) inputs.push_back(f.string());
    return files;
}

std::string escapeForMake(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

void writeDepfile(const fs::path& depfile, const fs::path& out, const Source& source) {
    std::string text =
        escapeForMake((fs::absolute(out).lexically_normal() / "program" / "rlist.ind").string()) +
        ":";
    for (const std::string& input : source.inputs)
        text += " \\\n  " + escapeForMake(fs::absolute(input).lexically_normal().string());
    text += "\n";
    WriteWholeFile(depfile.string(), text);
}

// Prints at most 200 entries and then the number left over: 250 entries give 200 lines and «...
// and 50 more».
void reportAll(const Diagnostics& diags, std::ostream& err) {
    constexpr std::size_t kShown = 200;
    const auto& items = diags.items();
    for (std::size_t i = 0; i < items.size() && i < kShown; ++i)
        err << FormatDiagnostic(items[i]) << '\n';
    if (items.size() > kShown) err << "... and " << items.size() - kShown << " more\n";
}

// A folder we may replace: a previous build (only program/ and cd/) or empty.
bool isPreviousOutput(const fs::path& out) {
    std::error_code ec;
    if (!fs::is_directory(out, ec)) return false;
    for (const auto& entry : fs::directory_iterator(out, ec)) {
        const auto name = entry.path().filename();
        if (name != "program" && name != "cd") return false;
    }
    // An error on opening the folder yields no entries, so without this check an unreadable folder
    // would pass as an empty one.
    return !ec;
}

// Puts the finished folder temp in out's place; temp then holds the old
// build, if any. One exchange where the file system has it, so that out is
// never missing, even when the process is killed meanwhile.
void swapIntoPlace(const fs::path& temp, const fs::path& out) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) return;
    if (errno == ENOENT) {
        fs::rename(temp, out);
        return;
    }
    // No exchange here: move the old build aside, so a failed swap can put it back.
    const Scratch old(out, ScratchKind::Folder);
    fs::remove(old.path());
    fs::rename(out, old.path());
    try {
        fs::rename(temp, out);
    } catch (...) {
        std::error_code ec;
        fs::rename(old.path(), out, ec);
        throw;
    }
}

// OutputRefused derives from runtime_error, so its handler must come before the general one, or a
// refusal would return kExitRefused. Its text already carries the program name.
int writeAndReport(const Dictionary& dict, const fs::path& out, std::ostream& err) {
    try {
        WriteOutput(dict, out);
    } catch (const OutputRefused& e) {
        err << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "tavena-build: " << e.what() << '\n';
        return kExitRefused;
    }
    return kExitOk;
}

}  // namespace

void ReadSourceFolder(const fs::path& dir, Source& source, Diagnostics& diags) {
    std::error_code ec;
    if (!fs::is_directory(dir / "words", ec)) {
        diags.add((dir / "words").string(), 0, "no words folder in the source");
        return;
    }
    std::string text;
    for (const fs::path& file : textFiles(dir / "words", source.inputs)) {
        if (!readFile(file, text))
            diags.add(file.string(), 0, "cannot read");
        else
            ParseWords(file.string(), text, source.words, diags);
    }
    // The order must match ArticleKind: k picks the folder name, the enum value and the slot of
    // source.articles.
    const char* const kinds[] = {"phraseology", "synonyms", "antonyms"};
    for (int k = 0; k < kArticleKindCount; ++k)
        for (const fs::path& file : textFiles(dir / "articles" / kinds[k], source.inputs)) {
            if (!readFile(file, text))
                diags.add(file.string(), 0, "cannot read");
            else
                ParseArticles(file.string(), text, static_cast<ArticleKind>(k),
                              source.articles[static_cast<std::size_t>(k)], diags);
        }
    const std::pair<const char*, SourcePage*> pages[] = {{"k.htm", &source.startPage},
                                                         {"UDorvik.html", &source.udorvikPage},
                                                         {"info.htm", &source.infoPage}};
    for (const auto& [name, page] : pages) {
        page->file = (dir / "pages" / name).string();
        if (!readFile(dir / "pages" / name, page->text))
            diags.add(page->file, 0, "missing page");
        else
            source.inputs.push_back(page->file);
    }
}

void WriteOutput(const Dictionary& dict, const fs::path& outArg) {
    fs::path out = fs::absolute(outArg).lexically_normal();
    if (out.filename().empty()) out = out.parent_path();  // "out/" names the folder out
    if (out.filename().empty())
        throw OutputRefused("tavena-build: no output folder name in " + outArg.string());
    std::error_code ec;
    if (fs::exists(out, ec) && !isPreviousOutput(out))
        throw OutputRefused("tavena-build: " + out.string() +
                            " exists and is not a previous build output; not replacing it");
    fs::create_directories(out.parent_path());
    RemoveStaleScratch(out, ScratchKind::Folder);
    // The guard outlives the scratch folder: an interrupt ends the process
    // only once the folder is gone.
    InterruptGuard guard;
    Scratch temp(out, ScratchKind::Folder);
    std::ostringstream messages;
    // Written by a child, so that an interrupt stops the writing before the
    // folder is removed.
    const ChildEnd end = RunInChild(
        [&](ChildChannel&) {
            const fs::path& dir = temp.path();
            fs::create_directory(dir / "program");
            fs::create_directory(dir / "cd");
            WriteIndexFiles(dict, (dir / "program").string());
            WriteWholeFile((dir / "program" / "info.htm").string(), dict.infoPage.text);
            WriteDatabase(dict, (dir / "cd" / "tavena.mdb").string());
            WriteWholeFile((dir / "cd" / "k.htm").string(), dict.startPage.text);
            WriteWholeFile((dir / "cd" / "UDorvik.html").string(), dict.udorvikPage.text);
            return kExitOk;
        },
        {}, guard, messages);
    if (end.how == ChildEnd::How::Interrupted) throw std::runtime_error("interrupted");
    if (end.how != ChildEnd::How::Exited || end.code != kExitOk) {
        std::string why = messages.str();
        if (why.starts_with("tavena-build: ")) why.erase(0, 14);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        throw std::runtime_error(
            why.empty() ? "the writing ended by signal " + std::to_string(end.code) : why);
    }
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    swapIntoPlace(temp.path(), out);
    // Now the old build, or nothing.
    temp.remove();
    temp.kept();
}

int BuildFromSource(const fs::path& sourceDir, const fs::path& out, std::ostream& err,
                    const fs::path& depfile) {
    Source source;
    Diagnostics diags;
    ReadSourceFolder(sourceDir, source, diags);
    // Compile even after a reading problem, so that one run reports every mistake.
    Dictionary dict;
    Compile(source, dict, diags);
    if (!diags.empty()) {
        reportAll(diags, err);
        return kExitRefused;
    }
    const int code = writeAndReport(dict, out, err);
    if (code == kExitOk && !depfile.empty()) {
        try {
            writeDepfile(depfile, out, source);
        } catch (const std::exception& e) {
            err << "tavena-build: " << e.what() << '\n';
            return kExitRefused;
        }
    }
    return code;
}

int BuildSynthetic(int headwords, const fs::path& out, std::ostream& err) {
    Dictionary dict;
    Diagnostics diags;
    MakeSyntheticDictionary(headwords, dict, diags);
    if (!diags.empty()) {
        // The generator's own output failed a check: a fault of ours, shown as such.
        reportAll(diags, err);
        return kExitRefused;
    }
    return writeAndReport(dict, out, err);
}

}  // namespace kelmar::builder

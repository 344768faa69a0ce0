// kelmar-lookup: the page the program would show for a row or a typed word,
// produced headless by the same road, beside a running program.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"
#include "render/page_files.h"
#include "render/template_store.h"
#include "tools/kelmar_lookup/plain_text.h"

namespace {

using kelmar::render::DictionaryMode;

constexpr std::string_view kUsage =
    "usage: kelmar-lookup [--program-dir DIR] [--cd DIR] (--row N | --word TEXT)\n"
    "                     [--dict paradigm|transcription|phraseology|synonyms|antonyms]\n"
    "                     [--out FILE] [--text]\n";

struct Options {
    std::string programDir;
    std::string cdDir;
    std::optional<int> row;
    std::optional<std::string> word;
    DictionaryMode mode = DictionaryMode::Paradigm;
    std::string outFile;
    bool text = false;
};

// Opens the paradigm record set of the headword in row, if it has one.
void openParadigmSetOf(const kelmar::index::IndexFiles& index, int row) {
    using namespace kelmar;
    db::CRecordset& nom = db::Records().CNom;
    nom.SetFilter(db::articleFilter(index.ReadArticleNumber(row)));
    nom.Requery();
    const int type = nom.Long(db::nom::Field5);
    if (db::CRecordset* set = db::Records().paradigm(type)) set->Open(db::paradigmTable(type).table);
}

struct UsageError {
    std::string message;
};
struct Failure {
    std::string message;
};

constexpr std::pair<std::string_view, DictionaryMode> kDictionaries[] = {
    {"paradigm", DictionaryMode::Paradigm},       {"transcription", DictionaryMode::Transcription},
    {"phraseology", DictionaryMode::Phraseology}, {"synonyms", DictionaryMode::Synonyms},
    {"antonyms", DictionaryMode::Antonyms},
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--text") {
            o.text = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") throw UsageError{};
        if (i + 1 >= argc) throw UsageError{"missing value after " + std::string(arg)};
        const std::string value = argv[++i];
        if (arg == "--program-dir") {
            o.programDir = value;
        } else if (arg == "--cd") {
            o.cdDir = value;
        } else if (arg == "--out") {
            o.outFile = value;
        } else if (arg == "--row") {
            int n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || value.empty())
                throw UsageError{"not a row number: " + value};
            o.row = n;
        } else if (arg == "--word") {
            o.word = value;
        } else if (arg == "--dict") {
            bool known = false;
            for (const auto& [name, mode] : kDictionaries)
                if (value == name) {
                    o.mode = mode;
                    known = true;
                }
            if (!known) throw UsageError{"unknown dictionary: " + value};
        } else {
            throw UsageError{"unknown option: " + std::string(arg)};
        }
    }
    if (o.row.has_value() == o.word.has_value()) throw UsageError{"give either --row or --word"};
    return o;
}

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw Failure{"cannot find the tool's own folder"};
    const std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

// The page-file ring lives in a private folder removed at exit.
class PrivateTempDir {
public:
    PrivateTempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = withSlash(base && *base ? base : "/tmp") + "kelmar-lookup.XXXXXX";
        if (!mkdtemp(pattern.data())) throw Failure{"cannot create a temporary folder"};
        m_path = withSlash(pattern);
    }
    ~PrivateTempDir() {
        for (int i = 0; i < 5; ++i) unlink((m_path + "blk$0" + std::to_string(i) + ".tmp").c_str());
        rmdir(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read the page file " + path};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Driver messages may span lines; the report is one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int run(const Options& o) {
    using namespace kelmar;
    const std::string programDir = withSlash(o.programDir.empty() ? ownFolder() : o.programDir);
    std::string cd = o.cdDir;
    if (cd.empty())
        if (const char* env = std::getenv("KELMAR_CD")) cd = env;
    if (cd.empty()) throw UsageError{"no disc folder: give --cd or set KELMAR_CD"};
    cd = withSlash(cd);
    const std::string database = cd + db::kDatabaseFileName;
    if (access(database.c_str(), R_OK) != 0) throw Failure{"missing file " + database};

    index::IndexFiles index;
    if (!index.Open(programDir, index::IndexFiles::Locking::Shared))
        throw Failure{"cannot open the index files in " + programDir};

    db::RegisterDataSource(cd);
    render::LoadTemplates();
    // A one-shot lookup opens only the headword set and, for a paradigm, the
    // one table of the headword's type: every connection reads the schema anew.
    db::Records().CNom.Open("nom");

    PrivateTempDir temp;
    render::PageFiles pages(temp.path());
    std::string shown;
    pages.setView([&](const std::string& path) { shown = path; });
    render::LookupRoad road(index, db::Records(), pages);

    int row = 0;
    if (o.row) {
        row = *o.row;
        if (row < 0 || row >= index.rowCount())
            throw Failure{"row " + std::to_string(row) + " is outside the list (0 to " +
                          std::to_string(index.rowCount() - 1) + ")"};
    } else {
        const auto found = road.SearchRow(cp1251::FromUtf8(*o.word));
        if (!found) throw Failure{"no headword to select for \"" + *o.word + "\""};
        row = *found;
    }
    if (o.mode == DictionaryMode::Paradigm) openParadigmSetOf(index, row);
    road.SelectRow(row, o.mode);
    if (shown.empty()) throw Failure{"no page: the headword's phraseological units are missing"};

    const std::string page = readFile(shown);
    const std::string output = o.text ? lookup::PageToText(page) : page;
    if (o.outFile.empty()) {
        std::cout.write(output.data(), static_cast<std::streamsize>(output.size()));
        std::cout.flush();
        if (!std::cout) throw Failure{"cannot write the page to standard output"};
    } else {
        std::ofstream out(o.outFile, std::ios::binary | std::ios::trunc);
        out.write(output.data(), static_cast<std::streamsize>(output.size()));
        out.close();
        if (!out) throw Failure{"cannot write " + o.outFile};
    }
    render::ReleaseTemplates();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const UsageError& e) {
        if (e.message.empty()) {
            std::cout << kUsage;
            return 0;
        }
        std::cerr << "kelmar-lookup: " << oneLine(e.message) << '\n' << kUsage;
        return 2;
    } catch (const Failure& e) {
        std::cerr << "kelmar-lookup: " << oneLine(e.message) << '\n';
    } catch (const kelmar::DatabaseError& e) {
        std::cerr << "kelmar-lookup: database error: " << oneLine(e.what()) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "kelmar-lookup: " << oneLine(e.what()) << '\n';
    }
    return 1;
}

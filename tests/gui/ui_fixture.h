// A small dictionary for the pane tests, written from scratch for each test
// program: index files in a program folder, tavena.mdb (SQLite) in a disc
// folder, the user data source registered under a private HOME, and the real
// index reader, record sets, page-file ring and lookup road over them.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "index/index_files.h"
#include "index/pane_context.h"
#include "render/lookup_road.h"
#include "render/page_files.h"
#include "render/template_store.h"
#include "tests/unit/index_fixture.h"

namespace kelmar::testing {

struct UiWord {
    std::string utf8;          // the headword
    std::int32_t article = 0;  // its article number (Field1)
    bool phraseology = false, synonyms = false, antonyms = false;
    std::string synonymHtml;  // stored synonym article, when synonyms
    std::string antonymHtml;  // stored antonym article, when antonyms
    // Phraseology units of the headword (text, stored article), when phraseology.
    std::vector<std::pair<std::string, std::string>> units = {};
};

// Words in letter-code order; articles differ from row + 1 on purpose.
inline std::vector<UiWord> sampleWords() {
    return {
        {"а", 501},
        {"абетка", 502, false, true, false,
         "<p>азбука<!--\x07"
         "506-->, абетка</p>"},
        {"бал", 503, false, false, true, "", "<p>буденність</p>"},
        {"ґава", 504, true},
        {"ґанок", 505},
        {"дім", 506, false, true, false, "<p>оселя</p>"},
        {"яма", 507, false, false, true, "", "<p>горб</p>"},
        // Shares its article number with the row before.
        {"ярмо", 507},
    };
}

inline std::string uniqueDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(ORVELIA_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

// The build's sample as a data set folder of the test's own: program/ and cd/
// linked to the sample's folders.
inline std::string linkedSampleSet(const std::string& name, const char* programDir,
                                   const char* cdDir) {
    const std::filesystem::path dir =
        std::filesystem::path(ORVELIA_TEST_TMP) / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::create_directory_symlink(programDir, dir / "program");
    std::filesystem::create_directory_symlink(cdDir, dir / "cd");
    return dir.string() + "/";
}

class Sqlite {
public:
    explicit Sqlite(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) throw std::runtime_error("sqlite open");
    }
    ~Sqlite() { sqlite3_close(m_db); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + " in " + sql);
        }
    }
    void createTable(const std::string& table, const db::RecordTypeDesc& type) {
        std::string sql = "CREATE TABLE [" + table + "] (";
        bool first = true;
        for (const db::ColumnDesc& c : type.columns) {
            if (!first) sql += ", ";
            first = false;
            sql += "[" + std::string(c.name) + "] ";
            sql += c.kind == db::FieldKind::Text         ? "TEXT"
                   : c.kind == db::FieldKind::LongBinary ? "BLOB"
                                                         : "INTEGER";
            if (std::string(c.name) == "ID") sql += " PRIMARY KEY";
        }
        exec(sql + ")");
    }

private:
    sqlite3* m_db = nullptr;
};

inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

inline std::string hexBlob(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "X'";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + "'";
}

// The tables every record type is opened on; nom holds the words, the
// relation tables their stored articles; paradigm tables stay empty (the
// words are indeclinable, type code 31).
inline void writeDatabase(const std::string& file, const std::vector<UiWord>& words) {
    db::RecordSets& r = db::Records();
    Sqlite sql(file);
    sql.createTable("nom", r.CNom.type());
    for (int code = 1; code <= db::kParadigmTypeCount; ++code)
        sql.createTable(db::paradigmTable(code).table, r.paradigm(code)->type());
    sql.createTable("TCrossfras", r.CFras.type());
    for (const char* t : {"TCrossSin", "TCrossAnt"}) sql.createTable(t, r.CAntCross.type());
    for (const char* t : {"ASin", "AAnt", "FArticle1"}) sql.createTable(t, r.CAntonim.type());
    sql.exec("BEGIN");
    int key = 1;
    for (std::size_t row = 0; row < words.size(); ++row) {
        const UiWord& w = words[row];
        const std::string code = render::SearchCode(cp1251::FromUtf8(w.utf8));
        sql.exec("INSERT INTO nom VALUES (" + std::to_string(row + 1) + ", " +
                 std::to_string(w.article) + ", " + quoted(w.utf8) + ", 0, '', 31, '', '', " +
                 quoted(code) + ")");
        const auto relation = [&](const char* cross, const char* articles,
                                  const std::string& html) {
            sql.exec(std::string("INSERT INTO ") + cross + " VALUES (" + std::to_string(key) +
                     ", " + std::to_string(w.article) + ", " + std::to_string(key) + ")");
            sql.exec(std::string("INSERT INTO ") + articles + " VALUES (" + std::to_string(key) +
                     ", " + hexBlob(html) + ")");
            ++key;
        };
        if (w.synonyms) relation("TCrossSin", "ASin", w.synonymHtml);
        if (w.antonyms) relation("TCrossAnt", "AAnt", w.antonymHtml);
        for (const auto& [unit, html] : w.units) {
            sql.exec("INSERT INTO TCrossfras (ID, Reestr, Fras, Litera, Article) VALUES (" +
                     std::to_string(key) + ", " + std::to_string(w.article) + ", " + quoted(unit) +
                     ", 1, " + std::to_string(key) + ")");
            sql.exec("INSERT INTO FArticle1 VALUES (" + std::to_string(key) + ", " + hexBlob(html) +
                     ")");
            ++key;
        }
    }
    sql.exec("COMMIT");
}

// Index rows for the words; rows past the words (a full-size set) repeat the
// last word, which is all the list needs to draw and scroll.
inline void writeIndexFiles(const std::string& dir, const std::vector<UiWord>& words, int rows) {
    std::vector<HeadwordRecord> records;
    std::vector<std::string> transcriptions;
    records.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const UiWord& w =
            words[std::min<std::size_t>(static_cast<std::size_t>(row), words.size() - 1)];
        HeadwordRecord r;
        r.article = w.article;
        r.text = cp1251::FromUtf8(w.utf8);
        r.phras = w.phraseology ? 0 : -1;
        r.syn = w.synonyms ? 0 : -1;
        r.ant = w.antonyms ? 0 : -1;
        records.push_back(r);
        transcriptions.push_back("TR" + std::to_string(row));
    }
    writeIndex(dir, records, transcriptions);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything a pane needs, over real files. One per test program: the record
// sets keep their connection to the data source for the whole process.
struct UiWorld {
    explicit UiWorld(const std::string& name, int rows = 0,
                     std::vector<UiWord> words = sampleWords())
        : dir(uniqueDir(name)),
          pages(dir + "tmp/"),
          road(index, db::Records(), pages),
          context{index, road, db::Records(), mode} {
        programDir = dir + "program/";
        cdRoot = dir + "cd/";
        std::filesystem::create_directories(programDir);
        std::filesystem::create_directories(cdRoot);
        writeIndexFiles(programDir, words, rows > 0 ? rows : static_cast<int>(words.size()));
        writeDatabase(cdRoot + db::kDatabaseFileName, words);
        this->words = std::move(words);
        open();
    }
    // Over a data set made elsewhere (tavena-build): OUT/program and OUT/cd,
    // only read.
    struct Built {
        std::string out;  // ends with '/'
    };
    UiWorld(const std::string& name, Built built)
        : dir(uniqueDir(name)),
          pages(dir + "tmp/"),
          road(index, db::Records(), pages),
          context{index, road, db::Records(), mode} {
        programDir = built.out + "program/";
        cdRoot = built.out + "cd/";
        open();
    }
    void open() {
        std::filesystem::create_directories(dir + "tmp");
        std::filesystem::create_directories(dir + "home");
        // The user data source and settings live in this test's own HOME.
        // unixODBC finds the user file through ODBCINI, not HOME (it reads the
        // password database), and keeps it for the process: set before any call.
        setenv("ODBCINI", (dir + "home/.odbc.ini").c_str(), 1);
        setenv("HOME", (dir + "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "home/.config").c_str(), 1);
        QStandardPaths::setTestModeEnabled(true);
        db::RegisterDataSource(cdRoot);
        if (!index.Open(programDir, index::IndexFiles::Locking::Shared))
            throw std::runtime_error("index files do not open in " + programDir);
        render::LoadTemplates();
        context.cdRoot = cdRoot;
        context.reportError = [this](const std::exception& e) { errors.push_back(e.what()); };
        pages.setView([this](const std::string& path) { shown.push_back(path); });
    }
    ~UiWorld() {
        pages.RemoveAll();
        render::ReleaseTemplates();
    }

    // Back to the state of a fresh start: paradigm mode, CNom unfiltered.
    void reset() {
        mode = render::DictionaryMode::Paradigm;
        db::Records().CNom.SetFilter({});
        shown.clear();
        errors.clear();
    }
    std::string lastPage() const { return shown.empty() ? std::string() : readFile(shown.back()); }

    std::string dir, programDir, cdRoot;
    index::IndexFiles index;
    render::PageFiles pages;
    render::LookupRoad road;
    render::DictionaryMode mode = render::DictionaryMode::Paradigm;
    ui::PaneContext context;
    std::vector<UiWord> words;
    std::vector<std::string> shown;
    std::vector<std::string> errors;
};

// WebEngine refuses to run as root without this.
inline void allowWebEngineAsRoot() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace kelmar::testing

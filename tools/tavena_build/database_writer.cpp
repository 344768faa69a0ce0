#include "tools/tavena_build/database_writer.h"

#include <sqlite3.h>

#include <string_view>

#include "core/cp1251.h"
#include "core/errors.h"

namespace kelmar::builder {
namespace {

class Database {
public:
    explicit Database(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw DatabaseError(path + ": " + message);
        }
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(m_db);
            sqlite3_free(message);
            throw DatabaseError(text + " (" + sql + ")");
        }
    }
    [[noreturn]] void fail() const { throw DatabaseError(sqlite3_errmsg(m_db)); }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared INSERT, bound column by column and stepped per record.
class Insert {
public:
    Insert(Database& db, const std::string& table, int columns) : m_db(db) {
        std::string sql = "INSERT INTO \"" + table + "\" VALUES (";
        for (int i = 0; i < columns; ++i) sql += i ? ",?" : "?";
        sql += ")";
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            db.fail();
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& integer(std::int64_t v) {
        check(sqlite3_bind_int64(m_stmt, ++m_column, v));
        return *this;
    }
    // Stored Windows-1251 text, kept as UTF-8 in the database.
    Insert& text(std::string_view windows1251) {
        m_utf8 = cp1251::ToUtf8(windows1251);
        check(sqlite3_bind_text(m_stmt, ++m_column, m_utf8.data(), static_cast<int>(m_utf8.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Insert& blob(std::string_view bytes) {
        // A zero-length blob still binds as a blob, not as NULL.
        check(sqlite3_bind_blob(m_stmt, ++m_column, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    void step() {
        if (sqlite3_step(m_stmt) != SQLITE_DONE) m_db.fail();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_column = 0;
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) m_db.fail();
    }
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_column = 0;
    std::string m_utf8;
};

void createTable(Database& db, const std::string& name, std::string_view columns) {
    db.exec("CREATE TABLE \"" + name + "\" (\"ID\" INTEGER PRIMARY KEY, " + std::string(columns) +
            ")");
}

void createIndex(Database& db, const std::string& table, const char* column) {
    db.exec("CREATE INDEX \"" + table + "_" + column + "\" ON \"" + table + "\" (\"" + column +
            "\")");
}

void writeNom(Database& db, const Dictionary& dict) {
    createTable(db, "nom",
                "\"Field1\" INTEGER, \"Field2\" TEXT, \"Field3\" INTEGER, \"Field4\" TEXT, "
                "\"Field5\" INTEGER, \"Field6\" TEXT, \"Field7\" TEXT, \"Digit\" TEXT");
    Insert insert(db, "nom", 9);
    std::int64_t id = 0;
    for (const Row& r : dict.rows) {
        insert.integer(++id).integer(r.article).text(r.headword).integer(r.homonym);
        insert.text(r.comment).integer(r.type).text(r.gram).text(r.note).text(r.digit);
        insert.step();
    }
    createIndex(db, "nom", "Field1");
    createIndex(db, "nom", "Digit");
}

void writeParadigms(Database& db, const Dictionary& dict) {
    for (int type = 1; type <= 15; ++type) {
        const std::string table = ParadigmTableName(type);
        const int n = ParadigmColumnCount(type);
        std::string columns = "\"Field1\" INTEGER";
        for (int c = 2; c < n; ++c) columns += ", \"Field" + std::to_string(c) + "\" TEXT";
        createTable(db, table, columns);
        Insert insert(db, table, n);
        std::int64_t id = 0;
        for (const Row& r : dict.rows) {
            if (r.type != type) continue;
            insert.integer(++id).integer(r.article);
            for (const std::string& column : r.columns) insert.text(column);
            insert.step();
        }
        createIndex(db, table, "Field1");
    }
}

void writeCrossReferences(Database& db, const Dictionary& dict) {
    createTable(db, "TCrossfras",
                "\"Reestr\" INTEGER, \"Fras\" TEXT, \"Litera\" INTEGER, \"Article\" INTEGER");
    createTable(db, "TCrossSin", "\"Field1\" INTEGER, \"Field5\" INTEGER");
    createTable(db, "TCrossAnt", "\"Field1\" INTEGER, \"Field5\" INTEGER");
    Insert fras(db, "TCrossfras", 5), sin(db, "TCrossSin", 3), ant(db, "TCrossAnt", 3);
    std::int64_t fid = 0, sid = 0, aid = 0;
    for (const Row& r : dict.rows) {
        for (const UnitLink& u : r.units) {
            fras.integer(++fid).integer(r.article).text(u.text).integer(u.table).integer(u.id);
            fras.step();
        }
        for (const NameLink& l : r.synonyms) {
            sin.integer(++sid).integer(r.article).integer(l.id);
            sin.step();
        }
        for (const NameLink& l : r.antonyms) {
            ant.integer(++aid).integer(r.article).integer(l.id);
            ant.step();
        }
    }
    createIndex(db, "TCrossfras", "Reestr");
    createIndex(db, "TCrossSin", "Field1");
    createIndex(db, "TCrossAnt", "Field1");
}

void writeArticles(Database& db, const Dictionary& dict) {
    const auto write = [&db](const std::string& table, const std::vector<Article>& articles,
                             int onlyTable) {
        createTable(db, table, "\"All\" BLOB");
        Insert insert(db, table, 2);
        for (const Article& a : articles) {
            if (onlyTable && a.table != onlyTable) continue;
            insert.integer(a.id).blob(a.html);
            insert.step();
        }
    };
    const auto& kinds = dict.articles;
    write("ASin", kinds[static_cast<std::size_t>(ArticleKind::Synonyms)], 0);
    write("AAnt", kinds[static_cast<std::size_t>(ArticleKind::Antonyms)], 0);
    for (int n = 1; n <= kArticleTables; ++n)
        write("FArticle" + std::to_string(n),
              kinds[static_cast<std::size_t>(ArticleKind::Phraseology)], n);
}

}  // namespace

void WriteDatabase(const Dictionary& dict, const std::string& path) {
    Database db(path);
    // A fresh file built in one go: no journal needed, the caller discards it on failure.
    db.exec("PRAGMA journal_mode = OFF");
    db.exec("PRAGMA synchronous = OFF");
    db.exec("BEGIN");
    writeNom(db, dict);
    writeParadigms(db, dict);
    writeCrossReferences(db, dict);
    writeArticles(db, dict);
    db.exec("COMMIT");
}

}  // namespace kelmar::builder

/*
 * Writes tables and indexes through SQLite. An Insert prepares its statement on an open Database;
 * each record is then bound value by value in column order and stored by step(). A failed open,
 * exec, prepare, bind or step throws DatabaseError. The name functions at the end tell which
 * tables belong to the dictionary and which of their columns get an index.
 */
#include "tools/tavena_build/sqlite_writer.h"

#include <strings.h>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/record_types.h"

namespace kelmar::builder {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    // Equal lengths are checked first, so the comparison stays inside both views, which need no
    // zero end mark.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The columns that the record types filter on, table by table.
constexpr const char* kNomKeys[] = {"Field1", "Digit", nullptr};
constexpr const char* kField1Key[] = {"Field1", nullptr};
constexpr const char* kReestrKey[] = {"Reestr", nullptr};
constexpr const char* kNoKeys[] = {nullptr};

bool isParadigmTable(std::string_view table) {
    for (int type = 1; type <= db::kParadigmTypeCount; ++type)
        if (sameName(table, db::paradigmTable(type).table)) return true;
    return false;
}

}  // namespace

std::string QuoteName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

Database::Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails. The message is copied before
        // the close that frees it, and the close is done here because the destructor does not run
        // after a throwing constructor.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw DatabaseError(path + ": " + message);
    }
}

Database::~Database() { sqlite3_close(m_db); }

void Database::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        throw DatabaseError(text + " (" + sql + ")");
    }
}

void Database::fail() const { throw DatabaseError(sqlite3_errmsg(m_db)); }

Insert::Insert(Database& db, std::string_view table, int columns) : m_db(db) {
    // No column names are given, so columns must equal the table's column count or the prepare
    // fails; 3 gives VALUES (?,?,?).
    std::string sql = "INSERT INTO " + QuoteName(table) + " VALUES (";
    for (int i = 0; i < columns; ++i) sql += i ? ",?" : "?";
    sql += ")";
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) db.fail();
}

// An Insert must be destroyed before its Database, because sqlite3_close does not close a
// connection that still has an open statement.
Insert::~Insert() { sqlite3_finalize(m_stmt); }

Insert& Insert::integer(std::int64_t v) {
    check(sqlite3_bind_int64(m_stmt, ++m_column, v));
    return *this;
}

Insert& Insert::real(double v) {
    check(sqlite3_bind_double(m_stmt, ++m_column, v));
    return *this;
}

Insert& Insert::text(std::string_view windows1251) {
    m_utf8 = cp1251::ToUtf8(windows1251);
    return utf8(m_utf8);
}

Insert& Insert::utf8(std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the buffer, m_utf8 included, may be reused
    // before step().
    check(sqlite3_bind_text(m_stmt, ++m_column, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Insert& Insert::blob(std::string_view bytes) {
    // A zero-length blob still binds as a blob, not as NULL.
    check(sqlite3_bind_blob(m_stmt, ++m_column, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Insert& Insert::null() {
    check(sqlite3_bind_null(m_stmt, ++m_column));
    return *this;
}

void Insert::step() {
    if (sqlite3_step(m_stmt) != SQLITE_DONE) m_db.fail();
    sqlite3_reset(m_stmt);
    // A reset alone keeps the old bindings; clearing them makes a trailing column that the next
    // record leaves unbound NULL instead of the last record's value.
    sqlite3_clear_bindings(m_stmt);
    m_column = 0;
}

void Insert::check(int rc) {
    if (rc != SQLITE_OK) m_db.fail();
}

bool IsDictionaryTable(std::string_view table) {
    static constexpr std::string_view kFixed[] = {"nom",       "TCrossfras", "TCrossSin",
                                                  "TCrossAnt", "ASin",       "AAnt"};
    for (std::string_view name : kFixed)
        if (sameName(table, name)) return true;
    if (isParadigmTable(table)) return true;
    // "FArticle" and a letter number.
    constexpr std::string_view kArticle = "FArticle";
    // At least one digit must follow: «FArticle12» passes, «FArticle» and «FArticleX» do not.
    if (table.size() <= kArticle.size() || !sameName(table.substr(0, kArticle.size()), kArticle))
        return false;
    for (char c : table.substr(kArticle.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

const char* const* KeyedColumns(std::string_view table) {
    if (sameName(table, "nom")) return kNomKeys;
    if (sameName(table, "TCrossfras")) return kReestrKey;
    if (sameName(table, "TCrossSin") || sameName(table, "TCrossAnt") || isParadigmTable(table))
        return kField1Key;
    return kNoKeys;
}

void CreateIndex(Database& db, std::string_view table, std::string_view column) {
    // The table name keeps indexes on equal column names apart, as in «nom_Field1» and
    // «TCrossSin_Field1». A second call with the same pair throws, since the statement has no IF
    // NOT EXISTS.
    const std::string name = std::string(table) + "_" + std::string(column);
    db.exec("CREATE INDEX " + QuoteName(name) + " ON " + QuoteName(table) + " (" +
            QuoteName(column) + ")");
}

}  // namespace kelmar::builder

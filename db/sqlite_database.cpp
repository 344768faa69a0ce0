// The SQLite back end: the file read through the sqlite3 C API, each query
// shape prepared once and run again with new values.
#include "db/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <variant>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/cursor.h"

namespace kelmar::db {

namespace {

// Statements one record set keeps prepared; past this (a caller with ever
// new filters) they are dropped and prepared afresh.
constexpr std::size_t kMaxStatements = 64;

using Literal = std::variant<std::int64_t, std::string>;

// A query with its numbers and quoted strings taken out as parameters, so
// "Field1 = 1234" and "Field1 = 5678" are one statement. Names in brackets or
// double quotes and names holding digits stay as they are. Anything it does
// not follow (a comment, an unended quote) leaves the query whole.
struct Shaped {
    // The text with a ? for each value taken out; statements are kept under this text.
    std::string sql;
    // The values in the order of their marks, so the first one belongs to parameter 1.
    std::vector<Literal> literals;
};

// Bytes of UTF-8 letters count as name characters: a digit after one is
// part of the name.
bool isNameChar(char c) {
    // std::isalnum is undefined for a negative value, which a plain char above 0x7F may be, so the
    // byte is made unsigned first.
    const auto b = static_cast<unsigned char>(c);
    return std::isalnum(b) || c == '_' || b >= 0x80;
}

// Goes through the text once, left to right, copying what it keeps. "[T1] WHERE Field1 = 1234 AND
// Field2 = 'it''s'" becomes "[T1] WHERE Field1 = ? AND Field2 = ?" with the literals 1234 and
// "it's".
Shaped shapeOf(const std::string& sql) {
    Shaped shaped;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    auto whole = [&] { return Shaped{sql, {}}; };
    while (i < n) {
        const char c = sql[i];
        if (c == '[' || c == '"') {
            // The name is copied with both its marks, so digits or an apostrophe inside it are not
            // taken for values.
            const std::size_t end = sql.find(c == '[' ? ']' : '"', i + 1);
            if (end == std::string::npos) return whole();
            shaped.sql.append(sql, i, end + 1 - i);
            i = end + 1;
        } else if (c == '\'') {
            std::string value;
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= n) return whole();
                if (sql[j] != '\'') {
                    value += sql[j];
                } else if (j + 1 < n && sql[j + 1] == '\'') {
                    value += '\'';
                    ++j;
                } else {
                    break;
                }
            }
            shaped.sql += '?';
            shaped.literals.emplace_back(std::move(value));
            i = j + 1;
        } else if (isNameChar(c) || c == '.') {
            // Letters, digits and dots are taken as one run, so Field1, T2.Field3 and 1.5 are kept
            // whole; a run of digits alone becomes a parameter.
            std::size_t j = i;
            while (j < n && (isNameChar(sql[j]) || sql[j] == '.')) ++j;
            const bool digits = std::all_of(sql.begin() + static_cast<std::ptrdiff_t>(i),
                                            sql.begin() + static_cast<std::ptrdiff_t>(j),
                                            [](char d) { return d >= '0' && d <= '9'; });
            if (j < n && sql[j] == '\'') return whole();  // X'…', a blob
            // Eighteen digits are at most 999999999999999999, which fits in 64 bits, so std::stoll
            // cannot overflow. A longer number stays in the text. A minus sign is copied by
            // itself: -5 becomes -? with the literal 5.
            if (digits && j - i <= 18) {
                shaped.sql += '?';
                shaped.literals.emplace_back(std::stoll(sql.substr(i, j - i)));
            } else {
                shaped.sql.append(sql, i, j - i);
            }
            i = j;
        } else if ((c == '-' || c == '/') && i + 1 < n && sql[i + 1] == (c == '-' ? '-' : '*')) {
            return whole();
        } else {
            shaped.sql += c;
            ++i;
        }
    }
    return shaped;
}

// Runs one query at a time for a record set. Kept statements stay in m_statements between queries,
// and m_current marks the one being read.
class SqliteCursor final : public CRecordset::Cursor {
public:
    SqliteCursor(const RecordTypeDesc& type, std::shared_ptr<SqliteDatabase> database)
        : m_type(type), m_database(std::move(database)) {}
    // The statements are finalized in the body, while m_database still holds the connection open;
    // the members are destroyed after it.
    ~SqliteCursor() override {
        dropStatements();
        sqlite3_finalize(m_unshaped);
    }

    void execute(const std::string& query) override {
        // Close comes first: m_current may be the m_unshaped finalized next, or the very statement
        // about to be bound again, and SQLite refuses to bind a statement that is still being
        // stepped.
        close();
        sqlite3_finalize(m_unshaped);
        m_unshaped = nullptr;
        Shaped shaped = shapeOf(query);
        sqlite3_stmt* stmt = statement(shaped.sql);
        // For "a = ? AND b = 5" the shape holds two marks but one literal, and binding would give
        // 5 to the wrong mark. A query left whole without marks has 0 of both and is kept under
        // its own text.
        if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(shaped.literals.size())) {
            // A '?' of the caller's own: the query as it stands, not kept.
            m_unshaped = prepare(query);
            stmt = m_unshaped;
            shaped.literals.clear();
        }
        for (std::size_t k = 0; k < shaped.literals.size(); ++k) {
            const int index = static_cast<int>(k + 1);
            const Literal& value = shaped.literals[k];
            // SQLITE_TRANSIENT makes SQLite copy the text, since the literals end with this call
            // and the rows are read later.
            const int rc =
                std::holds_alternative<std::int64_t>(value)
                    ? sqlite3_bind_int64(stmt, index, std::get<std::int64_t>(value))
                    : sqlite3_bind_text(stmt, index, std::get<std::string>(value).data(),
                                        static_cast<int>(std::get<std::string>(value).size()),
                                        SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) fail();
        }
        // Set after every value is bound, so a failure above leaves nothing open and fetch returns
        // false.
        m_current = stmt;
    }

    bool fetch(RecordValues values) override {
        if (!m_current) return false;
        const int rc = sqlite3_step(m_current);
        if (rc == SQLITE_DONE) {
            // Without this the next fetch would step the finished statement again, and SQLite
            // would start it over from the first row.
            close();
            return false;
        }
        if (rc != SQLITE_ROW) {
            // The message is copied before the reset in close, which may change the connection's
            // error text.
            const std::string message = sqlite3_errmsg(m_database->handle());
            close();
            throw DatabaseError(message);
        }
        // Columns are matched by position; those beyond the shorter of the two lists are left
        // alone.
        const int count =
            std::min(sqlite3_column_count(m_current), static_cast<int>(m_type.columns.size()));
        for (int c = 0; c < count; ++c) {
            if (sqlite3_column_type(m_current, c) == SQLITE_NULL) continue;  // the initial value
            const auto i = static_cast<std::size_t>(c);
            switch (m_type.columns[i].kind) {
                case FieldKind::Long:
                case FieldKind::Int:
                    values.longs[i] = sqlite3_column_int(m_current, c);
                    break;
                case FieldKind::Text:
                    values.texts[i] = text(c);
                    break;
                case FieldKind::LongBinary: {
                    // The blob is asked for before its size, as SQLite may convert the value on
                    // the first call. An empty blob comes back as a null pointer and leaves the
                    // field as it was.
                    const auto* bytes =
                        static_cast<const unsigned char*>(sqlite3_column_blob(m_current, c));
                    const int size = sqlite3_column_bytes(m_current, c);
                    if (bytes && size > 0) values.binaries[i].assign(bytes, bytes + size);
                    break;
                }
            }
        }
        return true;
    }

    void close() override {
        if (m_current) sqlite3_reset(m_current);  // ends the read, releasing the file
        m_current = nullptr;
    }

private:
    // The column's UTF-8 text as the ODBC road hands it on: as UTF-16 units,
    // at most one more than a field holds.
    std::string text(int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_current, column));
        const std::string_view utf8(
            bytes ? bytes : "",
            bytes ? static_cast<std::size_t>(sqlite3_column_bytes(m_current, column)) : 0);
        std::u16string units;
        // Stops once more than 255 units are held, so a long column is not decoded to its end.
        for (std::size_t i = 0; i < utf8.size() && units.size() <= 255;) {
            const char32_t cp = cp1251::NextUtf8(utf8, i);
            if (cp >= 0x10000) {
                // Characters past 0xFFFF take two units: U+1F600 leaves 0xF600, whose upper bits
                // give 0xD83D and lower ten 0xDE00.
                units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                units += static_cast<char16_t>(cp);
            }
        }
        return fieldText(units);
    }

    sqlite3_stmt* statement(const std::string& sql) {
        if (const auto it = m_statements.find(sql); it != m_statements.end()) return it->second;
        // No statement is being read at this point, since execute has called close, so m_current
        // cannot be left pointing at a finalized one.
        if (m_statements.size() >= kMaxStatements) dropStatements();
        sqlite3_stmt* stmt = prepare(sql);
        m_statements.emplace(sql, stmt);
        return stmt;
    }

    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        // The size counts the closing zero, which spares SQLite a copy of the text; the flag tells
        // it that the statement will be kept for long.
        const int rc =
            sqlite3_prepare_v3(m_database->handle(), sql.c_str(), static_cast<int>(sql.size()) + 1,
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        // SQLite reports success with no statement when the text holds nothing but spaces or
        // comments, so that case needs its own message.
        if (rc != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            if (rc == SQLITE_OK) throw DatabaseError("The query is empty.");
            fail();
        }
        m_database->countPrepared();
        return stmt;
    }

    void dropStatements() {
        for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
        m_statements.clear();
    }

    [[noreturn]] void fail() const { throw DatabaseError(sqlite3_errmsg(m_database->handle())); }

    // Held by reference: the description must outlive the cursor.
    const RecordTypeDesc& m_type;
    std::shared_ptr<SqliteDatabase> m_database;
    std::map<std::string, sqlite3_stmt*> m_statements;
    sqlite3_stmt* m_unshaped = nullptr;
    // Points at a statement owned by m_statements or m_unshaped, so it is reset here but not
    // finalized through this pointer.
    sqlite3_stmt* m_current = nullptr;
};

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // On failure SQLite usually still gives a handle, which holds the message and must be
        // closed. The text is copied first, and closing is done here because a constructor that
        // throws gets no destructor call.
        const std::string message =
            m_db ? sqlite3_errmsg(m_db) : "The database could not be opened.";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(message + ": " + path);
    }
    // Counted after a successful open, to match the destructor, which runs for those connections
    // alone.
    ++liveConnectionCount();
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_db);
    --liveConnectionCount();
}

std::unique_ptr<CRecordset::Cursor> sqliteCursor(const RecordTypeDesc& type,
                                                 std::shared_ptr<SqliteDatabase> database) {
    return std::make_unique<SqliteCursor>(type, std::move(database));
}

}  // namespace kelmar::db

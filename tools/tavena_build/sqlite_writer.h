// Writing SQLite files: the connection, one prepared INSERT, safe quoting of
// names, and the keyed look-ups the program's filters need.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kelmar::builder {

// name as an SQLite identifier: in double quotes, an inner quote doubled, so
// no name can change the statement it goes into.
std::string QuoteName(std::string_view name);

// One open database file. Throws kelmar::DatabaseError with SQLite's message.
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql);
    [[noreturn]] void fail() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared INSERT of `columns` values into table, bound column by column
// and stepped per record.
class Insert {
public:
    Insert(Database& db, std::string_view table, int columns);
    ~Insert();
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& integer(std::int64_t v);
    Insert& real(double v);
    // Stored Windows-1251 text, kept as UTF-8 in the database.
    Insert& text(std::string_view windows1251);
    Insert& utf8(std::string_view text);
    Insert& blob(std::string_view bytes);
    Insert& null();
    void step();

private:
    void check(int rc);
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_column = 0;
    std::string m_utf8;
};

// Whether table is one the record types read (nom, the paradigm tables, the
// cross-reference and article tables); ASCII case does not matter.
bool IsDictionaryTable(std::string_view table);
// Creates the indexes under the columns that the program's filters use in
// table ("Field1" and "Digit" of nom, ...), for those of them that
// hasColumn(column) says exist. Nothing for other tables.
template <typename HasColumn>
void CreateKeyIndexes(Database& db, std::string_view table, HasColumn hasColumn);

// The filtered columns of table, ending with nullptr (no columns: {nullptr}).
const char* const* KeyedColumns(std::string_view table);
void CreateIndex(Database& db, std::string_view table, std::string_view column);

template <typename HasColumn>
void CreateKeyIndexes(Database& db, std::string_view table, HasColumn hasColumn) {
    for (const char* const* c = KeyedColumns(table); *c; ++c)
        if (hasColumn(*c)) CreateIndex(db, table, *c);
}

}  // namespace kelmar::builder

// An SQLite dictionary file read through the sqlite3 C API, without ODBC.
#pragma once

#include <string>

struct sqlite3;

namespace kelmar::db {

// One connection to the file, opened read-only; its schema is read once and
// every record set given it (DatabaseRoad) reads through it. Like the record
// sets, it has one user at a time. Shared by shared_ptr: it closes when the
// last record set that uses it is destroyed.
class SqliteDatabase {
public:
    // Throws DatabaseError with SQLite's message; a missing file is not made.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* handle() const { return m_db; }
    // Statements prepared on this connection so far (for tests and
    // diagnostics): a query shape is prepared once per record set.
    int preparedStatements() const { return m_prepared; }
    void countPrepared() { ++m_prepared; }

private:
    sqlite3* m_db = nullptr;
    int m_prepared = 0;
};

}  // namespace kelmar::db

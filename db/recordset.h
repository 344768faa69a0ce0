// Our record set: one typed, read-only result set per instance, over one of
// two back ends. By default it reads through ODBC: each instance owns at most
// one connection, made at its first Open() with the program's connect string
// and kept until the instance is destroyed. Given an SQLite file opened
// directly (UseDatabase), it reads through the sqlite3 C API on that file's
// one shared connection instead. Both deliver the same values.
// Open/Requery/MoveNext throw kelmar::DatabaseError with the driver's message
// when the connection or the query fails.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelmar::db {

enum class FieldKind { Long, Int, Text, LongBinary };

struct ColumnDesc {
    const char* name;  // without brackets: "ID", "Field1", "All"
    FieldKind kind;
};

// A record type: its name and its columns in binding order.
struct RecordTypeDesc {
    const char* name;  // "CNom", "CImen", ...
    std::span<const ColumnDesc> columns;
};

class SqliteDatabase;

// What a record set reads. Empty: the process's road (processDatabase() in
// data_source.h; by default ODBC with the program's data source). Otherwise
// the connect string given, or an SQLite file opened directly and shared by
// every record set given it (OpenDatabaseFile in data_source.h chooses by
// the file's signature).
struct DatabaseRoad {
    std::string odbcConnect;
    std::shared_ptr<SqliteDatabase> sqlite;
};

// The messages of the driver and driver manager for the last call on an ODBC
// handle (handleType SQL_HANDLE_ENV, _DBC or _STMT), one per line; empty
// when there are none.
std::string DriverMessage(short handleType, void* handle);

class CRecordset {
public:
    explicit CRecordset(const RecordTypeDesc& type);
    ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    const RecordTypeDesc& type() const { return m_type; }

    // Chooses what the next connection reads; the connection already made, if
    // any, is kept until the instance is destroyed.
    void UseDatabase(DatabaseRoad road) { m_road = std::move(road); }

    // Filter without brackets, e.g. "Field1 = 1234"; empty means no WHERE.
    // It goes into the query as it is: build it with the filter functions of
    // record_types.h, never from outside text.
    void SetFilter(std::string filter) { m_filter = std::move(filter); }
    const std::string& Filter() const { return m_filter; }

    // SELECT [c1], [c2], ... FROM [table] [WHERE filter], no ORDER BY;
    // positions on the first record delivered. Connects on the first call.
    // Table and column names must not hold brackets or control characters
    // (text in them is UTF-8). An open record set is closed first.
    void Open(const std::string& table);
    // Runs the query again on the same table with the current filter.
    void Requery();
    // Advances one record; sets the at-end flag after the last. Nothing at end.
    void MoveNext();
    bool IsEOF() const { return m_eof; }
    bool IsOpen() const { return m_open; }
    // Releases the result set; the connection and the filter stay.
    void Close();
    bool hasConnection() const;
    // The query Open/Requery run for the current table and filter.
    std::string selectStatement() const;

    // Values of the current record, by column index in binding order. Before a
    // record is fetched (or at end) they hold their initial values: 0, empty.
    // A NULL reads as the initial value. Throws std::out_of_range for an index
    // past the columns.
    std::int32_t Long(std::size_t column) const;
    const std::string& Text(std::size_t column) const;  // Windows-1251, at most 255 characters
    const std::vector<unsigned char>& Binary(std::size_t column) const;

    // Number of live connections of all instances (for tests and
    // diagnostics); an SQLite file opened directly counts once, however many
    // record sets share it.
    static int liveConnections();

    // A back end's cursor: one query at a time over one connection.
    class Cursor;

private:
    void execute();
    void fetch();
    void resetValues();

    const RecordTypeDesc& m_type;
    DatabaseRoad m_road;
    std::unique_ptr<Cursor> m_cursor;
    std::string m_filter;
    std::string m_table;
    bool m_open = false;
    bool m_bound = false;  // opened on m_table and not closed since
    bool m_eof = true;
    std::vector<std::int32_t> m_longs;
    std::vector<std::string> m_texts;
    std::vector<std::vector<unsigned char>> m_binaries;
};

}  // namespace kelmar::db

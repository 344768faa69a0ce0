/*
 * Runs one SELECT at a time through a back-end cursor and keeps the current row in three parallel
 * vectors indexed by column. Open validates names, picks the back end if there is no cursor yet,
 * and passes to execute, which sends the statement and fetches the first row. MoveNext fetches
 * later rows, and Long, Text and Binary read whatever the last fetch left.
 */
#include "db/recordset.h"

#include <algorithm>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/cursor.h"
#include "db/data_source.h"

namespace kelmar::db {

namespace {

constexpr std::size_t kMaxTextLength = 255;

// Table and column names are put into the query between brackets, which
// nothing but ']' can end: a name without brackets and control characters
// cannot change the query. (Access names cannot hold brackets either.)
bool isBracketableName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
        // otherwise be negative and be refused.
        return c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20;
    });
}

}  // namespace

std::string fieldText(std::u16string_view units) {
    units = units.substr(0, std::min(units.size(), kMaxTextLength));
    if (const std::size_t nul = units.find(u'\0'); nul != std::u16string_view::npos)
        units = units.substr(0, nul);
    return cp1251::FromUtf16(units);
}

int& liveConnectionCount() {
    static int count = 0;
    return count;
}

CRecordset::CRecordset(const RecordTypeDesc& type) : m_type(type) { resetValues(); }

// Defined here because unique_ptr needs the complete Cursor type to delete it, and the header only
// declares that type.
CRecordset::~CRecordset() = default;

bool CRecordset::hasConnection() const { return m_cursor != nullptr; }

int CRecordset::liveConnections() { return liveConnectionCount(); }

void CRecordset::Open(const std::string& table) {
    if (m_open) Close();
    if (!isBracketableName(table)) throw DatabaseError("Invalid table name: " + table);
    for (const ColumnDesc& column : m_type.columns)
        if (!isBracketableName(column.name))
            throw DatabaseError(std::string("Invalid column name: ") + column.name);
    if (!m_cursor) {
        // Consulted only while there is no cursor, so a later UseDatabase does not redirect an
        // existing one. If a road has both members set, sqlite wins.
        const bool own = m_road.sqlite || !m_road.odbcConnect.empty();
        const DatabaseRoad& road = own ? m_road : processDatabase();
        if (road.sqlite)
            m_cursor = sqliteCursor(m_type, road.sqlite);
        else
            m_cursor = odbcCursor(m_type, road.odbcConnect);
    }
    m_table = table;
    m_bound = true;
    execute();
}

void CRecordset::Requery() {
    // A query that failed leaves the set closed but still bound to its table,
    // so the next requery tries again instead of failing for good.
    if (!m_bound || !hasConnection()) throw DatabaseError("The record set is not open.");
    execute();
}

std::string CRecordset::selectStatement() const {
    std::string sql = "SELECT ";
    bool first = true;
    for (const ColumnDesc& column : m_type.columns) {
        if (!first) sql += ", ";
        first = false;
        sql += '[';
        sql += column.name;
        sql += ']';
    }
    sql += " FROM [";
    sql += m_table;
    sql += ']';
    if (!m_filter.empty()) {
        sql += " WHERE ";
        sql += m_filter;
    }
    return sql;
}

void CRecordset::execute() {
    // The state is cleared before the query runs, so a throw leaves the set closed, at end and
    // without old values. A query with no rows ends up open and at end.
    m_open = false;
    m_eof = true;
    resetValues();
    m_cursor->execute(selectStatement());
    m_open = true;
    fetch();
}

void CRecordset::MoveNext() {
    if (!m_open || m_eof) return;
    fetch();
}

// The row values are left in place, so the accessors still return the last row until the next
// query or fetch resets them.
void CRecordset::Close() {
    if (m_cursor) m_cursor->close();
    m_open = false;
    m_bound = false;
    m_eof = true;
}

void CRecordset::resetValues() {
    const std::size_t n = m_type.columns.size();
    m_longs.assign(n, 0);
    m_texts.assign(n, std::string());
    m_binaries.assign(n, std::vector<unsigned char>());
}

void CRecordset::fetch() {
    resetValues();
    bool got = false;
    try {
        got = m_cursor->fetch({m_longs, m_texts, m_binaries});
    } catch (...) {
        // Close also clears m_bound, so after a failed fetch Requery throws until Open is called
        // again, whereas a failed execute leaves the set bound for a retry.
        Close();
        resetValues();
        throw;
    }
    m_eof = !got;
    if (!got) resetValues();
}

std::int32_t CRecordset::Long(std::size_t column) const { return m_longs.at(column); }

const std::string& CRecordset::Text(std::size_t column) const { return m_texts.at(column); }

const std::vector<unsigned char>& CRecordset::Binary(std::size_t column) const {
    return m_binaries.at(column);
}

}  // namespace kelmar::db

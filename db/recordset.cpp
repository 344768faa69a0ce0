#include "db/recordset.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"

namespace kelmar::db {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");

namespace {

constexpr std::size_t kMaxTextLength = 255;
constexpr SQLLEN kBinaryChunk = 64 * 1024;
// A driver's length indicator is believed only up to this much per read.
constexpr SQLLEN kMaxBinaryStep = 16 * 1024 * 1024;

int s_liveConnections = 0;

// Table and column names are put into the query between brackets, which
// nothing but ']' can end: a name without brackets and control characters
// cannot change the query. (Access names cannot hold brackets either.)
bool isBracketableName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20;
    });
}

// The text of a wide-character buffer of kMaxTextLength + 1 characters, cut
// to the field's 255 characters, in Windows-1251.
std::string textFromBuffer(const SQLWCHAR* buffer, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA) return {};
    std::size_t length = kMaxTextLength;
    if (indicator != SQL_NO_TOTAL && indicator >= 0)
        length = std::min(length, static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
    std::u16string utf16;
    utf16.reserve(length);
    for (std::size_t i = 0; i < length && buffer[i] != 0; ++i)
        utf16 += static_cast<char16_t>(buffer[i]);
    return cp1251::FromUtf16(utf16);
}

[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* fallback) {
    std::string message = DriverMessage(handleType, handle);
    throw DatabaseError(message.empty() ? std::string(fallback) : message);
}

}  // namespace

// The driver's (and driver manager's) messages for the last call on handle.
std::string DriverMessage(short handleType, void* handle) {
    std::string text;
    if (!handle) return text;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        std::array<SQLCHAR, SQL_MAX_MESSAGE_LENGTH + 1> message{};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(handleType, static_cast<SQLHANDLE>(handle), record, state, &nativeError,
                          message.data(), static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(rc)) break;
        if (!text.empty()) text += '\n';
        text += reinterpret_cast<const char*>(message.data());
    }
    return text;
}

struct CRecordset::Odbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool connected = false;

    // Buffers of the bound columns: every column before the first long
    // binary one, which is read piece by piece after the fetch.
    struct Cell {
        SQLINTEGER number = 0;
        SQLLEN indicator = 0;
        std::array<SQLWCHAR, kMaxTextLength + 1> text{};
    };
    std::vector<Cell> cells;
    std::size_t bound = 0;

    ~Odbc() {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (connected) {
            SQLDisconnect(dbc);
            --s_liveConnections;
        }
        if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    void connect() {
        UseCyrillicJet3Text();
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS)
            throw DatabaseError("The ODBC environment could not be created.");
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
            fail(SQL_HANDLE_ENV, env, "The ODBC connection could not be created.");
        // Nothing is ever written; drivers that honour this open the file read-only.
        SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE,
                          reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        std::string in = connectString();
        static constexpr std::string_view kPrefix = "ODBC;";
        if (in.starts_with(kPrefix)) in.erase(0, kPrefix.size());
        std::array<SQLCHAR, 1024> out{};
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc =
            SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                             static_cast<SQLSMALLINT>(in.size()), out.data(),
                             static_cast<SQLSMALLINT>(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_DBC, dbc, "The data source could not be connected.");
        connected = true;
        ++s_liveConnections;
    }
};

CRecordset::CRecordset(const RecordTypeDesc& type) : m_type(type) { resetValues(); }

CRecordset::~CRecordset() = default;

bool CRecordset::hasConnection() const { return m_odbc && m_odbc->connected; }

int CRecordset::liveConnections() { return s_liveConnections; }

void CRecordset::Open(const std::string& table) {
    if (m_open) Close();
    if (!isBracketableName(table)) throw DatabaseError("Invalid table name: " + table);
    for (const ColumnDesc& column : m_type.columns)
        if (!isBracketableName(column.name))
            throw DatabaseError(std::string("Invalid column name: ") + column.name);
    if (!hasConnection()) {
        // A failed attempt leaves nothing behind; the next open tries again.
        auto odbc = std::make_unique<Odbc>();
        odbc->connect();
        m_odbc = std::move(odbc);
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
    Odbc& odbc = *m_odbc;
    m_open = false;
    m_eof = true;
    resetValues();
    if (!odbc.stmt) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &odbc.stmt))) {
            odbc.stmt = SQL_NULL_HSTMT;
            fail(SQL_HANDLE_DBC, odbc.dbc, "The query could not be created.");
        }
        // Records are only read once, front to back.
        SQLSetStmtAttr(odbc.stmt, SQL_ATTR_CURSOR_TYPE,
                       reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        SQLSetStmtAttr(odbc.stmt, SQL_ATTR_CONCURRENCY,
                       reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
        // Bound once: one fetch fills the numbers and texts of a record.
        odbc.cells.assign(m_type.columns.size(), {});
        odbc.bound = 0;
        for (std::size_t i = 0; i < m_type.columns.size(); ++i) {
            Odbc::Cell& cell = odbc.cells[i];
            const auto column = static_cast<SQLUSMALLINT>(i + 1);
            const FieldKind kind = m_type.columns[i].kind;
            SQLRETURN rc = SQL_ERROR;
            if (kind == FieldKind::Long || kind == FieldKind::Int)
                rc = SQLBindCol(odbc.stmt, column, SQL_C_SLONG, &cell.number, sizeof cell.number,
                                &cell.indicator);
            else if (kind == FieldKind::Text)
                rc = SQLBindCol(odbc.stmt, column, SQL_C_WCHAR, cell.text.data(), sizeof cell.text,
                                &cell.indicator);
            if (!SQL_SUCCEEDED(rc)) break;
            ++odbc.bound;
        }
    } else {
        SQLFreeStmt(odbc.stmt, SQL_CLOSE);
    }
    // Executed afresh every time: the SQLite driver answers a re-executed
    // prepared statement from the rows it delivered before.
    std::string sql = selectStatement();
    const SQLRETURN rc = SQLExecDirect(odbc.stmt, reinterpret_cast<SQLCHAR*>(sql.data()),
                                       static_cast<SQLINTEGER>(sql.size()));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        fail(SQL_HANDLE_STMT, odbc.stmt, "The query failed.");
    m_open = true;
    fetch();
}

void CRecordset::MoveNext() {
    if (!m_open || m_eof) return;
    fetch();
}

void CRecordset::Close() {
    if (m_odbc && m_odbc->stmt) SQLFreeStmt(m_odbc->stmt, SQL_CLOSE);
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
    SQLHSTMT stmt = m_odbc->stmt;
    resetValues();
    // MDBTools leaves a bound column untouched for NULL, which would show
    // the previous record's value: every bound cell starts as NULL.
    for (std::size_t i = 0; i < m_odbc->bound; ++i) {
        m_odbc->cells[i].indicator = SQL_NULL_DATA;
        m_odbc->cells[i].text[0] = 0;
    }
    const SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) {
        m_eof = true;
        return;
    }
    try {
        if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, stmt, "The record could not be read.");
        for (std::size_t i = 0; i < m_odbc->bound; ++i) {
            const Odbc::Cell& cell = m_odbc->cells[i];
            if (m_type.columns[i].kind == FieldKind::Text)
                m_texts[i] = textFromBuffer(cell.text.data(), cell.indicator);
            else
                m_longs[i] = cell.indicator == SQL_NULL_DATA ? 0 : cell.number;
        }
        // The rest left to right after the bound ones, which every driver allows.
        for (std::size_t i = m_odbc->bound; i < m_type.columns.size(); ++i) {
            const auto column = static_cast<SQLUSMALLINT>(i + 1);
            switch (m_type.columns[i].kind) {
                case FieldKind::Long:
                case FieldKind::Int:
                    readLong(column, m_longs[i]);
                    break;
                case FieldKind::Text:
                    readText(column, m_texts[i]);
                    break;
                case FieldKind::LongBinary:
                    readBinary(column, m_binaries[i]);
                    break;
            }
        }
    } catch (...) {
        Close();
        resetValues();
        throw;
    }
    m_eof = false;
}

void CRecordset::readLong(unsigned short column, std::int32_t& value) {
    SQLINTEGER v = 0;
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(m_odbc->stmt, column, SQL_C_SLONG, &v, sizeof v, &indicator)))
        fail(SQL_HANDLE_STMT, m_odbc->stmt, "A number could not be read.");
    value = indicator == SQL_NULL_DATA ? 0 : static_cast<std::int32_t>(v);
}

void CRecordset::readText(unsigned short column, std::string& value) {
    std::array<SQLWCHAR, kMaxTextLength + 1> buffer{};
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(m_odbc->stmt, column, SQL_C_WCHAR, buffer.data(), sizeof buffer, &indicator);
    if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, m_odbc->stmt, "A text could not be read.");
    value = textFromBuffer(buffer.data(), indicator);
}

void CRecordset::readBinary(unsigned short column, std::vector<unsigned char>& value) {
    value.clear();
    SQLLEN step = kBinaryChunk;
    for (;;) {
        const std::size_t old = value.size();
        value.resize(old + static_cast<std::size_t>(step));
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_odbc->stmt, column, SQL_C_BINARY, value.data() + old, step, &indicator);
        if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) {
            value.resize(old);
            return;
        }
        if (!SQL_SUCCEEDED(rc)) {
            value.resize(old);
            fail(SQL_HANDLE_STMT, m_odbc->stmt, "A long binary value could not be read.");
        }
        // indicator is what was left before this read; the last piece fits.
        if (rc == SQL_SUCCESS || (indicator != SQL_NO_TOTAL && indicator <= step)) {
            const SQLLEN got = indicator == SQL_NO_TOTAL ? step : std::min(indicator, step);
            value.resize(old + static_cast<std::size_t>(std::max<SQLLEN>(got, 0)));
            return;
        }
        if (indicator != SQL_NO_TOTAL)
            step = std::clamp<SQLLEN>(indicator - step, kBinaryChunk, kMaxBinaryStep);
    }
}

std::int32_t CRecordset::Long(std::size_t column) const { return m_longs.at(column); }

const std::string& CRecordset::Text(std::size_t column) const { return m_texts.at(column); }

const std::vector<unsigned char>& CRecordset::Binary(std::size_t column) const {
    return m_binaries.at(column);
}

}  // namespace kelmar::db

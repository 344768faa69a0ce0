// The ODBC back end: the unixODBC driver manager and the driver the connect
// string names (MDBTools for an Access file, SQLite3 for our own).
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>

#include "core/errors.h"
#include "db/cursor.h"
#include "db/data_source.h"

namespace kelmar::db {

// Each cursor owns its own environment, connection and statement handles. The factory function at
// the end builds one and connects it at once; the first execute then allocates the statement and
// binds the leading columns to buffers, which later executes reuse. A fetch copies those buffers
// into the caller's record and reads the remaining columns one at a time. ODBC failures that end
// an operation are turned into DatabaseError carrying the driver's own text.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");

namespace {

// Counted in UTF-16 units without the end mark, hence the + 1 wherever a buffer is declared. It
// equals the field length that fieldText cuts to.
constexpr std::size_t kMaxTextLength = 255;
// Size of the first read of a long binary value, and the least any later read asks for.
constexpr SQLLEN kBinaryChunk = 64 * 1024;
// A driver's length indicator is believed only up to this much per read.
constexpr SQLLEN kMaxBinaryStep = 16 * 1024 * 1024;

// The text of a wide-character buffer of kMaxTextLength + 1 characters.
std::string textFromBuffer(const SQLWCHAR* buffer, SQLLEN indicator) {
    // NULL and the empty text become the same empty string; callers cannot tell them apart.
    if (indicator == SQL_NULL_DATA) return {};
    std::size_t length = kMaxTextLength;
    // The indicator counts bytes, not characters: 10 gives 5 units, while 600 would give 300 and
    // is held to 255, the part that was really stored. With no usable length the whole buffer is
    // passed on, and fieldText stops at the first U+0000.
    if (indicator != SQL_NO_TOTAL && indicator >= 0)
        length = std::min(length, static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
    return fieldText(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
}

// The message has to be fetched before another call on the same handle replaces its diagnostics.
// When an allocation failed, the handle to ask is the parent, since the new one does not exist.
[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* fallback) {
    std::string message = DriverMessage(handleType, handle);
    throw DatabaseError(message.empty() ? std::string(fallback) : message);
}

class OdbcCursor final : public CRecordset::Cursor {
public:
    explicit OdbcCursor(const RecordTypeDesc& type) : m_type(type) {}
    // ODBC wants this order: statement, disconnect, connection, environment. Each step is guarded
    // separately, so a cursor whose connect() stopped halfway frees just what it had obtained and
    // leaves the live count alone.
    ~OdbcCursor() override {
        if (m_stmt) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_connected) {
            SQLDisconnect(m_dbc);
            --liveConnectionCount();
        }
        if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    void connect(const std::string& connect) {
        // Must come before the driver opens the file. Repeated here for connections made without
        // RegisterDataSource; later calls do nothing.
        UseCyrillicJet3Text();
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env) != SQL_SUCCESS)
            throw DatabaseError("The ODBC environment could not be created.");
        // The version must be declared before a connection handle can be allocated from this
        // environment.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc)))
            fail(SQL_HANDLE_ENV, m_env, "The ODBC connection could not be created.");
        // Nothing is ever written; drivers that honour this open the file read-only.
        SQLSetConnectAttr(m_dbc, SQL_ATTR_ACCESS_MODE,
                          reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        // A copy, because the prefix is cut off and the ODBC call takes a non-const pointer.
        // "ODBC;DSN=zentari-tavena1.00" reaches the driver manager as "DSN=zentari-tavena1.00".
        std::string in = connect;
        static constexpr std::string_view kPrefix = "ODBC;";
        if (in.starts_with(kPrefix)) in.erase(0, kPrefix.size());
        std::array<SQLCHAR, 1024> out{};
        SQLSMALLINT outLength = 0;
        // No window and no prompting: an incomplete connect string fails here instead of opening a
        // dialog. The completed string returned in out is not used.
        const SQLRETURN rc =
            SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                             static_cast<SQLSMALLINT>(in.size()), out.data(),
                             static_cast<SQLSMALLINT>(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_DBC, m_dbc, "The data source could not be connected.");
        // Set together with the count, and only after success, so the destructor disconnects and
        // decrements exactly once.
        m_connected = true;
        ++liveConnectionCount();
    }

    void execute(const std::string& query) override {
        if (!m_stmt) {
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt))) {
                // Keeps the destructor from freeing an invalid handle and lets the next execute
                // try the allocation again.
                m_stmt = SQL_NULL_HSTMT;
                fail(SQL_HANDLE_DBC, m_dbc, "The query could not be created.");
            }
            // Records are only read once, front to back.
            SQLSetStmtAttr(m_stmt, SQL_ATTR_CURSOR_TYPE,
                           reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
            SQLSetStmtAttr(m_stmt, SQL_ATTR_CONCURRENCY,
                           reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
            bindColumns();
        } else {
            // SQL_CLOSE drops the pending result but keeps the column bindings and statement
            // attributes, so bindColumns need not run again.
            SQLFreeStmt(m_stmt, SQL_CLOSE);
        }
        // Executed afresh every time: the SQLite driver answers a re-executed
        // prepared statement from the rows it delivered before.
        std::string sql = query;
        const SQLRETURN rc = SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()),
                                           static_cast<SQLINTEGER>(sql.size()));
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            fail(SQL_HANDLE_STMT, m_stmt, "The query failed.");
    }

    // The vectors in values are indexed by column position, not by kind: column i goes to element
    // i of the vector for its kind, so each vector must reach that far.
    bool fetch(RecordValues values) override {
        // MDBTools leaves a bound column untouched for NULL, which would show
        // the previous record's value: every bound cell starts as NULL.
        for (std::size_t i = 0; i < m_bound; ++i) {
            m_cells[i].indicator = SQL_NULL_DATA;
            m_cells[i].text[0] = 0;
        }
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA) return false;
        if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, m_stmt, "The record could not be read.");
        for (std::size_t i = 0; i < m_bound; ++i) {
            const Cell& cell = m_cells[i];
            if (m_type.columns[i].kind == FieldKind::Text)
                values.texts[i] = textFromBuffer(cell.text.data(), cell.indicator);
            else
                values.longs[i] = cell.indicator == SQL_NULL_DATA ? 0 : cell.number;
        }
        // The rest left to right after the bound ones, which every driver allows.
        for (std::size_t i = m_bound; i < m_type.columns.size(); ++i) {
            // ODBC numbers columns from 1.
            const auto column = static_cast<SQLUSMALLINT>(i + 1);
            switch (m_type.columns[i].kind) {
                case FieldKind::Long:
                case FieldKind::Int:
                    readLong(column, values.longs[i]);
                    break;
                case FieldKind::Text:
                    readText(column, values.texts[i]);
                    break;
                case FieldKind::LongBinary:
                    readBinary(column, values.binaries[i]);
                    break;
            }
        }
        return true;
    }

    void close() override {
        // Harmless without an open result. The statement survives with its bindings for the next
        // execute.
        if (m_stmt) SQLFreeStmt(m_stmt, SQL_CLOSE);
    }

private:
    // Buffers of the bound columns: every column before the first long
    // binary one, which is read piece by piece after the fetch.
    struct Cell {
        SQLINTEGER number = 0;
        SQLLEN indicator = 0;
        std::array<SQLWCHAR, kMaxTextLength + 1> text{};
    };

    // Bound once: one fetch fills the numbers and texts of a record.
    void bindColumns() {
        // The driver keeps the addresses of these cells, so m_cells must not be resized or
        // reassigned while the statement is in use.
        m_cells.assign(m_type.columns.size(), {});
        m_bound = 0;
        for (std::size_t i = 0; i < m_type.columns.size(); ++i) {
            Cell& cell = m_cells[i];
            const auto column = static_cast<SQLUSMALLINT>(i + 1);
            const FieldKind kind = m_type.columns[i].kind;
            // A long binary column binds nothing and keeps this error value, which ends the loop
            // below. With columns Long, Text, LongBinary, Text, m_bound becomes 2 and fetch reads
            // columns 3 and 4 itself. A refused binding ends the loop the same way.
            SQLRETURN rc = SQL_ERROR;
            if (kind == FieldKind::Long || kind == FieldKind::Int)
                rc = SQLBindCol(m_stmt, column, SQL_C_SLONG, &cell.number, sizeof cell.number,
                                &cell.indicator);
            else if (kind == FieldKind::Text)
                rc = SQLBindCol(m_stmt, column, SQL_C_WCHAR, cell.text.data(), sizeof cell.text,
                                &cell.indicator);
            if (!SQL_SUCCEEDED(rc)) break;
            ++m_bound;
        }
    }

    void readLong(SQLUSMALLINT column, std::int32_t& value) {
        SQLINTEGER v = 0;
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(SQLGetData(m_stmt, column, SQL_C_SLONG, &v, sizeof v, &indicator)))
            fail(SQL_HANDLE_STMT, m_stmt, "A number could not be read.");
        value = indicator == SQL_NULL_DATA ? 0 : static_cast<std::int32_t>(v);
    }

    void readText(SQLUSMALLINT column, std::string& value) {
        std::array<SQLWCHAR, kMaxTextLength + 1> buffer{};
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_stmt, column, SQL_C_WCHAR, buffer.data(), sizeof buffer, &indicator);
        if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, m_stmt, "A text could not be read.");
        value = textFromBuffer(buffer.data(), indicator);
    }

    // Repeated SQLGetData calls on one column continue where the last one stopped. The vector
    // grows by step before each read and is trimmed to what arrived. NULL gives an empty value.
    void readBinary(SQLUSMALLINT column, std::vector<unsigned char>& value) {
        value.clear();
        SQLLEN step = kBinaryChunk;
        for (;;) {
            const std::size_t old = value.size();
            value.resize(old + static_cast<std::size_t>(step));
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                SQLGetData(m_stmt, column, SQL_C_BINARY, value.data() + old, step, &indicator);
            if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) {
                value.resize(old);
                return;
            }
            if (!SQL_SUCCEEDED(rc)) {
                value.resize(old);
                fail(SQL_HANDLE_STMT, m_stmt, "A long binary value could not be read.");
            }
            // indicator is what was left before this read; the last piece fits.
            if (rc == SQL_SUCCESS || (indicator != SQL_NO_TOTAL && indicator <= step)) {
                const SQLLEN got = indicator == SQL_NO_TOTAL ? step : std::min(indicator, step);
                value.resize(old + static_cast<std::size_t>(std::max<SQLLEN>(got, 0)));
                return;
            }
            // A value of 200000 bytes: the first read takes 65536 and reports 200000, so the next
            // step is 134464 and finishes it. When the driver gives no total, the step stays as it
            // is.
            if (indicator != SQL_NO_TOTAL)
                step = std::clamp<SQLLEN>(indicator - step, kBinaryChunk, kMaxBinaryStep);
        }
    }

    // Held by reference: the description must outlive the cursor.
    const RecordTypeDesc& m_type;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_connected = false;
    std::vector<Cell> m_cells;
    std::size_t m_bound = 0;
};

}  // namespace

// The driver's (and driver manager's) messages for the last call on handle.
std::string DriverMessage(short handleType, void* handle) {
    std::string text;
    if (!handle) return text;
    // Records count from 1, and the loop ends when the driver has no further one. Several messages
    // are joined by line breaks; none leaves the text empty, and fail() then uses its fallback.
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

std::unique_ptr<CRecordset::Cursor> odbcCursor(const RecordTypeDesc& type,
                                               const std::string& connect) {
    // A failed attempt leaves nothing behind; the next open tries again.
    auto cursor = std::make_unique<OdbcCursor>(type);
    // If this throws, the unique_ptr destroys the cursor and with it the handles allocated so far.
    cursor->connect(connect);
    return cursor;
}

}  // namespace kelmar::db

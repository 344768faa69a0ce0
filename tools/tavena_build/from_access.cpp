#include "tools/tavena_build/from_access.h"

#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "db/recordset.h"
#include "platform/odbc_installer.h"
#include "tools/tavena_build/builder.h"
#include "tools/tavena_build/child_run.h"
#include "tools/tavena_build/scratch.h"
#include "tools/tavena_build/sqlite_writer.h"

namespace kelmar::builder {
namespace {

namespace fs = std::filesystem;

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");

// How a column is stored in the copy, from the type the driver reports.
enum class Kind { Integer, Real, Text, Blob };

Kind kindOf(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT:
        case SQL_BIGINT:
            return Kind::Integer;
        case SQL_DECIMAL:  // Currency
        case SQL_NUMERIC:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return Kind::Real;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:  // OLE
            return Kind::Blob;
        default:  // text, memo, dates and anything else the driver spells out
            return Kind::Text;
    }
}

const char* sqlTypeName(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return "INTEGER";
        case Kind::Real:
            return "REAL";
        case Kind::Text:
            return "TEXT";
        case Kind::Blob:
            return "BLOB";
    }
    return "TEXT";
}

// UTF-16 from the driver as UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        cp1251::AppendUtf8(out, c);
    }
    return out;
}

// An Access name between brackets in the driver's SQL; Access names hold no
// brackets, and one that does is refused rather than spliced in.
std::string bracketed(const std::string& name) {
    if (name.empty() || name.find_first_of("[]") != std::string::npos ||
        std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        throw DatabaseError("cannot name \"" + name + "\" in a query");
    return "[" + name + "]";
}

struct Column {
    std::string name;  // UTF-8
    Kind kind;
};

// A connection to the Access file, and one statement on it.
class AccessReader {
public:
    // The file's signature picks the driver, as for the program's own
    // connection: MDBTools for an Access file, SQLite's for a copy (so a
    // copy can be made again). Throws DatabaseError with the driver's message.
    explicit AccessReader(const fs::path& source) {
        std::string in = db::fileConnectString(source.string());
        static constexpr std::string_view kPrefix = "ODBC;";
        if (in.starts_with(kPrefix)) in.erase(0, kPrefix.size());
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env) != SQL_SUCCESS)
            throw DatabaseError("The ODBC environment could not be created.");
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env);
        const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                              static_cast<SQLSMALLINT>(in.size()), nullptr, 0,
                                              nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            const std::string message = db::DriverMessage(SQL_HANDLE_DBC, m_dbc);
            throw DatabaseError(message.empty() ? "the driver cannot open it" : message);
        }
        m_connected = true;
        check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt), SQL_HANDLE_DBC, m_dbc);
    }
    ~AccessReader() {
        if (m_stmt) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_connected) SQLDisconnect(m_dbc);
        if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    AccessReader(const AccessReader&) = delete;
    AccessReader& operator=(const AccessReader&) = delete;

    // The user tables, in the driver's order (no system tables, no queries).
    std::vector<std::string> tables() {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLCHAR kind[] = "TABLE";
        check(SQLTables(m_stmt, nullptr, 0, nullptr, 0, nullptr, 0, kind, SQL_NTS));
        std::vector<std::string> names;
        while (fetch()) {
            std::optional<std::string> type = text(4);
            // Some drivers ignore the type argument.
            if (type && *type == "TABLE")
                if (std::optional<std::string> name = text(3)) names.push_back(*name);
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return names;
    }

    std::int64_t rowCount(const std::string& table) {
        execute("SELECT COUNT(*) FROM " + bracketed(table));
        std::optional<std::int64_t> count;
        if (fetch())
            if (std::optional<std::string> t = text(1)) count = parseInteger(*t);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        if (!count) throw DatabaseError(table + ": the driver gave no row count");
        return *count;
    }

    // Runs a query whose rows are then fetched.
    void query(const std::string& sql) { execute(sql); }

    // Runs SELECT * on table and returns its columns.
    std::vector<Column> select(const std::string& table) {
        execute("SELECT * FROM " + bracketed(table));
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(m_stmt, &count));
        std::vector<Column> columns;
        for (SQLUSMALLINT i = 1; i <= count; ++i) {
            // The name in the driver's own UTF-8 (see execute()).
            std::array<SQLCHAR, 256> name{};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeCol(m_stmt, i, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                 &length, &type, &size, &digits, &nullable));
            columns.push_back({reinterpret_cast<const char*>(name.data()), kindOf(type)});
        }
        return columns;
    }

    bool fetch() {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA) return false;
        check(rc);
        return true;
    }

    // The whole value of column as UTF-8 text; nullopt for NULL.
    std::optional<std::string> text(SQLUSMALLINT column) {
        // A text piece fills the buffer but for its terminating NUL.
        const auto value = whole<char16_t, SQL_C_WCHAR, 2048, 1>(column);
        if (!value) return std::nullopt;
        return toUtf8(*value);
    }

    // The whole value of column as bytes; nullopt for NULL.
    std::optional<std::string> bytes(SQLUSMALLINT column) {
        return whole<char, SQL_C_BINARY, 64 * 1024, 0>(column);
    }

    static std::optional<std::int64_t> parseInteger(std::string_view text) {
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return v;
    }

private:
    // Reads column piece by piece into units of Unit; kNul units of each piece
    // are the driver's terminator.
    template <typename Unit, SQLSMALLINT kCType, std::size_t kUnits, std::size_t kNul>
    std::optional<std::basic_string<Unit>> whole(SQLUSMALLINT column) {
        static_assert(sizeof(Unit) == 1 || sizeof(Unit) == sizeof(SQLWCHAR));
        std::basic_string<Unit> value;
        std::array<Unit, kUnits> buffer{};
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                SQLGetData(m_stmt, column, kCType, buffer.data(), sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;
            check(rc);
            if (indicator == SQL_NULL_DATA) return std::nullopt;
            std::size_t got = buffer.size() - kNul;
            if (rc == SQL_SUCCESS && indicator != SQL_NO_TOTAL)
                got = std::min(
                    got, static_cast<std::size_t>(std::max<SQLLEN>(indicator, 0)) / sizeof(Unit));
            value.append(buffer.data(), got);
            if (rc == SQL_SUCCESS) break;
        }
        return value;
    }

    void execute(const std::string& sql) {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        // UTF-8, as the driver spells names: the driver manager would narrow
        // wide text for it character by character.
        std::string text = sql;
        check(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                            static_cast<SQLINTEGER>(text.size())));
    }
    void check(SQLRETURN rc) { check(rc, SQL_HANDLE_STMT, m_stmt); }
    static void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
        if (SQL_SUCCEEDED(rc)) return;
        const std::string message = db::DriverMessage(type, handle);
        throw DatabaseError(message.empty() ? "the driver reported an error" : message);
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_connected = false;
};

// "name [#####-----] done/total" rewritten in place on a terminal.
class Progress {
public:
    Progress(std::ostream& err, bool on, const std::string& table, std::int64_t total)
        : m_err(err), m_on(on), m_table(table), m_total(total) {
        show(0);
    }
    void show(std::int64_t done) {
        if (!m_on) return;
        constexpr int kWidth = 30;
        const int filled =
            m_total > 0 ? static_cast<int>(done * kWidth / m_total) : (done ? kWidth : 0);
        if (done != 0 && done != m_total && filled == m_shown) return;
        m_shown = filled;
        m_err << '\r' << m_table << " [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << done << '/'
              << m_total << std::flush;
    }
    void finish() {
        if (m_on) m_err << '\n';
    }

private:
    std::ostream& m_err;
    bool m_on;
    std::string m_table;
    std::int64_t m_total;
    int m_shown = -1;
};

void copyTable(AccessReader& access, Database& db, const std::string& table, bool progress,
               std::ostream& err, const std::function<void()>& alive) {
    const std::int64_t expected = access.rowCount(table);
    const std::vector<Column> columns = access.select(table);
    if (columns.empty()) throw DatabaseError(table + ": the driver lists no columns");
    const bool ours = IsDictionaryTable(table);
    std::string sql = "CREATE TABLE " + QuoteName(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) sql += ", ";
        sql += QuoteName(columns[i].name) + " " + sqlTypeName(columns[i].kind);
        if (ours && columns[i].name == "ID" && columns[i].kind == Kind::Integer)
            sql += " PRIMARY KEY";
    }
    db.exec(sql + ")");

    Progress bar(err, progress, table, expected);
    Insert insert(db, table, static_cast<int>(columns.size()));
    std::int64_t rows = 0;
    while (access.fetch()) {
        // A damaged page may hand out rows without end.
        if (rows == expected)
            throw DatabaseError(table + ": more rows read than the source counts (" +
                                std::to_string(expected) + ")");
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto column = static_cast<SQLUSMALLINT>(i + 1);
            const Column& c = columns[i];
            if (c.kind == Kind::Blob) {
                const std::optional<std::string> v = access.bytes(column);
                v ? insert.blob(*v) : insert.null();
                continue;
            }
            // Numbers too come as the driver spells them: it converts every
            // kind to text, not every kind to a number.
            const std::optional<std::string> v = access.text(column);
            if (!v) {
                insert.null();
            } else if (c.kind == Kind::Text) {
                insert.utf8(*v);
            } else if (c.kind == Kind::Integer) {
                const std::optional<std::int64_t> n = AccessReader::parseInteger(*v);
                if (!n) throw DatabaseError(table + "." + c.name + ": not an integer: " + *v);
                insert.integer(*n);
            } else {
                double d = 0;
                const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), d);
                if (ec != std::errc() || end != v->data() + v->size())
                    throw DatabaseError(table + "." + c.name + ": not a number: " + *v);
                insert.real(d);
            }
        }
        insert.step();
        bar.show(++rows);
        if (rows % 256 == 0) alive();
    }
    bar.show(rows);
    bar.finish();
    if (rows != expected)
        throw DatabaseError(table + ": " + std::to_string(rows) + " rows read, the source counts " +
                            std::to_string(expected));
    CreateKeyIndexes(db, table, [&](const char* name) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const Column& c) { return c.name == name; });
    });
}

// The user tables of the file's own catalog, read whole: its row count is
// the catalog's own, while a damaged page only cuts the rows read short.
std::vector<std::string> catalogTables(AccessReader&& access) {
    constexpr std::int64_t kTableType = 1;
    constexpr std::int64_t kSystemFlags = 0x80000002;  // system and hidden tables
    access.query("SELECT [Name], [Type], [Flags] FROM [MSysObjects]");
    std::vector<std::string> names;
    std::int64_t rows = 0;
    while (access.fetch()) {
        ++rows;
        const std::optional<std::string> name = access.text(1);
        const std::optional<std::string> type = access.text(2);
        const std::optional<std::string> flags = access.text(3);
        const auto t = type ? AccessReader::parseInteger(*type) : std::nullopt;
        const auto f = flags ? AccessReader::parseInteger(*flags) : std::optional<std::int64_t>(0);
        if (name && t == kTableType && f && (*f & kSystemFlags) == 0) names.push_back(*name);
    }
    const std::int64_t count = access.rowCount("MSysObjects");
    if (rows != count)
        throw DatabaseError("the catalog counts " + std::to_string(count) + " objects, " +
                            std::to_string(rows) + " could be read");
    return names;
}

// Opens source, copies it into temp; runs in the watched child.
int copyInto(const fs::path& source, const fs::path& temp, const FromAccessOptions& options,
             ChildChannel& channel) {
    db::UseCyrillicJet3Text();
    std::optional<AccessReader> access;
    std::vector<std::string> tables;
    try {
        const platform::DatabaseFormat format = platform::databaseFormat(source.string());
        // An unknown file would reach the SQLite driver, which lists no
        // tables in it instead of failing.
        if (format == platform::DatabaseFormat::Unknown)
            throw DatabaseError("not an Access database");
        access.emplace(source);
        tables = access->tables();
        // A damaged file may open and list nothing; that is no copy.
        if (tables.empty()) throw DatabaseError("the driver lists no tables in it");
        std::vector<std::string> catalog;
        // On a connection of its own: after a read of the catalog table the
        // driver cannot find the other tables on the same connection.
        if (format == platform::DatabaseFormat::Jet) catalog = catalogTables(AccessReader(source));
        for (const std::string& listed : catalog)
            if (std::find(tables.begin(), tables.end(), listed) == tables.end())
                throw DatabaseError("the catalog lists the table " + listed +
                                    ", which the driver does not");
    } catch (const std::exception& e) {
        throw DatabaseError(source.string() + ": " + e.what());
    }
    channel.alive();
    Database db(temp.string());
    // A fresh file written in one go: no journal; on failure it is removed.
    db.exec("PRAGMA journal_mode = OFF");
    db.exec("PRAGMA synchronous = OFF");
    db.exec("BEGIN");
    for (const std::string& table : tables) {
        try {
            copyTable(*access, db, table, options.progress, channel.messages, channel.alive);
        } catch (...) {
            if (options.progress) channel.messages << '\n';  // past the progress line
            throw;
        }
        channel.alive();
    }
    db.exec("COMMIT");
    return kExitOk;
}

// A source opened without waiting (a FIFO would block forever) and checked
// to be a regular file; the message when it is not.
std::optional<std::string> notARegularFile(const fs::path& source) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return "not a regular file";
    return std::nullopt;
}

// What MDBTools writes to stderr, and carries on, when it cannot read a page
// or a value: a copy made meanwhile misses data.
bool driverReportedDamage(const std::string& noise) {
    static constexpr std::string_view kDamage[] = {
        "error",          "beyond EOF",  "Invalid page", "Invalid data",
        "incorrect memo", "unsupported", "Unrecognized", "doesn't match",
    };
    return std::any_of(std::begin(kDamage), std::end(kDamage), [&](std::string_view word) {
        return std::search(noise.begin(), noise.end(), word.begin(), word.end(),
                           [](char a, char b) {
                               return std::tolower(static_cast<unsigned char>(a)) ==
                                      std::tolower(static_cast<unsigned char>(b));
                           }) != noise.end();
    });
}

// The first lines the driver wrote, each cut short.
void showDriverLines(const ChildEnd& end, std::ostream& err) {
    constexpr int kLines = 5;
    constexpr std::size_t kWidth = 160;
    std::size_t pos = 0;
    for (int shown = 0; shown < kLines && pos < end.noise.size(); ++shown) {
        std::size_t eol = end.noise.find('\n', pos);
        if (eol == std::string::npos) eol = end.noise.size();
        err << "  driver: " << end.noise.substr(pos, std::min(eol - pos, kWidth)) << '\n';
        pos = eol + 1;
    }
    if (pos < end.noiseSize) err << "  driver: ... (" << end.noiseSize << " bytes in all)\n";
}

ChildLimits readerLimits() {
    ChildLimits limits;
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELMAR_SANITIZED 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(KELMAR_SANITIZED)
    // A looping catalog reader grows without end. The sanitizers reserve far
    // more address space than this, so they go without.
    limits.addressSpace = std::uint64_t{2} << 30;
#endif
    limits.quietSeconds = 60;
    // A good file makes the driver write nothing at all.
    limits.noiseBytes = 1024 * 1024;
    return limits;
}

}  // namespace

int ConvertFromAccess(const fs::path& source, const fs::path& out, const FromAccessOptions& options,
                      std::ostream& err) {
    std::error_code ec;
    if (!options.force && fs::symlink_status(out, ec).type() != fs::file_type::not_found) {
        err << "tavena-build: " << out.string() << " exists; give --force to replace it\n";
        return kExitUsage;
    }
    if (const auto why = notARegularFile(source)) {
        err << "tavena-build: " << source.string() << ": " << *why << '\n';
        return kExitRefused;
    }
    RemoveStaleScratch(out, ScratchKind::File);
    // The guard outlives the scratch file: an interrupt ends the process
    // only once the file is gone.
    InterruptGuard guard;
    try {
        Scratch temp(out, ScratchKind::File);
        const ChildEnd end = RunInChild(
            [&](ChildChannel& channel) { return copyInto(source, temp.path(), options, channel); },
            readerLimits(), guard, err);
        if (end.how == ChildEnd::How::Interrupted) return kExitRefused;
        const bool damaged = driverReportedDamage(end.noise);
        if (end.how == ChildEnd::How::Exited && end.code == kExitOk && !damaged) {
            fs::permissions(temp.path(), fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
            fs::rename(temp.path(), out);
            temp.kept();
            return kExitOk;
        }
        if (options.progress && end.how != ChildEnd::How::Exited) err << '\n';
        if (end.how == ChildEnd::How::Stopped)
            err << "tavena-build: " << source.string()
                << ": the source is damaged; its reading was stopped (" << end.why << ")\n";
        else if (end.how == ChildEnd::How::Killed)
            err << "tavena-build: " << source.string()
                << ": the source is damaged; its reading ended by signal " << end.code << '\n';
        else if (end.code == kExitOk)
            err << "tavena-build: " << source.string()
                << ": the source is damaged; the driver could not read all of it\n";
        showDriverLines(end, err);
        return kExitRefused;
    } catch (const std::exception& e) {
        if (options.progress) err << '\n';
        err << "tavena-build: " << e.what() << '\n';
        return kExitRefused;
    }
}

}  // namespace kelmar::builder

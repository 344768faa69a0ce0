#include "platform/odbc_installer.h"

#include <odbcinst.h>
#include <strings.h>

#include <array>
#include <cstring>
#include <fstream>

namespace kelmar::platform {

namespace {

constexpr const char* kUserIniFile = "odbc.ini";

OdbcInstaller& systemInstaller() {
    static UnixOdbcInstaller installer;
    return installer;
}

OdbcInstaller* g_installer = nullptr;

// Keys and values go into an ini file line by line: a line break or a
// section bracket would let the text add keys of its own (a Driver= line
// names a library that gets loaded), so such entries are refused.
bool safeForIni(std::string_view text, bool isKey) {
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\0') return false;
        if (isKey && (c == '=' || c == '[' || c == ']' || c == ';' || c == '#')) return false;
    }
    return !isKey || !text.empty();
}

const std::string* findValue(const std::vector<std::pair<std::string, std::string>>& entries,
                             std::string_view key) {
    for (const auto& [k, v] : entries) {
        if (k.size() == key.size() && strncasecmp(k.c_str(), key.data(), key.size()) == 0)
            return &v;
    }
    return nullptr;
}

bool sameKey(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Restores the installer's mode however the registration ends.
struct UserModeScope {
    UserModeScope() { SQLSetConfigMode(ODBC_USER_DSN); }
    ~UserModeScope() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

}  // namespace

OdbcInstaller& odbcInstaller() { return g_installer ? *g_installer : systemInstaller(); }

void setOdbcInstaller(OdbcInstaller* installer) { g_installer = installer; }

std::vector<std::pair<std::string, std::string>> parseAttributeList(std::string_view attributes) {
    std::vector<std::pair<std::string, std::string>> entries;
    while (!attributes.empty()) {
        const std::size_t end = attributes.find('\0');
        const std::string_view entry = attributes.substr(0, end);
        if (entry.empty()) break;
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos)
            entries.emplace_back(std::string(entry), std::string());
        else
            entries.emplace_back(std::string(entry.substr(0, eq)),
                                 std::string(entry.substr(eq + 1)));
        if (end == std::string_view::npos) break;
        attributes.remove_prefix(end + 1);
    }
    return entries;
}

DatabaseFormat databaseFormat(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 20> head{};
    if (!file.read(head.data(), head.size())) return DatabaseFormat::Unknown;
    static constexpr char kSqlite[] = "SQLite format 3";  // followed by its NUL
    if (std::memcmp(head.data(), kSqlite, sizeof kSqlite) == 0) return DatabaseFormat::Sqlite3;
    // Jet 3/4 (.mdb) and ACE (.accdb) files: 00 01 00 00, then the engine name.
    static constexpr char kJet[] = "Standard Jet DB";
    static constexpr char kAce[] = "Standard ACE DB";
    if (head[0] == 0 && head[1] == 1 && head[2] == 0 && head[3] == 0 &&
        (std::memcmp(head.data() + 4, kJet, sizeof kJet) == 0 ||
         std::memcmp(head.data() + 4, kAce, sizeof kAce) == 0))
        return DatabaseFormat::Jet;
    return DatabaseFormat::Unknown;
}

const char* driverForFormat(DatabaseFormat format) {
    return format == DatabaseFormat::Jet ? "MDBTools" : "SQLite3";
}

std::span<const DriverOption> driverOptions(DatabaseFormat format) {
    static constexpr DriverOption kSqlite[] = {
        // The database is only read: a missing file must fail to connect
        // instead of leaving a new empty database where the disc should be.
        {"NoCreat", "1"},
        // Step through results as they are fetched instead of loading the
        // whole result at execution ("Digit >= ..." matches most of "nom").
        {"StepAPI", "1"},
    };
    if (format == DatabaseFormat::Jet) return {};
    return kSqlite;
}

bool UnixOdbcInstaller::configDataSource(const std::string& /*driverName*/,
                                         std::string_view attributes) {
    const auto entries = parseAttributeList(attributes);
    for (const auto& [key, value] : entries)
        if (!safeForIni(key, true) || !safeForIni(value, false)) return false;
    const std::string* dsn = findValue(entries, "DSN");
    if (!dsn || dsn->empty()) return false;
    const std::string* path = findValue(entries, "DBQ");
    if (!path) path = findValue(entries, "Database");
    const std::string database = path ? *path : std::string();
    const DatabaseFormat format = databaseFormat(database);

    UserModeScope userMode;
    // A data source of this name made by other means may carry keys we do
    // not set; removing the section first leaves only ours.
    SQLRemoveDSNFromIni(dsn->c_str());
    if (!SQLWriteDSNToIni(dsn->c_str(), driverForFormat(format))) return false;
    bool ok = true;
    auto write = [&](const char* key, const std::string& value) {
        ok = SQLWritePrivateProfileString(dsn->c_str(), key, value.c_str(), kUserIniFile) && ok;
    };
    for (const auto& [key, value] : entries) {
        if (sameKey(key, "DSN") || sameKey(key, "Driver") || sameKey(key, "DBQ") ||
            sameKey(key, "Database"))
            continue;
        write(key.c_str(), value);
    }
    write("DBQ", database);
    write("Database", database);
    for (const DriverOption& option : driverOptions(format)) write(option.key, option.value);
    return ok;
}

bool FakeOdbcInstaller::configDataSource(const std::string& driverName,
                                         std::string_view attributes) {
    calls.push_back({driverName, std::string(attributes)});
    return result;
}

}  // namespace kelmar::platform

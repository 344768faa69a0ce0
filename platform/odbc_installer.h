// Registration of ODBC data sources: the installer's add-data-source request.
//
// The system installer writes a user data source with unixODBC; tests install
// a fake that records the calls. odbcInstaller() is the one place where the
// installer in use is chosen. No Qt here: this builds into the core.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmar::platform {

class OdbcInstaller {
public:
    virtual ~OdbcInstaller() = default;

    // Adds the user data source described by attributes, or rewrites the one
    // of the same name. attributes holds "key=value" entries, each ended by a
    // NUL byte, and one more NUL ending the list; it must name the data source
    // with "DSN=". driverName is the driver the caller asks for. Returns
    // whether the data source was written. Never throws.
    virtual bool configDataSource(const std::string& driverName, std::string_view attributes) = 0;
};

// The installer in use: the system's unless a test installed another.
OdbcInstaller& odbcInstaller();
// Makes installer the one in use for the process (not owned; it must outlive
// its use); nullptr restores the system's.
void setOdbcInstaller(OdbcInstaller* installer);

// The entries of a NUL-separated attribute list, in order, up to the empty
// entry that ends it (or the end of the bytes). An entry without '=' has an
// empty value.
std::vector<std::pair<std::string, std::string>> parseAttributeList(std::string_view attributes);

enum class DatabaseFormat { Sqlite3, Jet, Unknown };
// The format of the database file at path, from its first bytes; Unknown
// when it cannot be read or matches neither signature.
DatabaseFormat databaseFormat(const std::string& path);
// The installed unixODBC driver that reads a file of that format:
// "MDBTools" for Jet, "SQLite3" for SQLite 3 and for unknown files (so a
// later connection reports the driver's own message).
const char* driverForFormat(DatabaseFormat format);

// What that driver is told beside the file's path, whether through a
// registered data source or a connection string.
struct DriverOption {
    const char* key;
    const char* value;
};
std::span<const DriverOption> driverOptions(DatabaseFormat format);

// unixODBC in user mode (~/.odbc.ini, or the file ODBCINI names). The driver
// is chosen by the signature of the file that DBQ (or Database) names, not by
// driverName; DBQ and Database both get the path. An existing data source of
// that name is removed first, so no stale key survives.
class UnixOdbcInstaller final : public OdbcInstaller {
public:
    bool configDataSource(const std::string& driverName, std::string_view attributes) override;
};

// Records every request; answers with `result`.
class FakeOdbcInstaller final : public OdbcInstaller {
public:
    struct Call {
        std::string driverName;
        std::string attributes;  // the bytes as given, up to and including the final NUL
    };
    bool configDataSource(const std::string& driverName, std::string_view attributes) override;

    std::vector<Call> calls;
    bool result = true;
};

}  // namespace kelmar::platform

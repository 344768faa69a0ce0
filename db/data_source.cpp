#include "db/data_source.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/errors.h"
#include "db/sqlite_database.h"
#include "platform/odbc_installer.h"

namespace kelmar::db {

namespace {

DatabaseRoad& processRoad() {
    static DatabaseRoad road{kConnectString, nullptr};
    return road;
}

}  // namespace

std::string dataSourceAttributes(const std::string& cdRoot) {
    // The root string already ends with its separator.
    const std::string path = cdRoot + kDatabaseFileName;
    std::string list = "DSN=";
    list += kDataSourceName;
    list += '\0';
    list += "DBQ=";
    list += path;
    list += '\0';
    list += '\0';
    return list;
}

void UseCyrillicJet3Text() {
    // Unset, every word of a Jet 3 disc would come through as Latin-1 letters.
    static std::once_flag once;
    std::call_once(once, [] { setenv(kJet3CharsetVariable, kJet3Charset, 0); });
}

void RegisterDataSource(const std::string& cdRoot) {
    UseCyrillicJet3Text();
    // Nothing to do on failure: connecting later reports what is wrong.
    (void)platform::odbcInstaller().configDataSource(kAccessDriverName,
                                                     dataSourceAttributes(cdRoot));
}

std::string fileConnectString(const std::string& databasePath) {
    // Absolute, so the value never begins with the '{' of a quoted value.
    const std::string path = std::filesystem::absolute(databasePath).string();
    if (path.find_first_of(";\r\n") != std::string::npos)
        throw DatabaseError("The database path cannot be put into a connection string (it holds "
                            "';' or a line break): " +
                            path);
    const platform::DatabaseFormat format = platform::databaseFormat(path);
    std::string connect = "ODBC;Driver=";
    connect += platform::driverForFormat(format);
    // MDBTools reads DBQ, the SQLite driver Database.
    connect += format == platform::DatabaseFormat::Jet ? ";DBQ=" : ";Database=";
    connect += path;
    for (const platform::DriverOption& option : platform::driverOptions(format)) {
        connect += ';';
        connect += option.key;
        connect += '=';
        connect += option.value;
    }
    return connect;
}

DatabaseRoad OpenDatabaseFile(const std::string& databasePath) {
    if (platform::databaseFormat(databasePath) == platform::DatabaseFormat::Sqlite3)
        return {{}, std::make_shared<SqliteDatabase>(databasePath)};
    return {fileConnectString(databasePath), nullptr};
}

const std::string& connectString() { return processRoad().odbcConnect; }

void UseConnectString(std::string connect) { processRoad() = {std::move(connect), nullptr}; }

const DatabaseRoad& processDatabase() { return processRoad(); }

void UseProcessDatabase(DatabaseRoad road) {
    if (!road.sqlite && road.odbcConnect.empty()) road.odbcConnect = kConnectString;
    processRoad() = std::move(road);
}

}  // namespace kelmar::db

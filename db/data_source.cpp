#include "db/data_source.h"

#include "platform/odbc_installer.h"

namespace kelmar::db {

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

void RegisterDataSource(const std::string& cdRoot) {
    // Nothing to do on failure: connecting later reports what is wrong.
    (void)platform::odbcInstaller().configDataSource(kAccessDriverName,
                                                     dataSourceAttributes(cdRoot));
}

}  // namespace kelmar::db

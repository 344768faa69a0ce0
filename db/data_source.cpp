#include "db/data_source.h"

#include <cstdlib>
#include <mutex>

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

}  // namespace kelmar::db

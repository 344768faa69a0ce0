// The program's ODBC data source.
#pragma once

#include <string>

namespace kelmar::db {

inline constexpr const char* kDataSourceName = "zentari-tavena1.00";
// What follows "ODBC;" is what the driver manager is given.
inline constexpr const char* kConnectString = "ODBC;DSN=zentari-tavena1.00";
inline constexpr const char* kDatabaseFileName = "tavena.mdb";

// Registers (or rewrites) the user data source for cdRoot + "tavena.mdb".
// cdRoot is the root string of the first CD-ROM drive, ending with '/'.
// The outcome is not looked at.
void RegisterDataSource(const std::string& cdRoot);

}  // namespace kelmar::db

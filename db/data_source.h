// The program's ODBC data source.
#pragma once

#include <string>

namespace kelmar::db {

inline constexpr const char* kDataSourceName = "zentari-tavena1.00";
// What follows "ODBC;" is what the driver manager is given.
inline constexpr const char* kConnectString = "ODBC;DSN=zentari-tavena1.00";
inline constexpr const char* kDatabaseFileName = "tavena.mdb";
// The driver the registration asks for; the platform's installer picks the
// driver that reads the file actually there.
inline constexpr const char* kAccessDriverName = "Microsoft Access Driver (*.mdb)";

// The registration's attribute list for cdRoot, byte for byte:
// "DSN=zentari-tavena1.00", NUL, "DBQ=" cdRoot "tavena.mdb", NUL, NUL.
std::string dataSourceAttributes(const std::string& cdRoot);

// Registers (or rewrites) the user data source for cdRoot + "tavena.mdb".
// cdRoot is the root string of the first CD-ROM drive, ending with '/'.
// The outcome is not looked at.
void RegisterDataSource(const std::string& cdRoot);

}  // namespace kelmar::db

// The program's ODBC data source.
#pragma once

#include <string>

#include "db/recordset.h"

namespace kelmar::db {

inline constexpr const char* kDataSourceName = "zentari-tavena1.00";
// The program's connect string: what follows "ODBC;" is what the driver
// manager is given.
inline constexpr const char* kConnectString = "ODBC;DSN=zentari-tavena1.00";
inline constexpr const char* kDatabaseFileName = "tavena.mdb";
// The driver the registration asks for; the platform's installer picks the
// driver that reads the file actually there.
inline constexpr const char* kAccessDriverName = "Microsoft Access Driver (*.mdb)";

// The registration's attribute list for cdRoot, byte for byte:
// "DSN=zentari-tavena1.00", NUL, "DBQ=" cdRoot "tavena.mdb", NUL, NUL.
std::string dataSourceAttributes(const std::string& cdRoot);

// The variable by which MDBTools picks the code page of Jet 3 text (CP1252
// when unset), and the one our discs were written in.
inline constexpr const char* kJet3CharsetVariable = "MDB_JET3_CHARSET";
inline constexpr const char* kJet3Charset = "CP1251";

// Sets MDB_JET3_CHARSET=CP1251 for the process unless the user has set it.
// The driver reads it when it opens a file, so this runs before the first
// connection; only the first call touches the environment (call it while
// the process has one thread, as start-up does). Never throws.
void UseCyrillicJet3Text();

// Registers (or rewrites) the user data source for cdRoot + "tavena.mdb".
// cdRoot is the root string of the first CD-ROM drive, ending with '/'.
// The outcome is not looked at. Sets the Jet 3 code page first.
void RegisterDataSource(const std::string& cdRoot);

// A connect string that reaches the database file at databasePath without a
// registered data source: "ODBC;Driver=" the driver that the file's own
// signature calls for, its path (made absolute) and that driver's options.
// Neither installed driver reads ODBC's brace quoting, so a path holding ';'
// (or a line break) cannot be written into it: that throws DatabaseError
// naming the path.
std::string fileConnectString(const std::string& databasePath);

// The road to the database file at databasePath, by the file's own
// signature: an SQLite 3 file is opened here, read-only, to be read through
// the sqlite3 C API (throws DatabaseError when it cannot be opened); any
// other file is read through ODBC with fileConnectString() (MDBTools for an
// Access file; that throws for a path it cannot carry).
DatabaseRoad OpenDatabaseFile(const std::string& databasePath);

// The connect string every record set of the process connects with:
// kConnectString unless UseConnectString chose another. Tools that read a
// database beside a running program connect by file instead of rewriting the
// user's data source. Call it before the first connection.
const std::string& connectString();
void UseConnectString(std::string connect);

// What a record set given no road of its own reads (see
// CRecordset::UseDatabase): ODBC with connectString(), unless
// UseProcessDatabase chose a road (a tool that read a file directly, for the
// record sets it does not own). Call it before those record sets connect.
const DatabaseRoad& processDatabase();
void UseProcessDatabase(DatabaseRoad road);

}  // namespace kelmar::db

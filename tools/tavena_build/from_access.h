// tavena-build --from-access: an SQLite copy of an Access (Jet) database,
// which the program reads in its place.
#pragma once

#include <filesystem>
#include <ostream>

namespace kelmar::builder {

struct FromAccessOptions {
    bool force = false;     // replace an existing OUT
    bool progress = false;  // a progress line per table (stderr is a terminal)
};

// Copies every table the MDBTools driver lists in source (names as the driver
// gives them, text as UTF-8, binary columns byte for byte, Jet 3 text by the
// Cyrillic code page unless MDB_JET3_CHARSET says otherwise) into a new
// SQLite file at out, with the primary keys and indexes of the program's
// tables, and checks every table's row count against the source. The
// source is read in a child process, stopped when it floods, stalls or eats
// memory; a copy is accepted only when the file's own catalog was read
// whole, every table it lists was copied whole and the driver reported no
// page or value it could not read. Writes a temporary file beside out and
// renames it at the end; on failure or an interrupt nothing is left, and
// the temporary files of killed runs are removed. Messages go to err. Returns an exit code:
// kExitOk; kExitRefused when the source cannot be read or the copy cannot be written; kExitUsage
// when out exists and options.force is not set.
int ConvertFromAccess(const std::filesystem::path& source, const std::filesystem::path& out,
                      const FromAccessOptions& options, std::ostream& err);

}  // namespace kelmar::builder

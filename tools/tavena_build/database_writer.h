// Writes tavena.mdb as an SQLite 3 database with the tables the record types
// read: text columns in UTF-8 (stress as '"'), All as BLOB, ID the primary
// key everywhere, and an index under every column a filter uses.
#pragma once

#include <string>

#include "tools/tavena_build/dictionary.h"

namespace kelmar::builder {

// Creates the database at path (which must not exist) in one transaction.
// Throws kelmar::DatabaseError with SQLite's message.
void WriteDatabase(const Dictionary& dict, const std::string& path);

}  // namespace kelmar::builder

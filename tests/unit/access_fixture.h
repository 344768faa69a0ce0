// The Access (Jet) samples of tests/fixtures/access. Include in one file of a test program: it also
// tells the sanitizers about the driver's own leak.
#pragma once

#include <filesystem>
#include <string>

// The MDBTools SQL engine keeps each query's search arguments until the
// process ends; that is the driver's, not ours. Read by the sanitizers only;
// the slow unwinder sees through the driver's frames to name it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmdbsql.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace kelmar::testing {

// nwind.mdb: the Northwind sample (Jet 3); nwind-cp1251.mdb: the same with
// CategoryName of CategoryID 1 in Windows-1251 bytes.
inline std::filesystem::path accessFixture(const std::string& file) {
    return std::filesystem::path(ORVELIA_FIXTURES) / "access" / file;
}

}  // namespace kelmar::testing

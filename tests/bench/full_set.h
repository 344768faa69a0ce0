// The full-size synthetic set the benchmarks run on: 151973 headwords that
// tavena-build generates into the benchmark's scratch folder once (a later
// run takes them from there), or a set of the caller's own. The program
// must define TAVENA_BUILD_PATH.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/data_source.h"
#include "index/form_index.h"
#include "index/index_files.h"

namespace bench {

inline constexpr int kFullSetRows = 151973;

// The synthetic set in out (program/ and cd/), generated unless it is there;
// false when tavena-build fails.
inline bool MakeSyntheticSet(const std::filesystem::path& out) {
    namespace fs = std::filesystem;
    if (fs::exists(out / "cd" / "tavena.mdb")) return true;
    fs::remove_all(out);
    fs::create_directories(out.parent_path());
    const std::string rows = std::to_string(kFullSetRows);
    const pid_t child = fork();
    if (child == 0) {
        execl(TAVENA_BUILD_PATH, "tavena-build", "--synthetic", rows.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child >= 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The folder named by KELMAR_BENCH_SET (holding program/ and cd/), or else the
// synthetic set under scratch; ends the program when it cannot be made.
inline std::filesystem::path FullSetFolder(const std::filesystem::path& scratch) {
    if (const char* set = std::getenv("KELMAR_BENCH_SET")) return set;
    const std::filesystem::path out = scratch / "synthetic";
    if (!MakeSyntheticSet(out)) {
        std::fprintf(stderr, "tavena-build failed\n");
        std::exit(1);
    }
    return out;
}

// The set opened as the program opens it: its database as the data source,
// its index files shared, and what a form index of it is built from.
struct FullSet {
    explicit FullSet(const std::filesystem::path& scratch) : set(FullSetFolder(scratch)) {
        kelmar::db::UseConnectString(kelmar::db::fileConnectString(database));
        if (!files.Open(program, kelmar::index::IndexFiles::Locking::Shared)) std::exit(1);
        source = kelmar::index::DescribeFormIndexSource(database, program);
    }
    std::filesystem::path set;
    std::string database = (set / "cd" / "tavena.mdb").string();
    std::string program = (set / "program").string();
    kelmar::index::IndexFiles files;
    kelmar::index::FormIndexSource source;
};

}  // namespace bench

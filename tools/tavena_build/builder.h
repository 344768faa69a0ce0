// The whole build: source folder (or synthetic set) -> OUT/program and OUT/cd.
#pragma once

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

#include "tools/tavena_build/dictionary.h"

namespace kelmar::builder {

// Exit codes of tavena-build.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // bad source, or the output could not be written
inline constexpr int kExitUsage = 2;    // bad command line, or OUT is not ours to replace

// Reads SOURCE/words/*.txt, SOURCE/articles/{phraseology,synonyms,antonyms}/*.txt
// (each folder in file-name order) and the three pages of SOURCE/pages/.
// Missing or unreadable files are reported into diags.
void ReadSourceFolder(const std::filesystem::path& dir, Source& source, Diagnostics& diags);

// OUT exists but holds something other than a previous build's program/ and cd/.
class OutputRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes program/ (index files, info.htm) and cd/ (tavena.mdb, k.htm,
// UDorvik.html) into a temporary folder beside out and then puts it in
// out's place; on any failure out is left as it was. The files are written
// by a child process, so that an interrupt (SIGINT, SIGTERM, SIGHUP) removes
// the temporary folder before the process ends; the folders of killed runs
// are removed at the next run. Throws OutputRefused,
// kelmar::FileError or kelmar::DatabaseError.
void WriteOutput(const Dictionary& dict, const std::filesystem::path& out);

// The two commands; messages go to err. Return an exit code. With a
// depfile path, BuildFromSource also writes a make-style dependency file
// naming OUT/program/rlist.ind and every file and folder of the source read.
int BuildFromSource(const std::filesystem::path& source, const std::filesystem::path& out,
                    std::ostream& err, const std::filesystem::path& depfile = {});
int BuildSynthetic(int headwords, const std::filesystem::path& out, std::ostream& err);

}  // namespace kelmar::builder

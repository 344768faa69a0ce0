// Writes the headword index (rlist.ind, rlist.orf) and the transcription
// index (tlist.ind, tlist.orf) of a compiled dictionary.
#pragma once

#include <string>

#include "tools/tavena_build/dictionary.h"

namespace kelmar::builder {

// The four files into the folder dir (which must exist). Throws
// kelmar::FileError when a file cannot be written.
void WriteIndexFiles(const Dictionary& dict, const std::string& dir);

// The bytes of one headword record: article number, n, the shifted text with
// its zero end mark, and the three markers (-1 for no article, else the
// number of articles).
std::string HeadwordRecord(const Row& row);

// Writes bytes to path (create or truncate); throws kelmar::FileError.
void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace kelmar::builder

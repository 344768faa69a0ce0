// A deterministic artificial dictionary of any size, for scale tests. Every
// paradigm type 1..15 and 31..52 occurs (given enough rows), with footnote
// cases, phraseology, synonym and antonym articles shared by neighbouring
// headwords, and cross-references inside the articles. With 151973 headwords
// every initial letter begins exactly at its built-in letter position.
#pragma once

#include <array>

#include "index/index_format.h"
#include "tools/tavena_build/dictionary.h"

namespace kelmar::builder {

// Rows per initial letter (index = letter number - 1): the differences of the
// built-in positions for 151973, the same proportions for other sizes.
std::array<int, index::kLetterCount> SyntheticLetterCounts(int headwords);

// Fills dict (linked, ready to write). A fault of the generator itself would
// show as diagnostics.
void MakeSyntheticDictionary(int headwords, Dictionary& dict, Diagnostics& diags);

}  // namespace kelmar::builder

// From source to compiled dictionary: every check that needs more than one
// line, the sort, the numbering and the cross-references. Errors go to diags
// with the file and line they concern; nothing throws.
#pragma once

#include "tools/tavena_build/dictionary.h"

namespace kelmar::builder {

// Checks each headword block and converts it to a row (still unsorted).
void CompileHeadwords(const std::vector<SourceHeadword>& words, std::vector<Row>& rows,
                      Diagnostics& diags);

// Sorts the rows by letter code (ties: text, then homonym number), gives
// article numbers, keys the articles, links headwords to them and resolves
// the cross-references of articles and pages.
void LinkDictionary(Dictionary& dict, Diagnostics& diags);

// Both steps; returns true when diags stayed empty.
bool Compile(const Source& source, Dictionary& dict, Diagnostics& diags);

// Article number of row r of n rows: a permutation of n + 2 .. 2n + 1, so
// that no article number equals a row number or an ID.
std::int32_t ArticleNumberOfRow(int row, int rowCount);

}  // namespace kelmar::builder

// The paradigm page of the selected headword: its inflection table (types
// 1..15, one table-driven composer) or the short page of an indeclinable word
// (types 31..52).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/compose_context.h"

namespace kelmar::render {

// Composes the page of article number `article` for the headword record
// ctx.records.CNom (filtered on that article and re-queried by the caller):
// the paradigm record of CNom's type code is selected with "Field1 = article".
// Writes and shows the page through ctx.pages; turns the wait cursor on and
// leaves it on. A type code outside 1..15 and 31..52, or a paradigm record
// missing for the article, gives the empty page. Throws
// kelmar::DatabaseError (requery) and kelmar::FileError (page file); then the
// view is not told.
void ShowParadigm(ComposeContext& ctx, std::int32_t article);

// The label of an indeclinable type code 31..52 (UTF-8); empty for another code.
std::string_view IndeclinableLabel(int typeCode);

// The bytes of the indeclinable page for a Windows-1251 headword, homonym
// number, semantic comment and type code 31..52.
std::string IndeclinablePage(std::string_view headword, std::int32_t homonym,
                             std::string_view comment, int typeCode);

// Replaces the first occurrence of token in page by value; a missing token
// leaves the page as it is. Returns whether it replaced.
bool Substitute(std::string& page, std::string_view token, std::string_view value);

}  // namespace kelmar::render

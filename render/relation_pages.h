// The synonym and antonym pages: the stored articles a cross-reference table
// links to the headword, one after another, each followed by a rule.
#pragma once

#include <cstdint>

#include "render/compose_context.h"

namespace kelmar::render {

// Compose and show the page of an article number. A page is written even when
// there is no article; a cross-reference whose article record is missing is
// left out. Throw kelmar::DatabaseError / kelmar::FileError; the view is then
// not told.
void ShowSynonyms(ComposeContext& context, std::int32_t article);
void ShowAntonyms(ComposeContext& context, std::int32_t article);

}  // namespace kelmar::render

// The phraseology page: one heading per phraseological unit of the headword,
// each opening its stored article on a click.
#pragma once

#include <cstdint>

#include "render/compose_context.h"

namespace kelmar::render {

// Composes and shows the phraseology page of an article number, streaming it
// into the next page file. The ring counter advances even when the headword
// has no unit; then no file is written, the view keeps its page and the wait
// cursor goes off again. A unit whose article record is missing is left out.
// Throws kelmar::DatabaseError / kelmar::FileError; the view is then not told.
void ShowPhraseology(ComposeContext& context, std::int32_t article);

}  // namespace kelmar::render

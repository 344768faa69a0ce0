// The transcription page: the row's record of the transcription index, drawn
// centred in the phonetic font.
#pragma once

#include "render/compose_context.h"

namespace kelmar::render {

// Composes and shows the transcription page of a word-list row (the row
// number, not the article number). The text is written as stored: its bytes
// are codes of the phonetic font. Throws kelmar::FileError when an index file
// or the page file fails; the view is then not told.
void ShowTranscription(ComposeContext& context, int row);

}  // namespace kelmar::render

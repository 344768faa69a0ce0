// What a page composer works with: the page-file ring, the record sets and the
// index files. All references are owned elsewhere (the lookup road or the
// tool) and outlive one composition; a composer reads the database only
// through the record sets given here.
#pragma once

#include "db/record_types.h"
#include "index/index_files.h"
#include "render/page_files.h"

namespace kelmar::render {

struct ComposeContext {
    PageFiles& pages;
    db::RecordSets& records;
    const index::IndexFiles& index;
    // Turns the wait cursor on (true) or off (false); may be empty.
    WaitCursorFn waitCursor;
};

}  // namespace kelmar::render

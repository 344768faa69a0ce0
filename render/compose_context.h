// What a page composer works with: the page-file ring, the record sets, the
// index files and the current article number text. All references are owned
// elsewhere (the lookup road or the tool) and outlive one composition.
#pragma once

#include <string>

#include "db/record_types.h"
#include "index/index_files.h"
#include "render/page_files.h"

namespace kelmar::render {

struct ComposeContext {
    PageFiles& pages;
    db::RecordSets& records;
    const index::IndexFiles& index;
    // Decimal text of the current article number, owned by the lookup road.
    const std::string& articleText;
    // Turns the wait cursor on (true) or off (false); may be empty.
    WaitCursorFn waitCursor;
};

}  // namespace kelmar::render

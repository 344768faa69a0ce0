// What the word-list pane, the search bar and the article view work with.
// Every reference is owned by the application (or a test) and outlives the
// panes; the panes keep the references, never copies.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"

namespace kelmar {
struct StoredSettings;
}

namespace kelmar::ui {

struct PaneContext {
    index::IndexFiles& index;
    render::LookupRoad& road;
    db::RecordSets& records;
    // The process-wide dictionary mode; written only by the dictionary switch.
    render::DictionaryMode& mode;
    // Root of the disc folder, ending with '/': k.htm and UDorvik.html live there.
    std::string cdRoot;
    // The stored settings (word-list font); may be null. The pane's first
    // update rewrites a stored size of "0" as empty, in place.
    StoredSettings* settings = nullptr;
    // Shows a file or database error of a handler; empty: a critical message
    // box captioned "tavena". Handlers catch their errors and end here, the
    // screen keeps what it showed.
    std::function<void(const std::exception&)> reportError;
    // Called when the article view's window goes away (stores the settings).
    std::function<void()> writeSettings;
};

// Reports through ctx.reportError, or the default message box.
void ReportError(const PaneContext& ctx, const std::exception& error);

}  // namespace kelmar::ui

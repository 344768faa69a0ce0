// What the word-list pane, the search bar and the article view work with.
// Every reference is owned by the application (or a test) and outlives the
// panes; the panes keep the references, never copies.
#pragma once

#include <QFont>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"

namespace kelmar::ui {

struct PaneContext {
    index::IndexFiles& index;
    render::LookupRoad& road;
    db::RecordSets& records;
    // The process-wide dictionary mode; written only by the dictionary switch.
    render::DictionaryMode& mode;
    // Root of the disc folder, ending with '/': k.htm and UDorvik.html live there.
    std::string cdRoot;
    // The stored word-list font for the pane's first update, for a display of
    // that many pixels per logical inch; nothing when none is stored. May be
    // empty. (The settings live above the panes: this is their only way in.)
    std::function<std::optional<QFont>(int logicalDpiY)> storedListFont;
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

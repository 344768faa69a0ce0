// The process-wide state of the dictionary program: set by start-up, used by
// the frame and the panes, undone by exit. One instance, State(); nothing in
// it changes after start-up except what the lookup road keeps (the current
// article number) and the dictionary mode.
#pragma once

#include <memory>
#include <string>

#include "db/record_types.h"
#include "index/index_files.h"
#include "render/lookup_road.h"
#include "render/page_files.h"

namespace kelmar::ui {
class CTrGr;
class CKelmarView;
}  // namespace kelmar::ui

namespace kelmar::app {

// Limits of the data model: longer texts are refused, never cut silently.
inline constexpr std::size_t kMaxDirectoryLength = 1999;
inline constexpr std::size_t kMaxCdRootLength = 99;

struct ProgramState {
    // Folder of the executable, ending with '/', or empty (current directory).
    std::string programDir;
    // The private temporary directory, ending with '/'.
    std::string tempDir;
    // Root of the first CD-ROM drive, ending with '/'.
    std::string cdRoot;
    // Primary screen width W and full-screen client height H, in pixels.
    int screenWidth = 0;
    int screenHeight = 0;

    // Opened at start-up, kept open until exit.
    index::IndexFiles index;
    // The process-wide record sets, named here by start-up and reached by
    // everything else through this reference.
    db::RecordSets* records = nullptr;
    // The page-file ring in tempDir and the road of a lookup over it; made
    // when start-up reaches the building steps.
    std::unique_ptr<render::PageFiles> pages;
    std::unique_ptr<render::LookupRoad> road;
    render::DictionaryMode mode = render::DictionaryMode::Paradigm;

    // List reference and view reference: set by the panes' first updates,
    // cleared when the panes go away.
    ui::CTrGr* list = nullptr;
    ui::CKelmarView* view = nullptr;
};

ProgramState& State();

}  // namespace kelmar::app

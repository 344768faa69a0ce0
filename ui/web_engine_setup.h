// How the web engine runs: its command-line switches, chosen in two steps
// because the engine reads them only when the first page is made.
#pragma once

#include <QString>

namespace kelmar::ui {

// Before the QApplication exists: the page scheme, the GL context sharing
// the engine needs, quiet logging, no UDP and no direct TCP for WebRTC and,
// as root, --no-sandbox.
void PrepareWebEngine();

// After the QApplication, before the first page (the view calls it): where
// the only GL is a software one, the engine composites in software instead
// (no GPU process); on a real GPU nothing changes. Runs once.
void ChooseCompositing();

// Whether a GL renderer string names a software rasteriser.
bool IsSoftwareRenderer(const QString& renderer);

}  // namespace kelmar::ui

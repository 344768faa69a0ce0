// How the web engine runs: its command-line switches, chosen in two steps
// because the engine reads them only when the first page is made.
#pragma once

#include <QString>

namespace kelmar::ui {

// Before the QApplication exists: the page scheme, quiet logging, no UDP and
// no direct TCP for WebRTC, a renderer that keeps its memory small and, as
// root, --no-sandbox. Without a GPU render
// node the engine and the view draw in software and the window system gets
// no GL integration; with one, the GL context sharing the engine needs.
void PrepareWebEngine();

// After the QApplication, before the first page (the view calls it): where
// a GPU is there but the GL is a software one, the engine composites in
// software (no GPU process); on a real GPU nothing changes. Runs once.
void ChooseCompositing();

// Whether driFolder holds a DRM render node this user can open.
bool HasRenderNode(const QString& driFolder);

// Whether a GL renderer string names a software rasteriser.
bool IsSoftwareRenderer(const QString& renderer);

}  // namespace kelmar::ui

// The program icon (resource 128): our own drawing, rendered from
// app/orvelia.svg at build time into PNGs of 16 to 256 pixels that the
// programs carry as a resource. The menu entries use the same files.
#pragma once

#include <QIcon>

namespace kelmar::app {

// Every size of the icon; built once per process. Needs a QGuiApplication.
QIcon ProgramIcon();

}  // namespace kelmar::app

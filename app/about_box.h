// The about box (command 57664): the program icon, the product title and the
// version, an OK button. Modal, owned by the main window.
#pragma once

#include "app/program_icon.h"

class QWidget;

namespace kelmar::app {

// Runs the box modally over owner; returns when it is closed.
void RunAboutBox(QWidget* owner);

}  // namespace kelmar::app

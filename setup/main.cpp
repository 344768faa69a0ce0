// kelsetup: checks the machine, then starts the installer from the disc.
#include <QApplication>

#include "setup/launcher.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Closing a notice must not end the run before its checks are done.
    QApplication::setQuitOnLastWindowClosed(false);
    kelmar::setup::RunLauncher();
    return 0;
}

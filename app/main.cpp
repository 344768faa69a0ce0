// The dictionary program: only starts the application. `kelmar WORD` looks
// the word up once the window is there (or in the copy already running).
#include <QStringList>

#include "app/kelmar_app.h"

int main(int argc, char** argv) {
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    // Qt has taken its own options out by now.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1) app.startup().setStartWord(arguments.at(1));
    return app.run();
}

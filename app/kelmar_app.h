// The application object of the dictionary program: start-up, the message
// loop, exit, the about box, and the one place where events are dispatched,
// where the core's file and database errors of a handler are shown.
#pragma once

#include <QApplication>

#include "app/program_state.h"
#include "app/startup.h"

namespace kelmar::app {

class CKelmarApp : public QApplication {
    Q_OBJECT
public:
    CKelmarApp(int& argc, char** argv);
    ~CKelmarApp() override;

    // Start-up, the message loop unless start-up posted a quit request, then
    // exit. Returns the process exit code.
    int run();

    // Any std::exception escaping a handler (our file and database errors
    // among them) abandons that handler: it is shown in a critical message
    // box captioned "tavena" and the event counts as handled.
    bool notify(QObject* receiver, QEvent* event) override;

    // Command 57664.
    void OnAppAbout(QWidget* owner);

    Startup& startup() { return m_startup; }

private:
    void closeOnTerminate();

    Startup m_startup;
};

// Arguments the web engine needs before the application object exists
// (--no-sandbox only when running as root); call first thing in main().
void PrepareWebEngine();

}  // namespace kelmar::app

#include "app/kelmar_app.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "app/about_box.h"
#include "app/message_box.h"
#include "ui/web_engine_setup.h"

namespace kelmar::app {
namespace {

// The write end for the signal handler; a handler can do nothing else safely.
int g_terminatePipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_terminatePipe[1], &byte, 1);
}

}  // namespace

void PrepareWebEngine() { ui::PrepareWebEngine(); }

CKelmarApp::CKelmarApp(int& argc, char** argv) : QApplication(argc, argv), m_startup(State()) {
    setApplicationName(QString::fromLatin1(kAppTitle));
    m_startup.setAboutHandler([this](QWidget* owner) { OnAppAbout(owner); });
}

CKelmarApp::~CKelmarApp() = default;

void CKelmarApp::closeOnTerminate() {
    // A session that ends (SIGTERM, SIGHUP) closes the main window as the
    // user would, so the settings are stored and the page files removed.
    if (g_terminatePipe[0] >= 0 || ::pipe2(g_terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_terminatePipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char buffer[16];
        while (::read(g_terminatePipe[0], buffer, sizeof buffer) > 0) {
        }
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int CKelmarApp::run() {
    closeOnTerminate();
    m_startup.InitInstance();
    // A quit request posted by start-up ends the loop as soon as it starts.
    const int code = m_startup.pendingQuit() ? *m_startup.pendingQuit() : exec();
    return m_startup.ExitInstance(code);
}

bool CKelmarApp::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // Whatever a handler hit (a file, the database, a record accessor out
        // of range, memory): the handler is abandoned, the program goes on.
        ShowMessage(MessageKind::Critical, QString::fromUtf8(e.what()));
    }
    return true;
}

void CKelmarApp::OnAppAbout(QWidget* owner) { RunAboutBox(owner); }

}  // namespace kelmar::app

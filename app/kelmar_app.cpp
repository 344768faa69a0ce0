#include "app/kelmar_app.h"

#include <unistd.h>

#include <QByteArray>
#include <QLoggingCategory>

#include "app/about_box.h"
#include "app/message_box.h"
#include "core/errors.h"

namespace kelmar::app {

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine reports its GL set-up on stderr; the program stays quiet.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    if (geteuid() != 0) return;
    // The engine's sandbox refuses to run as root.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) {
        if (!flags.isEmpty()) flags += ' ';
        flags += "--no-sandbox";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

CKelmarApp::CKelmarApp(int& argc, char** argv) : QApplication(argc, argv), m_startup(State()) {
    setApplicationName(QString::fromLatin1(kAppTitle));
    m_startup.setAboutHandler([this](QWidget* owner) { OnAppAbout(owner); });
}

CKelmarApp::~CKelmarApp() = default;

int CKelmarApp::run() {
    m_startup.InitInstance();
    // A quit request posted by start-up ends the loop as soon as it starts.
    const int code = m_startup.pendingQuit() ? *m_startup.pendingQuit() : exec();
    return m_startup.ExitInstance(code);
}

bool CKelmarApp::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const FileError& e) {
        ShowMessage(MessageKind::Critical, QString::fromUtf8(e.what()));
    } catch (const DatabaseError& e) {
        ShowMessage(MessageKind::Critical, QString::fromUtf8(e.what()));
    }
    return true;
}

void CKelmarApp::OnAppAbout(QWidget* owner) { RunAboutBox(owner); }

}  // namespace kelmar::app

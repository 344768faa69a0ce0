// The floor for kelmar's start-up figures: a program that only opens a
// QWebEngineView on one local page, titled like a main window.
#include <unistd.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    if (geteuid() == 0) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    QWebEngineView view;
    if (argc > 1) view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.resize(768, 537);
    view.show();
    view.setWindowTitle(QStringLiteral("bare - 1.0"));
    return app.exec();
}

// The floor for kelmar's look-up: a search line over a web view, with the
// program's engine settings; Enter shows PAGES/<the line's text>.htm, a page
// file written beforehand (no scheme, no scripts of ours, no word list).
//   app_bare_lookup PAGES [WIDTH HEIGHT [VIEW_WIDTH VIEW_HEIGHT]]
// The window is titled like a main window, so the screen bench finds it; a
// window and view of kelmar's sizes make the bench's pictures of both
// windows cost the same.
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>
#include <cstdlib>

#include "ui/web_engine_setup.h"

int main(int argc, char** argv) {
    kelmar::ui::PrepareWebEngine();
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString pages = QString::fromLocal8Bit(argv[1]);
    kelmar::ui::ChooseCompositing();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* line = new QLineEdit(&window);
    auto* view = new QWebEngineView(&window);
    layout->addWidget(line);
    if (argc > 5) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(view);
        view->setFixedSize(std::atoi(argv[4]), std::atoi(argv[5]));
        layout->addLayout(row, 1);
    } else {
        layout->addWidget(view, 1);
    }
    QObject::connect(line, &QLineEdit::returnPressed, view, [=] {
        view->load(
            QUrl::fromLocalFile(pages + QLatin1Char('/') + line->text() + QStringLiteral(".htm")));
    });
    view->load(QUrl::fromLocalFile(pages + QStringLiteral("/k.htm")));
    window.resize(argc > 3 ? std::atoi(argv[2]) : 960, argc > 3 ? std::atoi(argv[3]) : 716);
    window.setWindowTitle(QStringLiteral("bare - 1.0"));
    window.show();
    line->setFocus();
    return app.exec();
}

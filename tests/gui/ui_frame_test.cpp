// The main frame under a window manager: its keys whatever bars are shown,
// and the menus as they are drawn.
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "app/kelmar_app.h"
#include "index/search_bar.h"
#include "index/word_list_pane.h"
#include "tests/gui/app_fixture.h"
#include "tests/gui/program_test.h"
#include "ui/kelmar_view.h"
#include "ui/main_frame.h"

using namespace kelmar;
using namespace kelmar::testing;

class FrameTest : public ProgramTest {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_dir = std::string(ORVELIA_TEST_TMP) + "/ui_frame_test/";
        QVERIFY(buildSynthetic(m_dir + "set", 400));
        QVERIFY(startProgram());
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
    }
    void cleanupTestCase() { stopProgram(); }

    // Ctrl+1 ... Ctrl+5 belong to the window, not to the buttons' visibility.
    void dictionaryKeysWithTheToolBarHidden() {
        m_frame->onCommand(ui::kCmdToolBar);
        QVERIFY(!m_frame->dictionaryBar()->isVisible());
        m_frame->searchBar()->searchBox()->setFocus();
        const render::DictionaryMode modes[] = {
            render::DictionaryMode::Paradigm, render::DictionaryMode::Transcription,
            render::DictionaryMode::Phraseology, render::DictionaryMode::Synonyms,
            render::DictionaryMode::Antonyms};
        for (int pick : {2, 4, 1, 3, 0}) {
            QTest::keyClick(m_frame->windowHandle(), Qt::Key(Qt::Key_1 + pick),
                            Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(m_state.mode, modes[pick], 30000);
        }
        m_frame->onCommand(ui::kCmdToolBar);
        QVERIFY(m_frame->dictionaryBar()->isVisible());
    }

    // Where the keyboard is shows: the region of a control (and a few pixels
    // round it) looks different with the focus than without it.
    void focusIsVisibleOnEveryControl_data() {
        QTest::addColumn<QString>("control");
        for (const char* name :
             {"searchBox", "searchButton", "alphabetTree", "wordList", "articleView"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void focusIsVisibleOnEveryControl() {
        QFETCH(QString, control);
        auto* widget = m_frame->findChild<QWidget*>(control);
        QVERIFY(widget);
        // The focus elsewhere: on the status bar's side, the list or the box.
        QWidget* elsewhere = control == QStringLiteral("searchBox")
                                 ? static_cast<QWidget*>(m_frame->searchBar()->searchButton())
                                 : m_frame->searchBar()->searchBox();
        const QRect area = QRect(widget->mapTo(m_frame, QPoint(0, 0)), widget->size())
                               .adjusted(-4, -4, 4, 4)
                               .intersected(m_frame->rect());
        const auto shot = [&] {
            QTest::qWait(100);
            return m_frame->grab(area).toImage();
        };
        elsewhere->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(elsewhere->hasFocus(), 30000);
        const QImage without = shot();
        QWidget* target = widget->focusProxy() ? widget->focusProxy() : widget;
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 30000);
        const QImage with = shot();
        // A frame round the control, not what the control draws inside itself
        // (a caret blinks there).
        const QRect inside = QRect(widget->mapTo(m_frame, QPoint(0, 0)), widget->size())
                                 .adjusted(2, 2, -2, -2)
                                 .translated(-area.topLeft());
        bool framed = false;
        for (int y = 0; y < with.height() && !framed; ++y)
            for (int x = 0; x < with.width() && !framed; ++x)
                framed = !inside.contains(x, y) && with.pixel(x, y) != without.pixel(x, y);
        QVERIFY(framed);
        m_frame->searchBar()->searchBox()->setFocus(Qt::TabFocusReason);
    }

    // Every separator stands inside the menu's frame, where it is drawn and
    // seen, also the one that leads the Файл menu.
    void separatorsAreDrawnInsideTheMenu_data() {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("item");
        QTest::newRow("Файл, above Вихід") << 0 << 0;
        QTest::newRow("Допомога, above Про програму") << 2 << 1;
    }
    void separatorsAreDrawnInsideTheMenu() {
        QFETCH(int, menu);
        QFETCH(int, item);
        QMenu* popup = m_frame->menuBar()->actions().at(menu)->menu();
        QAction* separator = popup->actions().at(item);
        QVERIFY(separator->isSeparator());
        popup->popup(m_frame->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QRect line = popup->actionGeometry(separator);
        const QImage image = popup->grab().toImage();
        popup->hide();
        const int frame = popup->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, popup);
        // Not on the frame's outer row, and something of it drawn.
        QVERIFY2(line.top() > frame,
                 qPrintable(QStringLiteral("separator at y %1").arg(line.top())));
        const int x = image.width() / 2;
        const QRgb background = image.pixel(x, line.bottom() + 1);
        bool drawn = false;
        for (int y = line.top(); y <= line.bottom(); ++y) drawn |= image.pixel(x, y) != background;
        QVERIFY(drawn);
    }
};

int main(int argc, char** argv) {
    privateHome(appTestDir("ui_frame_test"));
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ui_frame_test.moc"

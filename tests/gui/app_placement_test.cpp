// Where start-up puts the main window and what exit stores, under a real
// window manager (openbox): the stored rectangle is the frame's, title bar
// and borders included; the minimum tracking size counts them too; a stored
// size beyond the screen is brought into the available area.
#include <QScreen>
#include <QWindow>

#include "app/kelmar_app.h"
#include "app/splash.h"
#include "index/search_bar.h"
#include "tests/gui/app_fixture.h"
#include "ui/main_frame.h"

using namespace kelmar;
using namespace kelmar::testing;
using ui::C3WaySplitterFrame;

namespace {

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The frame's borders as the window manager drew them.
QMargins borders(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

}  // namespace

class AppPlacementTest : public QObject {
    Q_OBJECT

    std::string m_dir, m_program, m_cd;
    int m_run = 0;

private slots:
    void initTestCase() {
        m_dir = std::string(ORVELIA_TEST_TMP) + "/app_placement_test/";
        QVERIFY(buildSynthetic(m_dir + "set", 300));
        m_program = m_dir + "set/program/";
        m_cd = m_dir + "set/cd/";
    }

    // The rule itself, with borders as openbox draws them (1, 20, 1, 5).
    void keyboardStartsInTheSearchBox() {
        StagedMachine machine(m_program, m_cd, m_dir + "tmp-focus/");
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        C3WaySplitterFrame* frame = startup.frame();
        QVERIFY(frame);
        QVERIFY(SplashShown());
        QTRY_VERIFY_WITH_TIMEOUT(!SplashShown(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  static_cast<QWidget*>(frame->searchBar()->searchBox()), 60000);
        startup.ExitInstance(0);
    }

    void placementRule_data() {
        QTest::addColumn<QRect>("stored");     // as read: left, top, right − left, bottom − top
        QTest::addColumn<QRect>("screen");     // the available area
        QTest::addColumn<int>("screenWidth");  // W
        QTest::addColumn<QRect>("frame");
        const QRect wide(0, 0, 1024, 768);
        QTest::newRow("four zeros") << QRect(0, 0, 0, 0) << wide << 1024 << QRect(0, 0, 768, 518);
        QTest::newRow("fits") << QRect(10, 20, 700, 600) << wide << 1024 << QRect(10, 20, 768, 600);
        QTest::newRow("seven digits")
            << QRect(0, 0, 9999999, 9999999) << wide << 1024 << QRect(0, 0, 1024, 768);
        QTest::newRow("seven digits, position kept")
            << QRect(-9999999, 9999999, 9999999, 9999999) << QRect(0, 0, 1280, 1024) << 1280
            << QRect(-9999999, 9999999, 1280, 1024);
        QTest::newRow("negative size")
            << QRect(5, 5, -300, -300) << wide << 1024 << QRect(5, 5, 768, 518);
        // A 640-pixel screen with a 40-pixel panel: the minimum (W × H) is
        // wider than the work area, and wins.
        QTest::newRow("minimum wins over the work area")
            << QRect(0, 0, 9999999, 9999999) << QRect(40, 0, 600, 480) << 640
            << QRect(0, 0, 640, 480);
    }
    void placementRule() {
        QFETCH(QRect, stored);
        QFETCH(QRect, screen);
        QFETCH(int, screenWidth);
        QFETCH(QRect, frame);
        const QMargins m(1, 20, 1, 5);
        const ui::FramePlacement p = ui::PlaceFrame(
            stored.topLeft(), QSize(stored.width(), stored.height()), screen, screenWidth, m);
        QCOMPARE(p.frame, frame);
        QCOMPARE(p.fullScreenHeight, screen.height() - 25);
        QCOMPARE(p.clientSize, frame.size() - QSize(2, 25));
        QCOMPARE(p.clientMinimum + QSize(2, 25),
                 C3WaySplitterFrame::MinimumTrackSize(screenWidth, screen.height() - 25));
    }

    void placedAndStored_data() {
        QTest::addColumn<QString>("position");  // empty: a first start
        QTest::addColumn<QRect>("expected");    // width/height -1: the minimum
        QTest::newRow("first start") << QString() << QRect(0, 0, -1, -1);
        QTest::newRow("minimised at exit")
            << QStringLiteral("-32000,-32000,-31840,-31972~~~\"\"") << QRect(0, 0, -1, -1);
        QTest::newRow("stored") << QStringLiteral("10,20,1010,760~1 ( 8pt)~10~\"Arial\"")
                                << QRect(10, 20, 1000, 740);
        QTest::newRow("too small")
            << QStringLiteral("30,40,130,140~~~\"\"") << QRect(30, 40, -1, -1);
        QTest::newRow("seven digits") << QStringLiteral("0,0,9999999,9999999~~~\"\"")
                                      << QRect(QPoint(0, 0), available().size());
    }
    void placedAndStored() {
        QFETCH(QString, position);
        QFETCH(QRect, expected);
        StagedMachine machine(m_program, m_cd, m_dir + "tmp" + std::to_string(++m_run) + "/");
        if (!position.isEmpty()) {
            machine.settings.key = true;
            machine.settings.values["Position"] = position.toStdString();
        }
        app::ProgramState state;
        app::Startup startup(state);
        startup.InitInstance();
        C3WaySplitterFrame* frame = startup.frame();
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // Placed again once the window manager has told the extents; H is
        // then the client height of a full-screen window.
        QTRY_VERIFY_WITH_TIMEOUT(state.screenHeight < available().height(), 60000);
        const auto heightLessBorders = [&] {
            const QMargins b = borders(frame);
            return available().height() - b.top() - b.bottom();
        };
        QTRY_COMPARE_WITH_TIMEOUT(state.screenHeight, heightLessBorders(), 60000);
        const QMargins m = borders(frame);
        const QSize minimum =
            C3WaySplitterFrame::MinimumTrackSize(state.screenWidth, state.screenHeight);
        const QRect want(expected.topLeft(), expected.width() < 0 ? minimum : expected.size());
        QTRY_COMPARE_WITH_TIMEOUT(frame->frameGeometry(), want, 60000);
        // The title bar can be grabbed.
        QVERIFY(frame->frameGeometry().top() >= available().top());
        QVERIFY(frame->frameGeometry().left() >= available().left());

        // The frame, not the window inside it, cannot be made smaller.
        frame->resize(1, 1);
        QTRY_COMPARE_WITH_TIMEOUT(frame->frameGeometry().size(), minimum, 60000);
        frame->resize(want.size() - QSize(m.left() + m.right(), m.top() + m.bottom()));
        QTRY_COMPARE_WITH_TIMEOUT(frame->frameGeometry(), want, 60000);

        // Exit stores the frame's rectangle, which the next start places again.
        startup.ExitInstance(0);
        const std::string stored = machine.settings.values["Position"];
        const std::string rect = std::to_string(want.left()) + "," + std::to_string(want.top()) +
                                 "," + std::to_string(want.left() + want.width()) + "," +
                                 std::to_string(want.top() + want.height()) + "~";
        QCOMPARE(QString::fromStdString(stored.substr(0, rect.size())),
                 QString::fromStdString(rect));
    }
};

int main(int argc, char** argv) {
    privateHome(appTestDir("app_placement_test"));
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    AppPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_placement_test.moc"

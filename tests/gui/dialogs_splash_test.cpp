// The splash window: shown once, closed by its timer, a key or a click (used
// up), not by moves or releases.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/splash.h"

using namespace kelmar;

namespace {

// Looks for the window itself instead of asking SplashShown, so the tests can check both. A splash
// that is closed but still waits for its deletion is hidden and therefore counts as gone.
CSplashWnd* theSplash() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<CSplashWnd*>(w); s && s->isVisible()) return s;
    return nullptr;
}

// A stand-in for the main frame, with a control to type into and one to click.
struct Frame {
    // Must stay the first member: edit and button are built with its address as their parent. The
    // window also deletes them, so the two raw pointers need no delete.
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Гаразд"), &window);
    Frame() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        window.resize(500, 400);
    }
    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
    }
};

}  // namespace

class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QDir().mkpath(QStringLiteral(ORVELIA_E2E_DIR)); }

    // QtTest runs this before each test function, so the splash that notEnabledNoSplash turns off
    // is on again for the next one.
    void init() { EnableSplash(true); }

    // Runs after the test's local Frame is destroyed, so it also checks that SplashShown does not
    // go on reporting a splash whose parent is gone. HideSplash covers a test that failed with its
    // splash still open.
    void cleanup() {
        HideSplash();
        QTest::qWait(0);
        // Ordinary event processing may leave deleteLater requests pending, so they are carried
        // out here and no old widget reaches the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!SplashShown());
    }

    void notEnabledNoSplash() {
        EnableSplash(false);
        Frame frame;
        ShowSplash(&frame.window);
        QVERIFY(!SplashShown());
        QVERIFY(!theSplash());
    }

    void shownCentredWhileTheFrameIsHidden() {
        Frame frame;  // not shown yet, as during start-up
        ShowSplash(&frame.window);
        QVERIFY(SplashShown());
        CSplashWnd* splash = theSplash();
        QVERIFY(splash);
        QCOMPARE(splash->size(), QSize(340, 340));
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash->parentWidget(), &frame.window);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of slack, because QRect::center rounds down. In an area 1025 wide the centre
        // is 512, while a 340 wide splash placed at 342 ends at 681 and has its centre at 511.
        QVERIFY(qAbs(splash->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(splash->geometry().center().y() - area.center().y()) <= 1);
        // Once per frame: a second call while it is up makes no second window.
        ShowSplash(&frame.window);
        int splashes = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CSplashWnd*>(w) && w->isVisible()) ++splashes;
        QCOMPARE(splashes, 1);

        // grab returns device pixels, so the size below matches the widget's only at a device
        // pixel ratio of 1.
        const QImage shot = splash->grab().toImage();
        QCOMPARE(shot.size(), QSize(340, 340));
        QVERIFY(shot.save(QStringLiteral(ORVELIA_E2E_DIR "/splash.png")));
        // The picture, not an empty window: more than a handful of colours.
        QSet<QRgb> colours;
        // Every seventh pixel from 0 to 336 gives 49 by 49, or 2401 samples, where a plain fill
        // would give a single colour.
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
        QVERIFY(colours.size() > 20);
    }

    void closesByItsTimer() {
        Frame frame;
        ShowSplash(&frame.window);
        QVERIFY(SplashShown());
        frame.show();
        // The wait keeps the event loop running, without which the timer could not fire.
        QTRY_VERIFY_WITH_TIMEOUT(!SplashShown(), 60000);
        QVERIFY(!theSplash());
    }

    void keyClosesAndIsUsedUp() {
        Frame frame;
        frame.show();
        ShowSplash(&frame.window);
        QVERIFY(SplashShown());
        // The key goes to the edit, not to the splash, so the splash has to catch input meant for
        // other widgets. The checks follow without a wait: the closing must happen while the key
        // is being delivered.
        QTest::keyClick(frame.edit, Qt::Key_A);
        QVERIFY(!SplashShown());
        QCOMPARE(frame.edit->text(), QString());
        // Afterwards keys arrive as usual.
        QTest::keyClick(frame.edit, Qt::Key_B);
        QCOMPARE(frame.edit->text(), QStringLiteral("b"));
    }

    void shortcutKeyIsUsedUpToo() {
        Frame frame;
        frame.show();
        QAction action(&frame.window);
        action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        frame.window.addAction(&action);
        QSignalSpy triggered(&action, &QAction::triggered);
        ShowSplash(&frame.window);
        QTest::keyClick(frame.edit, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!SplashShown());
        QCOMPARE(triggered.count(), 0);
    }

    void clickClosesWithNoOtherEffect() {
        Frame frame;
        frame.show();
        QSignalSpy clicked(frame.button, &QPushButton::clicked);
        ShowSplash(&frame.window);
        QTest::mouseClick(frame.button, Qt::LeftButton);
        QVERIFY(!SplashShown());
        QCOMPARE(clicked.count(), 0);
        // The press was used up, so the release that followed it must not leave the button pressed
        // or count as a click.
        QVERIFY(!frame.button->isDown());
        QTest::mouseClick(frame.button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void clickOnTheSplashCloses() {
        Frame frame;
        ShowSplash(&frame.window);
        QTest::mouseClick(theSplash(), Qt::RightButton, {}, QPoint(170, 170));
        QVERIFY(!SplashShown());
    }

    void movesAndReleasesPass() {
        Frame frame;
        frame.show();
        ShowSplash(&frame.window);
        QTest::mouseMove(frame.button);
        QTest::mouseMove(frame.edit, QPoint(3, 3));
        QTest::mouseRelease(frame.button, Qt::LeftButton);
        QTest::keyRelease(frame.edit, Qt::Key_A);
        QVERIFY(SplashShown());
        // Shows that the splash was still listening after the events it let pass, and that a
        // button other than the left one closes it too.
        QTest::mouseClick(frame.button, Qt::MiddleButton);
        QVERIFY(!SplashShown());
    }
};

QTEST_MAIN(SplashTest)
#include "dialogs_splash_test.moc"

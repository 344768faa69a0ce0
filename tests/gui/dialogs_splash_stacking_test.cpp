// The splash under a real window manager: start-up shows the main frame after
// the splash, and the splash stays above it (the root window's stacking list).
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/splash.h"

using namespace kelmar;

namespace {

// The root window's managed clients, bottom first, as the window manager
// announces them.
QList<WId> stacking() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(30000)) return {};
    QList<WId> ids;
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
    for (const auto& m : QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(text))
        ids.append(m.captured().toULongLong(nullptr, 16));
    return ids;
}

CSplashWnd* theSplash() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<CSplashWnd*>(w); s && s->isVisible()) return s;
    return nullptr;
}

// Whether both windows are managed and the splash is above the frame.
bool splashAbove(const QWidget& frame, const QWidget& splash) {
    const QList<WId> ids = stacking();
    const qsizetype f = ids.indexOf(frame.winId()), s = ids.indexOf(splash.winId());
    return f >= 0 && s > f;
}

}  // namespace

class SplashStackingTest : public QObject {
    Q_OBJECT
private slots:
    void staysAboveTheFrameStartUpShows() {
        // Long enough for a loaded machine: the splash ends by a click below.
        EnableSplash(true, 600000);
        QWidget frame;
        frame.resize(600, 500);
        ShowSplash(&frame);  // at the end of the frame's creation, frame still hidden
        CSplashWnd* splash = theSplash();
        QVERIFY(splash);
        QVERIFY(QTest::qWaitForWindowExposed(splash, 30000));
        frame.show();  // start-up's step that shows the frame
        QVERIFY(QTest::qWaitForWindowExposed(&frame, 30000));
        QTRY_VERIFY2_WITH_TIMEOUT(splashAbove(frame, *splash),
                                  "the splash is not above the frame in the stacking order", 30000);
        // The frame taking the focus does not bring it over the splash.
        frame.activateWindow();
        frame.raise();
        QTRY_VERIFY2_WITH_TIMEOUT(
            QApplication::activeWindow() == &frame || QApplication::activeWindow() == splash,
            "the frame did not become active", 30000);
        QTest::qWait(200);  // what the window manager does with the raise, it has done by now
        QVERIFY2(splashAbove(frame, *splash), "the frame was raised over the splash");
        HideSplash();
        QTRY_VERIFY_WITH_TIMEOUT(!SplashShown(), 30000);
    }
};

QTEST_MAIN(SplashStackingTest)
#include "dialogs_splash_stacking_test.moc"

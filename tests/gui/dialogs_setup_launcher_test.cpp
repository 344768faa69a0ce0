// The launcher's run over staged machines, and its notice layout.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "platform/posix_services.h"
#include "setup/launcher.h"
#include "setup/message_dialog.h"
#include "tests/support/platform_fakes.h"

using namespace kelmar;
using namespace kelmar::setup;

// Lets a TextRect travel in a QVariant, which is how the columns of textRectangle_data reach
// QFETCH. The macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(kelmar::setup::TextRect)

namespace {

// The ways a user can answer a notice. They are kept apart because a disabled OK, Escape and the
// close box take different paths to the end of the dialog.
enum class Answer { Ok, CancelButton, Escape, CloseBox };

// A staged machine: the fakes in place for the life of the object.
struct Machine {
    // The fakes come before the scoped services on purpose. Members are destroyed in reverse
    // order, so the services are taken out of the platform while the fakes they point to still
    // exist.
    platform::FakeLocale locale;
    platform::FakeVersion version;
    platform::FakeDrives drives;
    platform::FakeSpawner spawner;
    platform::ScopedService<platform::Locale> l{&platform::Platform::locale, &locale};
    platform::ScopedService<platform::SystemVersion> v{&platform::Platform::version, &version};
    platform::ScopedService<platform::Drives> d{&platform::Platform::drives, &drives};
    platform::ScopedService<platform::ProcessSpawner> s{&platform::Platform::spawner, &spawner};
};

// Gives the part of the picture file name that tells the notices apart. The last return covers a
// value that is none of the enumerators.
QString kindName(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Administrator:
            return QStringLiteral("administrator");
        case NoticeKind::Locale:
            return QStringLiteral("locale");
        case NoticeKind::NoDrive:
            return QStringLiteral("no_drive");
    }
    return {};
}

// What one notice looked like when it was shown, copied out because the dialog may be gone by the
// time the test compares.
struct Seen {
    NoticeKind kind;
    bool okEnabled;
    QString caption;
    bool textPainted;
};

// Runs the launcher, answering every notice with `answer`. The answer is
// given from the dialog's own loop, once it is showing.
RunEnd runAnswering(Answer answer, QList<Seen>& seen) {
    // The callback only connects; the inner lambda runs later, when this one has returned. It
    // therefore takes the answer by value, while the dialog and the list are owned further out and
    // outlive the call. With the queued connection it starts from the event loop, after the code
    // that emitted noticeShown has gone on.
    return RunLauncher([&](MessageDialog& dialog) {
        QObject::connect(
            &dialog, &MessageDialog::noticeShown, &dialog,
            [&dialog, &seen, answer](NoticeKind kind) {
                const QImage shot = dialog.grab().toImage();
                shot.save(QStringLiteral(ORVELIA_E2E_DIR "/kelsetup_%1.png").arg(kindName(kind)));
                // Something other than the background inside the text rectangle.
                const TextRect r = NoticeTextRect({0, 0, dialog.width(), dialog.height()});
                // The pixel near the corner lies in the margin outside the text rectangle, so it
                // stands for the background. One pixel of another colour inside the rectangle is
                // enough to count as painted, and both loops stop there.
                const QRgb background = shot.pixel(1, 1);
                bool painted = false;
                for (int y = r.top; y < r.bottom && !painted; ++y)
                    for (int x = r.left; x < r.right && !painted; ++x)
                        painted = shot.pixel(x, y) != background;
                // Recorded before the answer is given, since the answer can close the dialog and
                // the button state would no longer be that of the notice.
                seen.append({kind, dialog.okButton()->isEnabled(), dialog.windowTitle(), painted});
                switch (answer) {
                    case Answer::Ok:
                        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
                        break;
                    case Answer::CancelButton:
                        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")),
                                          Qt::LeftButton);
                        break;
                    case Answer::Escape:
                        QTest::keyClick(&dialog, Qt::Key_Escape);
                        break;
                    case Answer::CloseBox:
                        dialog.close();
                        break;
                }
                // A disabled OK does nothing: fall back to Cancel so the run ends.
                if (dialog.isVisible()) dialog.reject();
            },
            Qt::QueuedConnection);
    });
}

platform::Drive drive(const char* root, platform::DriveType type) { return {root, type}; }

}  // namespace

// The run tests stage a Machine, let runAnswering answer whatever notices appear, then compare
// three things: how the run ended, which notices were seen, and what the fake spawner was told to
// start. installerStartsThroughWine puts the real spawner in place of the fake and looks for files
// written by the started program. The remaining tests need no machine and call the layout
// functions or build the dialog directly.
class LauncherTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QDir().mkpath(QStringLiteral(ORVELIA_E2E_DIR)); }

    void quietMachineStartsFromFirstCdRom() {
        Machine m;
        m.locale.id = 0x0419;
        m.version.id = 1;  // the family without per-user rights
        m.drives.drives = {drive("/", platform::DriveType::Fixed),
                           drive("/media/cd1/", platform::DriveType::CdRom),
                           drive("/media/cd2/", platform::DriveType::CdRom)};
        QList<Seen> seen;
        // No notice is expected, and Cancel is the answer that would give one away: a run that
        // showed the administrator notice would end as Cancelled.
        QCOMPARE(runAnswering(Answer::CancelButton, seen), RunEnd::InstallerStarted);
        QVERIFY(seen.isEmpty());
        // The first CD-ROM in list order wins, past the fixed drive and before the second disc.
        // The root already ends in a slash, so the file name follows it directly.
        QCOMPARE(m.spawner.started, std::vector<std::string>{"/media/cd1/inst.exe"});
    }

    // Qt Test calls this first and then runs administratorNotice once for each row, where QFETCH
    // finds the value by the column name.
    void administratorNotice_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok goes on") << true;
        QTest::newRow("cancel ends") << false;
    }
    void administratorNotice() {
        QFETCH(bool, ok);
        Machine m;
        m.locale.id = 0x0422;
        m.version.id = 2;  // what Linux counts as
        m.drives.drives = {drive("/mnt/disc/", platform::DriveType::CdRom)};
        QList<Seen> seen;
        // The same notice with two answers: OK lets the run go on to the disc, Cancel ends it
        // before anything is started.
        const RunEnd end = runAnswering(ok ? Answer::Ok : Answer::CancelButton, seen);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, NoticeKind::Administrator);
        QVERIFY(seen[0].okEnabled);
        QVERIFY(seen[0].textPainted);
        QCOMPARE(seen[0].caption, QStringLiteral("Setup - \"Orvelia\""));
        if (ok) {
            QCOMPARE(end, RunEnd::InstallerStarted);
            QCOMPARE(m.spawner.started, std::vector<std::string>{"/mnt/disc/inst.exe"});
        } else {
            QCOMPARE(end, RunEnd::Cancelled);
            QVERIFY(m.spawner.started.empty());
        }
    }

    void englishLocaleEnds_data() {
        QTest::addColumn<int>("answer");
        // Clicking the disabled OK has no effect, so this row ends through the reject() at the
        // bottom of runAnswering. The answers are stored as int and cast back in the test.
        QTest::newRow("OK (disabled)") << int(Answer::Ok);
        QTest::newRow("Cancel") << int(Answer::CancelButton);
        QTest::newRow("Escape") << int(Answer::Escape);
        QTest::newRow("close box") << int(Answer::CloseBox);
    }
    void englishLocaleEnds() {
        QFETCH(int, answer);
        Machine m;
        m.locale.id = 0x0409;
        m.drives.drives = {drive("/media/cd/", platform::DriveType::CdRom)};
        QList<Seen> seen;
        // The ending is the same for all four answers, since this notice offers no way on. The
        // version is left as the fake has it, which in noCdRomDrive brings up the administrator
        // notice; its absence here shows that the locale is looked at first.
        QCOMPARE(runAnswering(Answer(answer), seen), RunEnd::WrongLocale);
        QCOMPARE(seen.size(), 1);  // nothing after the locale notice
        QCOMPARE(seen[0].kind, NoticeKind::Locale);
        QVERIFY(!seen[0].okEnabled);
        QVERIFY(seen[0].textPainted);
        QVERIFY(m.spawner.started.empty());
    }

    void noCdRomDrive() {
        Machine m;
        m.locale.id = 0x0422;
        // A removable drive does not count as a CD-ROM, so this machine has drives but none to
        // install from.
        m.drives.drives = {drive("/", platform::DriveType::Fixed),
                           drive("/media/stick/", platform::DriveType::Removable)};
        QList<Seen> seen;
        // One answer serves both notices: OK passes the first, and on the second, where it is
        // disabled, the fallback in runAnswering rejects the dialog.
        QCOMPARE(runAnswering(Answer::Ok, seen), RunEnd::NoCdRomDrive);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].kind, NoticeKind::Administrator);
        QCOMPARE(seen[1].kind, NoticeKind::NoDrive);
        QVERIFY(!seen[1].okEnabled);
        QVERIFY(seen[1].textPainted);
        QVERIFY(m.spawner.started.empty());
    }

    void longDriveList() {
        // Far more than the old fixed list had room for; the disc is last.
        Machine m;
        m.locale.id = 0x0422;
        m.version.id = 1;
        // Sixty roots of at least 38 characters come to more than 2,000 characters. With the disc
        // behind them, a list cut short anywhere would end in the notice about the missing drive.
        for (int i = 0; i < 60; ++i) {
            m.drives.drives.push_back(
                {"/srv/a-rather-long-mount-point-name/" + std::to_string(i) + "/",
                 platform::DriveType::Fixed});
        }
        m.drives.drives.push_back(drive("/media/last-cd/", platform::DriveType::CdRom));
        QList<Seen> seen;
        QCOMPARE(runAnswering(Answer::CancelButton, seen), RunEnd::InstallerStarted);
        QCOMPARE(m.spawner.started, std::vector<std::string>{"/media/last-cd/inst.exe"});
    }

    void installerFailureIsNotLookedAt() {
        Machine m;
        m.locale.id = 0x0422;
        m.version.id = 1;
        // The spawner reports failure, yet the run must end as InstallerStarted and show no
        // notice: the launcher does not act on the result.
        m.spawner.succeed = false;
        m.drives.drives = {drive("/media/cd/", platform::DriveType::CdRom)};
        QList<Seen> seen;
        QCOMPARE(runAnswering(Answer::CancelButton, seen), RunEnd::InstallerStarted);
        QVERIFY(seen.isEmpty());
    }

    // The real spawner on a staged disc folder; a wine stand-in first on the
    // PATH records how it was called, and so does an installer script.
    // Without wine the PATH holds only a stand-in that may not be run.
    void installerStartsThroughWine_data() {
        QTest::addColumn<QByteArray>("installer");
        QTest::addColumn<bool>("wineOnPath");
        QTest::addColumn<QString>("expected");  // "wine <args>", "installer", or "" for nothing
        // QByteArrayLiteral takes its length from the array, so the null bytes inside are kept.
        // The space after the last \x00 matters: in "\x00a" the letter would be read as part of
        // the escape.
        const QByteArray windows = QByteArrayLiteral("MZ\x90\x00\x03\x00 a Windows program");
        // $0 is the path the script was called by, so it leaves its mark in inst.exe.ran beside
        // itself.
        const QByteArray script = QByteArrayLiteral("#!/bin/sh\necho installer > \"$0.ran\"\n");
        QTest::newRow("windows program, wine there") << windows << true << "wine %1";
        QTest::newRow("windows program, no runnable wine") << windows << false << "";
        QTest::newRow("program of this system") << script << true << "installer";
    }
    void installerStartsThroughWine() {
        QFETCH(QByteArray, installer);
        QFETCH(bool, wineOnPath);
        QFETCH(QString, expected);
        // One folder for each row, with a name made from its tag: "windows program, wine there"
        // becomes windows_program_wine_there.
        const QString root =
            QStringLiteral(ORVELIA_TEST_TMP "/launcher/%1")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u','));
        // A record left from an earlier run would pass for one made by this run.
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/disc")) &&
                QDir().mkpath(root + QStringLiteral("/bin")));
        const QString exe = root + QStringLiteral("/disc/inst.exe");
        const QString record = root + QStringLiteral("/wine-args");
        // The file is closed before the launcher runs it, as Linux refuses to start a file that is
        // still open for writing. Without the owner's execute bit the file is there but cannot be
        // started.
        const auto write = [](const QString& path, const QByteArray& bytes, bool runnable) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                             (runnable ? QFile::ExeOwner : QFile::Permissions()));
        };
        write(exe, installer, true);
        // $* joins the arguments with spaces into one line. The single quotes keep the record path
        // whole should it contain a space.
        write(root + QStringLiteral("/bin/wine"),
              "#!/bin/sh\necho \"wine $*\" > '" + record.toUtf8() + "'\n", wineOnPath);
        const QByteArray oldPath = qgetenv("PATH");
        const QByteArray bin = (root + QStringLiteral("/bin")).toUtf8();
        qputenv("PATH", wineOnPath ? bin + ':' + oldPath : bin);

        platform::PosixSpawner real;
        Machine m;
        // Replaces the fake that the Machine has just put in place. Declared later, it is also
        // undone first, so the two are unwound in the right order.
        platform::ScopedService<platform::ProcessSpawner> s{&platform::Platform::spawner, &real};
        m.locale.id = 0x0422;
        m.version.id = 1;
        m.drives.drives = {
            {(root + QStringLiteral("/disc/")).toStdString(), platform::DriveType::CdRom}};
        QList<Seen> seen;
        const RunEnd end = runAnswering(Answer::CancelButton, seen);
        // Put back before the first check, since a failing QCOMPARE leaves the function and the
        // next row would run with the changed PATH.
        qputenv("PATH", oldPath);
        QCOMPARE(end, RunEnd::InstallerStarted);
        QVERIFY(seen.isEmpty());

        // A file that is not there yet reads as empty text, so the function can be polled while
        // the program is still starting. trimmed() drops the line end that echo adds.
        const auto contents = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed()
                                               : QString();
        };
        if (expected.startsWith(QStringLiteral("wine"))) {
            // The started program runs on its own and may write after the launcher has returned,
            // so the text is polled for up to a minute. %1 in the expected text becomes the full
            // path of inst.exe.
            QTRY_COMPARE_WITH_TIMEOUT(contents(record), expected.arg(exe), 60000);
        } else if (expected == QStringLiteral("installer")) {
            QTRY_COMPARE_WITH_TIMEOUT(contents(exe + QStringLiteral(".ran")), expected, 60000);
            // The script left its own mark; that the wine record is absent shows it was started
            // directly.
            QVERIFY(!QFile::exists(record));
        } else {
            // Nothing can start it: no record appears.
            QTest::qWait(200);
            // Something that does not happen cannot be polled for, hence the fixed wait before
            // looking.
            QVERIFY(!QFile::exists(record));
        }
    }

    void textRectangle_data() {
        QTest::addColumn<TextRect>("client");
        QTest::addColumn<TextRect>("expected");
        // The rows agree with insets of width / 20 on the left, height / 10 at the top, width / 21
        // on the right and height * 2 / 11 at the bottom, all cut to whole pixels. For 300 by 127
        // that is 15, 12, 300 - 14 = 286 and 127 - 23 = 104.
        QTest::newRow("dialog at 96 dpi") << TextRect{0, 0, 300, 127} << TextRect{15, 12, 286, 104};
        QTest::newRow("round tenths") << TextRect{0, 0, 200, 100} << TextRect{10, 10, 191, 82};
        // The insets come from the size of 40 by 40 and are applied to the edges themselves: 10 +
        // 2, 20 + 4, 50 - 1 and 60 - 7.
        QTest::newRow("offset client") << TextRect{10, 20, 50, 60} << TextRect{12, 24, 49, 53};
        // Divisions cut toward zero, also for a negative width.
        QTest::newRow("inverted") << TextRect{0, 0, -30, -30} << TextRect{-1, -3, -29, -25};
        // 19 / 20 and 9 / 10 are cut to 0, so a small client loses nothing on those sides, while
        // 18 / 11 still takes one row off the bottom.
        QTest::newRow("tiny") << TextRect{0, 0, 19, 9} << TextRect{0, 0, 19, 8};
        QTest::newRow("empty") << TextRect{0, 0, 0, 0} << TextRect{0, 0, 0, 0};
    }
    void textRectangle() {
        QFETCH(TextRect, client);
        QFETCH(TextRect, expected);
        const TextRect got = NoticeTextRect(client);
        // Compared edge by edge, so a failure names the edge that is off.
        QCOMPARE(got.left, expected.left);
        QCOMPARE(got.top, expected.top);
        QCOMPARE(got.right, expected.right);
        QCOMPARE(got.bottom, expected.bottom);
    }

    void fontHeights() {
        // The heights fit 10 points for this kind: 10 * 96 / 72 = 13.33, cut to 13. The locale
        // notice fits 8.5 points: 11.33, cut to 11. Unlike ListFont in the settings dialog, the
        // fraction is dropped and not rounded.
        QCOMPARE(NoticeFont(NoticeKind::Administrator, 96).pixelSize(), 13);
        QCOMPARE(NoticeFont(NoticeKind::NoDrive, 96).pixelSize(), 13);
        QCOMPARE(NoticeFont(NoticeKind::Locale, 96).pixelSize(), 11);
        QCOMPARE(NoticeFont(NoticeKind::Locale, 120).pixelSize(), 14);         // 14.17 cut
        QCOMPARE(NoticeFont(NoticeKind::Administrator, 120).pixelSize(), 16);  // 16.67 cut
        QCOMPARE(NoticeFont(NoticeKind::Locale, 96).weight(), QFont::Light);
        QCOMPARE(NoticeFont(NoticeKind::Locale, 96).styleHint(), QFont::SansSerif);
    }

    void linesBreakBetweenWords() {
        const QFont font = NoticeFont(NoticeKind::Administrator, 96);
        const QString text = NoticeText(NoticeKind::Administrator);
        // The height of 1000 leaves plenty of room, so the width alone decides the breaks and no
        // ellipsis comes in.
        const QStringList lines = NoticeLines(text, font, 270, 1000);
        QVERIFY(lines.size() > 1);
        // Joining with one space gives the text back, so a break falls on a space and takes that
        // space away.
        QCOMPARE(lines.join(QLatin1Char(' ')), text);  // whole words, nothing lost
        const QFontMetrics metrics(font);
        for (const QString& line : lines) QVERIFY(metrics.horizontalAdvance(line) <= 270);
    }

    void ellipsisWhereTextDoesNotFit() {
        const QFont font = NoticeFont(NoticeKind::Locale, 96);
        const QString text = NoticeText(NoticeKind::Locale);
        const int lineHeight = QFontMetrics(font).height();
        // Room for exactly two lines, so the text has to stop in the second. The ellipsis belongs
        // to the last line alone and counts toward its width, as the checks below show.
        const QStringList lines = NoticeLines(text, font, 150, lineHeight * 2);
        QCOMPARE(lines.size(), 2);
        QVERIFY(!lines[0].endsWith(QChar(0x2026)));
        QVERIFY2(lines[1].endsWith(QChar(0x2026)), qPrintable(lines[1]));
        QVERIFY(QFontMetrics(font).horizontalAdvance(lines[1]) <= 150);
        // A single word wider than the rectangle is cut too.
        const QStringList narrow = NoticeLines(QStringLiteral("адміністратора"), font, 30, 100);
        QCOMPARE(narrow.size(), 1);
        QVERIFY(narrow[0].endsWith(QChar(0x2026)));
        // The notices themselves fit the dialog as made.
        MessageDialog dialog;
        const TextRect r = NoticeTextRect({0, 0, dialog.width(), dialog.height()});
        for (NoticeKind kind :
             {NoticeKind::Administrator, NoticeKind::Locale, NoticeKind::NoDrive}) {
            // If the joined lines equal the notice text, no line was dropped and no ellipsis put
            // in. This ties the text, the font height and the dialog size together: a longer text
            // or a smaller dialog fails here.
            const QStringList shown = NoticeLines(NoticeText(kind), NoticeFont(kind, 96),
                                                  r.right - r.left, r.bottom - r.top);
            QCOMPARE(shown.join(QLatin1Char(' ')), NoticeText(kind));
        }
    }

    void dialogLayout() {
        MessageDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Setup - \"Orvelia\""));
        // The object names are those used to find the buttons elsewhere: runAnswering looks up
        // Cancel as "2".
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1"));
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("2"));
        QVERIFY(ok && cancel);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(ok->isDefault());
        // OK sits left of Cancel on one row, both in the lower part, same size.
        QCOMPARE(ok->y(), cancel->y());
        QVERIFY(ok->x() < cancel->x());
        QCOMPARE(ok->size(), cancel->size());
        QVERIFY(ok->y() > dialog.height() / 2);
        QVERIFY(cancel->geometry().right() < dialog.width());
        QVERIFY(!LauncherIcon().availableSizes().isEmpty());
        // Both sizes must be in the icon itself, since QIcon would otherwise scale another one to
        // fit.
        QVERIFY(LauncherIcon().availableSizes().contains(QSize(32, 32)));
        QVERIFY(LauncherIcon().availableSizes().contains(QSize(16, 16)));
    }
};

QTEST_MAIN(LauncherTest)
#include "dialogs_setup_launcher_test.moc"

// ReadSettings / WriteSettings through the real settings store, in a config
// home of this process only.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "app/settings.h"

using namespace kelmar;

namespace {

// Both paths are fixed at build time below the test's scratch folder; main() points the
// configuration home at kHome, so the settings store and these helpers work on the same file.
const QString kHome = QStringLiteral(ORVELIA_TEST_TMP "/dialogs_settings_store_test");
const QString kFile = kHome + QStringLiteral("/Zentari/Tavena.conf");

// Replaces the whole file. The QFile closes when the function returns, so a ReadSettings that
// follows sees the complete text.
void writeFile(const QByteArray& text) {
    QDir().mkpath(kHome + QStringLiteral("/Zentari"));
    QFile file(kFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A missing file and an empty one both give an empty array, so tests that care about existence ask
// QFile::exists first.
QByteArray readFile() {
    QFile file(kFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The strings behind storedSettings()
    // outlive a single test, so they are cleared together with the file.
    void init() {
        QFile::remove(kFile);
        storedSettings() = {};
    }

    void firstStartCreatesTheKeyOnly() {
        QVERIFY(!QFile::exists(kFile));
        QCOMPARE(ReadSettings(), settings::WindowRect{});
        QVERIFY(storedSettings().faceName.isEmpty());
        QVERIFY(storedSettings().fontSize.isEmpty());
        QVERIFY(storedSettings().articleTextSize.isEmpty());
        QVERIFY(QFile::exists(kFile));              // the key is there ...
        QVERIFY(!readFile().contains("Position"));  // ... the value comes at exit
    }

    void writtenValueReadsBack() {
        ReadSettings();
        // The initialisers go to articleTextSize, fontSize and faceName in that order, as the
        // comparisons below show.
        storedSettings() = {QStringLiteral("1 ( 8pt)"), QStringLiteral("12"),
                            QStringLiteral("Arial")};
        WriteSettings(settings::WindowRect{10, 20, 710, 520});
        // Emptied between write and read, so the strings compared below can only have come from
        // the file.
        storedSettings() = {};
        QCOMPARE(ReadSettings(), (settings::WindowRect{10, 20, 710, 520}));
        QCOMPARE(storedSettings().articleTextSize, QStringLiteral("1 ( 8pt)"));
        QCOMPARE(storedSettings().fontSize, QStringLiteral("12"));
        QCOMPARE(storedSettings().faceName, QStringLiteral("Arial"));
    }

    void cyrillicFaceReadsBack() {
        storedSettings() = {QString(), QStringLiteral("9"), QStringLiteral("Шрифт \"Нова\"")};
        // Negative left and top beside positive right and bottom is a usable rectangle and must
        // survive, unlike the all-negative row further down.
        WriteSettings(settings::WindowRect{-4, -4, 1284, 1028});
        storedSettings() = {};
        QCOMPARE(ReadSettings(), (settings::WindowRect{-4, -4, 1284, 1028}));
        // A quote inside the face name ends it, as the format has it.
        QCOMPARE(storedSettings().faceName, QStringLiteral("Шрифт "));
    }

    void windowRectangleAsTheWindowHasIt() {
        QWidget window;
        window.setGeometry(QRect(30, 40, 500, 300));
        WriteSettings(&window);
        const settings::WindowRect rect = ReadSettings();
        // Right and bottom are exclusive edges: 30 + 500 = 530 and 40 + 300 = 340, where
        // QRect::right() would say 529.
        QCOMPARE(rect, (settings::WindowRect{30, 40, 530, 340}));
        QCOMPARE(toQRect(rect), QRect(30, 40, 500, 300));
        WriteSettings(static_cast<const QWidget*>(nullptr));  // nothing to take: nothing written
        QCOMPARE(ReadSettings(), rect);
    }

    void handWrittenValues_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("face");
        // The outer quotes stop QSettings from splitting the value at its commas, and each \"
        // inside becomes a plain quote. The size is 710 - 10 = 700 by 520 - 20 = 500.
        QTest::newRow("quoted") << QByteArray(
                                       "[General]\nPosition=\"10,20,710,520~~8~\\\"Arial\\\"\"\n")
                                << QRect(10, 20, 700, 500) << QStringLiteral("Arial");
        // Without outer quotes QSettings parses the commas as a string list, yet the rectangle
        // must still be found. The face is empty because A has no quotes of its own.
        QTest::newRow("unquoted list") << QByteArray("[General]\nPosition=10,20,710,520~~8~A\n")
                                       << QRect(10, 20, 700, 500) << QString();
        // The rectangle is dropped although it spans 160 by 24, while the face is still taken.
        QTest::newRow("all negative")
            << QByteArray("[General]\nPosition=\"-32000,-32000,-31840,-31976~~8~\\\"A\\\"\"\n")
            << QRect() << QStringLiteral("A");
        // The value is 17 characters, a quote, 88 letters and a quote, 107 in all; the rectangle
        // is refused along with the face.
        QTest::newRow("over-long") << (QByteArray("[General]\nPosition=\"10,20,710,520~~8~\\\"") +
                                       QByteArray(88, 'x') + QByteArray("\\\"\"\n"))
                                   << QRect() << QString();
        QTest::newRow("no value") << QByteArray("[General]\nOther=1\n") << QRect() << QString();
        QTest::newRow("garbage") << QByteArray("\x01\x02[[[=\n\xff") << QRect() << QString();
        QTest::newRow("10 000 characters")
            << (QByteArray("[General]\nPosition=\"10,20,710,520~~8~") + QByteArray(10000, '7') +
                QByteArray("\"\n"))
            << QRect() << QString();
        // Newline and carriage return are left out so that the bytes stay on one line as a single
        // value.
        QByteArray binary("[General]\nPosition=");
        for (int b = 1; b < 256; ++b)
            if (b != '\n' && b != '\r') binary += static_cast<char>(b);
        QTest::newRow("binary bytes") << (binary + '\n') << QRect() << QString();
    }
    void handWrittenValues() {
        QFETCH(QByteArray, file);
        QFETCH(QRect, rect);
        QFETCH(QString, face);
        writeFile(file);
        QCOMPARE(toQRect(ReadSettings()), rect);
        QCOMPARE(storedSettings().faceName, face);
    }
};

int main(int argc, char** argv) {
    // Before anything opens the store: it lives under this process's own home.
    QDir(kHome).removeRecursively();
    QDir().mkpath(kHome);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(kHome));
    QApplication app(argc, argv);
    SettingsStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialogs_settings_store_test.moc"

// Transcriptions of the sample in the real engine, with and without a
// phonetic font in the program folder: the face the page names ("Divizud")
// is the folder's font when there is one (any font file stands in for it),
// else the free face, which has a glyph for every character of the notation.
#include <QFontDatabase>
#include <QRawFont>
#include <QSignalSpy>
#include <filesystem>
#include <memory>

#include "core/cp1251.h"
#include "platform/qt_services.h"
#include "tests/gui/page_script.h"
#include "tests/gui/ui_fixture.h"
#include "ui/kelmar_view.h"
#include "ui/page_scheme.h"

using kelmar::testing::UiWorld;
using kelmar::ui::CKelmarView;

namespace {

// Words whose transcriptions hold, between them, each of the eight marks.
constexpr const char* kWords[] = {
    "великий",  // U+0301, U+A675 (е above), U+2DF7 (и above)
    "осінній",  // U+0304, U+0315
    "ґудзик",   // U+0361
    "авжеж",    // у + U+0306
    "чому",     // U+A677 (у above)
};

struct FontCase {
    const char* name;
    const char* standIn;  // font file copied in as the phonetic font; null: none
    const char* face;     // the face the transcription must be drawn in
};
constexpr FontCase kCases[] = {
    {"free face", nullptr, "Noto Sans"},
    {"stand-in", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans"},
};

}  // namespace

class PhoneticFontTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<UiWorld> m_world;

    static QVariant evaluate(QWebEnginePage* page, const QString& script) {
        return kelmar::testing::RunPageScript(page, script);
    }

private slots:
    void initTestCase() {
        m_world = std::make_unique<UiWorld>("ui_phonetic_font_test",
                                            UiWorld::Built{ORVELIA_SAMPLE_OUT "/"});
        kelmar::db::OpenParadigmSets(kelmar::db::Records());
    }
    void cleanupTestCase() { m_world.reset(); }

    void transcriptionInTheExpectedFace_data() {
        QTest::addColumn<int>("fontCase");
        QTest::addColumn<QString>("word");
        for (int c = 0; c < int(std::size(kCases)); ++c)
            for (const char* word : kWords)
                QTest::addRow("%s, %s", kCases[c].name, word) << c << QString::fromUtf8(word);
    }
    void transcriptionInTheExpectedFace() {
        QFETCH(int, fontCase);
        QFETCH(QString, word);
        const FontCase& fc = kCases[fontCase];
        if (fc.standIn) QVERIFY2(std::filesystem::exists(fc.standIn), fc.standIn);
        kelmar::platform::QtFontTable fonts;
        const std::string program = m_world->dir + "program-" + std::to_string(fontCase) + "/";
        if (fc.standIn) {
            std::filesystem::create_directories(program);
            std::filesystem::copy_file(fc.standIn, program + "arial_ep.ttf",
                                       std::filesystem::copy_options::overwrite_existing);
            QVERIFY(fonts.add(program + "arial_ep.ttf"));
        }

        CKelmarView view(m_world->context);
        view.installWebFonts(fonts.webFontFaces());
        view.resize(700, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        m_world->pages.setView([&view](const std::string& path) { view.Navigate(path); });
        const std::optional<int> row =
            m_world->road.SearchRow(kelmar::cp1251::FromUtf8(word.toStdString()));
        QVERIFY(row);
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        m_world->road.SelectRow(*row, kelmar::render::DictionaryMode::Transcription);
        QVERIFY(loaded.wait(60000));
        m_world->pages.setView({});

        QWebEnginePage* page = view.page();
        const QString text = evaluate(page, QStringLiteral("document.querySelector("
                                                           "'font[face=Divizud]').textContent"))
                                 .toString();
        QVERIFY2(text.startsWith(QLatin1Char('[')), qPrintable(text));
        // The phonetic face is loaded (the rule resolved to a source) ...
        evaluate(page, QStringLiteral("document.fonts.load('32px Divizud'); ''"));
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(page, QStringLiteral("[...document.fonts].filter(f => f.family == 'Divizud')"
                                          ".map(f => f.status).join()"))
                .toString(),
            QStringLiteral("loaded"), 60000);
        // ... and draws the text as wide as the expected face does, unlike another.
        const auto width = [&](const QString& family) {
            return evaluate(page, QStringLiteral(R"(
                (function (family) {
                  var s = document.createElement('span');
                  s.style.fontFamily = family;
                  s.style.fontSize = '32px';
                  s.style.whiteSpace = 'pre';
                  s.textContent = document.querySelector('font[face=Divizud]').textContent;
                  document.body.appendChild(s);
                  var w = s.getBoundingClientRect().width;
                  s.remove();
                  return w;
                })('%1'))")
                                      .arg(family))
                .toDouble();
        };
        const double drawn = width(QStringLiteral("Divizud"));
        const double expected = width(QStringLiteral("\"%1\"").arg(QLatin1String(fc.face)));
        const double other = width(QStringLiteral("\"Liberation Serif\""));
        QVERIFY2(qAbs(drawn - expected) < 0.5,
                 qPrintable(QStringLiteral("%1 against %2").arg(drawn).arg(expected)));
        QVERIFY2(qAbs(drawn - other) > 1, qPrintable(QStringLiteral("%1").arg(drawn)));

        // The free face has a glyph for every character (a stand-in need not).
        if (!fc.standIn) {
            const QRawFont raw = QRawFont::fromFont(QFont(QLatin1String(fc.face)));
            QCOMPARE(raw.familyName(), QLatin1String(fc.face));
            for (const char32_t c : text.toUcs4())
                if (c != U' ')
                    QVERIFY2(raw.supportsCharacter(c), qPrintable(QStringLiteral("U+%1").arg(
                                                           uint(c), 4, 16, QLatin1Char('0'))));
        }
        fonts.remove(program + "arial_ep.ttf");
    }
};

int main(int argc, char** argv) {
    kelmar::ui::RegisterPageScheme();
    kelmar::testing::allowWebEngineAsRoot();
    QApplication app(argc, argv);
    PhoneticFontTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ui_phonetic_font_test.moc"

// The program's word aids on the sample dictionary with one more noun
// (обов'язок): the search bar's groups "У фразеологізмах: …" and "Можливо,
// ви шукали: …", and Back and Forward through the pages shown. Saves three
// screenshots into the build folder (screenshots/).
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableView>
#include <QToolBar>
#include <QWebEnginePage>

#include "app/kelmar_app.h"
#include "app/splash.h"
#include "core/cp1251.h"
#include "index/search_bar.h"
#include "index/word_list_pane.h"
#include "tests/gui/app_fixture.h"
#include "tests/gui/program_test.h"
#include "ui/kelmar_view.h"
#include "ui/main_frame.h"

using namespace kelmar;
using namespace kelmar::testing;
using render::DictionaryMode;

namespace {

// The sample's source with обов'язок added, built by the real builder.
bool buildSampleWithDuty(const std::string& dir) {
    const fs::path source = fs::path(dir) / "source";
    fs::copy(fs::path(ORVELIA_SOURCE_DIR) / "data" / "sample", source, fs::copy_options::recursive);
    std::ofstream nouns(source / "words" / "nouns.txt", std::ios::app);
    nouns << "\nword: обов'язо́к\ntype: 1\ngram: ч\ncomment: те, що треба зробити\n"
             "transcription: [обоўйазо́к]\n"
             "називний / однина = обов'язо́к\nродовий / однина = обов'язку́\n"
             "давальний / однина = обов'язко́ві, обов'язку́\nзнахідний / однина = обов'язо́к\n"
             "орудний / однина = обов'язко́м\nмісцевий / однина = обов'язку́, обов'язко́ві\n"
             "кличний / однина = обов'язку́\nназивний / множина = обов'язки́\n"
             "родовий / множина = обов'язкі́в\nдавальний / множина = обов'язка́м\n"
             "знахідний / множина = обов'язки́\nорудний / множина = обов'язка́ми\n"
             "місцевий / множина = обов'язка́х\nкличний / множина = обов'язки́\n";
    nouns.close();
    QProcess builder;
    builder.start(QStringLiteral(TAVENA_BUILD),
                  {QString::fromStdString(source.string()), QString::fromStdString(dir + "set")});
    const bool ok = builder.waitForFinished(120000) &&
                    builder.exitStatus() == QProcess::NormalExit && builder.exitCode() == 0;
    if (!ok) qWarning("tavena-build: %s", builder.readAllStandardError().constData());
    return ok;
}

fs::path screenshotFolder() {
    const fs::path dir = fs::path(ORVELIA_TEST_TMP).parent_path() / "screenshots";
    fs::create_directories(dir);
    return dir;
}

}  // namespace

class AppWordAidsTest : public ProgramTest {
    Q_OBJECT

    ui::CFindForm* bar() const { return m_frame->searchBar(); }
    ui::CTrGr* list() const { return m_frame->wordListPane(); }
    DictionaryMode mode() const { return m_state.mode; }

    void typeText(const QString& text) {
        bar()->searchBox()->setFocus();
        bar()->searchBox()->clear();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(bar()->searchBox(), &press);
        }
        QCOMPARE(bar()->searchBox()->text(), text);
    }
    QStringList lines() const {
        QStringList out;
        QListWidget* l = bar()->formList();
        if (!l || !l->isVisible()) return out;
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    int rowOf(const char* headword) const {
        for (int row = 0; row < m_state.index.rowCount(); ++row)
            if (m_state.index.ReadHeadwordText(row).text == cp1251::FromUtf8(headword)) return row;
        return -1;
    }
    // Runs action and waits for the page it shows.
    template <class Fn>
    bool showing(Fn action) {
        QSignalSpy loaded(m_frame->articleView(), &QWebEngineView::loadFinished);
        action();
        return loaded.wait(60000);
    }
    void searchFor(const char* word) {
        QVERIFY(showing([&] { bar()->searchFor(QString::fromUtf8(word)); }));
    }
    // The row shown second, selected, in the dictionary.
    void expectShown(int row, DictionaryMode m) {
        QCOMPARE(list()->currentRow(), row);
        QCOMPARE(list()->topRow(), std::max(0, row - 1));
        QCOMPARE(mode(), m);
    }
    void save(QWidget* w, const char* name) {
        const fs::path file = screenshotFolder() / name;
        QVERIFY(w->grab().save(QString::fromStdString(file.string())));
        QVERIFY(fs::file_size(file) > 0);
    }
    QString pageScript(const QString& script) {
        QString result;
        bool done = false;
        m_frame->articleView()->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v.toString();
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 60000)) return QStringLiteral("(no answer)");
        return result;
    }

    // The headings of the page's units, in page order: all, or the open ones.
    QString unitHeadings(bool openOnly) {
        return pageScript(
            QStringLiteral("Array.from(document.querySelectorAll('%1')).map(function(d){"
                           "return d.previousElementSibling ? "
                           "d.previousElementSibling.textContent.trim() : ''}).join('|')")
                .arg(openOnly ? QStringLiteral("div.DispT") : QStringLiteral("div[id^=div]")));
    }

private slots:
    void initTestCase() {
        m_dir = std::string(ORVELIA_TEST_TMP) + "/app_word_aids_test/";
        QVERIFY(buildSampleWithDuty(m_dir));
        QVERIFY(startProgram());
        // The splash would take the first key typed.
        kelmar::HideSplash();
        m_frame->resize(1000, 700);
        // Both indexes are built at idle time on the first run.
        QTRY_VERIFY_WITH_TIMEOUT(bar()->wordAidsReady(), 60000);
    }

    void cleanupTestCase() { stopProgram(); }

    void backAtTheStartChangesNothing() {
        // Only the start page has been shown: no step to go back to.
        QVERIFY(!m_frame->commandAction(ui::kCmdBack)->isEnabled());
        const int row = list()->currentRow();
        m_frame->onCommand(ui::kCmdBack);
        QCOMPARE(list()->currentRow(), row);
        QCOMPARE(mode(), DictionaryMode::Paradigm);
    }

    void idiomsOfAnyForm() {
        typeText(QStringLiteral("руки"));
        QTRY_VERIFY_WITH_TIMEOUT(!lines().isEmpty(), 30000);
        const QStringList shown = lines();
        const int heading = static_cast<int>(shown.indexOf(QStringLiteral("У фразеологізмах: …")));
        QVERIFY2(heading >= 0, qPrintable(shown.join(QStringLiteral("|"))));
        QVERIFY(shown.contains(QStringLiteral("як без рук — рука́")));
        QVERIFY(shown.contains(QStringLiteral("рука́ об ру́ку — рука́")));
        QCOMPARE(shown.count(QStringLiteral("рука́ об ру́ку — рука́")), 1);  // the word twice in it
        // руки is a form: no suggestions.
        QVERIFY(!shown.contains(QStringLiteral("Можливо, ви шукали: …")));
        // The heading is no line to choose: Down skips it.
        QCOMPARE(bar()->formListRows()[static_cast<std::size_t>(heading)], -1);
        save(m_frame, "idioms-ruky.png");

        // Enter on «як без рук»: рука in the phraseology dictionary, the unit open.
        const int line = static_cast<int>(shown.indexOf(QStringLiteral("як без рук — рука́")));
        while (bar()->formList()->currentRow() != line) {
            const int before = bar()->formList()->currentRow();
            QTest::keyClick(bar()->searchBox(), Qt::Key_Down);
            QVERIFY(bar()->formList()->currentRow() != heading);
            QVERIFY(bar()->formList()->currentRow() != before);
        }
        QVERIFY(showing([&] { QTest::keyClick(bar()->searchBox(), Qt::Key_Return); }));
        expectShown(rowOf("рука"), DictionaryMode::Phraseology);
        QTRY_COMPARE_WITH_TIMEOUT(unitHeadings(true), QStringLiteral("як без рук"), 10000);
    }

    // Two units of рука asked for at once, from another word and dictionary:
    // the page that comes opens the second only.
    void onlyTheLastUnitAskedForOpens() {
        m_frame->onCommand(ui::kCommandParadigm);
        searchFor("абетка");
        const int row = rowOf("рука");
        QVERIFY(showing([&] {
            emit bar()->unitRequested(row, 0);
            emit bar()->unitRequested(row, 1);
        }));
        expectShown(row, DictionaryMode::Phraseology);
        // рука's page: its five units.
        QTRY_COMPARE_WITH_TIMEOUT(unitHeadings(false).split(QLatin1Char('|')).size(), 5, 10000);
        const QString second = unitHeadings(false).split(QLatin1Char('|')).value(1);
        QTRY_COMPARE_WITH_TIMEOUT(unitHeadings(true), second, 10000);
    }

    // A unit asked for, then another row chosen before its page came: the
    // row's page opens none of its units.
    void aRowChosenMeanwhileOpensNoUnit() {
        m_frame->onCommand(ui::kCommandParadigm);
        searchFor("абетка");
        const int row = rowOf("голова");
        QVERIFY(showing([&] {
            emit bar()->unitRequested(rowOf("рука"), 1);
            list()->setRowState(row);
        }));
        QTRY_COMPARE_WITH_TIMEOUT(list()->currentRow(), row, 10000);
        QCOMPARE(mode(), DictionaryMode::Phraseology);
        QTRY_VERIFY_WITH_TIMEOUT(
            unitHeadings(false).startsWith(QStringLiteral("голова́ йде обе́ртом|")), 10000);
        // A script the frame ran on the page's end ran before this one.
        QCOMPARE(unitHeadings(true), QString());
    }

    void aWordInNoArticle() {
        typeText(QStringLiteral("абетці"));                   // a form of абетка, in no unit
        QTRY_VERIFY_WITH_TIMEOUT(!lines().isEmpty(), 30000);  // the form's headword
        QVERIFY(!lines().contains(QStringLiteral("У фразеологізмах: …")));
    }

    void suggestionsForATypo() {
        typeText(QStringLiteral("обовязок"));
        QTRY_VERIFY_WITH_TIMEOUT(!lines().isEmpty(), 30000);
        const QStringList shown = lines();
        QCOMPARE(shown.value(0), QStringLiteral("Можливо, ви шукали: …"));
        QCOMPARE(shown.value(1), QStringLiteral("обов'язо́к"));
        QVERIFY(shown.size() <= 6);
        save(m_frame, "suggestions-obovyazok.png");
        // Chosen as a cross-reference is followed: in the dictionary shown.
        QTest::keyClick(bar()->searchBox(), Qt::Key_Down);
        QCOMPARE(bar()->formList()->currentRow(), 1);
        QVERIFY(showing([&] { QTest::keyClick(bar()->searchBox(), Qt::Key_Return); }));
        expectShown(rowOf("обов'язок"), DictionaryMode::Phraseology);
    }

    void aTypoThreeStepsAwayOffersNothing() {
        typeText(QStringLiteral("ббзкф"));
        QTest::qWait(50);
        QVERIFY(!lines().contains(QStringLiteral("Можливо, ви шукали: …")));
    }

    void backAndForward() {
        const int first = rowOf("абетка"), second = rowOf("дуб");
        m_frame->onCommand(ui::kCommandParadigm);
        searchFor("абетка");
        QVERIFY(showing([&] { m_frame->onCommand(ui::kCommandSynonyms); }));
        searchFor("дуб");
        QVERIFY(m_frame->commandAction(ui::kCmdBack)->isEnabled());
        QVERIFY(!m_frame->commandAction(ui::kCmdForward)->isEnabled());

        QVERIFY(showing([&] { m_frame->onCommand(ui::kCmdBack); }));
        expectShown(first, DictionaryMode::Synonyms);
        // Back after the dictionary switch: the same headword in the dictionary before it.
        QVERIFY(showing([&] { m_frame->onCommand(ui::kCmdBack); }));
        expectShown(first, DictionaryMode::Paradigm);
        QVERIFY(m_frame->commandAction(ui::kCommandParadigm)->isChecked());
        QVERIFY(m_frame->commandAction(ui::kCmdForward)->isEnabled());

        // The keys and the mouse's buttons go the same way.
        QVERIFY(showing([&] { QTest::keyClick(m_frame, Qt::Key_Right, Qt::AltModifier); }));
        expectShown(first, DictionaryMode::Synonyms);
        QVERIFY(
            showing([&] { QTest::mouseClick(list()->wordList()->viewport(), Qt::ForwardButton); }));
        expectShown(second, DictionaryMode::Synonyms);
        QVERIFY(!m_frame->commandAction(ui::kCmdForward)->isEnabled());
        QVERIFY(
            showing([&] { QTest::mouseClick(list()->wordList()->viewport(), Qt::BackButton); }));
        expectShown(first, DictionaryMode::Synonyms);
        QVERIFY(showing([&] { QTest::keyClick(m_frame, Qt::Key_Left, Qt::AltModifier); }));
        expectShown(first, DictionaryMode::Paradigm);

        // A new page after going back drops the steps ahead.
        searchFor("дуб");
        QVERIFY(!m_frame->commandAction(ui::kCmdForward)->isEnabled());
        QVERIFY(showing([&] { m_frame->onCommand(ui::kCmdBack); }));
        expectShown(first, DictionaryMode::Paradigm);

        // The keys work with the article view focused too.
        ui::CKelmarView* view = m_frame->articleView();
        view->setFocus();
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QVERIFY(showing([&] { QTest::keyClick(target, Qt::Key_Right, Qt::AltModifier); }));
        expectShown(second, DictionaryMode::Paradigm);
    }

    void theMenuWithBackAndForward() {
        const QList<QAction*> menus = m_frame->menuBar()->actions();
        QMenu* view = menus.value(1)->menu();
        QVERIFY(view);
        QStringList texts;
        for (QAction* a : view->actions()) texts << a->text();
        QVERIFY2(
            texts.contains(QStringLiteral("Назад")) && texts.contains(QStringLiteral("Вперед")),
            qPrintable(texts.join(QStringLiteral("|"))));
        QCOMPARE(m_frame->commandAction(ui::kCmdBack)->shortcut(),
                 QKeySequence(Qt::ALT | Qt::Key_Left));
        QCOMPARE(m_frame->commandAction(ui::kCmdForward)->shortcut(),
                 QKeySequence(Qt::ALT | Qt::Key_Right));
        m_frame->menuBar()->setActiveAction(menus.value(1));
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 30000);
        save(view, "menu-back-forward.png");
        view->close();
    }
};

int main(int argc, char** argv) {
    privateHome(appTestDir("app_word_aids_test"));
    setenv("XDG_CACHE_HOME",
           (std::string(ORVELIA_TEST_TMP) + "/app_word_aids_test/home/.cache").c_str(), 1);
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    AppWordAidsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_word_aids_test.moc"

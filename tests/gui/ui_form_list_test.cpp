// The form list under the search box, over the sample dictionary of the
// build: when it opens, what it shows, how it selects, and that it never
// takes Enter from the search unless a line is highlighted.
#include <QListWidget>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "index/form_index.h"
#include "index/search_bar.h"
#include "index/word_list_pane.h"
#include "tests/gui/ui_fixture.h"

using kelmar::testing::UiWorld;
using kelmar::ui::CFindForm;
using kelmar::ui::CTrGr;

// Sends key events to the search box and reads back the list of forms that opens under it, the
// selected row and the pages shown. One world, one window, one bar and one word list serve the
// whole run, and QtTest calls the slots in the order they are declared. The first test slot builds
// the form index on which the later ones rely: run without it, they find no list to open. Tests
// that select a row or search first call reset() on the world, since its shown pages and errors
// otherwise add up from slot to slot.
class FormListTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<QWidget> m_window;
    // The bar and the pane belong to m_window, which becomes their parent through the layout, so
    // both pointers dangle once m_window is reset.
    CFindForm* m_bar = nullptr;
    CTrGr* m_pane = nullptr;
    kelmar::index::FormIndex m_forms;

    // Clears the box, then sends one press per character, so the bar sees the text grow as a
    // typist would make it. The character travels as the event's text with Key_unknown, which
    // spares a key code for each Cyrillic letter. sendEvent() returns after the event is handled,
    // so the list can be checked at once.
    void typeText(const QString& text) {
        m_bar->searchBox()->setFocus();
        m_bar->searchBox()->clear();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_bar->searchBox(), &press);
        }
    }
    // Keys go to the box even while the list is open, because the box keeps the focus and the list
    // is worked through it.
    void key(Qt::Key k) { QTest::keyClick(m_bar->searchBox(), k); }
    bool listOpen() const { return m_bar->formList() && m_bar->formList()->isVisible(); }
    // A closed list gives no lines, so an empty expected value in the data table stands for "the
    // list must not open".
    QStringList lines() const {
        QStringList out;
        if (!listOpen()) return out;
        for (int i = 0; i < m_bar->formList()->count(); ++i)
            out << m_bar->formList()->item(i)->text();
        return out;
    }
    // Scans the index from row 0 and gives the first match, so for homonyms it is the row of the
    // first one; -1 when no headword is equal. The index holds cp1251 text, hence the conversion
    // before comparing.
    int rowOf(const char* headword) const {
        for (int row = 0; row < m_world->index.rowCount(); ++row)
            if (m_world->index.ReadHeadwordText(row).text == kelmar::cp1251::FromUtf8(headword))
                return row;
        return -1;
    }
    // Override cursors form a stack, so one restore may not be enough; a cursor left here would
    // carry over into the next slot.
    static void endWaitCursor() {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

private slots:
    void initTestCase() {
        m_world = std::make_unique<UiWorld>(
            "ui_form_list_test", UiWorld::Built{kelmar::testing::linkedSampleSet(
                                     "form-list-set", ORVELIA_PROGRAM_DIR, ORVELIA_CD_DIR)});
        // UiWorld redirects HOME and the config folder but not this variable. The value needs the
        // world's folder, so it is set after the world is made, and before the widgets that run
        // under it.
        setenv("XDG_CACHE_HOME", (m_world->dir + "cache").c_str(), 1);
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_bar = new CFindForm(m_world->context);
        m_bar->setFixedHeight(45);
        m_pane = new CTrGr(m_world->context);
        layout->addWidget(m_bar);
        layout->addWidget(m_pane, 1);
        m_bar->setWordList(m_pane);
        m_window->resize(600, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_bar->initialUpdate();
        m_pane->initialUpdate();
    }
    void cleanupTestCase() {
        // The window goes first because it owns the bar and the pane, which were constructed on
        // the world's context.
        m_window.reset();
        m_world.reset();
    }

    // Built at idle time with its progress for the status bar, then ready.
    void theIndexIsBuiltThenTheListOpens() {
        typeText(QStringLiteral("сьома"));
        QVERIFY(!listOpen());  // no index yet
        // The spy must be connected before the build starts, or the first progress message could
        // be missed.
        QSignalSpy messages(m_bar, &CFindForm::formIndexMessage);
        m_bar->startFormIndex(m_world->programDir);
        // The waiting macro runs the event loop, which work done at idle time needs to advance. A
        // plain check here would see the index still null.
        QTRY_VERIFY_WITH_TIMEOUT(m_bar->formIndex() != nullptr, 30000);
        // Two is the least that can hold both a percentage and the closing blank message checked
        // below.
        QVERIFY(messages.count() >= 2);
        QVERIFY(messages.first().at(0).toString().startsWith(QStringLiteral("Покажчик форм: ")));
        QVERIFY(messages.first().at(0).toString().endsWith(QStringLiteral(" %")));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral(" "));
        QVERIFY(m_world->errors.empty());
    }

    void opensForFormsOfOtherHeadwords_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // The search lands on сьомий itself: only сім gets a line.
        QTest::newRow("shared form")
            << QStringLiteral("сьома") << QStringList{QStringLiteral("сім — орудний")};
        QTest::newRow("verb form")
            << QStringLiteral("ходять")
            << QStringList{QStringLiteral("ходи́ти — ТЕПЕРІШНІЙ ЧАС, 3 особа, множина")};
        QTest::newRow("homonyms") << QStringLiteral("косою")
                                  << QStringList{QStringLiteral("коса́ 1 — орудний, однина"),
                                                 QStringLiteral("коса́ 2 — орудний, однина")};
        // From here on the rows expect a closed list. A typed headword gets no line for itself, by
        // the same rule that leaves сьомий out above.
        QTest::newRow("one letter") << QStringLiteral("с") << QStringList{};
        QTest::newRow("the headword itself") << QStringLiteral("ходити") << QStringList{};
        QTest::newRow("no such form") << QStringLiteral("ґзґз") << QStringList{};
    }
    void opensForFormsOfOtherHeadwords() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        typeText(typed);
        QCOMPARE(lines(), expected);
        if (listOpen()) {
            QCOMPARE(m_bar->formList()->currentRow(), -1);  // nothing highlighted yet
            // The right side is the lower edge of the box in window coordinates: its top mapped
            // into the window plus its height. A list that starts higher would cover the text
            // being typed.
            QVERIFY(m_bar->formList()->geometry().top() >=
                    m_bar->searchBox()->mapTo(m_window.get(), QPoint(0, 0)).y() +
                        m_bar->searchBox()->height());
        }
        // Sent also for rows where no list opened, so Escape on a closed list has to leave it
        // closed.
        key(Qt::Key_Escape);
        QVERIFY(!listOpen());
    }

    void downAndEnterSelectLikeACrossReference() {
        m_world->reset();
        const int row = rowOf("сім");
        // The list is expected to end with row - 1 on top. With row 1 that would be 0, which an
        // unscrolled list shows anyway, so the check would prove nothing.
        QVERIFY(row > 1);
        typeText(QStringLiteral("сьома"));
        QVERIFY(listOpen());
        // Taken before Enter, so that the end of the test can tell a selection from a search.
        const QString searchedBefore = m_bar->searchText();
        // A screen reader hears the list through the box, which keeps the focus.
        QCOMPARE(m_bar->searchBox()->accessibleDescription(),
                 QStringLiteral("Форми інших слів: %1").arg(m_bar->formList()->count()));
        key(Qt::Key_Down);
        QCOMPARE(m_bar->formList()->currentRow(), 0);
        QCOMPARE(m_bar->searchBox()->accessibleDescription(), m_bar->formList()->item(0)->text());
        key(Qt::Key_Return);
        QVERIFY(!listOpen());
        QCOMPARE(m_bar->searchBox()->accessibleDescription(), QString());
        QCOMPARE(m_pane->currentRow(), row);
        QCOMPARE(m_pane->topRow(), row - 1);
        // Exactly one page for one selection; the count starts at zero thanks to the reset()
        // above.
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        QVERIFY(m_world->lastPage().find("сім") != std::string::npos);
        // The list took Enter: no search ran.
        QCOMPARE(m_bar->searchText(), searchedBefore);
        endWaitCursor();
    }

    void enterWithoutAHighlightedLineIsTheSearch() {
        m_world->reset();
        typeText(QStringLiteral("сьома"));
        QVERIFY(listOpen());
        key(Qt::Key_Return);
        QVERIFY(!listOpen());
        QCOMPARE(m_bar->searchText(), QStringLiteral("сьома"));
        // The expected row is asked from the form index with the search code of the same text, so
        // no row number of the sample is fixed here. This needs the index built by the first test
        // slot.
        QCOMPARE(m_pane->currentRow(), m_bar->formIndex()->SearchRow(kelmar::render::SearchCode(
                                           kelmar::cp1251::FromUtf8("сьома"))));
        // Down then Up back to the first line keeps a line highlighted.
        typeText(QStringLiteral("косою"));
        // The highlighted row goes from -1 to 0 and 1, then back to 0, and the second Up stays at
        // 0 instead of returning to -1. The word must have two lines for this.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QCOMPARE(m_bar->formList()->currentRow(), 1);
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        QCOMPARE(m_bar->formList()->currentRow(), 0);
        key(Qt::Key_Escape);
        endWaitCursor();
    }

    void typingOnMakesTheListAnew() {
        typeText(QStringLiteral("кос"));
        QVERIFY(!listOpen());
        // The letters are sent directly because typeText() would clear the box, and the point is
        // to go on from "кос".
        for (const QChar c : QStringLiteral("ою")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_bar->searchBox(), &press);
        }
        QCOMPARE(lines().size(), 2);
        // "косоюж" is no form in the sample, so the open list has to close by itself.
        QKeyEvent more(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
        QCoreApplication::sendEvent(m_bar->searchBox(), &more);
        QVERIFY(!listOpen());
    }

    void aClickSelects() {
        m_world->reset();
        const int row = rowOf("коса");
        typeText(QStringLiteral("косою"));
        QVERIFY(listOpen());
        QListWidget* list = m_bar->formList();
        const QRect second = list->visualItemRect(list->item(1));
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QVERIFY(!listOpen());
        // rowOf() found the first homonym and the second line stands for the next row, hence row +
        // 1.
        QCOMPARE(m_pane->currentRow(), row + 1);  // коса 2
        endWaitCursor();
    }
};

QTEST_MAIN(FormListTest)
#include "ui_form_list_test.moc"

// The search bar over a dictionary of two-letter words (about a thousand rows,
// so the list really scrolls): the search, its keys and the keyboard layout.
#include <QClipboard>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "index/search_bar.h"
#include "index/word_list_pane.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/platform_fakes.h"

using kelmar::testing::UiWord;
using kelmar::testing::UiWorld;
using kelmar::ui::CFindForm;
using kelmar::ui::CTrGr;

namespace {

// Drives a search box and a word list, laid out in one window, with synthetic key events and
// checks the selected row, the top row and the number of pages written. The dictionary, the world
// and the window are built once, and the slots then run on them in the order they are written.
// Selection, page list and wait cursor carry over between slots, so most page counts are compared
// with one taken just before, and slots that select a row pop the cursor at their end. The slot
// for Latin text must precede every search: it expects that nothing is selected or written yet.
std::vector<UiWord> twoLetterWords() {
    const std::string letters[] = {"а", "б", "в", "г", "ґ", "д", "е", "є", "ж", "з", "и",
                                   "і", "ї", "й", "к", "л", "м", "н", "о", "п", "р", "с",
                                   "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ь", "ю", "я"};
    // 32 first letters by 33 second ones give 1056 words, numbered 2000 to 3055 from the growing
    // size. The letters stand in alphabetical order, so the rows ascend, which expectedRow relies
    // on. "ґб" is row 4 * 33 + 1 = 133.
    std::vector<UiWord> words;
    for (const std::string& first : letters) {
        if (first == "ь") continue;  // begins no headword
        for (const std::string& second : letters)
            words.push_back({first + second, static_cast<std::int32_t>(2000 + words.size())});
    }
    return words;
}

}  // namespace

class SearchBarTest : public QObject {
    Q_OBJECT
private:
    // Declared before the window, so it is destroyed after it: the widgets are built on its
    // context.
    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<QWidget> m_window;
    // The bar and the pane belong to m_window through its layout; neither pointer may be used
    // after cleanupTestCase.
    CFindForm* m_bar = nullptr;
    CTrGr* m_pane = nullptr;

    // The row the search must find: the first word whose code is not less.
    int expectedRow(const QString& text) const {
        // Both sides go through cp1251 and SearchCode, so the comparison is between letter codes,
        // not spellings. As SearchCode makes the expected value too, the slots that also name the
        // found word are the ones that check the code itself.
        const std::string code =
            kelmar::render::SearchCode(kelmar::cp1251::FromUtf16(text.toStdU16String()));
        int row = 0;
        for (const UiWord& w : m_world->words) {
            if (kelmar::render::SearchCode(kelmar::cp1251::FromUtf8(w.utf8)) >= code) return row;
            ++row;
        }
        // Past every word the last row counts as found: 1056 words passed over give row 1055.
        return row - 1;
    }
    void type(const QString& text) {
        // Without this the new text would be added to that of the previous search, as the box is
        // shared by the slots.
        m_bar->searchBox()->clear();
        // keyClicks knows only Latin-1; Cyrillic arrives as key events with text.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_bar->searchBox(), &press);
        }
        QTest::keyClick(m_bar->searchBox(), Qt::Key_Return);
    }
    // Qt keeps override cursors on a stack and each restore pops one, so a single call would not
    // do after several pages.
    static void endWaitCursor() {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

private slots:
    void initTestCase() {
        m_world = std::make_unique<UiWorld>("ui_search_bar_test", 0, twoLetterWords());
        m_window = std::make_unique<QWidget>();
        // The layout is installed on the window, so addWidget makes the window the parent of both
        // widgets and deleting it deletes them.
        auto* layout = new QVBoxLayout(m_window.get());
        m_bar = new CFindForm(m_world->context);
        m_bar->setFixedHeight(45);
        m_pane = new CTrGr(m_world->context);
        layout->addWidget(m_bar);
        layout->addWidget(m_pane, 1);
        m_bar->setWordList(m_pane);
        m_window->resize(420, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_bar->initialUpdate();
        m_pane->initialUpdate();
    }
    void cleanupTestCase() {
        // The window goes first, while the world its widgets were built on still exists.
        m_window.reset();
        m_world.reset();
    }

    void buttonAndBoxAreCentred() {
        QCOMPARE(m_bar->searchButton()->text(), QStringLiteral("Пошук"));
        // 45 is the fixed height given to the bar in initTestCase. The division drops the half: a
        // button 24 high must stand at y = 21 / 2 = 10.
        QCOMPARE(m_bar->searchButton()->y(), (45 - m_bar->searchButton()->height()) / 2);
        QCOMPARE(m_bar->searchBox()->y(), (45 - m_bar->searchBox()->height()) / 2);
    }

    void latinTextBeforeAnySelectionSelectsRowZero() {
        type(QStringLiteral("abc 12"));
        QCOMPARE(m_pane->currentRow(), 0);
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        QCOMPARE(m_pane->topRow(), 0);
        endWaitCursor();
    }

    void searchShowsTheFoundWordSecond() {
        const std::size_t pages = m_world->shown.size();
        type(QStringLiteral("ґава"));
        // "ґава" sorts after "ґа" (row 132) and before "ґб" (row 133), so row 133 is found and row
        // 132 must be at the top of the list.
        const int row = expectedRow(QStringLiteral("ґава"));
        QCOMPARE(m_world->words[static_cast<std::size_t>(row)].utf8, std::string("ґб"));
        QCOMPARE(m_pane->currentRow(), row);
        QCOMPARE(m_pane->topRow(), row - 1);
        QCOMPARE(m_world->shown.size(), pages + 1);
        QVERIFY(m_world->lastPage().find("ґб") != std::string::npos);
        QCOMPARE(m_bar->searchText(), QStringLiteral("ґава"));

        // The same word in capitals finds the selected row: no new page.
        type(QStringLiteral("ҐАВА"));
        QCOMPARE(m_pane->currentRow(), row);
        QCOMPARE(m_world->shown.size(), pages + 1);

        // Latin only re-selects the current headword, already selected: no page.
        type(QStringLiteral("Hello 42"));
        QCOMPARE(m_pane->currentRow(), row);
        QCOMPARE(m_world->shown.size(), pages + 1);
        QVERIFY(m_world->errors.empty());
        endWaitCursor();
    }

    // No headword begins with the soft sign, so such a search must leave row, scroll position and
    // page list alone. The third text shows that skipped Latin characters before the sign make no
    // difference.
    void softSignDoesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << QStringLiteral("ьа");
        QTest::newRow("capital") << QStringLiteral("Ь");
        QTest::newRow("after latin") << QStringLiteral("x ьо");
    }
    void softSignDoesNothing() {
        QFETCH(QString, text);
        // Cursors left by earlier slots must go first, or the last check could not tell whether
        // this search set one.
        endWaitCursor();
        const int current = m_pane->currentRow();
        const int top = m_pane->topRow();
        const std::size_t pages = m_world->shown.size();
        type(text);
        QCOMPARE(m_pane->currentRow(), current);
        QCOMPARE(m_pane->topRow(), top);
        QCOMPARE(m_world->shown.size(), pages);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Letters typed or pasted as a base letter and a combining mark search as
    // the composed letter ("ё" itself the letter code skips).
    void composedLetters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        // If the mark were dropped, "і" and "а" would lead to "іа", 33 rows before the expected
        // "їа".
        QTest::newRow("i diaeresis")
            << QString::fromUtf8("\u0456\u0308\u0430") << QStringLiteral("їа");
        QTest::newRow("capital i diaeresis")
            << QString::fromUtf8("\u0406\u0308\u0431") << QStringLiteral("їб");
        QTest::newRow("short i") << QString::fromUtf8("\u0438\u0306\u043e") << QStringLiteral("йо");
        // With the composed letter skipped only "ж" is left to search for, and the first word not
        // less than it is "жа".
        QTest::newRow("io") << QString::fromUtf8("\u0435\u0308\u0436") << QStringLiteral("жа");
    }
    void composedLetters() {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        type(typed);
        QCOMPARE(QString::fromStdString(
                     m_world->words[static_cast<std::size_t>(m_pane->currentRow())].utf8),
                 found);
        endWaitCursor();
    }

    void edgesOfTheList() {
        // Past every headword: the last row.
        type(QStringLiteral("яяяя"));
        QCOMPARE(m_pane->currentRow(), static_cast<int>(m_world->words.size()) - 1);
        // Before every headword: row 0, list at its top.
        type(QStringLiteral("а"));
        QCOMPARE(m_pane->currentRow(), 0);
        QCOMPARE(m_pane->topRow(), 0);
        QVERIFY(m_world->errors.empty());
        endWaitCursor();
    }

    void dictionarySwitchAfterSearchingPastTheEndTwice() {
        // The second search re-queries to nothing and selects no new row; the
        // switch must still find the selected row and write its page.
        // ("яя" is a headword here: three letters lie past every one.)
        const int last = static_cast<int>(m_world->words.size()) - 1;
        type(QStringLiteral("яяя"));
        type(QStringLiteral("яяя"));
        QCOMPARE(m_pane->currentRow(), last);
        // Counted after both searches, so the slot asserts nothing about the pages they write,
        // only one page for each switch.
        const std::size_t pages = m_world->shown.size();
        m_pane->onDictionaryCommand(kelmar::ui::kCommandSynonyms);
        QCOMPARE(m_world->shown.size(), pages + 1);
        QCOMPARE(m_pane->currentRow(), last);
        m_pane->onDictionaryCommand(kelmar::ui::kCommandParadigm);
        QCOMPARE(m_world->shown.size(), pages + 2);
        QVERIFY(m_world->lastPage().find(m_world->words.back().utf8) != std::string::npos);
        QVERIFY(m_world->errors.empty());
        endWaitCursor();
    }

    void pasteKeys() {
        QLineEdit* box = m_bar->searchBox();
        box->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("ґава"));
        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString result;
        };
        const Case cases[] = {
            {Qt::Key_Insert, Qt::ShiftModifier, QStringLiteral("ґава")},
            {Qt::Key_V, Qt::ControlModifier, QStringLiteral("ґава")},
            {Qt::Key_Insert, Qt::NoModifier, QString()},
            {Qt::Key_V, Qt::NoModifier, QStringLiteral("v")},
        };
        // The box is emptied for each key, so a result shows that key alone. The rows without a
        // modifier prove that plain Insert pastes nothing and plain V is typed as a letter.
        for (const Case& c : cases) {
            box->clear();
            QTest::keyClick(box, c.key, c.modifiers);
            QCOMPARE(box->text(), c.result);
        }
    }

    // No limit on the box: a long pasted text is searched from all its
    // letters, and its letter code is cut at its own bound (99 letters).
    void longPastedTextIsSearchedWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        // Latin letters add nothing to the letter code, so the filler only pushes what follows it
        // past position 40000.
        const QString filler(40000, QLatin1Char('x'));
        QTest::newRow("letters past 32767 characters")
            << filler + QStringLiteral("ґава") << QStringLiteral("ґб");
        // 60 times "жи" is 120 letters, more than the 99 kept. The code starts "жижи", which sorts
        // after "жи" and before "жі", so "жі" is found.
        QTest::newRow("more letters than the code holds")
            << QStringLiteral("жи").repeated(60) + filler + QStringLiteral("я")
            << QStringLiteral("жі");
    }
    void longPastedTextIsSearchedWhole() {
        QFETCH(QString, text);
        QFETCH(QString, found);
        // Both texts start from row 0, so the row found must come from this search and not from
        // the one before.
        m_pane->setRowState(0);
        endWaitCursor();
        QLineEdit* box = m_bar->searchBox();
        box->setFocus();
        box->clear();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // A QLineEdit holds 32767 characters by default and cuts a longer paste; this fails if the
        // box keeps that limit.
        QCOMPARE(box->text().size(), text.size());
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(m_pane->currentRow(), expectedRow(text));
        QCOMPARE(QString::fromStdString(
                     m_world->words[static_cast<std::size_t>(m_pane->currentRow())].utf8),
                 found);
        QVERIFY(m_world->errors.empty());
        endWaitCursor();
    }

    void ukrainianKeyboardOnFocus_data() {
        // The active and expected values are positions in the list of languages, and 0x0422 is the
        // one looked for. In the first row it stands at 2, so focus must move the active layout
        // from 0 to 2; where it is absent the active layout stays.
        QTest::addColumn<QList<int>>("languages");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("expected");
        QTest::newRow("found") << QList<int>{0x0409, 0x0419, 0x0422} << 0 << 2;
        QTest::newRow("wraps round") << QList<int>{0x0422, 0x0409, 0x0419} << 1 << 0;
        QTest::newRow("not installed") << QList<int>{0x0409, 0x0419} << 1 << 1;
        QTest::newRow("already active") << QList<int>{0x0422, 0x0409} << 0 << 0;
        QTest::newRow("one layout") << QList<int>{0x0409} << 0 << 0;
    }
    void ukrainianKeyboardOnFocus() {
        QFETCH(QList<int>, languages);
        QFETCH(int, active);
        QFETCH(int, expected);
        kelmar::platform::FakeKeyboard keyboard;
        for (int i = 0; i < languages.size(); ++i)
            keyboard.layouts.push_back({i, static_cast<std::uint16_t>(languages[i]), "layout"});
        keyboard.active = active;
        // Declared after the fake keyboard, so the guard is destroyed before the object it points
        // to.
        kelmar::platform::ScopedService<kelmar::platform::Keyboard> guard(
            &kelmar::platform::Platform::keyboard, &keyboard);
        // The event is sent by hand because setFocus does nothing on a box that already has the
        // focus, as it may after the paste slots.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(m_bar->searchBox(), &focusIn);
        QCOMPARE(keyboard.active, expected);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a source file, not
// in a header.
QTEST_MAIN(SearchBarTest)
#include "ui_search_bar_test.moc"

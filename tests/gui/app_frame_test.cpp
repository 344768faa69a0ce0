// The main frame as start-up builds it on a staged machine: menu, toolbar,
// status bar, splitters, minimum size, commands and keys.
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWindow>

#include "app/kelmar_app.h"
#include "index/search_bar.h"
#include "index/word_list_pane.h"
#include "tests/gui/app_fixture.h"
#include "ui/kelmar_view.h"
#include "ui/main_frame.h"

using namespace kelmar;
using namespace kelmar::testing;
using ui::C3WaySplitterFrame;

// Drives one real main window, built by the start-up code against fakes, through its actions, key
// events and splitters. initTestCase builds a small dictionary, installs the fakes and starts the
// program; the tests then share that one window and program state. Qt Test runs the slots in the
// order they are declared, so a test that changes geometry, the program folder or a bar's
// visibility puts it back for those after it. Page loads, focus moves and clipboard changes arrive
// through the event loop, so they are awaited with signal spies or polling checks. The test that
// closes the window stands last.
class AppFrameTest : public QObject {
    Q_OBJECT

    std::string m_dir;
    // Holds the fakes and the guards that install them, so it has to exist before start-up runs
    // and outlive it.
    std::unique_ptr<StagedMachine> m_machine;
    // StagedMachine brings no keyboard, so this one is installed apart. It is declared before its
    // guard, and members are destroyed in reverse order, so the guard goes first.
    platform::FakeKeyboard m_keyboard;
    std::unique_ptr<platform::ScopedService<platform::Keyboard>> m_keyboardGuard;
    // Handed to the start-up object and read by the tests to see what a command changed. Declared
    // before m_startup so that it is destroyed after it.
    app::ProgramState m_state;
    std::unique_ptr<app::Startup> m_startup;
    // Not owned here: it is fetched from m_startup and is of use only until cleanupTestCase resets
    // that object.
    C3WaySplitterFrame* m_frame = nullptr;

    // Call this straight after starting a load: the spy is made here, so a load that finished
    // while events ran in between would be missed. A failed QVERIFY returns from this helper only,
    // not from the test that called it.
    void waitLoaded() {
        QSignalSpy loaded(m_frame->articleView(), &QWebEngineView::loadFinished);
        QVERIFY(loaded.wait(60000));
    }

private slots:
    // The order matters: the dictionary files first, then the fakes that point at them, then the
    // keyboard, and only then the start-up that asks for all of them.
    void initTestCase() {
        m_dir = std::string(ORVELIA_TEST_TMP) + "/app_frame_test/";
        QVERIFY(buildSynthetic(m_dir + "set", 400));
        // Both folder paths need their closing slash, because the fake command line is made by
        // joining the program folder and the executable's name directly.
        m_machine = std::make_unique<StagedMachine>(m_dir + "set/program/", m_dir + "set/cd/",
                                                    m_dir + "tmp/");
        m_keyboardGuard = std::make_unique<platform::ScopedService<platform::Keyboard>>(
            &platform::Platform::keyboard, &m_keyboard);
        m_startup = std::make_unique<app::Startup>(m_state);
        m_startup->InitInstance();
        m_frame = m_startup->frame();
        QVERIFY(m_frame);
        // The message-box hook records instead of showing, so a start-up complaint appears here as
        // an entry in the list.
        QVERIFY(m_machine->messages.empty());
        // The key tests send events to the native window, so it must be on screen before they
        // begin.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    }

    // Undoes initTestCase backwards: start-up ends and is destroyed while the fakes are still
    // installed, then the keyboard guard goes, and the other fakes last.
    void cleanupTestCase() {
        m_startup->ExitInstance(0);
        m_startup.reset();
        m_keyboardGuard.reset();
        m_machine.reset();
    }

    void menu() {
        const QList<QAction*> menus = m_frame->menuBar()->actions();
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus[0]->text(), QString::fromUtf8("&Файл"));
        QCOMPARE(menus[1]->text(), QString::fromUtf8("&Вигляд"));
        QCOMPARE(menus[2]->text(), QString::fromUtf8("&Допомога"));
        const struct {
            int menu;
            int id;  // 0: separator
            const char* text;
            const char* prompt;
        } items[] = {
            {0, 0, "", ""},
            {0, 57665, "Вихід", "Вихід з програми"},
            {1, 59392, "&Панель інструментів", "Показати або сховати панель інструментів"},
            {1, 59393, "&Строка стану", "Показати або сховати строку стану"},
            {1, 32777, "Зверху", "Завжди зверху"},
            {1, 32778, "&Настроювання", "Настроювання параметрів"},
            {1, 0, "", ""},
            {1, 32779, "Назад", "Попередня сторінка"},
            {1, 32780, "Вперед", "Наступна сторінка"},
            {2, 57667, "Довідка", "Довідка про програму"},
            {2, 0, "", ""},
            {2, 57664, "&Про програму", "Інформація про програму"},
        };
        // One cursor for each menu, so the rows of the table are matched to the actions in order.
        // After the loop it holds 2, 7 and 3, the number of rows for each menu.
        int position[3] = {0, 0, 0};
        for (const auto& item : items) {
            const QList<QAction*> actions = menus[item.menu]->menu()->actions();
            // Checked before indexing, so a menu that is too short fails the test instead of
            // reading past the list.
            QVERIFY(position[item.menu] < actions.size());
            // The cursor moves for separators too, since they are actions of the menu like the
            // others.
            QAction* a = actions[position[item.menu]++];
            if (item.id == 0) {
                QVERIFY(a->isSeparator());
                // Shown, also where it leads the menu.
                QVERIFY(menus[item.menu]->menu()->actionGeometry(a).height() > 0);
                continue;
            }
            QCOMPARE(a->data().toInt(), item.id);
            // The lookup by id must give the very same action object as the menu, so the tests
            // that trigger a command by id exercise the menu's own item.
            QCOMPARE(a, m_frame->commandAction(item.id));
            QCOMPARE(a->text(), QString::fromUtf8(item.text));
            QCOMPARE(a->statusTip(), QString::fromUtf8(item.prompt));
        }
        // The loop finds missing or misplaced items; this finds extra ones left at the end of a
        // menu.
        for (int m = 0; m < 3; ++m) QCOMPARE(menus[m]->menu()->actions().size(), position[m]);
    }

    void toolbar() {
        const QList<QAction*> buttons = m_frame->dictionaryBar()->actions();
        const struct {
            int id;
            const char *text, *tooltip, *prompt;
            render::DictionaryMode mode;
        } table[] = {
            {32772, "Парадигма", "Парадигма слова", "Парадигматичний словник",
             render::DictionaryMode::Paradigm},
            {32773, "Транскрипція", "Транскрипція слова", "Транскрипція",
             render::DictionaryMode::Transcription},
            {32774, "Фразеологія", "Фразеологізми", "Фразеологічний словник",
             render::DictionaryMode::Phraseology},
            {32775, "Синонімія", "Синонімія слова", "Словник синонімів",
             render::DictionaryMode::Synonyms},
            {32776, "Антонімія", "Антонімія слова", "Словник антонімів",
             render::DictionaryMode::Antonyms},
        };
        QCOMPARE(buttons.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(buttons[i]->data().toInt(), table[i].id);
            QCOMPARE(buttons[i]->text(), QString::fromUtf8(table[i].text));
            // The shortcut is added to the tooltip counting from one: button 0 must read
            // "Парадигма слова (Ctrl+1)".
            QCOMPARE(buttons[i]->toolTip(),
                     QString::fromUtf8(table[i].tooltip) + QStringLiteral(" (Ctrl+%1)").arg(i + 1));
            // The digit key codes follow each other, so Key_1 + i runs from Key_1 to Key_5.
            QCOMPARE(buttons[i]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            QCOMPARE(buttons[i]->statusTip(), QString::fromUtf8(table[i].prompt));
            QVERIFY(buttons[i]->isCheckable());
            QCOMPARE(buttons[i]->isChecked(), i == 0);  // paradigm at start
        }
        // The pressed button follows the dictionary, whichever way it changes.
        for (int pick : {3, 1, 4, 0}) {
            // Starting from button 0, the order 3, 1, 4, 0 makes every step a real change and ends
            // on the paradigm again, which the key loop below starts from.
            buttons[pick]->trigger();
            QCOMPARE(m_state.mode, table[pick].mode);
            // All five are checked on each step, so a button that stays pressed beside the new one
            // is caught.
            for (int i = 0; i < 5; ++i) QCOMPARE(buttons[i]->isChecked(), i == pick);
        }
        // Ctrl+1 ... Ctrl+5 press them, wherever the keyboard is.
        m_frame->activateWindow();
        // Qt delivers shortcuts to the active window, so the keys below would do nothing before
        // this holds.
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
        // The web view may pass its focus to an inner widget; that one is used when there is one,
        // otherwise the view itself.
        QWidget* places[] = {m_frame->searchBar()->searchBox(), m_state.list->wordList(),
                             m_frame->articleView()->focusProxy()
                                 ? m_frame->articleView()->focusProxy()
                                 : m_frame->articleView()};
        int step = 0;
        for (int pick : {2, 4, 1, 3, 0}) {
            // The three places take turns over five keys: search box, list, article, search box,
            // list.
            QWidget* place = places[step++ % 3];
            place->setFocus();
            // Made before the key is sent, so that a quick page load is not missed.
            QSignalSpy loaded(m_frame->articleView(), &QWebEngineView::loadFinished);
            // Sent to the window and not to the focused widget, so the key takes the route of real
            // input, shortcuts included.
            QTest::keyClick(m_frame->windowHandle(), Qt::Key(Qt::Key_1 + pick),
                            Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(m_state.mode, table[pick].mode, 30000);
            QVERIFY(buttons[pick]->isChecked());
            // Each switch shows its page before the next one.
            QVERIFY(loaded.wait(60000));
        }
    }

    void statusBar() {
        QStatusBar* bar = m_frame->statusBar();
        // While the form index is built at idle time the pane shows its progress.
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->searchBar()->formIndex() != nullptr, 30000);
        // The idle message is a single space, not an empty string.
        QCOMPARE(bar->currentMessage(), QStringLiteral(" "));
        QStatusTipEvent over(QString::fromUtf8("Словник синонімів"));
        QCoreApplication::sendEvent(m_frame, &over);
        QCOMPARE(bar->currentMessage(), QString::fromUtf8("Словник синонімів"));
        // An empty tip is what Qt sends when the pointer leaves an item; the idle space must come
        // back rather than an empty message.
        QStatusTipEvent away{QString()};
        QCoreApplication::sendEvent(m_frame, &away);
        QCOMPARE(bar->currentMessage(), QStringLiteral(" "));
    }

    void lockIndicators() {
        // The first value tells whether the display reports its locks at all; the others are caps,
        // num and scroll. Here caps and scroll are on, so panes 0 and 2 are filled and pane 1 is
        // empty.
        m_keyboard.locks = {true, true, false, true};
        // The panes are read after a key event; Shift serves because it types nothing and starts
        // no command.
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_Shift);
        QCOMPARE(m_frame->indicatorText(0), QStringLiteral("CAP"));
        QCOMPARE(m_frame->indicatorText(1), QString());
        QCOMPARE(m_frame->indicatorText(2), QStringLiteral("SCRL"));
        m_keyboard.locks = {true, false, true, false};
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_Shift);
        QCOMPARE(m_frame->indicatorText(0), QString());
        QCOMPARE(m_frame->indicatorText(1), QStringLiteral("NUM"));
        // A display that tells nothing: empty panes.
        m_keyboard.locks = {false, true, true, true};
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_Shift);
        for (int i = 0; i < 3; ++i) QCOMPARE(m_frame->indicatorText(i), QString());
    }

    void panes() {
        QCOMPARE(m_frame->outerSplitter()->orientation(), Qt::Vertical);
        QCOMPARE(m_frame->outerSplitter()->count(), 2);
        QCOMPARE(m_frame->outerSplitter()->widget(0), m_frame->searchBar());
        QCOMPARE(m_frame->outerSplitter()->widget(1), m_frame->innerSplitter());
        QCOMPARE(m_frame->innerSplitter()->widget(0), m_frame->wordListPane());
        QCOMPARE(m_frame->innerSplitter()->widget(1), m_frame->articleView());
        // The search bar's height in pixels, as start-up leaves it.
        QCOMPARE(m_frame->outerSplitter()->sizes().value(0), 45);
        QCOMPARE(m_state.screenWidth, 1024);
        // Integer division: 1024 / 3 gives a word list 341 pixels wide. The line before pins the
        // screen width that this rests on.
        QCOMPARE(m_frame->innerSplitter()->sizes().value(0), 1024 / 3);
        // The state's pointers must lead to the frame's own panes, since the other tests reach the
        // list through the state and the article through the frame.
        QCOMPARE(m_state.list, m_frame->wordListPane());
        QCOMPARE(m_state.view, m_frame->articleView());
    }

    void minimumSize_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("minimum");
        // The width is three quarters of 1024. The height is divided by ten before it is
        // multiplied by seven: 715 / 10 = 71 and 71 * 7 = 497, whereas multiplying first would
        // give 500.
        QTest::newRow("1024 x 715") << QSize(1024, 715) << QSize(768, 497);
        // At a width of 640 the whole screen is the minimum; the next row, one pixel wider,
        // already gets the reduced size.
        QTest::newRow("640 x 480") << QSize(640, 480) << QSize(640, 480);
        // Three quarters of 641 is 480.75, cut to 480.
        QTest::newRow("641 x 100") << QSize(641, 100) << QSize(480, 70);
        QTest::newRow("1920 x 1050") << QSize(1920, 1050) << QSize(1440, 735);
    }
    void minimumSize() {
        QFETCH(QSize, screen);
        QFETCH(QSize, minimum);
        QCOMPARE(C3WaySplitterFrame::MinimumTrackSize(screen.width(), screen.height()), minimum);
    }

    void cannotBeMadeSmallerThanTheMinimum() {
        // Kept and put back at the end, so that the later tests find the window at its former
        // size.
        const QRect before = m_frame->geometry();
        m_frame->resize(100, 100);
        QCOMPARE(m_frame->size(), m_frame->minimumSize());
        m_frame->setGeometry(before);
    }

    void alwaysOnTop() {
        const QRect before = m_frame->geometry();
        QAction* item = m_frame->commandAction(ui::kCmdAlwaysOnTop);
        item->trigger();
        QVERIFY(m_frame->alwaysOnTop());
        QVERIFY(item->isChecked());
        // The handle is fetched anew at each check, because changing window flags may give the
        // widget another native window.
        QVERIFY(m_frame->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        // Qt hides a widget when its window flags are changed, so the command has to show the
        // frame again.
        QVERIFY(m_frame->isVisible());
        item->trigger();
        QVERIFY(!m_frame->alwaysOnTop());
        QVERIFY(!item->isChecked());
        QVERIFY(!(m_frame->windowHandle()->flags() & Qt::WindowStaysOnTopHint));
        // Two flag changes, on and off, must leave the window where it was.
        QCOMPARE(m_frame->geometry(), before);
    }

    void instanceMessage() {
        const QRect before = m_frame->geometry();
        // 0x423 is the message a second copy sends. The frame answers it with the agreed value and
        // any other number, here 0x424, with 0, and in neither case moves or hides.
        QCOMPARE(m_frame->onInstanceMessage(0x423, 0, 0), app::kInstanceAnswer);
        QCOMPARE(m_frame->onInstanceMessage(0x424, 0, 0), 0u);
        QCOMPARE(m_frame->geometry(), before);
        QVERIFY(m_frame->isVisible());
    }

    void help() {
        // The current headword's row loses its state, so it can be chosen anew.
        m_state.list->setRowState(7);
        // Choosing a row takes effect through the event loop, so the test waits before it notes
        // the row.
        QTRY_VERIFY_WITH_TIMEOUT(m_state.list->currentRow() == 7, 30000);
        const int row = m_state.road->currentRecordRow();
        QCOMPARE(row, 7);
        m_frame->commandAction(ui::kCmdHelp)->trigger();
        QItemSelectionModel* selection = m_state.list->wordList()->selectionModel();
        QVERIFY(!selection->isRowSelected(row, QModelIndex()));
        // Clearing the selection alone would not do: a selection model reports a new current row
        // only when it differs from the old one, so the current index has to leave the row as
        // well.
        QVERIFY(selection->currentIndex().row() != row);
        QTRY_COMPARE_WITH_TIMEOUT(m_frame->articleView()->pagePath(),
                                  QString::fromStdString(m_state.programDir + "info.htm"), 60000);
        // Without a program directory: the current directory, '/', "info.htm".
        const std::string programDir = m_state.programDir;
        // helpPath works from the state at each call, so emptying the folder is enough to reach
        // its fallback. The saved value goes back afterwards because the state is shared.
        m_state.programDir.clear();
        QCOMPARE(m_frame->helpPath(), QDir::currentPath().toStdString() + "/info.htm");
        m_state.programDir = programDir;
    }

    void paneKeys() {
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
        QWidget* list = m_state.list->wordList();
        QWidget* box = m_frame->searchBar()->searchBox();
        // Focus inside the article may rest on a child widget of the web view, so descendants
        // count as the view too.
        auto inView = [this] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == m_frame->articleView() || m_frame->articleView()->isAncestorOf(f));
        };
        list->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 30000);
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(inView(), 30000);
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 30000);
        // With two panes in the inner splitter, forward and backward both lead from the list to
        // the article.
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(inView(), 30000);
        // From the search bar the outer splitter's other pane: the word list.
        box->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 30000);
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 30000);
    }

    void copyAsksTheView() {
        const std::string page = m_dir + "copy.htm";
        // The stream is a temporary, closed at the end of this statement, so the whole page is on
        // disk before it is opened.
        std::ofstream(page) << "<html><body><p>слово для копії</p></body></html>";
        m_frame->articleView()->Navigate(page);
        waitLoaded();
        m_frame->articleView()->triggerPageAction(QWebEnginePage::SelectAll);
        // Emptied first, so that text left from before cannot satisfy the check below.
        QApplication::clipboard()->clear();
        // The focus is on the list on purpose: Ctrl+C must still copy from the article.
        m_state.list->wordList()->setFocus();
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        // The page hands over its selection asynchronously, so the clipboard is polled.
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::clipboard()->text().contains(QString::fromUtf8("слово для копії")),
            60000);
        // The other standard keys are taken and do nothing.
        const QString text = QString::fromUtf8("абетка");
        m_frame->searchBar()->searchBox()->setText(text);
        m_state.list->wordList()->setFocus();
        for (auto key : {Qt::Key_N, Qt::Key_O, Qt::Key_S, Qt::Key_Z})
            QTest::keyClick(m_frame->windowHandle(), key, Qt::ControlModifier);
        QVERIFY(m_frame->isVisible());
        // The text in the box is the witness: it must be the same after all four keys.
        QCOMPARE(m_frame->searchBar()->searchBox()->text(), text);
    }

    void settingsCommandOpensTheDialogModally() {
        bool modalOverFrame = false;
        QString title;
        // The command does not return while the dialog is open, so the check is queued beforehand
        // and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            // A failure here leaves only the lambda. The results are carried out in the two
            // variables, which start at values that fail the checks below.
            QVERIFY(dialog);
            modalOverFrame = dialog->parentWidget() == m_frame && dialog->isModal();
            title = dialog->windowTitle();
            // Closes the dialog, which lets trigger() return.
            qobject_cast<QDialog*>(dialog)->reject();
        });
        m_frame->commandAction(ui::kCmdSettings)->trigger();
        QVERIFY(modalOverFrame);
        QCOMPARE(title, QString::fromUtf8("Настроювання"));
    }

    void settingsFontTakesTheStartupRoad() {
        QTableView* list = m_state.list->wordList();
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The dialog's controls are found by object names that are numbers: 1022 is the
            // typeface, 1024 the size, and 1 the button that accepts.
            auto* face = dialog->findChild<QComboBox*>(QStringLiteral("1022"));
            face->setCurrentIndex(face->findText(QStringLiteral("DejaVu Sans")));
            auto* size = dialog->findChild<QComboBox*>(QStringLiteral("1024"));
            size->setCurrentIndex(size->findText(QStringLiteral("24")));
            QVERIFY(size->currentIndex() >= 0);
            dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        m_frame->commandAction(ui::kCmdSettings)->trigger();
        // Points to pixels by the list's own resolution: at 96 dots per inch, 24 * 96 / 72 gives
        // 32 pixels.
        QCOMPARE(list->font().pixelSize(), qRound(24.0 * list->logicalDpiY() / 72.0));
        // Rows as high as the new text, as at start-up: nothing clipped.
        const int text = QFontMetrics(list->font()).height();
        QVERIFY2(list->rowHeight(0) >= text,
                 qPrintable(QStringLiteral("row %1 < text %2").arg(list->rowHeight(0)).arg(text)));
    }

    void letterTypedInTheListGoesToTheSearchBox() {
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
        QLineEdit* box = m_frame->searchBar()->searchBox();
        // Old text, to show that the typed letter replaces it and is not added to it.
        box->setText(QStringLiteral("старе"));
        {
            // The block waits for row 2's page to finish and then drops the spy, so this load
            // cannot be taken for the one the search causes later.
            QSignalSpy loaded(m_frame->articleView(), &QWebEngineView::loadFinished);
            m_state.list->setRowState(2);
            QVERIFY(loaded.wait(60000));
        }
        QWidget* list = m_state.list->wordList();
        list->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 30000);
        const std::string before = m_state.road->currentArticleText();
        // Qt names a letter key by its capital, so the code is that of "Г" while the text carries
        // the small "г". The event goes directly to the list widget.
        QTest::sendKeyEvent(QTest::Click, list, Qt::Key(0x0413), QString::fromUtf8("г"),
                            Qt::NoModifier);
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 30000);
        QCOMPARE(box->text(), QString::fromUtf8("г"));
        // Item views normally jump to a row that begins with a typed letter; here neither the row
        // nor the article may change.
        QCOMPARE(m_state.list->currentRow(), 2);
        QCOMPARE(m_state.road->currentArticleText(), before);
        // The search waits for Enter.
        QSignalSpy loaded(m_frame->articleView(), &QWebEngineView::loadFinished);
        QTest::keyClick(box, Qt::Key_Return);
        // The row moves only now, which shows that Enter started the search and the letter did
        // not.
        QTRY_VERIFY_WITH_TIMEOUT(m_state.list->currentRow() != 2, 30000);
        QVERIFY(loaded.wait(60000));
    }

    // Each bar is switched off and on again, so both are visible when the test ends.
    void barsShowAndHide() {
        QAction* toolBar = m_frame->commandAction(ui::kCmdToolBar);
        QAction* statusBar = m_frame->commandAction(ui::kCmdStatusBar);
        QVERIFY(m_frame->dictionaryBar()->isVisible());
        toolBar->trigger();
        QVERIFY(!m_frame->dictionaryBar()->isVisible());
        QVERIFY(!toolBar->isChecked());
        toolBar->trigger();
        QVERIFY(m_frame->dictionaryBar()->isVisible());
        QVERIFY(toolBar->isChecked());
        statusBar->trigger();
        QVERIFY(!m_frame->statusBar()->isVisible());
        statusBar->trigger();
        QVERIFY(m_frame->statusBar()->isVisible());
    }

    // Has to stay the last test, as the shared window is closed by it.
    void exitCommandClosesTheWindow() {
        m_frame->commandAction(ui::kCmdExit)->trigger();
        QVERIFY(!m_frame->isVisible());
    }
};

int main(int argc, char** argv) {
    // Runs before the application object exists, so that Qt already sees the private home and
    // runtime folders. appTestDir empties the same folder that m_dir names later.
    privateHome(appTestDir("app_frame_test"));
    // Qt WebEngine needs its set-up done before the application object is constructed.
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    // Otherwise closing the main window, the last one open, would ask the application to quit
    // while the test run is still going.
    app.setQuitOnLastWindowClosed(false);
    AppFrameTest test;
    // Returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "app_frame_test.moc"

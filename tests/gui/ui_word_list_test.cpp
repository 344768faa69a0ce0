// The word-list pane over a small real dictionary: the tree, the columns and
// marks, row selection and the dictionary switch, judged by the page files.
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <memory>

#include "app/settings.h"
#include "index/headword_model.h"
#include "index/word_list_pane.h"
#include "tests/gui/ui_fixture.h"

using kelmar::render::DictionaryMode;
using kelmar::testing::UiWorld;
using kelmar::ui::CTrGr;

namespace {

// Checks the pane that joins the alphabet tree and the word list, mainly by counting and reading
// the page files that selecting rows and switching dictionaries produce. Most slots call makePane,
// which resets the shared world and shows a new pane on it, then act through setRowState, key and
// mouse events or dictionary commands. Each page written adds a path to the world's list, from
// which the slots read the text back. The current dictionary is also kept in the world, so some
// slots set it there directly. Slots that write pages pop the wait cursor at the end, since no
// view is there to do it.
const std::string kEmptyPage =
    std::string(kelmar::render::kPageHead) + std::string(kelmar::render::kEmptyPageTail);

// Asks the model directly, so the row need not be visible. A cell without data gives an invalid
// QVariant, which toString turns into an empty string.
QString cell(CTrGr& pane, int row, int column) {
    QAbstractItemModel* model = pane.wordList()->model();
    return model->data(model->index(row, column)).toString();
}

}  // namespace

class WordListTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<UiWorld> m_world;

    // A pane as the frame makes it: sized, shown, first update done.
    std::unique_ptr<CTrGr> makePane() {
        // Slots compare the page list with absolute sizes, so it must be empty before the new pane
        // does anything.
        m_world->reset();
        auto pane = std::make_unique<CTrGr>(m_world->context);
        pane->resize(300, 400);
        pane->show();
        pane->initialUpdate();
        // A warning and not QVERIFY, because that macro returns without a value and cannot stand
        // in a function that returns a pane.
        if (!QTest::qWaitForWindowExposed(pane.get())) qWarning("pane not exposed");
        return pane;
    }
    // Takes the position in the list of shown pages, which must exist. The files form a ring of
    // five, so a page has to be read before five later ones are written, or its file holds another
    // text.
    std::string pageText(std::size_t i) const {
        return kelmar::testing::readFile(m_world->shown[i]);
    }

private slots:
    void initTestCase() { m_world = std::make_unique<UiWorld>("ui_word_list_test"); }
    void cleanupTestCase() { m_world.reset(); }

    void firstUpdateBuildsTreeAndColumns() {
        auto pane = makePane();
        QTreeWidget* tree = pane->alphabetTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Абетка"));
        // The root carries 0 and the letters 1 to 33, so "А" has 1 and "Я" has 33; a letter's
        // number is its place among the children plus one.
        QCOMPARE(root->data(0, Qt::UserRole).toInt(), 0);
        QVERIFY(root->isExpanded());
        QCOMPARE(root->childCount(), 33);
        const QString letters = QStringLiteral("АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯ");
        for (int i = 0; i < 33; ++i) {
            QCOMPARE(root->child(i)->text(0), letters.mid(i, 1));
            QCOMPARE(root->child(i)->data(0, Qt::UserRole).toInt(), i + 1);
        }
        QVERIFY(!tree->rootIsDecorated());

        QTableView* list = pane->wordList();
        QCOMPARE(list->model()->rowCount(), 8);
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Реєстр"));
        QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("^"));
        QCOMPARE(list->columnWidth(1), 23);
        const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        // The first column takes what the mark column and a scroll bar leave, whether or not the
        // bar is visible. Contents 200 wide with a bar of 14 give 200 - 14 - 23 = 163.
        QCOMPARE(list->columnWidth(0), list->contentsRect().width() - scrollBar - 23);
        QVERIFY(list->showGrid());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!list->horizontalHeader()->sectionsClickable());
        QCOMPARE(cell(*pane, 3, 0), QStringLiteral("ґава"));
        // No page at the first update, no row selected.
        QVERIFY(m_world->shown.empty());
        QCOMPARE(pane->currentRow(), -1);
    }

    void columnTwoShowsTheMarksOfTheCurrentDictionary() {
        auto pane = makePane();
        struct Case {
            DictionaryMode mode;
            std::vector<QString> marks;  // rows 0..
        };
        // A null string equals an empty one in QString's comparison, so this matches a cell
        // without a mark.
        const QString none;
        const std::vector<Case> cases = {
            {DictionaryMode::Paradigm, {none, none, none, none, none, none, none}},
            {DictionaryMode::Transcription, {none, none, none, none, none, none, none}},
            {DictionaryMode::Phraseology,
             {none, none, none, QStringLiteral("Ф"), none, none, none}},
            {DictionaryMode::Synonyms,
             {none, QStringLiteral("С"), none, none, none, QStringLiteral("С"), none}},
            // Latin A, not the Cyrillic letter.
            {DictionaryMode::Antonyms,
             {none, none, QStringLiteral("A"), none, none, none, QStringLiteral("A")}},
        };
        for (const Case& c : cases) {
            // Set in the world, past the pane's own command, so no page is written. The marks must
            // follow at once, which means the model may not keep those of the previous dictionary.
            m_world->mode = c.mode;
            for (std::size_t row = 0; row < c.marks.size(); ++row)
                QCOMPARE(cell(*pane, static_cast<int>(row), 1), c.marks[row]);
        }
        // Relies on the antonyms being the last case, as the loop leaves that mode set. The two
        // letters look the same on screen, so the code unit is compared.
        QCOMPARE(cell(*pane, 2, 1).at(0).unicode(), u'A');
    }

    // For a screen reader: the panes are named, and a row tells the current
    // dictionary and, in words, the mark of column 2.
    void rowsDescribeTheDictionaryAndTheMark() {
        auto pane = makePane();
        QCOMPARE(pane->alphabetTree()->accessibleName(), QStringLiteral("Абетка"));
        QCOMPARE(pane->wordList()->accessibleName(), QStringLiteral("Реєстр"));
        struct Case {
            DictionaryMode mode;
            int row;
            const char* description;
        };
        const Case cases[] = {
            {DictionaryMode::Paradigm, 1, "Парадигма"},
            {DictionaryMode::Transcription, 3, "Транскрипція"},
            {DictionaryMode::Phraseology, 3, "Фразеологія, Ф: є стаття"},
            {DictionaryMode::Phraseology, 4, "Фразеологія"},
            {DictionaryMode::Synonyms, 1, "Синонімія, С: є стаття"},
            {DictionaryMode::Antonyms, 2, "Антонімія, A: є стаття"},
        };
        QAbstractItemModel* model = pane->wordList()->model();
        for (const Case& c : cases) {
            m_world->mode = c.mode;
            // Both cells of a row must give the same description, so a reader hears it whichever
            // column is current. Row 4 has no phraseology article and gets the name of the
            // dictionary alone.
            for (int column : {0, 1})
                QCOMPARE(model->data(model->index(c.row, column), Qt::AccessibleDescriptionRole)
                             .toString(),
                         QString::fromUtf8(c.description));
        }
        // The mode belongs to the world and would outlast this pane.
        m_world->mode = DictionaryMode::Paradigm;
    }

    void rowSelectionProducesAPagePerFocusedRow() {
        auto pane = makePane();
        pane->setRowState(3);
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        QVERIFY(pageText(0).find("ґава") != std::string::npos);
        // The selected record is seen in three forms that must agree: the article number, the same
        // number as text, and the row of the record counted from 0.
        QCOMPARE(m_world->road.currentArticle(), 504);
        QCOMPARE(m_world->road.currentArticleText(), std::string("504"));
        QCOMPARE(m_world->road.currentRecordRow(), 3);
        // The key events below go to the list, and setRowState alone must have given it the focus.
        QVERIFY(pane->wordList()->hasFocus());
        // The same state again: no new page.
        pane->setRowState(3);
        QCOMPARE(m_world->shown.size(), std::size_t{1});

        // Arrow keys: one page for every row that receives the focus.
        QTest::keyClick(pane->wordList(), Qt::Key_Down);
        // From row 3 the keys lead to rows 4, 5 and 4 again. Coming back to row 4 writes its page
        // anew, which makes 1 + 3 = 4 pages.
        QTest::keyClick(pane->wordList(), Qt::Key_Down);
        QTest::keyClick(pane->wordList(), Qt::Key_Up);
        QCOMPARE(m_world->shown.size(), std::size_t{4});
        QVERIFY(pageText(1).find("ґанок") != std::string::npos);
        QVERIFY(pageText(2).find("дім") != std::string::npos);
        QVERIFY(pageText(3).find("ґанок") != std::string::npos);
        QCOMPARE(pane->currentRow(), 4);
        // Each page went to the next file of the ring.
        QVERIFY(m_world->shown[0] != m_world->shown[1]);
        QVERIFY(m_world->shown[1] != m_world->shown[2]);

        // A mouse click on another row.
        QTableView* list = pane->wordList();
        // visualRect is in the coordinates of the viewport, so the click is sent to the viewport
        // and not to the table itself.
        const QRect rect = list->visualRect(list->model()->index(6, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(m_world->shown.size(), std::size_t{5});
        QVERIFY(pageText(4).find("яма") != std::string::npos);
        QVERIFY(m_world->errors.empty());
        // The composers' wait cursor stays on until the view reports the page.
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    // Keys on the list with row 3 selected: which row is selected after, and
    // whether a page was written for it.
    void keysOnTheList_data() {
        // Keys and modifiers travel as plain int, a type that QtTest columns take without
        // registration, and are cast back before use.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("keepsFocus");
        // The list has two columns, so Right may change the current cell, but the row stays and no
        // page may be written.
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 3 << false << true;
        QTest::newRow("Right, then Left") << int(Qt::Key_Left) << 0 << 3 << false << true;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 0 << true << true;
        // Row 7 is the last of the eight rows; plain End must reach it just as Ctrl+End does.
        QTest::newRow("End") << int(Qt::Key_End) << 0 << 7 << true << true;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << 7 << true
                                  << true;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << 3 << false << false;
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
        // set.
        QTest::newRow("Shift+Tab")
            << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 3 << false << false;
    }
    void keysOnTheList() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, row);
        QFETCH(bool, page);
        QFETCH(bool, keepsFocus);
        auto pane = makePane();
        pane->setRowState(3);
        QTableView* list = pane->wordList();
        QVERIFY(list->hasFocus());
        // Left is tried from the second column, so that it has a cell to move to inside row 3.
        if (key == Qt::Key_Left) QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(pane->currentRow(), row);
        // setRowState(3) has written one page already; a key that selects another row adds exactly
        // one, one that stays in the row adds none.
        QCOMPARE(m_world->shown.size(), std::size_t{page ? 2u : 1u});
        QCOMPARE(list->hasFocus(), keepsFocus);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void clickOnTheOtherCellOfTheSelectedRowWritesNoPage() {
        auto pane = makePane();
        pane->setRowState(3);
        QTableView* list = pane->wordList();
        // Each click after the first lands in the other cell from the one before, so the current
        // cell changes while the row does not. Pages must depend on the row alone.
        for (int column : {1, 0, 1}) {
            const QRect rect = list->visualRect(list->model()->index(3, column));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        }
        QCOMPARE(pane->currentRow(), 3);
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void typedLetterIsHandedOnAndTheListStays() {
        auto pane = makePane();
        pane->setRowState(3);
        QSignalSpy typed(pane.get(), &CTrGr::textTyped);
        // The text is given explicitly since keyClick can only send Latin-1 characters. An item
        // view by default searches its rows for typed text, which would jump to "яма" in row 6;
        // the pane must pass the letter on and stay at row 3.
        QTest::sendKeyEvent(QTest::Click, pane->wordList(), Qt::Key(0x042F), QStringLiteral("я"),
                            Qt::NoModifier);
        QCOMPARE(typed.size(), 1);
        QCOMPARE(typed.front().front().toString(), QStringLiteral("я"));
        QCOMPARE(pane->currentRow(), 3);
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void dictionarySwitch() {
        auto pane = makePane();
        pane->setRowState(3);  // ґава: a phraseology article, no synonyms
        QCOMPARE(m_world->shown.size(), std::size_t{1});

        // The current dictionary's button: nothing at all.
        QSignalSpy changed(pane.get(), &CTrGr::dictionaryChanged);
        pane->onDictionaryCommand(kelmar::ui::kCommandParadigm);
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        QCOMPARE(changed.count(), 0);
        QVERIFY(pane->isDictionaryChecked(kelmar::ui::kCommandParadigm));

        // Paradigm to synonyms on a row without synonyms: the empty page, next file.
        const int before = m_world->pages.counter();
        pane->onDictionaryCommand(kelmar::ui::kCommandSynonyms);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_world->mode == DictionaryMode::Synonyms);
        QVERIFY(pane->isDictionaryChecked(kelmar::ui::kCommandSynonyms));
        QVERIFY(!pane->isDictionaryChecked(kelmar::ui::kCommandParadigm));
        QCOMPARE(m_world->shown.size(), std::size_t{2});
        // The whole file is compared, so anything left of the previous article would show.
        QCOMPARE(pageText(1), kEmptyPage);
        QCOMPARE(m_world->pages.counter(), (before + 1) % 5);
        QCOMPARE(pane->currentRow(), 3);

        // The message may be evaluated even when the check passes, so errors[0] has to be guarded
        // against an empty list.
        QVERIFY2(m_world->errors.empty(),
                 m_world->errors.empty() ? "" : m_world->errors[0].c_str());
        // Transcription: made from the row number.
        pane->onDictionaryCommand(kelmar::ui::kCommandTranscription);
        QCOMPARE(m_world->shown.size(), std::size_t{3});
        QVERIFY(pageText(2).find("TR3") != std::string::npos);
        // The switch changes the dictionary, not the word: the article is still that of row 3.
        QCOMPARE(m_world->road.currentArticle(), 504);

        // Antonyms on a row with an antonym article: its stored article.
        pane->setRowState(2);
        pane->onDictionaryCommand(kelmar::ui::kCommandAntonyms);
        QVERIFY(kelmar::testing::readFile(m_world->shown.back()).find("буденність") !=
                std::string::npos);

        // An id that is no dictionary command changes nothing.
        const std::size_t pages = m_world->shown.size();
        pane->onDictionaryCommand(32777);
        QCOMPARE(m_world->shown.size(), pages);
        QVERIFY(m_world->errors.empty());
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void switchReselectsTheFirstRecordOfTheArticle() {
        auto pane = makePane();
        // The lookup goes by article number and stops at the first record that has it. Selecting
        // row 7 therefore leaves the record at row 6, and the switch below moves the selection
        // there too.
        pane->setRowState(7);  // ярмо shares article 507 with яма, row 6
        QCOMPARE(m_world->road.currentRecordRow(), 6);
        pane->onDictionaryCommand(kelmar::ui::kCommandTranscription);
        QCOMPARE(pane->currentRow(), 6);
        QVERIFY(m_world->lastPage().find("TR6") != std::string::npos);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void databaseErrorIsReportedAndEndsTheWaitCursor() {
        auto pane = makePane();
        // Records() is shared by the whole process, so closing the table reaches past this pane.
        // The slots that select rows after this one do so only once makePane has reset the world.
        kelmar::db::Records().CNom.Close();  // the re-query now fails
        pane->setRowState(2);
        QCOMPARE(m_world->errors.size(), std::size_t{1});
        QVERIFY(m_world->shown.empty());
        // No page will arrive whose loading could end the cursor, so the error path has to end it
        // itself.
        QVERIFY(!QGuiApplication::overrideCursor());
        m_world->errors.clear();
    }

    void aFailingDiskIsReportedOnceAndLeavesEmptyCells() {
        // Offsets of the full size (nothing read at the open), headwords from
        // a file whose reads fail (/proc/self/mem at an unmapped address).
        const std::string program = m_world->dir + "failing-disk/";
        std::filesystem::create_directories(program);
        std::string ind;
        // One 32-bit zero for each built-in row makes the offset file its full size, so the open
        // succeeds and the failure comes only when a headword is read.
        for (int i = 0; i < kelmar::index::kBuiltInRowCount; ++i) kelmar::testing::put32(ind, 0);
        kelmar::testing::writeFile(program + "rlist.ind", ind);
        // create_symlink throws if the link already exists, so this directory must not be left
        // over from an earlier run.
        std::filesystem::create_symlink("/proc/self/mem", program + "rlist.orf");
        kelmar::testing::writeFile(program + "tlist.ind", "");
        kelmar::testing::writeFile(program + "tlist.orf", "");
        kelmar::index::IndexFiles index;
        QVERIFY(index.Open(program, kelmar::index::IndexFiles::Locking::Shared));
        // A road of its own over the failing index; the records and the page files are still those
        // of the world.
        kelmar::render::LookupRoad road(index, kelmar::db::Records(), m_world->pages);
        std::vector<std::string> reports;
        // Collects the reports here and not in the world's error list. The model is declared after
        // the vector, so it is destroyed before the vector its callback writes to.
        kelmar::ui::HeadwordModel model(index, road, m_world->mode, [&](const std::exception& e) {
            reports.emplace_back(e.what());
        });
        model.setRows(index.rowCount());
        // Three paints ask 20 rows for two roles each, 120 failing requests, and still only one
        // report may come out.
        for (int paint = 0; paint < 3; ++paint) {
            for (int row = 0; row < 20; ++row) {
                // A failed read must give an invalid value and not throw, since a view calls
                // data() while it paints.
                QVERIFY(!model.data(model.index(row, 0)).isValid());
                QVERIFY(!model.data(model.index(row, 0), Qt::UserRole).isValid());
            }
            // Told after the paint, not inside it.
            if (paint == 0) QVERIFY(reports.empty());
            // Runs the event loop once, which delivers the report held back during the first
            // paint; the later rounds show that no second one follows.
            QCoreApplication::processEvents();
        }
        QCOMPARE(reports.size(), std::size_t{1});
        QVERIFY(reports[0].find("rlist.orf") != std::string::npos);
    }

    void switchBeforeAnySelectionProducesRowZero() {
        auto pane = makePane();
        pane->onDictionaryCommand(kelmar::ui::kCommandTranscription);
        // With no row selected there is no article to keep, so the switch falls back to row 0 and
        // writes its transcription.
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        QVERIFY(pageText(0).find("TR0") != std::string::npos);
        QCOMPARE(pane->currentRow(), 0);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void clearedRowIsSelectedAgain() {
        auto pane = makePane();
        pane->setRowState(5);
        pane->clearRowState(5);
        QCOMPARE(pane->currentRow(), -1);
        pane->setRowState(5);
        // Setting a selected row again writes nothing, so the second page proves that clearing
        // made the pane forget row 5.
        QCOMPARE(m_world->shown.size(), std::size_t{2});
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void storedFontSizeZeroIsEmptied() {
        // A reference to the settings the program itself uses, not a copy: what is set here is
        // what the pane reads, and what the pane changes is seen here.
        kelmar::StoredSettings& stored = kelmar::storedSettings();
        stored = {};
        stored.fontSize = QStringLiteral("0");
        m_world->context.storedListFont = &kelmar::StoredListFont;
        // The font of a pane that never had its first update. The QFont is copied out before the
        // temporary pane is destroyed at the end of the statement.
        const QFont before = CTrGr(m_world->context).wordList()->font();
        auto pane = makePane();
        // The pane writes back to the settings: a stored size of zero is replaced by an empty one,
        // and the list keeps its own font.
        QVERIFY(stored.fontSize.isEmpty());
        QCOMPARE(pane->wordList()->font(), before);
        pane.reset();

        stored.fontSize = QStringLiteral("12");
        stored.faceName = QStringLiteral("DejaVu Sans");
        pane = makePane();
        const int dpi = pane->wordList()->logicalDpiY();
        // Points become pixels at 72 to the inch: 12 points at 96 dpi are 12 * 96 / 72 = 16
        // pixels.
        QCOMPARE(pane->wordList()->font().pixelSize(), qRound(12.0 * dpi / 72.0));
        QCOMPARE(pane->wordList()->font().family(), QStringLiteral("DejaVu Sans"));
        // The context and the settings both outlive this slot, and later panes would otherwise get
        // the stored font.
        m_world->context.storedListFont = {};
        stored = {};
    }

    void hiddenFirstUpdateMeasuresColumnsWhenShown() {
        // As the frame does it: first update while hidden, layout at show.
        m_world->reset();
        CTrGr pane(m_world->context);
        // The pane has neither its final size nor a place on screen yet, so widths measured now
        // would be wrong. They must be those of the width 400 set afterwards.
        pane.initialUpdate();
        pane.resize(400, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTableView* list = pane.wordList();
        const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        QCOMPARE(list->columnWidth(0), list->contentsRect().width() - scrollBar - 23);
        // The right edge of the list has to meet that of the pane, with no gap left from the size
        // it had while hidden.
        QCOMPARE(list->x() + list->width(), 400);
        // Later resizing keeps the widths.
        const int width = list->columnWidth(0);
        pane.resize(600, 300);
        // The list is now 200 wider, but the columns were measured once and are not stretched
        // again.
        QCOMPARE(list->columnWidth(0), width);
    }

    void resizingKeepsTheListBesideTheTree() {
        auto pane = makePane();
        const int treeWidth = pane->alphabetTree()->width();
        const int listX = pane->wordList()->x();
        pane->resize(500, 321);
        QCOMPARE(pane->alphabetTree()->geometry(), QRect(0, 0, treeWidth, 321));
        // Only the list takes up a change of width. If it starts at x = 104, it becomes 500 - 104
        // = 396 wide, while both parts take the full height of 321.
        QCOMPARE(pane->wordList()->geometry(), QRect(listX, 0, 500 - listX, 321));
    }
};

QTEST_MAIN(WordListTest)
#include "ui_word_list_test.moc"

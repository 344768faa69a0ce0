// The alphabet tree over the full-size synthetic set of tavena-build (151973
// rows): the built-in letter positions, the scroll rule (row p - 2 on top) and
// what must not happen; a search and a selection on the full set.
#include <QTreeWidget>
#include <memory>

#include "index/word_list_pane.h"
#include "tests/gui/ui_fixture.h"

using kelmar::testing::UiWorld;
using kelmar::ui::CTrGr;

// Picks letters in the alphabet tree, or selects rows, and reads back the top row of the word
// list, the current row and the pages shown. One world and one pane live through the run and are
// never reset, so scroll position, selection and page count carry over between slots. The order
// therefore matters: the first slot expects an unscrolled list, and the letter tests that require
// no page must come before the first setRowState().
class LetterScrollTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<CTrGr> m_pane;

    // Number 0 is the root item; the letters are its children, counted from 1, so 2 is child(1),
    // Б.
    QTreeWidgetItem* letter(int number) const {
        QTreeWidgetItem* root = m_pane->alphabetTree()->topLevelItem(0);
        return number == 0 ? root : root->child(number - 1);
    }
    // Making the current item current again is no change to Qt, so a test that waits for a scroll
    // has to pick another letter than the pick before it.
    void pick(int number) { m_pane->alphabetTree()->setCurrentItem(letter(number)); }

private slots:
    void initTestCase() {
        m_world = std::make_unique<UiWorld>("ui_letter_scroll_test",
                                            UiWorld::Built{UI_SYNTHETIC_SET "/"});
        // The row numbers expected below hold for this set alone. A failed check here keeps QtTest
        // from running the test slots.
        QCOMPARE(m_world->index.rowCount(), 151973);
        m_pane = std::make_unique<CTrGr>(m_world->context);
        m_pane->resize(320, 480);
        m_pane->show();
        m_pane->initialUpdate();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
        QCOMPARE(m_pane->wordList()->model()->rowCount(), 151973);
    }
    void cleanupTestCase() {
        m_pane.reset();
        m_world.reset();
    }

    void letterBPutsRow4212OnTop() {
        QCOMPARE(m_pane->topRow(), 0);
        pick(2);  // Б, position 4214
        QCOMPARE(m_pane->topRow(), 4212);
        // Nothing selected, no page.
        QCOMPARE(m_pane->currentRow(), -1);
        QVERIFY(m_world->shown.empty());
        // Selecting a row can leave an override cursor, which later slots take down; picking a
        // letter must not put one up.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void everyLetterScrollsToItsPosition_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("top");
        // Each top is the letter's position less 2, here 150692 - 2. More than a thousand rows
        // follow, so the end of the list does not cut the scroll short. The rows jump down, up,
        // down and up again, which tries both directions.
        QTest::newRow("Я") << 33 << 150690;
        QTest::newRow("Ґ") << 5 << 27051;
        QTest::newRow("П") << 20 << 84095;
        QTest::newRow("И") << 11 << 46863;
    }
    void everyLetterScrollsToItsPosition() {
        QFETCH(int, number);
        QFETCH(int, top);
        pick(number);
        QCOMPARE(m_pane->topRow(), top);
    }

    void rootAndSoftSignChangeNothing() {
        // Starts from a place away from row 0, so that a wrong jump to the top would show.
        pick(3);  // В
        const int top = m_pane->topRow();
        QCOMPARE(top, 9960);
        pick(0);
        QCOMPARE(m_pane->topRow(), top);
        // Number 31 is Ь, with which no headword begins.
        pick(31);
        QCOMPARE(m_pane->topRow(), top);
        QVERIFY(m_world->shown.empty());
    }

    void letterALeavesTheTop() {
        // Leaves the top first; otherwise the 0 expected for А could be just the list not moving.
        pick(4);
        QVERIFY(m_pane->topRow() > 0);
        pick(1);  // А, position 0: p - 2 is before the first row
        QCOMPARE(m_pane->topRow(), 0);
        QVERIFY(m_world->shown.empty());
    }

    void firstWordOfALetterIsSelectedFromItsRecord() {
        // The search's road on the full set: the first Б headword is row 4214.
        const std::optional<int> row = m_world->road.SearchRow("\xE1");  // б
        QVERIFY(row.has_value());
        QCOMPARE(*row, 4214);
        // Puts one row above the target, so 4213 is on top. The selection that follows finds its
        // row in view and must not scroll.
        m_pane->scrollRowToTop(*row - 1);
        m_pane->setRowState(*row);
        QCOMPARE(m_pane->topRow(), 4213);
        // The first selection of the run, so the total is one page.
        QCOMPARE(m_world->shown.size(), std::size_t{1});
        QCOMPARE(m_world->road.currentRecordRow(), 4214);
        QCOMPARE(m_world->road.currentArticle(), m_world->index.ReadArticleNumber(4214));
        QVERIFY(m_world->errors.empty());
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    void aSelectedRowStaysSelectedAcrossScrolls() {
        m_pane->setRowState(5);
        // Counted after the selection, so a page caused by the letter alone would show as a
        // difference.
        const std::size_t pages = m_world->shown.size();
        pick(2);
        QCOMPARE(m_pane->currentRow(), 5);
        QCOMPARE(m_world->shown.size(), pages);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    // The switch re-selects the row where it is: the list stays where the
    // letter put it.
    void aDictionarySwitchDoesNotScrollToTheSelectedRow() {
        m_pane->setRowState(5);
        pick(20);  // П
        QCOMPARE(m_pane->topRow(), 84095);
        const std::size_t pages = m_world->shown.size();
        // The same row in another dictionary is a new page, hence one more, while the list stays
        // at 84095 with row 5 far out of view.
        m_pane->onDictionaryCommand(kelmar::ui::kCommandTranscription);
        QCOMPARE(m_world->shown.size(), pages + 1);
        QCOMPARE(m_pane->currentRow(), 5);
        QCOMPARE(m_pane->topRow(), 84095);
        m_pane->onDictionaryCommand(kelmar::ui::kCommandParadigm);
        QCOMPARE(m_pane->topRow(), 84095);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
};

// Makes the application object and runs the slots. The .moc include below is needed because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(LetterScrollTest)
#include "ui_letter_scroll_test.moc"

// The word list scrolled from top to bottom by Page Down on the full-size
// synthetic set: each key press moves the focus a page on (which selects the
// row and writes its page) and the list repaints; the time of each such frame
// is taken from the key press to the end of the repaint.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "index/word_list_pane.h"
#include "tests/gui/ui_fixture.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: list_scroll_bench SET-DIR/\n");
        return 2;
    }
    kelmar::testing::UiWorld world("list_scroll_bench", kelmar::testing::UiWorld::Built{argv[1]});
    kelmar::db::OpenParadigmSets(kelmar::db::Records());
    kelmar::ui::CTrGr pane(world.context);
    pane.resize(320, 720);
    pane.show();
    pane.initialUpdate();
    if (!QTest::qWaitForWindowExposed(&pane)) return 1;
    QTableView* list = pane.wordList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    QApplication::processEvents();

    std::vector<double> frames;
    QElapsedTimer clock;
    const int last = world.index.rowCount() - 1;
    while (pane.currentRow() < last && frames.size() < 20000) {
        clock.start();
        QTest::keyClick(list, Qt::Key_PageDown);
        list->viewport()->repaint();
        QApplication::processEvents();
        frames.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
    std::printf("page-down frames: %zu (to row %d)\n", frames.size(), pane.currentRow());
    std::printf("frame ms: median %.2f  p95 %.2f  p99 %.2f  max %.2f  over 50 ms: %ld\n", at(0.5),
                at(0.95), at(0.99), sorted.back(),
                static_cast<long>(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 50; })));
    return pane.currentRow() == last ? 0 : 1;
}

// Row selection in the whole program, on the full-size synthetic set under a
// display: the time from a row selection to its page loaded in the view
// (median, p95), and the resident memory after start and after 10,000
// selections. Prints one line per figure.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <random>

#include "app/kelmar_app.h"
#include "index/word_list_pane.h"
#include "tests/bench/app_rss.h"
#include "tests/gui/app_fixture.h"
#include "ui/kelmar_view.h"
#include "ui/main_frame.h"

using namespace kelmar;
using namespace kelmar::testing;

namespace {

// Waits for the view's next loadFinished; false after the timeout.
bool waitLoaded(QWebEngineView* view, int timeoutMs = 15000) {
    QEventLoop loop;
    bool loaded = false;
    auto c = QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&] {
        loaded = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return loaded;
}

double mib(long kb) { return kb / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    const int selections = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string dir = appTestDir("app_selection_bench");
    privateHome(dir);
    app::PrepareWebEngine();
    app::CKelmarApp app(argc, argv);
    if (!buildSynthetic(dir + "set", 151973)) return 1;
    StagedMachine machine(dir + "set/program/", dir + "set/cd/", dir + "tmp/");
    app::ProgramState state;
    app::Startup startup(state);
    startup.InitInstance();
    if (!startup.frame() || !machine.messages.empty()) return 1;
    QWebEngineView* view = startup.frame()->articleView();
    waitLoaded(view);  // k.htm
    QTest::qWait(500);
    const long rssStart = bench::treeRssKb(getpid());

    std::mt19937 random(1234);
    std::uniform_int_distribution<int> rows(0, state.index.rowCount() - 1);
    int last = -1;
    auto select = [&] {
        int row = rows(random);
        if (row == last) row = (row + 1) % state.index.rowCount();
        last = row;
        state.list->setRowState(row);
        return waitLoaded(view);
    };

    std::vector<double> latencies;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!select()) return 1;
        latencies.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    const long rssBefore = bench::treeRssKb(getpid());
    const long selfBefore = bench::processRssKb(getpid());
    int failed = 0;
    for (int i = 1; i <= selections; ++i) {
        failed += select() ? 0 : 1;
        // The trend tells a leak from caches that fill up and stay.
        if (i % 1000 == 0)
            std::printf(
                "after %d selections: program %.1f MiB, with the engine's processes %.1f MiB\n", i,
                mib(bench::processRssKb(getpid())), mib(bench::treeRssKb(getpid())));
    }
    QTest::qWait(500);
    const long rssAfter = bench::treeRssKb(getpid());
    const long selfAfter = bench::processRssKb(getpid());

    std::printf("selection_to_loaded_ms median %.2f p95 %.2f (300 selections)\n",
                latencies[latencies.size() / 2], latencies[latencies.size() * 95 / 100]);
    std::printf("rss_after_start_mib %.1f\n", mib(rssStart));
    std::printf("rss_before_selections_mib %.1f after_%d_selections_mib %.1f growth_mib %.1f%s\n",
                mib(rssBefore), selections, mib(rssAfter), mib(rssAfter - rssBefore),
                failed ? " (some loads timed out)" : "");
    std::printf("program_process_growth_mib %.1f (without the engine's child processes)\n",
                mib(selfAfter - selfBefore));
    startup.ExitInstance(0);
    return 0;
}

// The program's panes when their files fail under them: page files that
// cannot be written (a folder the program may not write to, a full disc) and
// the disc folder going away while the program runs. Errors are reported
// once, the view is not told to show anything, no wait cursor stays on.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <memory>

#include "index/search_bar.h"
#include "index/word_list_pane.h"
#include "tests/gui/ui_fixture.h"

using kelmar::testing::UiWorld;
using kelmar::ui::CTrGr;
namespace fs = std::filesystem;

namespace {

// The levels of the wait cursor now on (each "on" is one level).
int waitCursorLevels() {
    int levels = 0;
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
        ++levels;
    }
    for (int i = 0; i < levels; ++i) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return levels;
}

// Page files cannot be written: their names are taken by folders.
struct UnwritableRing {
    std::vector<fs::path> planted;
    explicit UnwritableRing(const fs::path& ring) {
        for (int i = 0; i < 5; ++i) {
            const fs::path p = ring / ("blk$0" + std::to_string(i) + ".tmp");
            fs::remove(p);
            fs::create_directory(p);
            planted.push_back(p);
        }
    }
    ~UnwritableRing() {
        for (const auto& p : planted) fs::remove(p);
    }
};

}  // namespace

class RobustnessGuiTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<CTrGr> m_pane;

    // Selects a row whose page cannot be written, and checks what stays.
    void expectReportedAndNothingShown(int row) {
        const std::size_t shown = m_world->shown.size();
        m_world->errors.clear();
        m_pane->setRowState(row);
        QCOMPARE(m_world->errors.size(), std::size_t(1));
        QVERIFY(!m_world->errors.front().empty());
        QCOMPARE(m_world->shown.size(), shown);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

private slots:
    void initTestCase() {
        m_world = std::make_unique<UiWorld>("robustness_gui_test");
        kelmar::db::OpenParadigmSets(kelmar::db::Records());
        m_pane = std::make_unique<CTrGr>(m_world->context);
        m_pane->resize(320, 480);
        m_pane->show();
        m_pane->initialUpdate();
        m_pane->setRowState(0);
        QCOMPARE(m_world->shown.size(), std::size_t(1));
        // No view here to end the composer's wait cursor.
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
    void cleanupTestCase() {
        m_pane.reset();
        m_world.reset();
    }

    void unwritableFolder() {
        const fs::path ring = m_world->pages.tempDir();
        // Root writes anywhere, so the ring's names are taken by folders instead.
        std::vector<fs::path> planted;
        if (::geteuid() == 0) {
            for (int i = 0; i < 5; ++i) {
                const fs::path p = ring / ("blk$0" + std::to_string(i) + ".tmp");
                fs::remove(p);
                fs::create_directory(p);
                planted.push_back(p);
            }
        } else {
            ::chmod(ring.c_str(), 0500);
        }
        expectReportedAndNothingShown(1);
        expectReportedAndNothingShown(2);
        for (const auto& p : planted) fs::remove(p);
        ::chmod(ring.c_str(), 0700);
        // Writable again: the next selection shows its page.
        const std::size_t shown = m_world->shown.size();
        m_pane->setRowState(3);
        QCOMPARE(m_world->shown.size(), shown + 1);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }

    // Each owner takes back its own level: the search's stays on while the
    // failed selection inside it is reported, and goes with the search.
    void waitCursorLevelsAcrossSearchSelectionAndError() {
        QVERIFY(!QGuiApplication::overrideCursor());
        std::vector<int> levelsAtReport;
        auto reportError = m_world->context.reportError;
        m_world->context.reportError = [&](const std::exception&) {
            levelsAtReport.push_back(waitCursorLevels());
        };
        kelmar::ui::CFindForm search(m_world->context);
        search.setWordList(m_pane.get());
        {
            UnwritableRing ring(m_world->pages.tempDir());
            search.searchBox()->setText(QStringLiteral("дім"));
            search.search();
            QCOMPARE(levelsAtReport, std::vector<int>{1});
            QCOMPARE(waitCursorLevels(), 0);
            // A selection of its own: nothing left on either.
            m_pane->setRowState(1);
            QCOMPARE(levelsAtReport, (std::vector<int>{1, 0}));
            QCOMPARE(waitCursorLevels(), 0);
        }
        m_world->context.reportError = reportError;
    }

    void fullDisc() {
        // Writes beyond zero bytes fail as on a full file system.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit none = old;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
        const std::size_t shown = m_world->shown.size();
        m_world->errors.clear();
        m_pane->setRowState(4);
        ::setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(m_world->errors.size(), std::size_t(1));
        QCOMPARE(m_world->shown.size(), shown);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void discFolderGoneWhileRunning() {
        // The database file, then the whole disc folder, go away under the program.
        fs::remove(m_world->cdRoot + kelmar::db::kDatabaseFileName);
        fs::remove_all(m_world->cdRoot);
        for (int command : {kelmar::ui::kCommandParadigm, kelmar::ui::kCommandTranscription,
                            kelmar::ui::kCommandPhraseology, kelmar::ui::kCommandSynonyms,
                            kelmar::ui::kCommandAntonyms}) {
            m_pane->onDictionaryCommand(command);
            for (int row = 0; row < 6; ++row) {
                m_world->errors.clear();
                const std::size_t shown = m_world->shown.size();
                m_pane->setRowState(row);
                // Either a page or one reported error; never both, never neither.
                QCOMPARE(m_world->shown.size() - shown + m_world->errors.size(), std::size_t(1));
                // No view here to end the composer's wait cursor.
                while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
            }
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RobustnessGuiTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "robustness_gui_test.moc"

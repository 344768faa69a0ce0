// The main window: menu, the toolbar of the five dictionaries, the status
// bar, and the three panes in two nested splitters (the search bar across
// the top; the word list and the article view below it). It wires panes and
// commands; the behaviour lives in the panes and the core.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QSplitter>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "index/pane_context.h"
#include "ui/history.h"

class QAction;
class QActionGroup;
class QLabel;
class QToolBar;

namespace kelmar::app {
struct ProgramState;
}

namespace kelmar::ui {

class CFindForm;
class CTrGr;
class CKelmarView;
class C3WaySplitterFrame;

// Command ids of the frame's menu and toolbar.
enum FrameCommand : int {
    kCmdExit = 57665,
    kCmdToolBar = 59392,
    kCmdStatusBar = 59393,
    kCmdAlwaysOnTop = 32777,
    kCmdSettings = 32778,
    kCmdHelp = 57667,
    kCmdAbout = 57664,
    kCmdBack = 32779,
    kCmdForward = 32780,
};

inline constexpr std::uint32_t kFrameInstanceMessage = 0x0400 + 35;

// A splitter whose active pane is the frame's active view, or else the
// window with the keyboard focus, whether or not that is one of its panes.
class CViewExSplitWnd : public QSplitter {
    Q_OBJECT
public:
    CViewExSplitWnd(Qt::Orientation orientation, C3WaySplitterFrame* frame, QWidget* parent);
    // The active pane; row/column are set (when given) only when the pane is
    // one of this splitter's own, else left alone.
    QWidget* GetActivePane(int* row = nullptr, int* column = nullptr) const;
    // Index of the pane holding w (w itself or a child), -1 when none.
    int paneIndexOf(const QWidget* w) const;

private:
    C3WaySplitterFrame* m_frame;
};

// Where start-up puts the frame: its outer rectangle (title bar and borders
// included) at the stored place, no larger than the available area and never
// smaller than the minimum tracking size, which counts the borders too.
struct FramePlacement {
    QRect frame;           // the outer rectangle
    QSize clientSize;      // the window inside its borders
    QSize clientMinimum;   // the minimum tracking size less the borders
    int fullScreenHeight;  // H: the client height of a full-screen window
};
// storedSize may be anything the settings hold (negative, seven digits); the
// stored position is kept as it is.
FramePlacement PlaceFrame(QPoint storedTopLeft, QSize storedSize, const QRect& available,
                          int screenWidth, const QMargins& frameMargins);

// What the frame asks of the application: the shell's settings, dialogs and
// message boxes come in only through these (the frame includes nothing of
// app/ but the program state it wires). Each may be empty: then it does nothing.
struct FrameHooks {
    std::function<void()> about;  // command 57664
    // Command 32778: runs the settings dialog modally over owner; the dialog's
    // font goes to applyListFont.
    std::function<void(QWidget* owner, std::function<void(const QFont&)> applyListFont)> settings;
    // Creation shows the splash window over the frame.
    std::function<void(QWidget* frame)> showSplash;
    // The stored word-list font (PaneContext::storedListFont).
    std::function<std::optional<QFont>(int logicalDpiY)> storedListFont;
    // Stores the settings with the frame's rectangle; the article view's
    // window calls it on its way out.
    std::function<void(const QWidget* frame)> storeSettings;
    // Errors of a handler; empty: a critical message box captioned "tavena".
    std::function<void(const std::exception&)> reportError;
    // The answer to the single-instance message and what a second request does.
    std::uint32_t instanceAnswer = 0;
};

class C3WaySplitterFrame : public QMainWindow {
    Q_OBJECT
public:
    // Creation: the panes (client area), toolbar, status bar, then the splash.
    // The frame stays hidden. state must outlive the frame, with its index
    // files open, its page-file ring and its lookup road made.
    C3WaySplitterFrame(app::ProgramState& state, FrameHooks hooks, QWidget* parent = nullptr);
    // Destroys the article view first (it stores the settings), then the rest.
    ~C3WaySplitterFrame() override;

    // The panes' first updates, in the order search bar, word list, article
    // view; then the list and view references are set.
    void initialUpdate();

    // The minimum tracking size of the frame for a screen of width W,
    // full-screen client height H.
    static QSize MinimumTrackSize(int screenWidth, int screenHeight);

    // Places the frame at the stored rectangle (PlaceFrame), and again once
    // the window manager has told the frame's extents; H follows them.
    void placeFrame(QPoint storedTopLeft, QSize storedSize);

    // Runs a command of the menu, the toolbar or the keys; unknown ids: nothing.
    void onCommand(int commandId);
    // Message 0x423 gives the answer value; anything else 0. Changes nothing.
    std::uint32_t onInstanceMessage(std::uint32_t message, std::uint32_t wParam,
                                    std::uint32_t lParam);

    bool alwaysOnTop() const { return m_alwaysOnTop; }
    QAction* commandAction(int commandId) const;
    QToolBar* dictionaryBar() const { return m_toolBar; }
    CFindForm* searchBar() const { return m_search; }
    CTrGr* wordListPane() const { return m_list; }
    CKelmarView* articleView() const { return m_view; }
    CViewExSplitWnd* outerSplitter() const { return m_outer; }
    CViewExSplitWnd* innerSplitter() const { return m_inner; }
    // The help page path: programDir + "info.htm", or the current directory,
    // '/' and "info.htm" when programDir is empty.
    std::string helpPath() const;
    // Next (F6) and previous (Shift+F6) pane of the splitter holding the active pane.
    void activateNextPane(bool previous);
    // The status-bar indicator texts now shown ("CAP", "NUM", "SCRL" or empty).
    QString indicatorText(int which) const;
    // The pages shown in this run, for Back and Forward (commands 32779, 32780).
    const History& history() const { return m_history; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPanes();
    void createMenu();
    void createToolBar();
    void createStatusBar();
    void createKeys();
    void refreshDictionaryButtons();
    void refreshIndicators();
    void toggleAlwaysOnTop();
    void help();
    void openSettings();
    void report(const std::exception& error);
    QAction* addCommand(QMenu* menu, int id, const char* text, const char* prompt);
    void installWebFonts();
    void applyPlacement();
    void placeOnceFramed();
    // Back and Forward: the step's headword shown in its dictionary as a
    // selection shows it; the pages it makes are no new steps.
    void recordStep();
    void moveInHistory(bool back);
    void refreshHistoryCommands();
    // A unit of the search bar's list: its headword in the phraseology
    // dictionary, the unit opened.
    void showUnit(int row, int place);

    app::ProgramState& m_state;
    FrameHooks m_hooks;
    std::unique_ptr<PaneContext> m_context;
    CViewExSplitWnd* m_outer = nullptr;
    CViewExSplitWnd* m_inner = nullptr;
    CFindForm* m_search = nullptr;
    CTrGr* m_list = nullptr;
    CKelmarView* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_indicators[3] = {nullptr, nullptr, nullptr};
    std::map<int, QAction*> m_actions;
    int m_alwaysOnTop = 0;
    // The stored rectangle, until the frame's extents are known and applied.
    bool m_placementPending = false;
    QPoint m_storedTopLeft;
    QSize m_storedSize;
    QMargins m_placedMargins;
    int m_placements = 0;
    History m_history;
    bool m_replaying = false;
    // A unit asked for from the search list, waiting for its page (one at most).
    QMetaObject::Connection m_unitOpening;
};

}  // namespace kelmar::ui

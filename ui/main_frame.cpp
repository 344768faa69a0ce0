#include "ui/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWindow>

#include "app/program_state.h"
#include "index/search_bar.h"
#include "index/word_list_pane.h"
#include "platform/platform.h"
#include "ui/kelmar_view.h"

namespace kelmar::ui {
namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// text is the button's caption, tooltip gets the shortcut appended in createToolBar, and prompt
// becomes the status bar text.
struct DictionaryButton {
    int id;
    const char* text;
    const char* tooltip;
    const char* prompt;
};
// The order here is the order on the tool bar and also decides the shortcuts: the first entry gets
// Ctrl+1, the fifth Ctrl+5.
constexpr DictionaryButton kDictionaryButtons[] = {
    {kCommandParadigm, "Парадигма", "Парадигма слова", "Парадигматичний словник"},
    {kCommandTranscription, "Транскрипція", "Транскрипція слова", "Транскрипція"},
    {kCommandPhraseology, "Фразеологія", "Фразеологізми", "Фразеологічний словник"},
    {kCommandSynonyms, "Синонімія", "Синонімія слова", "Словник синонімів"},
    {kCommandAntonyms, "Антонімія", "Антонімія слова", "Словник антонімів"},
};

// The order must match the array of lock states in refreshIndicators and the object names in
// createStatusBar, since all three share one index.
constexpr const char* kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};

constexpr int kSearchRowHeight = 45;
constexpr int kButtonWidth = 97;

// The widget of a pane that takes the keyboard when the pane is activated.
QWidget* focusTarget(QWidget* pane) {
    if (auto* list = qobject_cast<CTrGr*>(pane)) return list->wordList();
    if (auto* search = qobject_cast<CFindForm*>(pane)) return search->searchBox();
    return pane;
}

}  // namespace

CViewExSplitWnd::CViewExSplitWnd(Qt::Orientation orientation, C3WaySplitterFrame* frame,
                                 QWidget* parent)
    : QSplitter(orientation, parent), m_frame(frame) {
    // Keeps a pane from being dragged down to nothing; it stops at its minimum size.
    setChildrenCollapsible(false);
}

// Finds the pane that is w or contains it at any depth. A widget inside the word list therefore
// gives 0 for the inner splitter and 1 for the outer one, where the inner splitter itself is the
// pane. Null or a widget from elsewhere gives -1.
int CViewExSplitWnd::paneIndexOf(const QWidget* w) const {
    for (int i = 0; i < count(); ++i) {
        const QWidget* pane = widget(i);
        if (w && (w == pane || pane->isAncestorOf(w))) return i;
    }
    return -1;
}

QWidget* CViewExSplitWnd::GetActivePane(int* row, int* column) const {
    // Qt knows no active view: the focus widget stands for it, so both
    // splitters agree on one active pane.
    QWidget* active = QApplication::focusWidget();
    // Focus in another window, such as a dialog, counts as no active pane.
    if (active && !m_frame->isAncestorOf(active)) active = nullptr;
    const int index = paneIndexOf(active);
    // row and column are written only when the focus lies in this splitter, so a caller should set
    // them beforehand. The return value is the focused widget itself, which may be deep inside a
    // pane.
    if (index >= 0) {
        const bool vertical = orientation() == Qt::Vertical;
        if (row) *row = vertical ? index : 0;
        if (column) *column = vertical ? 0 : index;
    }
    return active;
}

// The order matters: the tool bar reads its checked state from the word list, so the panes come
// first. The application-wide event filter goes in after the parts it touches exist.
C3WaySplitterFrame::C3WaySplitterFrame(app::ProgramState& state, FrameHooks hooks, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("mainFrame"));
    createPanes();
    createMenu();
    createToolBar();
    createStatusBar();
    createKeys();
    qApp->installEventFilter(this);
    if (m_hooks.showSplash) m_hooks.showSplash(this);
    m_alwaysOnTop = 0;
}

C3WaySplitterFrame::~C3WaySplitterFrame() {
    // The filter goes before anything is taken down, so that events sent during destruction no
    // longer reach eventFilter.
    qApp->removeEventFilter(this);
    // The view goes first: its destruction stores the settings, which need
    // the whole frame still standing.
    if (m_state.pages) m_state.pages->setView({});
    // The shared pointers are cleared before the widgets they name are deleted. m_outer is deleted
    // by hand because the base class would delete its children only after the members, m_context
    // among them, are gone.
    m_state.view = nullptr;
    delete m_view;
    m_view = nullptr;
    m_state.list = nullptr;
    // The panes use the context to the end, so they go before it does.
    delete m_outer;
    m_outer = nullptr;
}

void C3WaySplitterFrame::createPanes() {
    m_context = std::make_unique<PaneContext>(PaneContext{
        .index = m_state.index,
        .road = *m_state.road,
        .records = *m_state.records,
        .mode = m_state.mode,
        .cdRoot = m_state.cdRoot,
        .storedListFont = m_hooks.storedListFont,
        .reportError = m_hooks.reportError,
        .writeSettings =
            [this] {
                if (m_hooks.storeSettings) m_hooks.storeSettings(this);
            },
    });

    m_outer = new CViewExSplitWnd(Qt::Vertical, this, this);
    m_outer->setObjectName(QStringLiteral("outerSplitter"));
    m_search = new CFindForm(*m_context, m_outer);
    m_inner = new CViewExSplitWnd(Qt::Horizontal, this, m_outer);
    m_inner->setObjectName(QStringLiteral("innerSplitter"));
    m_list = new CTrGr(*m_context, m_inner);
    m_view = new CKelmarView(*m_context, m_inner);
    m_outer->addWidget(m_search);
    m_outer->addWidget(m_inner);
    m_inner->addWidget(m_list);
    m_inner->addWidget(m_view);
    // Static splitters: the first pane keeps its size, the last takes the rest.
    m_outer->setStretchFactor(0, 0);
    m_outer->setStretchFactor(1, 1);
    m_inner->setStretchFactor(0, 0);
    m_inner->setStretchFactor(1, 1);
    const int rest = std::max(0, m_state.screenHeight - kSearchRowHeight);
    m_outer->setSizes({kSearchRowHeight, rest});
    const int listWidth = m_state.screenWidth / 3;
    m_inner->setSizes({listWidth, std::max(0, m_state.screenWidth - listWidth)});
    setCentralWidget(m_outer);
    installWebFonts();

    m_search->setWordList(m_list);
    m_view->setWordList(m_list);
    connect(m_list, &CTrGr::settingsRequested, this, &C3WaySplitterFrame::openSettings);
    connect(m_search, &CFindForm::settingsRequested, this, &C3WaySplitterFrame::openSettings);
    connect(m_list, &CTrGr::textTyped, m_search, &CFindForm::takeTypedText);
    connect(m_view, &CKelmarView::searchRequested, m_search, &CFindForm::searchFor);
    // Where the keyboard is always shows: a frame round the control with the
    // focus (the default button and the web view draw none of their own).
    auto* focusFrame = new QFocusFrame(this);
    focusFrame->setObjectName(QStringLiteral("focusFrame"));
    connect(qApp, &QApplication::focusChanged, focusFrame,
            [this, focusFrame](QWidget*, QWidget* now) {
                QWidget* target = now && m_view && m_view->isAncestorOf(now) ? m_view : now;
                focusFrame->setWidget(target && isAncestorOf(target) ? target : nullptr);
            });
    connect(m_list, &CTrGr::dictionaryChanged, this, &C3WaySplitterFrame::refreshDictionaryButtons);
    connect(m_search, &CFindForm::formIndexMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    connect(m_search, &CFindForm::unitRequested, this, &C3WaySplitterFrame::showUnit);
}

void C3WaySplitterFrame::installWebFonts() {
    // Has to run before the first page is loaded, because the font rules are inserted by a script
    // that runs when a document is created.
    m_view->installWebFonts(platform::platform().fonts->webFontFaces());
}

// Creates the action, files it in m_actions under its id and routes it to onCommand. menu may be
// null, as for the tool bar buttons, which are placed by the caller. An id must be used once only,
// since a second action would replace the first in the map.
QAction* C3WaySplitterFrame::addCommand(QMenu* menu, int id, const char* text, const char* prompt) {
    auto* action = new QAction(u8(text), this);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    action->setStatusTip(u8(prompt));
    if (menu) menu->addAction(action);
    m_actions[id] = action;
    // triggered fires when the user picks the action but not on setChecked, so the refresh methods
    // can set check marks without starting a command.
    connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
    return action;
}

void C3WaySplitterFrame::createMenu() {
    QMenu* file = menuBar()->addMenu(u8("&Файл"));
    // The menu begins with its separator; Qt would hide a leading one.
    file->setSeparatorsCollapsible(false);
    // A separator at the very top would lie on the menu's frame and vanish
    // into it: a little room above it.
    file->setContentsMargins(0, 3, 0, 0);
    file->addSeparator();
    addCommand(file, kCmdExit, "Вихід", "Вихід з програми");
    QMenu* view = menuBar()->addMenu(u8("&Вигляд"));
    addCommand(view, kCmdToolBar, "&Панель інструментів",
               "Показати або сховати панель інструментів")
        ->setCheckable(true);
    addCommand(view, kCmdStatusBar, "&Строка стану", "Показати або сховати строку стану")
        ->setCheckable(true);
    addCommand(view, kCmdAlwaysOnTop, "Зверху", "Завжди зверху")->setCheckable(true);
    addCommand(view, kCmdSettings, "&Настроювання", "Настроювання параметрів");
    view->addSeparator();
    const std::pair<int, QKeySequence> historyKeys[] = {
        {kCmdBack, QKeySequence(Qt::ALT | Qt::Key_Left)},
        {kCmdForward, QKeySequence(Qt::ALT | Qt::Key_Right)}};
    addCommand(view, kCmdBack, "Назад", "Попередня сторінка");
    addCommand(view, kCmdForward, "Вперед", "Наступна сторінка");
    for (const auto& [id, key] : historyKeys) {
        m_actions[id]->setShortcut(key);
        // The keys are the window's, the menu shown or not.
        addAction(m_actions[id]);
    }
    refreshHistoryCommands();
    QMenu* help = menuBar()->addMenu(u8("&Допомога"));
    addCommand(help, kCmdHelp, "Довідка", "Довідка про програму");
    help->addSeparator();
    addCommand(help, kCmdAbout, "&Про програму", "Інформація про програму");
    for (QMenu* menu : {file, view, help}) menu->setToolTipsVisible(false);
    // The framework checks the bar items while the bars are shown.
    connect(view, &QMenu::aboutToShow, this, [this] {
        m_actions[kCmdToolBar]->setChecked(m_toolBar->isVisible());
        m_actions[kCmdStatusBar]->setChecked(statusBar()->isVisible());
        m_actions[kCmdAlwaysOnTop]->setChecked(m_alwaysOnTop == 1);
    });
}

void C3WaySplitterFrame::createToolBar() {
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setMovable(true);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setStyleSheet(
        QStringLiteral("QToolButton{color:#000080;min-width:%1px;}").arg(kButtonWidth));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    int number = 0;
    for (const DictionaryButton& b : kDictionaryButtons) {
        QAction* action = addCommand(nullptr, b.id, b.text, b.prompt);
        action->setCheckable(true);
        // Ctrl+1 ... Ctrl+5 press the buttons; the tooltip tells the key.
        const QKeySequence key(Qt::CTRL | Qt::Key(Qt::Key_1 + number++));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(u8(b.tooltip), key.toString(QKeySequence::NativeText)));
        group->addAction(action);
        m_toolBar->addAction(action);
        // The keys are the window's, whether the bar is shown or not.
        addAction(action);
    }
    refreshDictionaryButtons();
}

void C3WaySplitterFrame::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    static const char* const kNames[3] = {"indicatorCaps", "indicatorNum", "indicatorScroll"};
    for (int i = 0; i < 3; ++i) {
        m_indicators[i] = new QLabel(bar);
        m_indicators[i]->setObjectName(QString::fromLatin1(kNames[i]));
        // All three labels take the width of "SCRL" plus 8 pixels, so the bar does not shift when
        // an indicator goes blank or lights up.
        m_indicators[i]->setMinimumWidth(
            m_indicators[i]->fontMetrics().horizontalAdvance(QString::fromLatin1("SCRL")) + 8);
        m_indicators[i]->setAlignment(Qt::AlignCenter);
        // Permanent widgets stay visible while showMessage puts a text in the bar.
        bar->addPermanentWidget(m_indicators[i]);
    }
    bar->showMessage(QStringLiteral(" "));
    refreshIndicators();
}

void C3WaySplitterFrame::createKeys() {
    struct Key {
        QKeySequence sequence;
        std::function<void()> run;
    };
    // m_view is tested because the destructor sets it to null.
    auto copy = [this] {
        if (m_view) m_view->triggerPageAction(QWebEnginePage::Copy);
    };
    const Key keys[] = {
        {QKeySequence(Qt::Key_F6), [this] { activateNextPane(false); }},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { activateNextPane(true); }},
        {QKeySequence(Qt::CTRL | Qt::Key_C), copy},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), copy},
        // Bound to commands nobody handles: the keys are taken and do nothing.
        {QKeySequence(Qt::CTRL | Qt::Key_Z), {}},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), {}},
        {QKeySequence(Qt::CTRL | Qt::Key_X), {}},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), {}},
        {QKeySequence(Qt::CTRL | Qt::Key_V), {}},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), {}},
        {QKeySequence(Qt::Key_F1), {}},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), {}},
        {QKeySequence(Qt::CTRL | Qt::Key_N), {}},
        {QKeySequence(Qt::CTRL | Qt::Key_O), {}},
        {QKeySequence(Qt::CTRL | Qt::Key_S), {}},
    };
    // An entry with an empty function still gets its action, so the shortcut is consumed without
    // effect. addAction on the window is what makes these shortcuts work, as the actions belong to
    // no menu or tool bar.
    for (const Key& key : keys) {
        auto* action = new QAction(this);
        action->setShortcut(key.sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        if (key.run) connect(action, &QAction::triggered, this, key.run);
        addAction(action);
    }
}

void C3WaySplitterFrame::initialUpdate() {
    m_search->initialUpdate();
    try {
        m_list->initialUpdate();
        // The form index is opened, or built at idle time, once the data opened.
        m_search->startFormIndex(m_state.programDir.empty() ? "./" : m_state.programDir);
        m_search->startWordAids();
    } catch (const std::exception& e) {
        // A database that cannot be opened is reported here, once; the
        // program goes on with an empty article view.
        report(e);
    }
    m_state.list = m_list;
    m_view->initialUpdate();
    m_state.view = m_view;
    CKelmarView* view = m_view;
    m_state.pages->setView([this, view](const std::string& path) {
        view->Navigate(path);
        recordStep();
    });
    refreshDictionaryButtons();
    // The keyboard starts in the search box (once the splash has gone).
    m_search->searchBox()->setFocus(Qt::OtherFocusReason);
}

// Above 640 pixels of width the minimum is three quarters of the width and seven tenths of the
// height, dividing first: 1024 by 768 gives 768 by 532. At 640 or less the full size is the
// minimum.
QSize C3WaySplitterFrame::MinimumTrackSize(int w, int h) {
    if (w > 640) return QSize((w / 4) * 3, (h / 10) * 7);
    return QSize(w, h);
}

// Works out outer and inner sizes without touching a window. With an available area of 1024 by
// 740, screenWidth 1024 and margins of 4 left, right and bottom and 24 on top, fullScreenHeight is
// 712 and the minimum 768 by 497. A stored size of 2000 by 300 then becomes a frame of 1024 by 497
// with 1016 by 469 inside.
FramePlacement PlaceFrame(QPoint storedTopLeft, QSize storedSize, const QRect& available,
                          int screenWidth, const QMargins& m) {
    FramePlacement p;
    p.fullScreenHeight = std::max(0, available.height() - m.top() - m.bottom());
    const QSize minimum = C3WaySplitterFrame::MinimumTrackSize(screenWidth, p.fullScreenHeight);
    // A size beyond the screen would make a window the display cannot hold;
    // the minimum wins where the two disagree.
    const QSize size = storedSize.boundedTo(available.size()).expandedTo(minimum);
    // The stored corner is taken as it is; only the size is adjusted.
    p.frame = QRect(storedTopLeft, size);
    const QSize borders(m.left() + m.right(), m.top() + m.bottom());
    // Borders larger than the frame would give negative sizes, so both results stop at zero.
    p.clientSize = (size - borders).expandedTo(QSize(0, 0));
    p.clientMinimum = (minimum - borders).expandedTo(QSize(0, 0));
    return p;
}

// Stores the wish and applies it at once with whatever margins are known. The pending flag keeps
// the later corrections going, since the real extents may arrive only after the window is shown.
void C3WaySplitterFrame::placeFrame(QPoint storedTopLeft, QSize storedSize) {
    m_storedTopLeft = storedTopLeft;
    m_storedSize = storedSize;
    m_placementPending = true;
    applyPlacement();
}

namespace {

// While the window manager reparents the window, the extents read from the
// window tree can be nonsense for a moment (negative, or most of the screen).
bool plausibleExtents(const QMargins& m, const QRect& available) {
    // On an available width of 1024, left and right together must stay below 256. All-zero margins
    // pass this test, so placeOnceFramed checks for them separately.
    return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 &&
           m.left() + m.right() < available.width() / 4 &&
           m.top() + m.bottom() < available.height() / 4;
}

// With no screen at all, the widget's own size stands in for the available area.
QRect availableArea(const QWidget* w) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(), w->size());
}

}  // namespace

void C3WaySplitterFrame::placeOnceFramed() {
    // Several calls can be queued before the first one runs; those that arrive after the placement
    // has settled stop here.
    if (!m_placementPending || !windowHandle()) return;
    const QRect available = availableArea(this);
    const QMargins margins = windowHandle()->frameMargins();
    // No frame yet, or a passing false value: wait for the next window event without using up a
    // try.
    if (margins.isNull() || !plausibleExtents(margins, available)) return;
    const FramePlacement p =
        PlaceFrame(m_storedTopLeft, m_storedSize, available, m_state.screenWidth, margins);
    // Both conditions are needed. The position may match by chance while the inner size was worked
    // out from older margins.
    if (margins == m_placedMargins && frameGeometry() == p.frame) {
        m_placementPending = false;  // framed and in place: the user's from now on
        return;
    }
    // A move made while the window manager was still framing the window can
    // land by the old extents; a few more tries, never a fight.
    constexpr int kMaxPlacements = 8;
    // Tries are counted up to 8; after that the window stays where it is and further moves are
    // left alone.
    if (++m_placements <= kMaxPlacements)
        applyPlacement();
    else
        m_placementPending = false;
}

void C3WaySplitterFrame::applyPlacement() {
    const QRect available = availableArea(this);
    // Before the native window exists there are no margins to read, and unbelievable ones count as
    // zero too; the frame is then treated as having no borders until a later pass.
    QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!plausibleExtents(margins, available)) margins = QMargins();
    const FramePlacement p =
        PlaceFrame(m_storedTopLeft, m_storedSize, available, m_state.screenWidth, margins);
    // The usable height depends on the margins, so the shared value is renewed on each pass.
    m_state.screenHeight = p.fullScreenHeight;
    // Qt's minimum size excludes the frame, hence the client measure. It is set before resize so
    // that the new size is judged by the new minimum.
    setMinimumSize(p.clientMinimum);
    // A window's move() places its frame; resize() sizes what is inside it.
    move(p.frame.topLeft());
    resize(p.clientSize);
    // Remembered so that placeOnceFramed can tell whether this pass already used the final
    // margins.
    m_placedMargins = margins;
}

QAction* C3WaySplitterFrame::commandAction(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void C3WaySplitterFrame::onCommand(int id) {
    try {
        switch (id) {
            case kCmdExit:
                close();
                return;
            case kCmdToolBar:
                m_toolBar->setVisible(!m_toolBar->isVisible());
                break;
            case kCmdStatusBar:
                statusBar()->setVisible(!statusBar()->isVisible());
                break;
            case kCmdAlwaysOnTop:
                toggleAlwaysOnTop();
                break;
            case kCmdSettings:
                openSettings();
                break;
            case kCmdHelp:
                help();
                break;
            case kCmdAbout:
                if (m_hooks.about) m_hooks.about();
                break;
            case kCmdBack:
            case kCmdForward:
                moveInHistory(id == kCmdBack);
                break;
            default:
                m_list->onDictionaryCommand(id);  // other ids: nothing
                break;
        }
    } catch (const std::exception& e) {
        report(e);
    }
    m_actions[kCmdToolBar]->setChecked(m_toolBar->isVisible());
    m_actions[kCmdStatusBar]->setChecked(statusBar()->isVisible());
    refreshDictionaryButtons();
}

std::uint32_t C3WaySplitterFrame::onInstanceMessage(std::uint32_t message, std::uint32_t,
                                                    std::uint32_t) {
    // Other messages get 0, and the two further parameters play no part in the answer.
    return message == kFrameInstanceMessage ? m_hooks.instanceAnswer : 0;
}

void C3WaySplitterFrame::refreshDictionaryButtons() {
    // Does nothing as long as there is no list to ask.
    if (!m_list) return;
    for (const DictionaryButton& b : kDictionaryButtons)
        if (QAction* a = commandAction(b.id)) a->setChecked(m_list->isDictionaryChecked(b.id));
}

void C3WaySplitterFrame::refreshIndicators() {
    const platform::LockIndicators locks = platform::platform().keyboard->lockIndicators();
    const bool on[3] = {locks.caps, locks.num, locks.scroll};
    // When the platform cannot tell the lock states, all three labels are blank, the same as when
    // the locks are off.
    for (int i = 0; i < 3; ++i)
        if (m_indicators[i])
            m_indicators[i]->setText(locks.known && on[i] ? QString::fromLatin1(kIndicatorTexts[i])
                                                          : QString());
}

// An index outside 0..2, or a label not yet created, gives an empty string.
QString C3WaySplitterFrame::indicatorText(int which) const {
    return which >= 0 && which < 3 && m_indicators[which] ? m_indicators[which]->text() : QString();
}

void C3WaySplitterFrame::toggleAlwaysOnTop() {
    // Any value other than 0 turns to 0, so the field holds 0 or 1 after this.
    m_alwaysOnTop = m_alwaysOnTop ? 0 : 1;
    const bool on = m_alwaysOnTop == 1;
    // Through the native window, so the frame is neither hidden, moved nor resized.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
    m_actions[kCmdAlwaysOnTop]->setChecked(on);
}

std::string C3WaySplitterFrame::helpPath() const {
    // programDir is joined without a separator and so must end in one; the current path comes
    // without it, hence the slash below.
    if (!m_state.programDir.empty()) return m_state.programDir + "info.htm";
    return QDir::currentPath().toStdString() + "/info.htm";
}

void C3WaySplitterFrame::help() {
    // The current headword's row loses its focused state, so choosing it
    // again after the help page produces its article anew.
    if (m_state.road) {
        // A negative row means there is no current record, and nothing is cleared.
        const int row = m_state.road->currentRecordRow();
        if (row >= 0) m_list->clearRowState(row);
    }
    // m_state.view is set at the end of initialUpdate, so before that no help page is shown.
    if (m_state.view) m_view->Navigate(helpPath());
}

void C3WaySplitterFrame::openSettings() {
    // The dialog's font takes the start-up font's road, row height included.
    CTrGr* list = m_list;
    // The callback lets the settings hook apply a font straight to the list. It holds a plain
    // pointer, so it must not be kept beyond the life of the frame. Without a hook nothing opens.
    if (m_hooks.settings)
        m_hooks.settings(this, [list](const QFont& font) { list->applyListFont(font); });
}

void C3WaySplitterFrame::report(const std::exception& error) { ReportError(*m_context, error); }

void C3WaySplitterFrame::activateNextPane(bool previous) {
    // The inner splitter is asked first because the outer one would also claim a widget inside it.
    // From the search box the step leads to the inner splitter and so to the list; from there F6
    // alternates between list and article view.
    QWidget* active = m_inner->GetActivePane();
    CViewExSplitWnd* splitter = m_inner->paneIndexOf(active) >= 0 ? m_inner : m_outer;
    const int index = splitter->paneIndexOf(active);
    const int count = splitter->count();
    // Going back adds count - 1 rather than subtracting 1, which keeps the remainder non-negative:
    // with two panes, index 0 leads to 1. With no active pane the first one is taken.
    int next = index < 0 ? 0 : (index + (previous ? count - 1 : 1)) % count;
    QWidget* pane = splitter->widget(next);
    // A splitter standing as a pane hands the activation to its first pane.
    while (auto* nested = qobject_cast<CViewExSplitWnd*>(pane)) pane = nested->widget(0);
    if (QWidget* target = focusTarget(pane)) target->setFocus(Qt::OtherFocusReason);
}

bool C3WaySplitterFrame::event(QEvent* event) {
    // Handled here instead of in the base class, which would show an empty tip as an empty
    // message; returning true ends the event's way.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Idle, the message pane shows one blank.
        statusBar()->showMessage(tip.isEmpty() ? QStringLiteral(" ") : tip);
        return true;
    }
    return QMainWindow::event(event);
}

bool C3WaySplitterFrame::eventFilter(QObject* watched, QEvent* event) {
    // Once per key, where it first arrives: the native window.
    const QEvent::Type type = event->type();
    // The mouse's back and forward buttons, anywhere in the frame.
    if (type == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            onCommand(button == Qt::BackButton ? kCmdBack : kCmdForward);
            return true;
        }
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType())
        refreshIndicators();
    else if (type == QEvent::WindowActivate && watched == this)
        refreshIndicators();
    // The window manager tells the frame's extents when it has framed the
    // window; the placement is redone then, after the window has taken note.
    if (m_placementPending && watched == windowHandle() &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose))
        QMetaObject::invokeMethod(this, &C3WaySplitterFrame::placeOnceFramed, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void C3WaySplitterFrame::recordStep() {
    if (m_replaying || !m_list) return;
    const int row =
        m_list->currentRow() >= 0 ? m_list->currentRow() : m_context->road.currentRecordRow();
    if (row < 0) return;
    m_history.record({row, m_context->mode});
    refreshHistoryCommands();
}

void C3WaySplitterFrame::refreshHistoryCommands() {
    if (QAction* a = commandAction(kCmdBack)) a->setEnabled(m_history.canGoBack());
    if (QAction* a = commandAction(kCmdForward)) a->setEnabled(m_history.canGoForward());
}

void C3WaySplitterFrame::moveInHistory(bool back) {
    const std::optional<HistoryStep> step = back ? m_history.back() : m_history.forward();
    if (!step) return;
    m_replaying = true;
    try {
        // The row first, in the dictionary shown; then the dictionary, whose
        // switch shows the row in it.
        m_list->scrollRowToTop(step->row - 1);
        m_list->setRowState(step->row);
        if (step->mode != m_context->mode)
            for (const DictionaryButton& b : kDictionaryButtons) {
                render::DictionaryMode mode;
                if (DictionaryOfCommand(b.id, mode) && mode == step->mode)
                    m_list->onDictionaryCommand(b.id);
            }
    } catch (...) {
        m_replaying = false;
        throw;
    }
    m_replaying = false;
    refreshHistoryCommands();
}

void C3WaySplitterFrame::showUnit(int row, int place) {
    // Units are numbered from 2 in the page's script.
    const QString open = QStringLiteral(
                             "(function(){var d=document.getElementById('div%1');"
                             "if(!d)return false;MakeT(%1);d.scrollIntoView();return true;})()")
                             .arg(place + 2);
    const bool shown =
        m_list->currentRow() == row && m_context->mode == render::DictionaryMode::Phraseology;
    if (!shown) {
        // The row, then the dictionary: only the last page is a step of its own.
        const bool switching = m_context->mode != render::DictionaryMode::Phraseology;
        m_replaying = switching;
        m_list->scrollRowToTop(row - 1);
        m_list->setRowState(row);
        m_replaying = false;
        if (switching) onCommand(kCommandPhraseology);
    }
    // The page asked for last holds the unit and opens it when it is done;
    // a page asked for after it (another row chosen meanwhile) does not. A
    // unit asked for before this one is no longer wanted.
    disconnect(m_unitOpening);
    if (const QUrl page = m_view->pendingUrl(); !page.isEmpty()) {
        m_unitOpening = connect(m_view, &CKelmarView::navigationFinished, this,
                                [this, open, page](const QUrl& url, bool ok) {
                                    disconnect(m_unitOpening);
                                    if (ok && url == page) m_view->page()->runJavaScript(open);
                                });
    } else if (shown) {
        m_view->page()->runJavaScript(open);
    }
    // Otherwise no page came (an error was shown instead): nothing opens.
}

}  // namespace kelmar::ui

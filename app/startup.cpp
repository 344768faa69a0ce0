#include "app/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "app/about_box.h"
#include "app/message_box.h"
#include "app/program_dir.h"
#include "app/settings.h"
#include "app/settings_dialog.h"
#include "app/splash.h"
#include "db/data_source.h"
#include "index/search_bar.h"
#include "platform/locale_id.h"
#include "platform/platform.h"
#include "render/template_store.h"
#include "ui/main_frame.h"
#include "ui/wait_cursor.h"

namespace kelmar::app {

using platform::platform;

QString MainWindowTitle() { return QString::fromUtf8("\"Орвелія\" - 1.0"); }

QString LocaleMessage() {
    return QStringLiteral(
        "Set the language identifier of the system locale\n"
        "to Ukrainian or Russian or...(Cyrillic) and restart");
}
QString CdRomMessage() { return QString::fromUtf8("Відсутній CD-пристрій!"); }
QString WordNotHandedOverMessage() {
    return QString::fromUtf8("Слово не передано запущеній програмі: знайдіть його там.");
}
QString IndexFilesMessage() {
    return QString::fromUtf8("Відсутні потрібні файли. Переінсталюйте програму.");
}

void ShowHandedOver(QWidget* window) {
    const Qt::WindowStates state = window->windowState();
    // Qt keeps the maximised bit of a window minimised from the maximised state.
    if ((state & Qt::WindowMinimized) && (state & Qt::WindowMaximized))
        window->setWindowState(Qt::WindowMaximized | Qt::WindowActive);
    else
        window->show();
    window->raise();
    window->activateWindow();
}

Startup::Startup(ProgramState& state) : m_state(state) {}

Startup::~Startup() = default;

void Startup::postQuit(int code) { m_quitCode = code; }

void Startup::refuse(const QString& message, int quitCode) {
    // While a quit request is pending a new box would close at once: only the
    // first message of a start-up reaches the screen.
    if (!m_quitCode) ShowMessage(MessageKind::Stop, message);
    m_goOn = 0;
    postQuit(quitCode);
}

bool Startup::InitInstance() {
    // 1. The frame is made hidden and shown only at step 19.
    m_goOn = 1;

    // 2. Locale.
    if (!platform::IsCyrillicLanguage(platform().locale->systemLanguageId()))
        refuse(LocaleMessage(), kQuitRefused);

    // 3. Single instance. A copy that has handed over stops here: the checks
    // after it would fail on the files the running copy holds and post 0
    // over the 18 that tells the caller another copy has the screen.
    singleInstanceCheck();
    if (m_handedOver) return true;

    // 4., 5. Splash on; embedding the web view needs nothing more.
    EnableSplash(true);

    // 6. Screen metrics. H is the work area's height until the frame knows
    // its own caption and borders (C3WaySplitterFrame::placeFrame).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_state.screenWidth = screen->geometry().width();
        m_state.screenHeight = screen->availableGeometry().height();
    }

    // 7., 8. Program and temporary directory.
    m_state.programDir = ProgramDirectory(platform().commandLine->text());
    m_state.tempDir = platform().tempDirectory->path();
    if (m_state.tempDir.size() > kMaxDirectoryLength) m_state.tempDir.clear();

    // 9. The first CD-ROM drive; without one start-up ends here.
    m_state.cdRoot = platform::FirstCdRomRoot(*platform().drives);
    if (m_state.cdRoot.empty() || m_state.cdRoot.size() > kMaxCdRootLength) {
        m_state.cdRoot.clear();
        refuse(CdRomMessage(), kQuitMissing);
        return true;
    }

    // 10. The data source; its outcome is not looked at.
    db::RegisterDataSource(m_state.cdRoot);

    // 11. The index files, held without sharing until exit.
    if (!m_state.index.Open(m_state.programDir.empty() ? "./" : m_state.programDir,
                            index::IndexFiles::Locking::Exclusive))
        refuse(IndexFilesMessage(), kQuitMissing);

    // 12.
    if (m_goOn == 0) return true;

    // 13. The phonetic font, when there is one.
    m_fontPath = m_state.programDir + kPhoneticFontFile;
    m_fontInstalled = platform().fonts->add(m_fontPath);

    // 14. The page-file ring and the road; the article number text is "1".
    m_state.records = &db::Records();
    m_state.pages = std::make_unique<render::PageFiles>(m_state.tempDir);
    m_state.road =
        std::make_unique<render::LookupRoad>(m_state.index, *m_state.records, *m_state.pages);
    m_state.road->setWaitCursor(&ui::WaitCursor);
    m_ringMade = true;

    // 15., 16.
    render::LoadTemplates();
    m_templatesLoaded = true;
    const settings::WindowRect stored = ReadSettings();

    // 17. The hidden frame and its panes, then their first updates.
    ui::FrameHooks hooks;
    hooks.instanceAnswer = kInstanceAnswer;
    hooks.about = [this] {
        if (m_about) m_about(m_frame.get());
    };
    hooks.settings = [](QWidget* owner, ListFontHook applyListFont) {
        runSettingsDialog(owner, std::move(applyListFont));
    };
    hooks.showSplash = [](QWidget* frame) { ShowSplash(frame); };
    hooks.storedListFont = &StoredListFont;
    hooks.storeSettings = [](const QWidget* frame) { WriteSettings(frame); };
    hooks.reportError = [this](const std::exception& e) {
        ShowMessage(MessageKind::Critical, QString::fromUtf8(e.what()), m_frame.get());
    };
    m_frame = std::make_unique<ui::C3WaySplitterFrame>(m_state, std::move(hooks));
    m_frame->setWindowIcon(ProgramIcon());
    m_frame->initialUpdate();

    // 18., 19. The frame at the stored rectangle, never below the minimum size.
    m_frame->placeFrame(QPoint(stored.left, stored.top),
                        QSize(stored.right - stored.left, stored.bottom - stored.top));
    m_frame->show();

    // 20. The title, and with it the name a later copy finds this one by.
    m_frame->setWindowTitle(MainWindowTitle());
    ui::C3WaySplitterFrame* frame = m_frame.get();
    m_listening = platform().instanceChannel->listen(
        MainWindowTitle().toStdString(),
        [frame](std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
            if (message == kShowRequest) {
                ShowHandedOver(frame);
                return std::uint32_t{0};
            }
            return frame->onInstanceMessage(message, wParam, lParam);
        },
        [frame](std::uint32_t message, const std::string& word) {
            if (message != kWordRequest) return;
            frame->searchBar()->searchFor(QString::fromStdString(word));
            ShowHandedOver(frame);
        });
    // `kelmar WORD`: the word is searched once the loop runs, the window shown.
    if (!m_startWord.isEmpty())
        QTimer::singleShot(0, frame,
                           [frame, word = m_startWord] { frame->searchBar()->searchFor(word); });

    // 21. The clipboard is not a transport here: nothing to register.
    return true;
}

void Startup::singleInstanceCheck() {
    bool existed = false;
    m_semaphore = platform().semaphores->openOrCreate(kSingleInstanceName, existed);
    if (!m_semaphore || !existed) return;
    const std::string title = MainWindowTitle().toStdString();
    platform::InstanceChannel& channel = *platform().instanceChannel;
    const std::optional<std::uint32_t> answer = channel.send(title, kInstanceMessage, 0, 0);
    if (answer != kInstanceAnswer) return;
    channel.send(title, kShowRequest, 0, 0);
    // A word the running copy did not take is not lost without a word.
    if (!m_startWord.isEmpty() && !channel.sendText(title, kWordRequest, m_startWord.toStdString()))
        ShowMessage(MessageKind::Stop, WordNotHandedOverMessage());
    m_goOn = 0;
    m_handedOver = true;
    postQuit(kQuitRefused);
}

void Startup::destroyFrame() {
    if (m_listening) {
        platform().instanceChannel->close();
        m_listening = false;
    }
    m_frame.reset();
}

int Startup::ExitInstance(int loopCode) {
    destroyFrame();
    if (m_goOn == 1) {
        m_state.index.Close();
        if (m_ringMade) {
            m_state.road.reset();
            m_state.pages->RemoveAll();
            m_state.pages.reset();
            m_ringMade = false;
        }
        if (m_fontInstalled) platform().fonts->remove(m_fontPath);
        m_fontInstalled = false;
        if (m_templatesLoaded) render::ReleaseTemplates();
        m_templatesLoaded = false;
    }
    if (m_semaphore) {
        m_semaphore->release();
        m_semaphore.reset();
    }
    return loopCode;
}

}  // namespace kelmar::app

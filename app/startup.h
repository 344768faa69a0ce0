// Start-up and exit of the dictionary program.
//
// InitInstance runs the start-up steps in their fixed order: locale check,
// single-instance check, splash on, screen metrics, program directory,
// temporary directory, first CD-ROM drive, data source, index files; then,
// only while the go-on flag is 1, the phonetic font, the page-file ring and
// the lookup road, the templates, the settings, the hidden main frame with
// its panes, placement, show, title. A failed check shows its message (only
// the first one of a start-up reaches the screen), clears the go-on flag and
// posts a quit request; the last code posted stands. ExitInstance undoes
// exactly what start-up reached.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/program_state.h"

class QWidget;

namespace kelmar::platform {
class Semaphore;
}
namespace kelmar::ui {
class C3WaySplitterFrame;
}

namespace kelmar::app {

inline constexpr char kSingleInstanceName[] =
    "AFX_KELMAR_H__2FAEA8A6_B9AB_42A7_A73B_2408C4C4AD10__INCLUDED_";
// The first user message number plus 35, and the answer both copies share.
inline constexpr std::uint32_t kInstanceMessage = 0x0400 + 35;
inline constexpr std::uint32_t kInstanceAnswer = 0x4B4C4D52;
// The second request of a hand-over: show and raise the running copy's window.
inline constexpr std::uint32_t kShowRequest = 0x8000 + 1;
// After it, the word of `kelmar WORD` for the running copy to search.
inline constexpr std::uint32_t kWordRequest = 0x8000 + 2;

inline constexpr int kQuitRefused = 18;  // wrong locale, or a copy is running
inline constexpr int kQuitMissing = 0;   // no CD-ROM drive, or index files missing

inline constexpr char kPhoneticFontFile[] = "arial_ep.ttf";

// "\"Орвелія\" - 1.0": what a later copy looks for.
QString MainWindowTitle();

// The three start-up messages, exactly.
QString LocaleMessage();
QString CdRomMessage();
QString IndexFilesMessage();
// Shown by a copy that handed over when the running copy did not take its word.
QString WordNotHandedOverMessage();

class Startup {
public:
    explicit Startup(ProgramState& state);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Start-up; always reports success, as the framework expects.
    bool InitInstance();
    // Exit: the clean-up of what start-up reached; returns loopCode, the
    // code of the quit request that ended the message loop.
    int ExitInstance(int loopCode);

    int goOn() const { return m_goOn; }
    // The code of the last quit request start-up posted, if any.
    std::optional<int> pendingQuit() const { return m_quitCode; }
    ui::C3WaySplitterFrame* frame() const { return m_frame.get(); }
    // Destroys the main window (the view stores the settings on its way out).
    void destroyFrame();
    // Whether the single-instance check handed over to a running copy.
    bool handedOver() const { return m_handedOver; }
    // `kelmar WORD`: searched once the window is shown, or handed to the
    // running copy. Set before InitInstance.
    void setStartWord(const QString& word) { m_startWord = word; }
    // Shows the about box over the frame (command 57664).
    void setAboutHandler(std::function<void(QWidget*)> about) { m_about = std::move(about); }

private:
    void refuse(const QString& message, int quitCode);
    void postQuit(int code);
    void singleInstanceCheck();
    void placeAndShow();
    std::uint32_t answerInstanceMessage(std::uint32_t message);

    ProgramState& m_state;
    int m_goOn = 0;
    std::optional<int> m_quitCode;
    std::unique_ptr<platform::Semaphore> m_semaphore;
    bool m_ringMade = false;
    bool m_fontInstalled = false;
    bool m_templatesLoaded = false;
    bool m_listening = false;
    bool m_handedOver = false;
    std::function<void(QWidget*)> m_about;
    QString m_startWord;
    std::string m_fontPath;
    std::unique_ptr<ui::C3WaySplitterFrame> m_frame;
};

// The placement rule of a hand-over on the window being handed to: a window
// minimised from the maximised state comes back maximised; any other is shown
// as it is (a minimised one stays minimised); then it is raised.
void ShowHandedOver(QWidget* window);

}  // namespace kelmar::app

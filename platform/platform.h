// The operating-system services the programs ask for, each behind a small
// interface. platform() hands out the set in use: the Linux implementations by
// default; a test replaces single services (ScopedService) with the fakes of
// the test support library (tests/support/platform_fakes.h). Services are
// owned by whoever installed them and must outlive their installation.
// Everything is used on the UI thread only.
//
// This header has no Qt in it, so callers that only need the interfaces do not
// pull Qt in; the Linux implementations themselves live in kelmar_platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmar::platform {

// The language identifier (Windows numbering) of the system default locale.
class Locale {
public:
    virtual ~Locale() = default;
    virtual std::uint16_t systemLanguageId() const = 0;
};

enum class DriveType { Unknown, Fixed, Removable, Remote, CdRom };

struct Drive {
    std::string root;  // mount point with a trailing '/'
    DriveType type = DriveType::Unknown;
};

// The logical drive list in system order (KELMAR_CD first when set).
class Drives {
public:
    virtual ~Drives() = default;
    virtual std::vector<Drive> list() const = 0;
};

// The user's private temporary directory, with a trailing '/'; empty when no
// safe directory can be had.
class TempDirectory {
public:
    virtual ~TempDirectory() = default;
    virtual std::string path() const = 0;
};

// The program's command line: the executable's resolved path in double
// quotes, then the arguments, each after one blank.
class CommandLine {
public:
    virtual ~CommandLine() = default;
    virtual std::string text() const = 0;
};

// A held handle of a named semaphore.
class Semaphore {
public:
    virtual ~Semaphore() = default;
    // Raises the count by one.
    virtual void release() = 0;
};

class Semaphores {
public:
    virtual ~Semaphores() = default;
    // Opens the semaphore of that name for this user; when there is none,
    // creates it with count 1 (maximum 1). existed tells which happened.
    // Returns nullptr when neither works.
    virtual std::unique_ptr<Semaphore> openOrCreate(const std::string& name, bool& existed) = 0;
};

// The per-user channel to the main window of a running copy, found by its
// title. The window side listens while the window carries the title.
// The longest single argument Linux passes to a program (MAX_ARG_STRLEN):
// any word a command line can carry is handed over whole.
inline constexpr std::size_t kMaxInstanceText = 131072;

class InstanceChannel {
public:
    // Answers one message; called on the UI thread.
    using Handler = std::function<std::uint32_t(std::uint32_t message, std::uint32_t wParam,
                                                std::uint32_t lParam)>;
    virtual ~InstanceChannel() = default;
    // Sends a message to the window of that title of this user and waits for
    // its answer; nullopt when no such window is there or it does not answer.
    virtual std::optional<std::uint32_t> send(const std::string& title, std::uint32_t message,
                                              std::uint32_t wParam, std::uint32_t lParam) = 0;
    // Hands a text (UTF-8, at most kMaxInstanceText bytes) to the window of
    // that title with a message number; true when the window took it.
    virtual bool sendText(const std::string& title, std::uint32_t message,
                          const std::string& text) = 0;
    // Takes the texts sent to this window; called on the UI thread.
    using TextHandler = std::function<void(std::uint32_t message, const std::string& text)>;
    // Starts answering messages for the window of that title. False when the
    // channel cannot be set up (another live copy holds the name, no safe dir).
    virtual bool listen(const std::string& title, Handler handler,
                        TextHandler textHandler = {}) = 0;
    // Stops answering; the name is gone afterwards.
    virtual void close() = 0;
};

// The font table of this run: widgets and the web view.
class FontTable {
public:
    virtual ~FontTable() = default;
    // Adds the font file; false when it cannot be added (missing, not a font).
    virtual bool add(const std::string& path) = 0;
    // Removes a font added before; nothing when it was not added.
    virtual void remove(const std::string& path) = 0;
    // "@font-face" rules for the fonts added, for pages in the web view.
    virtual std::string webFontFaces() const = 0;
};

// The per-user settings store of the dictionary program (one text value).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Whether the program's key exists (the store has been created).
    virtual bool keyExists() const = 0;
    // Creates the key, without values.
    virtual void createKey() = 0;
    // The value of that name (UTF-8), nullopt when missing or unreadable.
    virtual std::optional<std::string> read(const std::string& name) const = 0;
    // Writes the value; false when the store cannot be written.
    virtual bool write(const std::string& name, const std::string& value) = 0;
};

struct KeyboardLayout {
    int index = 0;                 // position among the installed layouts
    std::uint16_t languageId = 0;  // Windows numbering; 0 when unknown
    std::string name;              // the layout's own name ("Ukrainian", ...)
};

struct LockIndicators {
    bool known = false;  // false where the display tells nothing
    bool caps = false, num = false, scroll = false;
};

// Keyboard layouts and lock indicators of the display (X11 XKB; none elsewhere).
class Keyboard {
public:
    virtual ~Keyboard() = default;
    // nullopt when the display has no layouts to offer.
    virtual std::optional<KeyboardLayout> activeLayout() const = 0;
    // Makes the next installed layout active, going round at the end.
    virtual void activateNextLayout() = 0;
    virtual LockIndicators lockIndicators() const = 0;
};

// Version information as the programs compare it.
class SystemVersion {
public:
    virtual ~SystemVersion() = default;
    // 2 for the multi-user family with per-user rights (what Linux is).
    virtual int platformId() const = 0;
};

// Starts a program as an independent process.
class ProcessSpawner {
public:
    virtual ~ProcessSpawner() = default;
    // Starts path with no arguments, the caller's environment and current
    // directory, descriptors 0-2 only; does not wait. False when it cannot start.
    // A Windows program (beginning "MZ") is started as "wine path" when wine
    // is on the PATH.
    virtual bool spawn(const std::string& path) = 0;
};

struct Platform {
    Locale* locale;
    Drives* drives;
    TempDirectory* tempDirectory;
    CommandLine* commandLine;
    Semaphores* semaphores;
    InstanceChannel* instanceChannel;
    FontTable* fonts;
    SettingsStore* settings;
    Keyboard* keyboard;
    SystemVersion* version;
    ProcessSpawner* spawner;
};

// The services in use. Defined in kelmar_platform (the Linux set).
Platform& platform();

// Puts a service in place for the lifetime of this object, then restores the
// one before: ScopedService guard(&Platform::locale, &fakeLocale);
template <typename Service>
class ScopedService {
public:
    ScopedService(Service* Platform::*member, Service* replacement)
        : m_member(member), m_previous(platform().*member) {
        platform().*m_member = replacement;
    }
    ~ScopedService() { platform().*m_member = m_previous; }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Service* Platform::*m_member;
    Service* m_previous;
};

// The first CD-ROM drive's root of the list, or empty when there is none.
std::string FirstCdRomRoot(const Drives& drives);

}  // namespace kelmar::platform

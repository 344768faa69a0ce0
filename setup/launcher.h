// The launcher's whole run: locale, system and drive checks, then the start
// of the installer "inst.exe" at the root of the first CD-ROM drive.
#pragma once

#include <functional>
#include <string>

namespace kelmar::setup {

class MessageDialog;

inline constexpr char kInstallerName[] = "inst.exe";

enum class RunEnd {
    InstallerStarted,  // the installer was started (its outcome not looked at)
    WrongLocale,       // the locale notice was closed
    Cancelled,         // the administrator notice was cancelled
    NoCdRomDrive,      // the no-drive notice was closed
};

// Runs the checks with the services of platform::platform(). The one message
// dialog is made here; onDialogMade sees it before any notice is shown.
RunEnd RunLauncher(const std::function<void(MessageDialog&)>& onDialogMade = {});

}  // namespace kelmar::setup

#include "setup/launcher.h"

#include "platform/locale_id.h"
#include "platform/platform.h"
#include "setup/message_dialog.h"

namespace kelmar::setup {

namespace {

// The version family with per-user rights, whose users may need to be
// administrators to install.
constexpr int kPlatformNt = 2;

}  // namespace

RunEnd RunLauncher(const std::function<void(MessageDialog&)>& onDialogMade) {
    platform::Platform& services = platform::platform();
    MessageDialog dialog;
    if (onDialogMade) onDialogMade(dialog);

    if (!platform::IsCyrillicLanguage(services.locale->systemLanguageId())) {
        dialog.runNotice(NoticeKind::Locale);  // OK is disabled: only Cancel gets out
        return RunEnd::WrongLocale;
    }

    if (services.version->platformId() == kPlatformNt &&
        !dialog.runNotice(NoticeKind::Administrator)) {
        return RunEnd::Cancelled;
    }

    // The whole list is looked at, however many drives there are.
    std::string root;
    for (const platform::Drive& drive : services.drives->list()) {
        if (drive.type == platform::DriveType::CdRom) {
            root = drive.root;
            break;
        }
    }
    if (root.empty()) {
        dialog.runNotice(NoticeKind::NoDrive);
        return RunEnd::NoCdRomDrive;
    }

    // Neither a failure to start nor the installer's end is our concern.
    services.spawner->spawn(root + kInstallerName);
    return RunEnd::InstallerStarted;
}

}  // namespace kelmar::setup

#include "platform/platform.h"

#include "platform/instance_channel.h"
#include "platform/posix_services.h"
#include "platform/qt_services.h"

namespace kelmar::platform {

// The one place where the Linux services are chosen.
Platform& platform() {
    static PosixLocale locale;
    static ProcMountsDrives drives;
    static PosixTempDirectory tempDirectory;
    static ProcCommandLine commandLine;
    static PosixSemaphores semaphores;
    static LocalSocketChannel* channel = new LocalSocketChannel;  // a QObject: lives to the end
    static QtFontTable fonts;
    static QtSettingsStore settings;
    static X11Keyboard keyboard;
    static LinuxVersion version;
    static PosixSpawner spawner;
    static Platform services{&locale, &drives,   &tempDirectory, &commandLine, &semaphores, channel,
                             &fonts,  &settings, &keyboard,      &version,     &spawner};
    return services;
}

}  // namespace kelmar::platform

// The Linux implementations of the services that need no Qt.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelmar::platform {

class PosixLocale final : public Locale {
public:
    std::uint16_t systemLanguageId() const override;
};

// /proc/self/mounts, with KELMAR_CD first.
class ProcMountsDrives final : public Drives {
public:
    std::vector<Drive> list() const override;
};

// The page files' own folder in $XDG_RUNTIME_DIR, else in a private folder
// under $TMPDIR or /tmp.
class PosixTempDirectory final : public TempDirectory {
public:
    std::string path() const override;
};

// /proc/self/exe resolved, quoted, then the arguments of /proc/self/cmdline.
class ProcCommandLine final : public CommandLine {
public:
    std::string text() const override;
};

// Named semaphores, one name per user: a process-shared POSIX semaphore in the
// shared-memory object "/<name>-<uid>" (mode 0600, checked to be this user's).
// Holders are counted by locks on that object; the last to let go removes
// the name.
class PosixSemaphores final : public Semaphores {
public:
    std::unique_ptr<Semaphore> openOrCreate(const std::string& name, bool& existed) override;
};

class LinuxVersion final : public SystemVersion {
public:
    int platformId() const override { return 2; }
};

class PosixSpawner final : public ProcessSpawner {
public:
    bool spawn(const std::string& path) override;
};

// The quoted command line of an executable path and its arguments.
std::string QuotedCommandLine(const std::string& executable, const std::vector<std::string>& args);

}  // namespace kelmar::platform

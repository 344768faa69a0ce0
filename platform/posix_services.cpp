#include "platform/posix_services.h"

#include <fcntl.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/locale_id.h"
#include "platform/mounts.h"
#include "platform/temp_dir.h"

extern char** environ;

namespace kelmar::platform {
namespace {

std::string readWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every holder keeps a shared lock on a per-user file named after the
// semaphore; the one that can turn it exclusive at the end is the last holder
// and removes the name, which POSIX semaphores otherwise keep for good.
class PosixSemaphore final : public Semaphore {
public:
    PosixSemaphore(sem_t* sem, std::string name, int lockFd)
        : m_sem(sem), m_name(std::move(name)), m_lockFd(lockFd) {}
    ~PosixSemaphore() override {
        sem_close(m_sem);
        if (m_lockFd < 0) return;
        if (flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) sem_unlink(m_name.c_str());
        close(m_lockFd);
    }
    PosixSemaphore(const PosixSemaphore&) = delete;
    PosixSemaphore& operator=(const PosixSemaphore&) = delete;
    void release() override {
        // Maximum count 1: a release beyond it changes nothing.
        int value = 0;
        if (sem_getvalue(m_sem, &value) == 0 && value >= 1) return;
        sem_post(m_sem);
    }

private:
    sem_t* m_sem;
    std::string m_name;
    int m_lockFd;
};

// The holders' lock file in the private temporary directory, locked shared;
// -1 when there is none (the name then simply stays).
int holdHoldersLock(const std::string& name) {
    const std::string dir =
        PrivateTempDirectory(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), getuid());
    if (dir.empty()) return -1;
    const std::string path = dir + name + ".holders";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    // Waits only while a last holder removes the name, so this copy then makes a fresh one.
    while (flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace

std::uint16_t PosixLocale::systemLanguageId() const {
    return LanguageIdFromLocaleName(
        CharacterLocaleName([](const char* v) { return std::getenv(v); }));
}

std::vector<Drive> ProcMountsDrives::list() const {
    return DriveListFromMounts(ParseMounts(readWholeFile("/proc/self/mounts")),
                               std::getenv("KELMAR_CD"));
}

std::string PosixTempDirectory::path() const {
    // The pages get a folder of their own, not the whole runtime directory.
    return PageFileDirectory(
        PrivateTempDirectory(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), getuid()),
        getuid());
}

std::string QuotedCommandLine(const std::string& executable, const std::vector<std::string>& args) {
    std::string text = "\"" + executable + "\"";
    for (const std::string& arg : args) text += " " + arg;
    return text;
}

std::string ProcCommandLine::text() const {
    std::string exe(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::string raw = readWholeFile("/proc/self/cmdline");
    std::vector<std::string> args;
    std::size_t pos = raw.find('\0');  // skip argv[0]
    while (pos != std::string::npos && pos + 1 < raw.size()) {
        std::size_t next = raw.find('\0', pos + 1);
        args.push_back(
            raw.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        pos = next;
    }
    return QuotedCommandLine(exe, args);
}

std::unique_ptr<Semaphore> PosixSemaphores::openOrCreate(const std::string& name, bool& existed) {
    const std::string full = "/" + name + "-" + std::to_string(getuid());
    const int lockFd = holdHoldersLock(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sem_t* sem = sem_open(full.c_str(), 0); sem != SEM_FAILED) {
            existed = true;
            return std::make_unique<PosixSemaphore>(sem, full, lockFd);
        }
        if (errno != ENOENT) break;
        if (sem_t* sem = sem_open(full.c_str(), O_CREAT | O_EXCL, 0600, 1); sem != SEM_FAILED) {
            existed = false;
            return std::make_unique<PosixSemaphore>(sem, full, lockFd);
        }
        if (errno != EEXIST) break;  // else another copy made it just now: open it
    }
    if (lockFd >= 0) close(lockFd);
    return nullptr;
}

namespace {

// A Windows program: its first two bytes are "MZ".
bool isWindowsProgram(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == 'M' && head[1] == 'Z';
}

// The first executable file called name in a folder of PATH; empty if none.
std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;  // never the current folder by accident
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace

bool PosixSpawner::spawn(const std::string& path) {
    // The disc's installer is a Windows program, which only wine can start here.
    std::string program = path;
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    const std::string wine = isWindowsProgram(path) ? findOnPath("wine") : std::string();
    if (!wine.empty()) {
        program = wine;
        argv.insert(argv.begin(), const_cast<char*>("wine"));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // Nothing of ours beyond the standard descriptors reaches the new program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

}  // namespace kelmar::platform

#include "platform/posix_services.h"

#include <fcntl.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

// The semaphore lives in a shared-memory object of its own name, and every
// holder keeps a shared lock on that same object: the one that can turn it
// exclusive at the end is the last holder and removes the name. Name and
// count of holders are one thing, so copies that see different runtime
// folders (another login, su) still count each other.
struct SharedSemaphore {
    sem_t sem;
    std::atomic<std::uint32_t> ready;  // kReady once sem is set up
};
constexpr std::uint32_t kReady = 0x6b656c6du;

class PosixSemaphore final : public Semaphore {
public:
    PosixSemaphore(int fd, SharedSemaphore* shared, std::string name)
        : m_fd(fd), m_shared(shared), m_name(std::move(name)) {}
    ~PosixSemaphore() override {
        munmap(m_shared, sizeof *m_shared);
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0 && namesThisObject()) shm_unlink(m_name.c_str());
        close(m_fd);
    }
    PosixSemaphore(const PosixSemaphore&) = delete;
    PosixSemaphore& operator=(const PosixSemaphore&) = delete;
    void release() override {
        // Maximum count 1: a release beyond it changes nothing.
        int value = 0;
        if (sem_getvalue(&m_shared->sem, &value) == 0 && value >= 1) return;
        sem_post(&m_shared->sem);
    }

private:
    // Whether the name still leads to the object held (not to a newer one).
    bool namesThisObject() const {
        const int fd = shm_open(m_name.c_str(), O_RDONLY, 0);
        if (fd < 0) return false;
        struct stat mine {
        }, named{};
        const bool same = fstat(m_fd, &mine) == 0 && fstat(fd, &named) == 0 &&
                          mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
        close(fd);
        return same;
    }

    int m_fd;
    SharedSemaphore* m_shared;
    std::string m_name;
};

bool lockShared(int fd) {
    while (flock(fd, LOCK_SH) != 0)
        if (errno != EINTR) return false;
    return true;
}

SharedSemaphore* mapShared(int fd) {
    void* at = mmap(nullptr, sizeof(SharedSemaphore), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return at == MAP_FAILED ? nullptr : static_cast<SharedSemaphore*>(at);
}

// A new object of that name, set up with count 1 and held; nullptr when the
// name exists (errno EEXIST) or cannot be made.
std::unique_ptr<Semaphore> create(const std::string& name) {
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return nullptr;
    SharedSemaphore* shared = nullptr;
    if (!lockShared(fd) || ftruncate(fd, sizeof(SharedSemaphore)) != 0 ||
        !(shared = mapShared(fd)) || sem_init(&shared->sem, 1, 1) != 0) {
        const int saved = errno == EEXIST ? EIO : errno;
        if (shared) munmap(shared, sizeof *shared);
        shm_unlink(name.c_str());
        close(fd);
        errno = saved;
        return nullptr;
    }
    shared->ready.store(kReady, std::memory_order_release);
    return std::make_unique<PosixSemaphore>(fd, shared, name);
}

enum class Opened { Held, HeldAlone, Gone, NotOurs };

// Opens and holds the existing object of that name. Gone when it went away
// meanwhile (its last holder removed it): then it is made anew.
Opened openExisting(const std::string& name, std::unique_ptr<Semaphore>& held) {
    const int fd = shm_open(name.c_str(), O_RDWR, 0);
    if (fd < 0) return errno == ENOENT ? Opened::Gone : Opened::NotOurs;
    struct stat st {};
    if (!lockShared(fd) || fstat(fd, &st) != 0) {
        close(fd);
        return Opened::NotOurs;
    }
    if (st.st_nlink == 0) {  // removed while this copy waited for the lock
        close(fd);
        return Opened::Gone;
    }
    // Only an object of this user that nobody else can change is trusted.
    if (st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return Opened::NotOurs;
    }
    // Its maker may still be setting it up: a short, bounded wait.
    SharedSemaphore* shared = nullptr;
    for (int i = 0; i < 500 && !shared; ++i) {
        if (fstat(fd, &st) == 0 && st.st_size == off_t(sizeof(SharedSemaphore)) &&
            (shared = mapShared(fd)) && shared->ready.load(std::memory_order_acquire) != kReady) {
            munmap(shared, sizeof *shared);
            shared = nullptr;
        }
        if (!shared) usleep(2000);
    }
    if (!shared) {
        // Never set up, and nobody holds it: its maker died on the way.
        const bool stale = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale) shm_unlink(name.c_str());
        close(fd);
        return stale ? Opened::Gone : Opened::NotOurs;
    }
    // Nobody else holds it: a copy that was killed left the name behind.
    // A lock that cannot be turned exclusive is lost on the way (flock
    // converts by letting go first): it is taken again, and the name checked
    // once more, as a last holder may have removed it meanwhile.
    const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!lockShared(fd) || fstat(fd, &st) != 0 || st.st_nlink == 0) {
        munmap(shared, sizeof *shared);
        close(fd);
        return Opened::Gone;
    }
    held = std::make_unique<PosixSemaphore>(fd, shared, name);
    return alone ? Opened::HeldAlone : Opened::Held;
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
    return PageFileDirectory(ProcessTempDirectory(), getuid());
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
    // A few rounds: each is lost only to a copy that made or removed the name just now.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::unique_ptr<Semaphore> held = create(full);
        if (held) {
            existed = false;
            return held;
        }
        if (errno != EEXIST) return nullptr;
        const Opened result = openExisting(full, held);
        switch (result) {
            case Opened::Held:
            case Opened::HeldAlone:
                existed = result == Opened::Held;
                return held;
            case Opened::NotOurs:
                return nullptr;
            case Opened::Gone:
                break;
        }
    }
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

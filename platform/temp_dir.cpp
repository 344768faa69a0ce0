#include "platform/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/strings.h"

namespace kelmar::platform {
namespace {

// A directory the page files can live in: private and short enough.
bool usable(const std::string& path, uid_t uid) {
    return !path.empty() && path.size() + 1 <= kMaxTempDirLength && path.front() == '/' &&
           IsPrivateDirectory(path, uid);
}

// Whether a program listens on the socket file at path.
bool liveSocket(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return true;  // cannot tell: keep it
    const int rc = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const bool live = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(s);
    return live;
}

// Whether a copy still works in the folder: a live socket in it.
bool inUse(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_socket(ec) && liveSocket(e.path().string())) return true;
    return ec.value() != 0;  // unreadable: keep it
}

// The private "<prefix>XXXXXX" folders of uid under base, in the order of
// their names (which never change, unlike their times).
std::vector<std::string> candidates(const std::string& base, const std::string& prefix, uid_t uid) {
    std::vector<std::string> found;
    DIR* d = opendir(base.c_str());
    if (!d) return found;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        const std::string path = base + "/" + name;
        if (usable(path, uid)) found.push_back(path);
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// A lock on base, held for a moment while a copy looks for its folder. A lock
// that does not come within a second (someone holds it on purpose) is done
// without: only copies starting in the same instant could then disagree.
class BaseLock {
public:
    explicit BaseLock(const std::string& base)
        : m_fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        for (int i = 0; m_fd >= 0 && i < 100; ++i) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~BaseLock() {
        if (m_fd >= 0) ::close(m_fd);  // lets the lock go
    }
    BaseLock(const BaseLock&) = delete;
    BaseLock& operator=(const BaseLock&) = delete;

private:
    int m_fd;
};

// The first private "<dir>-XXXXXX", made when there is none; the others,
// left by earlier runs, removed. A new one is made only when none is there,
// so every copy finds the same one.
std::string sharedFreshFolder(const std::string& base, const std::string& dir, uid_t uid) {
    const std::string prefix = dir.substr(base.size() + 1) + "-";
    if (dir.size() + 8 > kMaxTempDirLength) return {};
    BaseLock lock(base);
    const std::vector<std::string> found = candidates(base, prefix, uid);
    if (found.empty()) {
        std::string fresh = dir + "-XXXXXX";
        if (!mkdtemp(fresh.data())) return {};
        return usable(fresh, uid) ? fresh : std::string();
    }
    for (std::size_t i = 1; i < found.size(); ++i) {
        // Never through a link: remove_all removes a link, not what it names.
        std::error_code ec;
        if (!inUse(found[i])) std::filesystem::remove_all(found[i], ec);
    }
    return found.front();
}

}  // namespace

bool IsPrivateDirectory(const std::string& path, uid_t uid) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

std::string PrivateTempDirectory(const char* xdgRuntimeDir, const char* tmpDir, uid_t uid,
                                 const char* userRuntimeRoot) {
    if (xdgRuntimeDir && *xdgRuntimeDir && usable(xdgRuntimeDir, uid))
        return WithSlash(xdgRuntimeDir);
    if (userRuntimeRoot && *userRuntimeRoot) {
        const std::string own = std::string(userRuntimeRoot) + "/" + std::to_string(uid);
        if (usable(own, uid)) return WithSlash(own);
    }
    std::string base = tmpDir && *tmpDir ? tmpDir : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.front() != '/') return {};
    const std::string dir = base + "/kelmar-" + std::to_string(uid);
    // An existing entry is never loosened or reused unless it passes the check.
    if ((mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && usable(dir, uid))
        return WithSlash(dir);
    const std::string shared = sharedFreshFolder(base, dir, uid);
    return shared.empty() ? shared : WithSlash(shared);
}

std::string ProcessTempDirectory() {
    return PrivateTempDirectory(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), getuid(),
                                "/run/user");
}

std::string PageFileDirectory(const std::string& dir, uid_t uid) {
    if (dir.empty()) return {};
    const std::string pages = WithSlash(dir) + "kelmar-pages";
    if ((mkdir(pages.c_str(), 0700) == 0 || errno == EEXIST) && usable(pages, uid))
        return WithSlash(pages);
    std::string fresh = pages + "-XXXXXX";
    if (fresh.size() + 1 > kMaxTempDirLength || !mkdtemp(fresh.data())) return {};
    return usable(fresh, uid) ? WithSlash(fresh) : std::string();
}

}  // namespace kelmar::platform

#include "platform/temp_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "core/strings.h"

namespace kelmar::platform {
namespace {

// A directory the page files can live in: private and short enough.
bool usable(const std::string& path, uid_t uid) {
    return !path.empty() && path.size() + 1 <= kMaxTempDirLength && path.front() == '/' &&
           IsPrivateDirectory(path, uid);
}

}  // namespace

bool IsPrivateDirectory(const std::string& path, uid_t uid) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

std::string PrivateTempDirectory(const char* xdgRuntimeDir, const char* tmpDir, uid_t uid) {
    if (xdgRuntimeDir && *xdgRuntimeDir && usable(xdgRuntimeDir, uid))
        return WithSlash(xdgRuntimeDir);
    std::string base = tmpDir && *tmpDir ? tmpDir : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string dir = base + "/kelmar-" + std::to_string(uid);
    // An existing entry is never loosened or reused unless it passes the check:
    // someone else may have put it there.
    if ((mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && usable(dir, uid))
        return WithSlash(dir);
    // Then a fresh folder of a name nobody could guess, made private by mkdtemp.
    std::string fresh = dir + "-XXXXXX";
    if (fresh.size() + 1 > kMaxTempDirLength || !mkdtemp(fresh.data())) return {};
    return usable(fresh, uid) ? WithSlash(fresh) : std::string();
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

/*
 * Creates a temporary file or folder beside an output path, holds an flock on it while its Scratch
 * object lives, and deletes leftovers that no run holds. The lock is the only signal between runs:
 * the constructor takes it without waiting, and RemoveStaleScratch deletes an entry only after
 * winning the same lock. Both then check that the name still leads to the locked inode, since
 * another run may have removed it in between.
 */
#include "tools/tavena_build/scratch.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/errors.h"

namespace kelmar::builder {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = ".tmp-";
// Must match the count of X in the constructor's pattern, or the sweep's length test would pass
// over every leftover.
constexpr std::size_t kRandomChars = 6;  // mkstemp's XXXXXX

// A bare name such as "b.db" has an empty parent path, which could not be listed, so it becomes
// ".".
fs::path folderOf(const fs::path& out) {
    return out.parent_path().empty() ? fs::path(".") : out.parent_path();
}

std::string prefixOf(const fs::path& out) {
    return "." + out.filename().string() + std::string(kTag);
}

int openForLock(const fs::path& path, ScratchKind kind) {
    // O_NOFOLLOW refuses a symbolic link under the name, and O_NONBLOCK keeps the open from
    // hanging on a FIFO.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                      (kind == ScratchKind::Folder ? O_DIRECTORY : 0);
    return ::open(path.c_str(), flags);
}

bool sameFile(int fd, const fs::path& path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

Scratch::Scratch(const fs::path& out, ScratchKind kind) : m_kind(kind) {
    // A stale-scratch sweep of another run may remove the new name before it
    // is locked; then try another.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = (folderOf(out) / (prefixOf(out) + "XXXXXX")).string();
        if (kind == ScratchKind::File) {
            const int fd = mkstemp(pattern.data());
            if (fd < 0) throw FileError(pattern, "cannot create a temporary file");
            ::close(fd);
        } else if (!mkdtemp(pattern.data())) {
            throw FileError(pattern, "cannot create a temporary folder");
        }
        m_path = pattern;
        m_lock = openForLock(m_path, kind);
        if (m_lock >= 0 && flock(m_lock, LOCK_EX | LOCK_NB) == 0 && sameFile(m_lock, m_path))
            return;
        if (m_lock >= 0) ::close(m_lock);
        m_lock = -1;
    }
    throw FileError(m_path.string(), "cannot hold a temporary file");
}

Scratch::~Scratch() {
    // Removal comes before the close, so the lock still keeps other sweeps away while a folder is
    // being emptied.
    if (!m_kept) remove();
    if (m_lock >= 0) ::close(m_lock);
}

void Scratch::remove() noexcept {
    std::error_code ec;
    if (m_kind == ScratchKind::Folder)
        fs::remove_all(m_path, ec);
    else
        fs::remove(m_path, ec);
}

void RemoveStaleScratch(const fs::path& out, ScratchKind kind) noexcept {
    const std::string prefix = prefixOf(out);
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(out), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        // For "b.db" the prefix ".b.db.tmp-" has 10 characters, so only names of exactly 16 go
        // further.
        if (name.size() != prefix.size() + kRandomChars || !name.starts_with(prefix)) continue;
        const int fd = openForLock(path, kind);
        if (fd < 0) continue;
        struct stat st {};
        const bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
                          (kind == ScratchKind::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
        // Locked: a run that is still writing it.
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
            std::error_code ignored;
            if (kind == ScratchKind::Folder)
                fs::remove_all(path, ignored);
            else
                fs::remove(path, ignored);
        }
        ::close(fd);
    }
}

}  // namespace kelmar::builder

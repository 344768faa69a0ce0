// The user's private temporary directory.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelmar::platform {

// At most this many characters, like the buffer the program keeps it in.
inline constexpr std::size_t kMaxTempDirLength = 1999;

// Whether path is a directory (not a link) owned by uid that nobody else may
// enter or change (no group or other permission bits).
bool IsPrivateDirectory(const std::string& path, uid_t uid);

// The first private one of: xdgRuntimeDir; "<userRuntimeRoot>/<uid>" (the
// user's runtime folder when the variable is unset, as after su; skipped when
// userRuntimeRoot is null); the folder "kelmar-<uid>" under tmpDir (or "/tmp"
// when tmpDir is unset or empty), made with mode 0700 when missing. When that
// folder cannot be trusted (a link, loosened, another owner: someone else may
// have put it there), the private "kelmar-<uid>-XXXXXX" beside it that every
// copy of this user finds again: the first such folder by name, made by
// mkdtemp only when there is none, under a lock on tmpDir so that copies
// starting together agree.
// Such folders left by earlier runs (no live socket in them) are removed.
// Returns the path with a trailing '/', or empty when no private directory can
// be had.
std::string PrivateTempDirectory(const char* xdgRuntimeDir, const char* tmpDir, uid_t uid,
                                 const char* userRuntimeRoot = nullptr);

// PrivateTempDirectory for this process: $XDG_RUNTIME_DIR, /run/user/<uid>,
// $TMPDIR.
std::string ProcessTempDirectory();

// The folder of the page files inside the private directory dir: a page may
// read the files of its own folder, so it is one that holds nothing but
// them. "kelmar-pages" in dir, made with mode 0700 and checked like dir;
// when that cannot be trusted, a fresh "kelmar-pages-XXXXXX" beside it.
// Returns the path with a trailing '/', or empty when dir is empty or no
// such folder can be had.
std::string PageFileDirectory(const std::string& dir, uid_t uid);

}  // namespace kelmar::platform

// Temporary files and folders written beside an output and renamed into its
// place. Each is locked while its run lives, so a later run can tell one
// left by an interrupted run (removed) from one still being written (kept).
#pragma once

#include <filesystem>

namespace kelmar::builder {

enum class ScratchKind { File, Folder };

// A new empty file or folder ".NAME.tmp-XXXXXX" beside out, locked until
// the object goes. Removes itself unless kept(). Throws FileError.
class Scratch {
public:
    Scratch(const std::filesystem::path& out, ScratchKind kind);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Removes what is at path() now (after a failure, or an exchange that
    // left the old output there); errors are ignored.
    void remove() noexcept;
    // Renamed into place: nothing left to remove.
    void kept() noexcept { m_kept = true; }

private:
    std::filesystem::path m_path;
    ScratchKind m_kind;
    int m_lock = -1;
    bool m_kept = false;
};

// Removes the scratch files or folders of out left by runs that ended
// without cleaning up: ours by name and owner, and no run holding them.
void RemoveStaleScratch(const std::filesystem::path& out, ScratchKind kind) noexcept;

}  // namespace kelmar::builder

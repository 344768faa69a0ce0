/*
 * Builds the drive list from the text of a mount table. ParseMounts cuts the text into entries,
 * MountDriveType classifies each, and DriveListFromMounts keeps those with a known type and puts
 * the folder from kelmarCd in front. FirstCdRomRoot takes the first CD-ROM of a list, so that
 * folder wins over a mounted disc.
 */
#include "platform/mounts.h"

#include <filesystem>
#include <system_error>

#include "core/strings.h"

namespace kelmar::platform {
namespace {

// The kernel writes blank, tab, newline and backslash as \ooo.
std::string decodeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto oct = [](char c) { return c >= '0' && c <= '7'; };
        // An escape needs three octal digits after the backslash; anything else is copied as it
        // stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && oct(field[i + 1]) && oct(field[i + 2]) &&
            oct(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            // Skips the digits, the loop's own step the backslash. Decoded text is not read again,
            // so "\134040" becomes a backslash and "040", not a blank.
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

bool isNetworkType(std::string_view type) {
    for (std::string_view t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p"})
        if (type == t) return true;
    return false;
}

}  // namespace

std::vector<MountEntry> ParseMounts(std::string_view text) {
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string_view fields[3];
        int count = 0;
        while (count < 3) {
            std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            line = line.substr(start);
            std::size_t stop = line.find_first_of(" \t");
            fields[count++] = line.substr(0, stop);
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
        }
        if (count < 3) continue;
        // Decoding waits until the line is split; otherwise a blank inside a mount point would end
        // the field early.
        mounts.push_back({decodeField(fields[0]), decodeField(fields[1]), std::string(fields[2])});
    }
    return mounts;
}

DriveType MountDriveType(const MountEntry& mount) {
    // Must come before the general "/dev/" test, which would make /dev/sr0 a fixed drive. The type
    // alone is enough, so an iso9660 image on /dev/loop0 is a CD-ROM too.
    if (mount.type == "iso9660" || mount.type == "udf" || mount.device.starts_with("/dev/sr"))
        return DriveType::CdRom;
    if (isNetworkType(mount.type)) return DriveType::Remote;
    if (mount.device.starts_with("/dev/")) return DriveType::Fixed;
    return DriveType::Unknown;
}

std::vector<Drive> DriveListFromMounts(const std::vector<MountEntry>& mounts,
                                       const char* kelmarCd) {
    std::vector<Drive> drives;
    if (kelmarCd && *kelmarCd) {
        // With an error code absolute() reports failure here instead of throwing, and the path is
        // then used as given.
        std::error_code ec;
        std::filesystem::path cd = std::filesystem::absolute(kelmarCd, ec);
        drives.push_back({WithSlash(ec ? std::string(kelmarCd) : cd.string()), DriveType::CdRom});
    }
    for (const MountEntry& mount : mounts) {
        DriveType type = MountDriveType(mount);
        if (type == DriveType::Unknown || mount.mountPoint.empty()) continue;
        drives.push_back({WithSlash(mount.mountPoint), type});
    }
    return drives;
}

std::string FirstCdRomRoot(const Drives& drives) {
    for (const Drive& drive : drives.list())
        if (drive.type == DriveType::CdRom) return drive.root;
    return {};
}

}  // namespace kelmar::platform

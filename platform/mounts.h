// The drive list made from the mounted file systems (/proc/self/mounts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelmar::platform {

struct MountEntry {
    std::string device;
    std::string mountPoint;  // octal escapes (\040 for a blank) decoded
    std::string type;
};

// Parses the text of a mounts file; malformed lines are skipped.
std::vector<MountEntry> ParseMounts(std::string_view text);

// iso9660/udf or a /dev/sr* device: CD-ROM; other /dev devices: fixed;
// network file systems: remote.
DriveType MountDriveType(const MountEntry& mount);

// The drives of a mount table: KELMAR_CD's folder first as a CD-ROM drive
// when kelmarCd is set and not empty (made absolute against the current
// directory), then every device or network mount in table order. Pseudo file
// systems (proc, sysfs, tmpfs, ...) are no drives. Roots end with '/'.
std::vector<Drive> DriveListFromMounts(const std::vector<MountEntry>& mounts, const char* kelmarCd);

}  // namespace kelmar::platform

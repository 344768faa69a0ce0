// Memory of a process tree with every physical page counted once, however
// many of the processes map it (shared libraries, the web engine's zygote
// and its forks): the page frames of /proc/PID/pagemap. Reading frame
// numbers needs CAP_SYS_ADMIN; without it the figure is -1.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/bench/app_rss.h"

namespace kelmar::bench {

// Kilobytes of the distinct physical pages resident in pid and its
// descendants; -1 when the kernel hides the frame numbers.
inline long treeUniquePagesKb(pid_t root) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    std::vector<std::uint64_t> frames;
    bool hidden = false;
    for (pid_t pid : processTree(root)) {
        const std::string dir = "/proc/" + std::to_string(pid) + "/";
        const int fd = open((dir + "pagemap").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // Only mappings with resident pages: the engine reserves terabytes
        // of address space it never touches.
        std::ifstream smaps(dir + "smaps");
        std::string line;
        std::uint64_t start = 0, end = 0;
        std::vector<std::uint64_t> entries;
        while (std::getline(smaps, line)) {
            if (line.empty()) continue;
            if (std::isxdigit(static_cast<unsigned char>(line[0])) &&
                line.find('-') < line.find(' ')) {
                std::sscanf(line.c_str(), "%lx-%lx", &start, &end);
                continue;
            }
            if (line.rfind("Rss:", 0) != 0 || std::atol(line.c_str() + 4) == 0) continue;
            const std::uint64_t first = start / static_cast<std::uint64_t>(pageSize);
            const std::uint64_t count = (end - start) / static_cast<std::uint64_t>(pageSize);
            constexpr std::uint64_t kChunk = 1 << 16;
            for (std::uint64_t at = 0; at < count; at += kChunk) {
                const std::uint64_t n = std::min(kChunk, count - at);
                entries.resize(n);
                const ssize_t got =
                    pread(fd, entries.data(), n * 8, static_cast<off_t>((first + at) * 8));
                if (got <= 0) break;
                for (std::size_t i = 0; i < static_cast<std::size_t>(got) / 8; ++i) {
                    const std::uint64_t e = entries[i];
                    if (!(e >> 63 & 1)) continue;  // not present
                    const std::uint64_t frame = e & ((std::uint64_t{1} << 55) - 1);
                    if (frame == 0) hidden = true;
                    frames.push_back(frame);
                }
            }
        }
        close(fd);
    }
    if (hidden) return -1;
    std::sort(frames.begin(), frames.end());
    const auto distinct = std::unique(frames.begin(), frames.end()) - frames.begin();
    return static_cast<long>(distinct) * (pageSize / 1024);
}

}  // namespace kelmar::bench

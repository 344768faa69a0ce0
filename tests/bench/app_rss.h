// Resident memory of a process and its descendants (the web engine runs
// its renderer and GPU work in child processes).
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace kelmar::bench {

// Resident kilobytes of pid and every process descending from it.
inline long treeRssKb(pid_t root) {
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, long> rss;
    DIR* proc = opendir("/proc");
    while (dirent* e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream status("/proc/" + std::string(e->d_name) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0) parent[pid] = std::atoi(line.c_str() + 5);
            if (line.rfind("VmRSS:", 0) == 0) rss[pid] = std::atol(line.c_str() + 6);
        }
    }
    closedir(proc);
    long total = 0;
    for (const auto& [pid, kb] : rss) {
        for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
            if (p == root) {
                total += kb;
                break;
            }
    }
    return total;
}

// Resident kilobytes of pid alone.
inline long processRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace kelmar::bench

// Resident memory of a process and its descendants (the web engine runs
// its renderer and GPU work in child processes).
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kelmar::bench {

// The value in kilobytes of the first line of /proc/PID/FILE that starts with key.
inline long procKb(pid_t pid, const char* file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// pid and every process descending from it.
inline std::vector<pid_t> processTree(pid_t root) {
    std::map<pid_t, pid_t> parent;
    DIR* proc = opendir("/proc");
    while (dirent* e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream status("/proc/" + std::string(e->d_name) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("PPid:", 0) == 0) parent[pid] = std::atoi(line.c_str() + 5);
    }
    closedir(proc);
    std::vector<pid_t> tree;
    for (const auto& entry : parent) {
        for (pid_t p = entry.first; p > 1; p = parent.count(p) ? parent[p] : 0)
            if (p == root) {
                tree.push_back(entry.first);
                break;
            }
    }
    return tree;
}

// Resident kilobytes of pid and every process descending from it.
inline long treeRssKb(pid_t root) {
    long total = 0;
    for (pid_t pid : processTree(root)) total += procKb(pid, "status", "VmRSS:");
    return total;
}

// Proportional set size of the same processes: pages they share (the web
// engine's libraries) counted once in all.
inline long treePssKb(pid_t root) {
    long total = 0;
    for (pid_t pid : processTree(root)) total += procKb(pid, "smaps_rollup", "Pss:");
    return total;
}

// Resident kilobytes of pid alone.
inline long processRssKb(pid_t pid) { return procKb(pid, "status", "VmRSS:"); }

}  // namespace kelmar::bench

// Runs kelmar-lookup as a child process and collects what it writes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/bounded_wait.h"

// Starts child programs for the end-to-end tests and brings back what they leave: runTool captures
// both output streams and the exit status, runProcess keeps just the status, and readPage loads a
// file whole. Both spawning functions hand environ to the child and then wait through WaitChild,
// so variables must be set in this process before the call.
extern char** environ;

namespace kelmar::testing {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs the tool with args; the environment is this process's (HOME and
// ODBCINI point at the fixture's private home).
inline ToolRun runTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string tool = KELMAR_LOOKUP;
    argv.push_back(tool.data());
    // argv needs pointers to writable characters, so it points into this copy, which has to stay
    // alive and unchanged until the spawn.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe(outPipe), 0);
    EXPECT_EQ(pipe(errPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    pid_t pid = 0;
    ToolRun run;
    const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never see the end of that stream, and the loop
    // below would wait out poll's limit.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        ADD_FAILURE() << "spawn " << tool;
        return run;
    }
    // Both pipes are read in one loop, since a child blocked on a full error pipe would never
    // finish its output.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    // The 30 seconds limit silence, not the whole run: each wake-up starts them again.
    while (open > 0 && poll(fds, 2, 30000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips an entry with a negative descriptor, so the other stream is still
                // served.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (!kelmar::testing::WaitChild(pid, &status, tool.c_str()))
        ADD_FAILURE() << tool << " did not end";
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs a program with its output thrown away; returns its exit status.
inline int runProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is left alone, so the program's errors still show in the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (!kelmar::testing::WaitChild(pid, &status, argv[0])) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readPage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kelmar::testing

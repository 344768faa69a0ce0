// Waits of a test for a child process or a pipe, each with a limit, so that a
// child that hangs fails its test with a message instead of holding the suite
// until its time-out.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace kelmar::testing {

// Generous: a loaded machine, a sanitizer build.
inline constexpr int kChildSeconds = 120;

// Reaps pid within `seconds` and returns true with its wait status in
// *status. Past the limit the child is killed and reaped, `what` is named on
// stderr, and false is returned (*status then holds the kill).
inline bool WaitChild(pid_t pid, int* status, const char* what, int seconds = kChildSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            std::fprintf(stderr, "%s: no such child to wait for\n", what);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(stderr, "%s did not end within %d s; killed\n", what, seconds);
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

// Reads one byte from fd within `seconds`; false (and `what` named on
// stderr) when none came.
inline bool ReadByteWithin(int fd, char* byte, const char* what, int seconds = kChildSeconds) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, seconds * 1000);
    while (r < 0 && errno == EINTR);
    if (r == 1 && read(fd, byte, 1) == 1) return true;
    std::fprintf(stderr, "%s did not arrive within %d s\n", what, seconds);
    return false;
}

}  // namespace kelmar::testing

// Child processes for the tests, each bounded: spawned with their output in
// pipes, read with a deadline, and killed if they outlive it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bounded_wait.h"

extern char** environ;

namespace kelmar::testing {

using Clock = std::chrono::steady_clock;

struct BoundedRun {
    int status = -1;  // the exit status; -1 when killed or not started
    std::string out, err;
};

// A running child with its standard output and error in pipes.
class Child {
public:
    Child() = default;
    explicit Child(const std::vector<std::string>& args) { start(args); }
    ~Child() { stop(std::chrono::seconds(10)); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool start(const std::vector<std::string>& args) {
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        if (pipe2(err, O_CLOEXEC) != 0) {
            close(out[0]);
            close(out[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const int rc =
            posix_spawnp(&m_pid, copy[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
        if (rc != 0) m_pid = -1;
        return rc == 0;
    }

    pid_t pid() const { return m_pid; }

    // One line of standard output (without its end), within timeout.
    std::optional<std::string> readLine(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (true) {
            const std::size_t end = m_outBuffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_outBuffer.substr(0, end);
                m_outBuffer.erase(0, end + 1);
                return line;
            }
            if (!readSome(m_out, m_outBuffer, deadline)) return std::nullopt;
        }
    }

    // Collects the output until both pipes end, then waits for the exit;
    // a child still running at the deadline is killed.
    BoundedRun finish(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        BoundedRun run;
        run.out = std::move(m_outBuffer);
        bool outOpen = m_out >= 0, errOpen = m_err >= 0;
        while ((outOpen || errOpen) && Clock::now() < deadline) {
            pollfd fds[2] = {{outOpen ? m_out : -1, POLLIN, 0}, {errOpen ? m_err : -1, POLLIN, 0}};
            if (poll(fds, 2, remaining(deadline)) <= 0) break;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[8192];
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0)
                    (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
                else
                    (i == 0 ? outOpen : errOpen) = false;
            }
        }
        run.status = stop(deadline - Clock::now());
        return run;
    }

    // Waits up to timeout for the exit, then kills; the exit status or -1.
    int stop(Clock::duration timeout) {
        int code = -1;
        if (m_pid > 0) {
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(timeout).count();
            int status = 0;
            if (WaitChild(m_pid, &status, "a child of the test",
                          static_cast<int>(std::max<long>(1, seconds))) &&
                WIFEXITED(status))
                code = WEXITSTATUS(status);
            m_pid = -1;
        }
        for (int* fd : {&m_out, &m_err})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        return code;
    }

private:
    static int remaining(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    static bool readSome(int fd, std::string& into, Clock::time_point deadline) {
        pollfd p{fd, POLLIN, 0};
        if (fd < 0 || poll(&p, 1, remaining(deadline)) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        into.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1, m_err = -1;
    std::string m_outBuffer;
};

// Runs a program to its end within timeout.
inline BoundedRun RunBounded(const std::vector<std::string>& args, Clock::duration timeout) {
    Child child;
    if (!child.start(args)) return {};
    return child.finish(timeout);
}

}  // namespace kelmar::testing

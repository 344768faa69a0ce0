/*
 * Forks a child to run the caller's work and watches it through three pipes: messages, captured
 * stderr and a heartbeat. The parent polls these together with the guard's signalfd until all
 * three pipes reach end of file, or until silence, too much stderr or an interrupt makes it kill
 * the child. In both cases the child is reaped before the result is returned. The guard has to
 * exist before the fork, because it blocks the signals that the signalfd reads and holds the mask
 * that the child restores.
 */
#include "tools/tavena_build/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <streambuf>

#include "core/errors.h"

namespace kelmar::builder {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kNoiseKept = 16 * 1024;
constexpr std::size_t kMessagesRelayed = 1024 * 1024;

sigset_t interrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kInterrupts) sigaddset(&set, s);
    return set;
}

// An ostream's bytes written straight to a descriptor.
class FdBuf : public std::streambuf {
public:
    // No put area is set, so nothing is buffered here: each insertion becomes a write at once.
    explicit FdBuf(int fd) : m_fd(fd) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return writeAll(&ch, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return writeAll(s, static_cast<std::size_t>(n)) ? n : 0;
    }

private:
    // A pipe may take only part of the bytes, hence the loop. False makes the stream report
    // failure to the writer.
    bool writeAll(const char* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(m_fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    int m_fd;
};

// An end set to -1 is closed. Closing it again does nothing, and poll skips negative descriptors,
// which the watching loop relies on.
struct Pipe {
    int r = -1, w = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw FileError("pipe", "cannot create a pipe");
        r = fds[0];
        w = fds[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (r >= 0) ::close(r);
        r = -1;
    }
    void closeWrite() {
        if (w >= 0) ::close(w);
        w = -1;
    }
};

// Leaves by _exit, so the destructors of objects copied from the parent, such as the caller's
// guard and scratch folder, do not run in the child.
[[noreturn]] void childMain(const std::function<int(ChildChannel&)>& work,
                            const ChildLimits& limits, const sigset_t& oldMask, Pipe& messages,
                            Pipe& noise, Pipe& life) {
    // Gone with the parent, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Default actions return before the mask does, so an interrupt that the restored mask lets
    // through cannot meet a handler inherited from the parent.
    for (int s : kInterrupts) signal(s, SIG_DFL);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    dup2(noise.w, STDERR_FILENO);
    messages.closeRead();
    noise.closeRead();
    life.closeRead();
    fcntl(life.w, F_SETFL, O_NONBLOCK);
    // Past this limit allocations fail, and the bad_alloc handler below turns that into a message
    // and exit code 1.
    if (limits.addressSpace) {
        const rlimit lim{limits.addressSpace, limits.addressSpace};
        setrlimit(RLIMIT_AS, &lim);
    }
    FdBuf buf(messages.w);
    std::ostream out(&buf);
    const int lifeFd = life.w;
    ChildChannel channel{out, [lifeFd] {
                             const char beat = 0;
                             // A full pipe says enough already.
                             [[maybe_unused]] const ssize_t w = ::write(lifeFd, &beat, 1);
                         }};
    int code = 1;
    try {
        code = work(channel);
    } catch (const std::bad_alloc&) {
        out << "tavena-build: out of memory\n";
    } catch (const std::exception& e) {
        out << "tavena-build: " << e.what() << '\n';
    }
    out.flush();
    _exit(code);
}

}  // namespace

// Blocked signals stay queued, where the signalfd can read them. The descriptor is non-blocking
// because RunInChild also reads it when nothing may be queued.
InterruptGuard::InterruptGuard() {
    const sigset_t set = interrupts();
    pthread_sigmask(SIG_BLOCK, &set, &m_oldMask);
    m_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

InterruptGuard::~InterruptGuard() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_signal) {
        // Ends as the interrupt would have ended it, now that all is clean.
        signal(m_signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, m_signal);
        // Death by a signal skips the usual stdio flush at exit.
        std::fflush(nullptr);
        // The signal is still blocked, so it only becomes pending here; unblocking it on the next
        // line delivers it.
        raise(m_signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    }
    // One still queued is delivered here.
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}

ChildEnd RunInChild(const std::function<int(ChildChannel&)>& work, const ChildLimits& limits,
                    InterruptGuard& guard, std::ostream& messages) {
    Pipe msg, noise, life;
    // Text left in stdio buffers would be copied by the fork and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw FileError("fork", "cannot start a child process");
    if (child == 0) childMain(work, limits, guard.oldMask(), msg, noise, life);
    // Reading ends only when every write end is closed, so the parent must drop its own copies or
    // the loop would never see the child finish.
    msg.closeWrite();
    noise.closeWrite();
    life.closeWrite();

    ChildEnd end;
    std::size_t relayed = 0;
    using Clock = std::chrono::steady_clock;
    auto lastSign = Clock::now();
    bool stop = false;
    std::array<char, 64 * 1024> buf{};
    for (;;) {
        std::array<pollfd, 4> fds{{{msg.r, POLLIN, 0},
                                   {noise.r, POLLIN, 0},
                                   {life.r, POLLIN, 0},
                                   {guard.signalFd(), POLLIN, 0}}};
        if (fds[0].fd < 0 && fds[1].fd < 0 && fds[2].fd < 0) break;  // all closed: it ended
        int timeout = -1;
        if (limits.quietSeconds) {
            // With quietSeconds 60 and the last sign 45 s ago, poll waits 15000 ms. An overdue
            // value is raised to 0, since a negative timeout would wait forever.
            const auto left = std::chrono::seconds(limits.quietSeconds) - (Clock::now() - lastSign);
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        }
        const int n = poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            end.how = ChildEnd::How::Stopped;
            end.why = "no progress for " + std::to_string(limits.quietSeconds) + " s";
            stop = true;
            break;
        }
        if (fds[3].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(guard.signalFd(), &info, sizeof info) == sizeof info) {
                // Reading took the signal out of the queue, so the guard must remember it for its
                // destructor to raise.
                guard.take(static_cast<int>(info.ssi_signo));
                end.how = ChildEnd::How::Interrupted;
                end.code = static_cast<int>(info.ssi_signo);
                stop = true;
                break;
            }
        }
        Pipe* const pipes[] = {&msg, &noise, &life};
        for (std::size_t i = 0; i < 3; ++i) {
            // A hung-up pipe may still hold data. It is closed only once read returns nothing
            // more, so the last output is not lost.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::read(pipes[i]->r, buf.data(), buf.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                pipes[i]->closeRead();
                continue;
            }
            const auto size = static_cast<std::size_t>(got);
            // Bytes on any of the three pipes count as a sign of life, not just heartbeats.
            lastSign = Clock::now();
            if (i == 0) {
                // With 1048000 bytes relayed and 4096 read, 576 are shown and relayed becomes
                // 1052096. The inner min then keeps the next subtraction at 0 instead of wrapping.
                const std::size_t shown =
                    std::min(size, kMessagesRelayed - std::min(relayed, kMessagesRelayed));
                messages.write(buf.data(), static_cast<std::streamsize>(shown));
                messages.flush();
                relayed += size;
            } else if (i == 1) {
                // Past the kept part the pipe is still drained and counted, so the child does not
                // block on a full stderr.
                const std::size_t kept =
                    std::min(size, kNoiseKept - std::min(end.noise.size(), kNoiseKept));
                end.noise.append(buf.data(), kept);
                end.noiseSize += size;
                if (limits.noiseBytes && end.noiseSize > limits.noiseBytes) {
                    end.how = ChildEnd::How::Stopped;
                    end.why = "the driver wrote over " + std::to_string(limits.noiseBytes / 1024) +
                              " KiB of warnings";
                    stop = true;
                }
            }
        }
        if (stop) break;
    }
    if (stop) kill(child, SIGKILL);
    int status = 0;
    // Once reaped, the child can no longer write to files the caller is about to remove.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!stop) {
        // An interrupt of the whole process group may end the child before
        // this process has read its own.
        signalfd_siginfo info{};
        // A child that exited by itself is reported as Exited even if an interrupt is queued; that
        // one waits for the guard's destructor.
        if (WIFSIGNALED(status) && guard.signalFd() >= 0 &&
            ::read(guard.signalFd(), &info, sizeof info) == sizeof info) {
            guard.take(static_cast<int>(info.ssi_signo));
            end.how = ChildEnd::How::Interrupted;
            end.code = static_cast<int>(info.ssi_signo);
        } else if (WIFEXITED(status)) {
            end.how = ChildEnd::How::Exited;
            end.code = WEXITSTATUS(status);
        } else {
            end.how = ChildEnd::How::Killed;
            end.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
    }
    return end;
}

}  // namespace kelmar::builder

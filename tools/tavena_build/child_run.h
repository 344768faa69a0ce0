// Work done in a child process that this one watches: a reader that loops,
// floods or eats memory is stopped, and an interrupt (SIGINT, SIGTERM,
// SIGHUP) stops the child first, so that this process can remove what the
// child was writing before it ends.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace kelmar::builder {

// Blocks the interrupting signals while it lives, so that a half-written
// output is always cleaned up before the process ends. Make one before the
// first scratch file and keep it until the output is in place or removed;
// one at a time.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();  // an interrupt that came meanwhile ends the process here
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    int signalFd() const { return m_fd; }
    // The interrupt taken from the queue by RunInChild, if any.
    int pending() const { return m_signal; }
    void take(int signal) { m_signal = signal; }
    const sigset_t& oldMask() const { return m_oldMask; }

private:
    int m_fd = -1;
    int m_signal = 0;
    sigset_t m_oldMask{};
};

struct ChildLimits {
    std::uint64_t addressSpace = 0;  // bytes; 0 = no limit
    int quietSeconds = 0;            // stopped after so long without a sign of life; 0 = none
    std::size_t noiseBytes = 0;      // stopped when its stderr grows past this; 0 = none
};

struct ChildEnd {
    enum class How { Exited, Stopped, Killed, Interrupted };
    How how = How::Exited;
    int code = 0;       // the exit code, or the signal that killed it
    std::string why;    // what stopped it (Stopped)
    std::string noise;  // the start of what it wrote to stderr (bounded)
    std::size_t noiseSize = 0;
};

// What the work is given: a stream relayed to the parent's messages as it
// comes, and a call that says it is still making progress.
struct ChildChannel {
    std::ostream& messages;
    std::function<void()> alive;
};

// Runs work in a child process and waits for it, relaying its messages to
// messages and keeping the start of its stderr. The child's exit code is
// work's return value (an exception's text goes to messages, exit 1).
// Returns Interrupted (the child killed and reaped) when guard caught one.
ChildEnd RunInChild(const std::function<int(ChildChannel&)>& work, const ChildLimits& limits,
                    InterruptGuard& guard, std::ostream& messages);

}  // namespace kelmar::builder

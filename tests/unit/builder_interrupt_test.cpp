// An interrupted tavena-build removes what it was writing, and the next run
// removes what a killed one left, but never what a running one holds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/support/bounded_wait.h"
#include "tests/unit/builder_helpers.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The scratch names of out's folder (".NAME.tmp-…").
std::set<std::string> scratchOf(const fs::path& out) {
    std::set<std::string> found;
    const std::string prefix = "." + out.filename().string() + ".tmp-";
    for (const auto& e : fs::directory_iterator(out.parent_path()))
        if (e.path().filename().string().starts_with(prefix))
            found.insert(e.path().filename().string());
    return found;
}

// Starts tavena-build with args in a process group of its own, sends signal
// to it (or to the group, as a terminal's Ctrl+C does) as soon as its scratch
// file or folder appears, and returns its wait status (-1 when it ended first).
int interrupted(const std::vector<std::string>& args, const fs::path& out, int signal, bool group) {
    std::vector<std::string> all = {TAVENA_BUILD_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) return -1;
        if (!scratchOf(out).empty()) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "tavena-build made no scratch file within 120 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(group ? -pid : pid, signal);
    EXPECT_TRUE(kelmar::testing::WaitChild(pid, &status, "tavena-build after the signal"));
    return status;
}

struct Interrupt {
    const char* name;
    int signal;
    bool fromAccess;
    bool group;
};
void PrintTo(const Interrupt& c, std::ostream* os) { *os << c.name; }
const Interrupt kInterrupts[] = {
    {"BuildOnSigint", SIGINT, false, false}, {"BuildOnSigterm", SIGTERM, false, false},
    {"BuildOnSighup", SIGHUP, false, false}, {"BuildOnCtrlC", SIGINT, false, true},
    {"CopyOnSigint", SIGINT, true, false},   {"CopyOnSigterm", SIGTERM, true, false},
    {"CopyOnSighup", SIGHUP, true, false},   {"CopyOnCtrlC", SIGINT, true, true},
};

class BuilderInterrupt : public ::testing::TestWithParam<Interrupt> {};

TEST_P(BuilderInterrupt, LeavesNoScratch) {
    const fs::path dir = kelmar::testing::builderTempDir();
    // Big enough to be caught at work; a machine too quick for that gets a
    // bigger set.
    for (int headwords = 20000; headwords <= 320000; headwords *= 4) {
        std::vector<std::string> args;
        fs::path out = dir / "out";
        if (GetParam().fromAccess) {
            const fs::path built = dir / ("built-" + std::to_string(headwords));
            const auto run =
                kelmar::testing::runBuilder({"--synthetic", std::to_string(headwords), built}, dir);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            out = dir / "copy.mdb";
            args = {"--from-access", (built / "cd" / "tavena.mdb").string(), out.string()};
        } else {
            args = {"--synthetic", std::to_string(headwords), out.string()};
        }
        const int status = interrupted(args, out, GetParam().signal, GetParam().group);
        if (status == -1) {
            fs::remove_all(out);
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
        // (out itself may be there: an interrupt just after the swap waits for it.)
        EXPECT_EQ(scratchOf(out), std::set<std::string>{});
        return;
    }
    FAIL() << "every build ended before it could be interrupted";
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderInterrupt, ::testing::ValuesIn(kInterrupts),
                         [](const auto& info) { return std::string(info.param.name); });

struct Stale {
    const char* name;
    bool fromAccess;
};
void PrintTo(const Stale& c, std::ostream* os) { *os << c.name; }
const Stale kStale[] = {{"Build", false}, {"Copy", true}};

class BuilderStaleScratch : public ::testing::TestWithParam<Stale> {};

TEST_P(BuilderStaleScratch, OnlyUnheldOnesOfOursAreRemoved) {
    const fs::path dir = kelmar::testing::builderTempDir();
    const bool copy = GetParam().fromAccess;
    fs::path out = dir / "out";
    std::vector<std::string> args = {"--synthetic", "50", out.string()};
    if (copy) {
        const auto run = kelmar::testing::runBuilder({"--synthetic", "50", dir / "built"}, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        out = dir / "copy.mdb";
        args = {"--from-access", (dir / "built" / "cd" / "tavena.mdb").string(), out.string()};
    }
    const std::string prefix = "." + out.filename().string() + ".tmp-";
    const auto make = [&](const std::string& name) {
        const fs::path p = dir / name;
        if (copy)
            kelmar::testing::writeText(p, "half a copy");
        else
            kelmar::testing::writeText(p / "cd" / "tavena.mdb", "half a build");
        return p;
    };
    make(prefix + "Ab12Cd");                        // left by a killed run
    const fs::path held = make(prefix + "Ef34Gh");  // a run still writing it
    make(prefix + "Ij56Kl.keep");                   // not a name of ours
    make(".other.tmp-Mn78Op");                      // another output's
    const int lock = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

    const auto run = kelmar::testing::runBuilder(args, dir);
    close(lock);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(scratchOf(out), (std::set<std::string>{prefix + "Ef34Gh", prefix + "Ij56Kl.keep"}));
    EXPECT_TRUE(fs::exists(dir / ".other.tmp-Mn78Op"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderStaleScratch, ::testing::ValuesIn(kStale),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

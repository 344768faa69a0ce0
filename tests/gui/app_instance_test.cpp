// The single-instance channel: message 0x423 and its answer over the local
// socket, the name's lifetime, the peer check, the placement rule of a
// hand-over, and two real copies of kelmar, the second handing over.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QScopeGuard>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <variant>

#include "app/kelmar_app.h"
#include "core/cp1251.h"
#include "index/index_files.h"
#include "platform/instance_channel.h"
#include "platform/posix_services.h"
#include "tests/gui/app_fixture.h"

using namespace kelmar;
using namespace kelmar::testing;

namespace {

// Tests the hand-over between copies at three levels: channels inside this process, a raw socket
// with a forked child, and separate kelmar processes. A send blocks until it is answered or fails,
// while the listening end answers from this thread's event loop, so the helpers send from a second
// thread and pump events here meanwhile. Slots use titles or folders of their own, so their
// sockets do not meet. The process tests judge the copies from outside, by socket files, page
// files and exit codes.
constexpr std::uint32_t kAnswer = app::kInstanceAnswer;

// Sends from a thread of its own: the window side answers in this thread's
// event loop, as a running copy would in its own process.
std::optional<std::uint32_t> sendFromThread(const std::string& title, std::uint32_t message) {
    std::optional<std::uint32_t> answer;
    // Shared by both threads while they run, hence atomic. The answer needs no lock, as it is read
    // only after join.
    std::atomic<bool> done = false;
    std::thread client([&] {
        // Built in the thread that uses it, because Qt's socket objects belong to the thread that
        // creates them.
        platform::LocalSocketChannel channel(3000);
        answer = channel.send(title, message, 0, 0);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // done is set just before the thread ends, so it may still be running here; it must finish
    // before the locals it refers to go away.
    client.join();
    return answer;
}

// Same threading as sendFromThread; the result is whether the text was taken, not an answer value.
bool sendTextFromThread(const std::string& title, std::uint32_t message, const std::string& text) {
    bool taken = false;
    std::atomic<bool> done = false;
    std::thread client([&] {
        platform::LocalSocketChannel channel(3000);
        taken = channel.sendText(title, message, text);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    client.join();
    return taken;
}

// Whether a page file under dir shows the word (stress marks left out).
bool aPageShows(const std::string& dir, const std::string& utf8) {
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // Only files whose names begin with this prefix count as pages.
        if (!e.path().filename().string().starts_with("blk$")) continue;
        std::string page = readText(e.path().string());
        // The two bytes are U+0301, the combining acute accent, in UTF-8. Erasing them lets a
        // stressed word match its plain spelling; the search restarts until none is left.
        for (std::size_t at; (at = page.find("\xCC\x81")) != std::string::npos;) page.erase(at, 2);
        if (page.find(utf8) != std::string::npos) return true;
    }
    return false;
}

// Callers take one such file as the sign that a copy is listening. The folder must exist, since
// directory_iterator throws on a missing one.
std::vector<std::string> socketsIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("kelmar-") && e.path().extension() == ".sock")
            found.push_back(e.path().string());
    return found;
}

// Whether a descriptor has something to read (or its end).
bool readReady(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The socket files in the folders under dir.
std::vector<std::string> socketsBelow(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory() && !e.is_symlink())
            for (const std::string& s : socketsIn(e.path().string())) found.push_back(s);
    return found;
}

}  // namespace

class AppInstanceTest : public QObject {
    Q_OBJECT

    std::string m_dir;
    // The copies' runtime and temporary folders: a socket's path is bounded
    // (108 bytes), so they stay short wherever the build folder lies.
    std::string m_sockets;

private slots:
    void initTestCase() {
        m_dir = std::string(ORVELIA_TEST_TMP) + "/app_instance_test/";
        std::string sockets = "/tmp/kelmar-it-XXXXXX";
        QVERIFY(::mkdtemp(sockets.data()));
        m_sockets = sockets + "/";
    }

    void cleanupTestCase() {
        if (!m_sockets.empty()) fs::remove_all(m_sockets);
    }

    void messageAndAnswer() {
        const std::string title = "\"Орвелія\" - 1.0";
        platform::LocalSocketChannel window;
        std::vector<std::uint32_t> seen;
        // The handler runs in this thread's event loop, so it can fill the vector without a lock.
        QVERIFY(window.listen(title, [&](std::uint32_t m, std::uint32_t w, std::uint32_t l) {
            seen.push_back(m);
            return m == app::kInstanceMessage && w == 0 && l == 0 ? kAnswer : 0u;
        }));
        QCOMPARE(sendFromThread(title, app::kInstanceMessage),
                 std::optional<std::uint32_t>(kAnswer));
        // An answer of 0 is still an answer: the optional holds 0, while nullopt means that nobody
        // replied.
        QCOMPARE(sendFromThread(title, app::kInstanceMessage + 1), std::optional<std::uint32_t>(0));
        QCOMPARE(seen.size(), std::size_t{2});
        // Another title is another window: nobody answers.
        QCOMPARE(sendFromThread("\"Орвелія\" - 1.1", app::kInstanceMessage), std::nullopt);
        window.close();
        // Closing the channel ends the answers, though the object still exists.
        QCOMPARE(sendFromThread(title, app::kInstanceMessage), std::nullopt);
    }

    void theNameLivesWhileTheWindowListens() {
        const std::string title = "name lifetime";
        // Computed from the title alone, before anything listens.
        const std::string path = platform::LocalSocketChannel::socketPath(title);
        QVERIFY(!path.empty());
        QVERIFY(path.starts_with(std::string(getenv("XDG_RUNTIME_DIR"))));
        {
            // Both live in this block, so their destructors have run when the path is checked
            // after it.
            platform::LocalSocketChannel first, second;
            QVERIFY(first.listen(title, [](auto, auto, auto) { return kAnswer; }));
            QVERIFY(fs::exists(path));
            // A live window of the title keeps its name.
            QVERIFY(!second.listen(title, [](auto, auto, auto) { return 0u; }));
            // Asked after the second listen has failed: the answer is the first channel's, as the
            // second would have given 0.
            QCOMPARE(sendFromThread(title, app::kInstanceMessage),
                     std::optional<std::uint32_t>(kAnswer));
        }
        // The destructor removes the name without an explicit close().
        QVERIFY(!fs::exists(path));
        // A name left by a copy that died is taken over.
        std::ofstream(path) << "";
        // The leftover is a plain empty file that nobody listens on, and it must not block a new
        // window as the live channel did.
        platform::LocalSocketChannel third;
        QVERIFY(third.listen(title, [](auto, auto, auto) { return kAnswer; }));
        QCOMPARE(sendFromThread(title, app::kInstanceMessage),
                 std::optional<std::uint32_t>(kAnswer));
    }

    // A window that ends removes only the name it made: one that a later
    // window took over (the first one's file removed under it) stays.
    void aNameTakenOverIsNotRemovedByTheOldWindow() {
        const std::string title = "taken over " + std::to_string(getpid());
        const std::string path = platform::LocalSocketChannel::socketPath(title);
        platform::LocalSocketChannel old, current;
        QVERIFY(old.listen(title, [](auto, auto, auto) { return 1u; }));
        QVERIFY(fs::remove(path));
        QVERIFY(current.listen(title, [](auto, auto, auto) { return 2u; }));
        old.close();
        QVERIFY2(fs::exists(path), "the old window removed the name of the current one");
        QCOMPARE(sendFromThread(title, app::kInstanceMessage), std::optional<std::uint32_t>(2));
    }

    // One channel serves two kinds of message with separate handlers, so the slot checks that
    // neither kind reaches the other's.
    void textMessages() {
        const std::string title = "text messages";
        platform::LocalSocketChannel window;
        std::vector<std::pair<std::uint32_t, std::string>> texts;
        std::vector<std::uint32_t> plain;
        QVERIFY(window.listen(
            title,
            [&](std::uint32_t m, std::uint32_t, std::uint32_t) {
                plain.push_back(m);
                return 0u;
            },
            [&](std::uint32_t m, const std::string& text) { texts.emplace_back(m, text); }));
        // Exactly the limit, which is still allowed; one byte more is refused.
        const std::string longest(platform::kMaxInstanceText, 'a');
        QVERIFY(sendTextFromThread(title, app::kWordRequest, "ходив"));
        // An empty text is a valid message and arrives as an empty string.
        QVERIFY(sendTextFromThread(title, app::kWordRequest, ""));
        QVERIFY(sendTextFromThread(title, app::kWordRequest, longest));
        // Longer than any word: not sent.
        QVERIFY(!sendTextFromThread(title, app::kWordRequest, longest + "a"));
        // A plain message after texts is still a plain message.
        QCOMPARE(sendFromThread(title, app::kShowRequest), std::optional<std::uint32_t>(0));
        // Four texts were offered and three arrived: the overlong one never reached the window.
        QCOMPARE(texts.size(), std::size_t{3});
        QCOMPARE(texts[0], std::make_pair(app::kWordRequest, std::string("ходив")));
        QCOMPARE(texts[1].second, std::string());
        QCOMPARE(texts[2].second, longest);
        QCOMPARE(plain, std::vector<std::uint32_t>{app::kShowRequest});
        window.close();
        QVERIFY(!sendTextFromThread(title, app::kWordRequest, "ходив"));
    }

    // Either end that finds the peer is not this user's talks no further.
    void bothEndsCheckThePeer() {
        const std::string title = "peer check " + std::to_string(getpid());
        // Takes the place of the built-in check and treats any descriptor as another user's.
        const auto refuse = [](qintptr) { return false; };
        std::vector<std::uint32_t> served;
        {
            // The window refuses the sender: its handler is not called, and the sender sees no
            // answer at all rather than 0.
            platform::LocalSocketChannel window(3000, refuse);
            QVERIFY(window.listen(title, [&](std::uint32_t m, std::uint32_t, std::uint32_t) {
                served.push_back(m);
                return 7u;
            }));
            QCOMPARE(sendFromThread(title, 0x423), std::nullopt);
            QVERIFY(served.empty());
        }
        // With the built-in check the sender passes, since it runs in this same process and so
        // under the same user.
        platform::LocalSocketChannel window;
        QVERIFY(window.listen(title, [&](std::uint32_t m, std::uint32_t, std::uint32_t) {
            served.push_back(m);
            return 7u;
        }));
        QCOMPARE(sendFromThread(title, 0x423), std::optional<std::uint32_t>(7));
        // The sending end refuses a window that is not this user's.
        std::optional<std::uint32_t> answer = 1;
        std::atomic<bool> done = false;
        std::thread client([&] {
            // Now the sender refuses. Its answer starts as 1, so nullopt below shows that send
            // really returned without one.
            platform::LocalSocketChannel channel(3000, refuse);
            answer = channel.send(title, 0x423, 0, 0);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client.join();
        QCOMPARE(answer, std::nullopt);
        // The one entry comes from the accepted exchange; neither refused attempt reached a
        // handler.
        QCOMPARE(served, std::vector<std::uint32_t>{0x423});
        window.close();
    }

    // A flood of this user's idle connections, with descriptors to spare and
    // with none left: the name stays, the window holds only a few of them,
    // and a copy that comes after is still answered.
    void aFloodOfIdleConnectionsLeavesTheChannelWorking_data() {
        QTest::addColumn<int>("descriptorsLeft");  // -1: the limit as it is
        QTest::newRow("many idle peers") << -1;
        QTest::newRow("no descriptors left") << 4;
    }

    void aFloodOfIdleConnectionsLeavesTheChannelWorking() {
        QFETCH(int, descriptorsLeft);
        constexpr int kFlood = 1200;
        const std::string title = "flood " + std::to_string(getpid());
        const std::string path = platform::LocalSocketChannel::socketPath(title);
        platform::LocalSocketChannel window(3000);
        QVERIFY(window.listen(title, [](auto, auto, auto) { return kAnswer; }));
        const int before = openDescriptors();
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        const auto restore = qScopeGuard([saved] { setrlimit(RLIMIT_NOFILE, &saved); });
        int report[2], go[2];
        QVERIFY(pipe2(report, O_CLOEXEC) == 0 && pipe2(go, O_CLOEXEC) == 0);
        const pid_t flooder = fork();
        if (flooder == 0) {
            alarm(120);  // never outlives the test
            rlimit wide = saved;
            wide.rlim_cur = std::min<rlim_t>(saved.rlim_max, kFlood + 64);
            setrlimit(RLIMIT_NOFILE, &wide);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            std::int32_t connected = 0;
            for (int i = 0; i < kFlood; ++i) {
                const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const timeval limit{2, 0};  // a connect waits at most this for the queue
                setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                    ++connected;
                else
                    ::close(s);
            }
            (void)!::write(report[1], &connected, sizeof connected);
            char c;
            (void)!::read(go[0], &c, 1);
            _exit(0);
        }
        QVERIFY(flooder > 0);
        ::close(report[1]);
        ::close(go[0]);
        const auto endFlood = qScopeGuard([&] {
            ::close(go[1]);
            ::close(report[0]);
            ::kill(flooder, SIGKILL);
            waitpid(flooder, nullptr, 0);
        });
        if (descriptorsLeft >= 0) {
            rlimit low = saved;
            low.rlim_cur = rlim_t(before + descriptorsLeft);
            QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        }
        // The window takes the flood in its own event loop, as a running copy would.
        std::int32_t connected = -1;
        QTRY_VERIFY2_WITH_TIMEOUT(readReady(report[0]),
                                  "the flooding child did not report within 100 s", 100000);
        QCOMPARE(::read(report[0], &connected, sizeof connected), ssize_t(sizeof connected));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QVERIFY2(fs::exists(path), "the socket file went away under the flood");
        setrlimit(RLIMIT_NOFILE, &saved);  // the count itself needs a descriptor
        const int during = openDescriptors();
        QVERIFY2(
            during <= before + 16,
            qPrintable(QStringLiteral("%1 descriptors open, %2 before").arg(during).arg(before)));
        QCOMPARE(sendFromThread(title, app::kInstanceMessage),
                 std::optional<std::uint32_t>(kAnswer));
        qInfo("%d of %d flood connections were let in; %d descriptors open, %d before", connected,
              kFlood, during, before);
    }

    // A peer that connects and says nothing is dropped once a sender would
    // have given up.
    void aSilentPeerIsDropped() {
        const std::string title = "silent " + std::to_string(getpid());
        platform::LocalSocketChannel window(300);
        QVERIFY(window.listen(title, [](auto, auto, auto) { return kAnswer; }));
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto closeIt = qScopeGuard([s] { ::close(s); });
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s",
                      platform::LocalSocketChannel::socketPath(title).c_str());
        QCOMPARE(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(readReady(s), "the silent peer was not dropped within 30 s",
                                  30000);
        char c;
        QCOMPARE(::recv(s, &c, 1, MSG_DONTWAIT), ssize_t(0));
    }

    // The other user's end is staged on an abstract socket address: no folder
    // on the way (a clone in a home of mode 700 included) keeps it out.
    void peerOfAnotherUserIsRefused() {
        if (geteuid() != 0) QSKIP("needs root to connect as another user");
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(server >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string name = "kelmar-peer-test-" + std::to_string(getpid());
        std::memcpy(addr.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: abstract
        const socklen_t addrLen = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr*>(&addr), addrLen), 0);
        const auto closeServer = qScopeGuard([server] { ::close(server); });
        QCOMPARE(::listen(server, 2), 0);
        constexpr int kLimitMs = 30000;
        // What the peer check said, or why there was nothing to ask it about.
        auto connectAs = [&](uid_t uid) -> std::variant<bool, std::string> {
            const pid_t child = fork();
            if (child == 0) {
                alarm(kLimitMs / 1000);  // never outlives the test
                if (uid != getuid() && (setgid(65534) != 0 || setuid(uid) != 0)) _exit(2);
                const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::connect(s, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0) _exit(3);
                char c;
                [[maybe_unused]] ssize_t n = ::read(s, &c, 1);  // until the parent has looked
                _exit(0);
            }
            if (child < 0) return std::string("fork failed");
            const std::string who = "the child of uid " + std::to_string(uid);
            int status = 0;
            bool ended = false;
            std::optional<bool> same;
            // In slices, so a child that ends without connecting is seen at once.
            for (int waited = 0; waited < kLimitMs && !same && !ended; waited += 50) {
                pollfd pending{server, POLLIN, 0};
                if (::poll(&pending, 1, 50) == 1) {
                    const int accepted = ::accept(server, nullptr, nullptr);
                    same = platform::PeerIsThisUser(accepted);
                    ::close(accepted);  // lets the child's read end
                } else {
                    ended = waitpid(child, &status, WNOHANG) == child;
                }
            }
            for (int waited = 0; !ended && waited < kLimitMs; waited += 20) {
                ended = waitpid(child, &status, WNOHANG) == child;
                if (!ended) QThread::msleep(20);
            }
            if (!ended) {
                ::kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return who + (same ? " did not end" : " neither connected nor ended") + " within " +
                       std::to_string(kLimitMs) + " ms";
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return who + " failed before the check (wait status " + std::to_string(status) +
                       ": 2 = could not change user, 3 = could not connect)";
            if (!same) return who + " ended without its connection arriving";
            return *same;
        };
        for (const auto& [uid, same] :
             {std::pair{getuid(), true}, std::pair{uid_t{65534}, false}}) {
            const auto seen = connectAs(uid);
            if (const auto* why = std::get_if<std::string>(&seen)) QFAIL(why->c_str());
            QCOMPARE(std::get<bool>(seen), same);
        }
    }

    void handOverPlacement() {
        QWidget window;
        window.show();
        // Minimised from the maximised state: shown maximised again.
        window.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
        // With both flags set, the window is minimised but remembers being maximised; only the
        // minimised flag may go.
        app::ShowHandedOver(&window);
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        // Minimised from the normal state: the plain show leaves it minimised.
        window.setWindowState(Qt::WindowMinimized);
        app::ShowHandedOver(&window);
        QVERIFY(window.windowState() & Qt::WindowMinimized);
        // In Qt a minimised window still counts as visible, so this does not contradict the line
        // above.
        QVERIFY(window.isVisible());
    }

    // Where the copies find each other: their runtime folder; with none, a
    // folder of their own in the shared temp folder, where another user has
    // put "kelmar-<uid>" first; and a copy of another runtime folder (another
    // login, su) that held the semaphore and let it go in between.
    void aSecondCopyHandsOverAndEndsWith18_data() {
        // folder: short, as a socket's path is bounded.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("sharedTemp");
        QTest::addColumn<bool>("otherRuntimeInBetween");
        QTest::newRow("runtime folder") << "c1" << false << false;
        QTest::newRow("shared temp folder with a squatted name") << "c2" << true << false;
        QTest::newRow("a copy of another runtime folder in between") << "c3" << false << true;
    }

    void aSecondCopyHandsOverAndEndsWith18() {
        QFETCH(QString, folder);
        QFETCH(bool, sharedTemp);
        QFETCH(bool, otherRuntimeInBetween);
        const std::string dir = m_dir + folder.toStdString() + "/";
        fs::remove_all(dir);
        QVERIFY(buildSynthetic(dir + "set", 200));
        const std::string program = dir + "set/program/";
        // A program folder of its own: copies elsewhere hold build/orvelia's files.
        fs::copy_file(KELMAR_EXE, program + "kelmar");
        fs::copy_file(std::string(ORVELIA_PROGRAM_DIR) + "/liblintova.so",
                      program + "liblintova.so");
        const std::string runtime = m_sockets + folder.toStdString() + "/runtime/";
        fs::remove_all(m_sockets + folder.toStdString());
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        if (sharedTemp) {
            if (fs::exists("/run/user/" + std::to_string(getuid())))
                QSKIP("the user's runtime folder exists: the copies would meet there");
            const std::string shared = m_sockets + folder.toStdString() + "/tmp";
            fs::create_directories(shared);
            ::chmod(shared.c_str(), 01777);
            const std::string squatted = shared + "/kelmar-" + std::to_string(getuid());
            fs::create_directories(squatted);
            ::chmod(squatted.c_str(), 0777);
            if (geteuid() == 0) QCOMPARE(::chown(squatted.c_str(), 65534, 65534), 0);
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(shared));
        }
        env.insert(QStringLiteral("KELMAR_CD"), QString::fromStdString(dir + "set/cd"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("uk_UA.UTF-8"));
        // The socket files of this row, wherever the copies put them.
        const auto sockets = [&] {
            return sharedTemp ? socketsBelow(m_sockets + folder.toStdString() + "/tmp")
                              : socketsIn(runtime);
        };

        QProcess first, second;
        for (QProcess* p : {&first, &second}) {
            p->setProcessEnvironment(env);
            p->setProgram(QString::fromStdString(program + "kelmar"));
        }
        first.start();
        QVERIFY2(first.waitForStarted(60000), "the first copy did not start");
        // The name exists once the first copy's window carries its title.
        QTRY_VERIFY2_WITH_TIMEOUT(sockets().size() == 1,
                                  "the first copy's socket did not appear within 60 s", 60000);
        if (otherRuntimeInBetween) {
            // This process as that copy: same user, same semaphore, its own runtime folder.
            const std::string other = m_sockets + folder.toStdString() + "/other-runtime";
            fs::create_directories(other);
            fs::permissions(other, fs::perms::owner_all);
            const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(other));
            {
                platform::PosixSemaphores semaphores;
                bool existed = false;
                auto held = semaphores.openOrCreate(app::kSingleInstanceName, existed);
                QVERIFY(held);
                QVERIFY2(existed, "the running copy's semaphore was not found");
            }
            qputenv("XDG_RUNTIME_DIR", saved);
        }
        second.start();
        QVERIFY2(second.waitForFinished(60000), "the second copy did not end within 60 s");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 18);
        QCOMPARE(first.state(), QProcess::Running);
        // Ended by the session: it closes as the user would.
        first.terminate();
        QVERIFY2(first.waitForFinished(60000), "the first copy did not end within 60 s of SIGTERM");
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(sockets().empty());
        if (sharedTemp) {
            // One private folder of the copies, whatever the starts.
            const std::string prefix = "kelmar-" + std::to_string(getuid()) + "-";
            int folders = 0;
            for (const auto& e : fs::directory_iterator(m_sockets + folder.toStdString() + "/tmp"))
                folders += e.path().filename().string().starts_with(prefix);
            QCOMPARE(folders, 1);
        }
    }

    // `kelmar WORD` searches the word at its first start; a second copy with
    // a word hands it over, ends with 18, and the running copy searches it.
    // Long words (the search skips what is not a letter, so a tail of digits
    // leaves the word's page) change neither the program folder nor the
    // hand-over.
    void aWordAtStartAndInTheHandOver_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("firstTail");
        QTest::addColumn<int>("secondTail");
        QTest::newRow("short words") << "w1" << 0 << 0;
        QTest::newRow("a command line over 1999 bytes") << "w2" << 3000 << 0;
        QTest::newRow("a word over 4096 bytes handed over") << "w3" << 0 << 100000;
    }

    void aWordAtStartAndInTheHandOver() {
        QFETCH(QString, folder);
        QFETCH(int, firstTail);
        QFETCH(int, secondTail);
        const std::string dir = m_dir + folder.toStdString() + "/";
        fs::remove_all(dir);
        QVERIFY(buildSynthetic(dir + "set", 200));
        const std::string program = dir + "set/program/";
        fs::copy_file(KELMAR_EXE, program + "kelmar");
        fs::copy_file(std::string(ORVELIA_PROGRAM_DIR) + "/liblintova.so",
                      program + "liblintova.so");
        index::IndexFiles index;
        QVERIFY(index.Open(program, index::IndexFiles::Locking::Shared));
        const std::string firstWord = cp1251::ToUtf8(index.ReadHeadwordText(37).text);
        const std::string secondWord = cp1251::ToUtf8(index.ReadHeadwordText(151).text);
        index.Close();
        const std::string runtime = m_sockets + folder.toStdString() + "/runtime/";
        fs::remove_all(m_sockets + folder.toStdString());
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        env.insert(QStringLiteral("KELMAR_CD"), QString::fromStdString(dir + "set/cd"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("uk_UA.UTF-8"));

        QProcess first, second;
        for (QProcess* p : {&first, &second}) {
            p->setProcessEnvironment(env);
            p->setProgram(QString::fromStdString(program + "kelmar"));
        }
        first.setArguments({QString::fromStdString(firstWord + std::string(firstTail, '1'))});
        second.setArguments({QString::fromStdString(secondWord + std::string(secondTail, '1'))});
        first.start();
        QVERIFY2(first.waitForStarted(60000), "the first copy did not start");
        QTRY_VERIFY2_WITH_TIMEOUT(aPageShows(runtime, firstWord),
                                  "no page of the start word within 60 s", 60000);
        QVERIFY(!aPageShows(runtime, secondWord));
        QTRY_VERIFY2_WITH_TIMEOUT(socketsIn(runtime).size() == 1,
                                  "the first copy's socket did not appear within 60 s", 60000);
        second.start();
        QVERIFY2(second.waitForFinished(60000), "the second copy did not end within 60 s");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 18);
        QTRY_VERIFY2_WITH_TIMEOUT(aPageShows(runtime, secondWord),
                                  "no page of the handed-over word within 60 s", 60000);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY2(first.waitForFinished(60000), "the first copy did not end within 60 s of SIGTERM");
        QCOMPARE(first.exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    privateHome(appTestDir("app_instance_test"));
    // As in the frame test, WebEngine is prepared before the application object, whose event loop
    // the channels and the widget slot need.
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    AppInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_instance_test.moc"

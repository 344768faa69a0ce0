// The single-instance channel: message 0x423 and its answer over the local
// socket, the name's lifetime, the peer check, the placement rule of a
// hand-over, and two real copies of kelmar, the second handing over.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>
#include <atomic>
#include <thread>

#include "app/kelmar_app.h"
#include "core/cp1251.h"
#include "index/index_files.h"
#include "platform/instance_channel.h"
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

}  // namespace

// The slots do not build on one another; those that need files work in subfolders of m_dir.
class AppInstanceTest : public QObject {
    Q_OBJECT

    std::string m_dir;

private slots:
    void initTestCase() { m_dir = std::string(ORVELIA_TEST_TMP) + "/app_instance_test/"; }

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

    void peerOfAnotherUserIsRefused() {
        // Only root may change to another user id, so without it the slot is skipped.
        if (geteuid() != 0) QSKIP("needs root to connect as another user");
        const std::string dir = m_dir + "peer/";
        fs::create_directories(dir);
        // The child that gives up root must still be able to enter the folder and reach the
        // socket.
        fs::permissions(dir, fs::perms::all);
        const std::string path = dir + "s";
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path is a short fixed array; snprintf cuts a longer path and always ends it with a
        // zero byte.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::chmod(path.c_str(), 0777);
        QCOMPARE(::listen(server, 2), 0);
        auto connectAs = [&](uid_t uid) {
            // The child makes plain system calls and leaves by _exit, so the test's exit handlers
            // and Qt objects are not run down a second time.
            const pid_t child = fork();
            if (child == 0) {
                // The group goes first: after setuid the process no longer has the right to change
                // it. For the test's own uid both calls are left out.
                if (uid != getuid() && (setgid(65534) != 0 || setuid(uid) != 0)) _exit(2);
                const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
                char c;
                [[maybe_unused]] ssize_t n = ::read(s, &c, 1);  // until the parent has looked
                _exit(0);
            }
            // Blocks until the child has connected; the peer is then examined while the child is
            // held in its read.
            const int accepted = ::accept(server, nullptr, nullptr);
            const bool same = platform::PeerIsThisUser(accepted);
            ::close(accepted);
            // Must come after the close, which is what ends the child's read; waiting first would
            // leave both processes blocked.
            waitpid(child, nullptr, 0);
            return same;
        };
        QVERIFY(connectAs(getuid()));
        QVERIFY(!connectAs(65534));
        ::close(server);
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

    void aSecondCopyHandsOverAndEndsWith18() {
        const std::string dir = m_dir + "copies/";
        QVERIFY(buildSynthetic(m_dir + "copies/set", 200));
        const std::string program = dir + "set/program/";
        // A program folder of its own: copies elsewhere hold build/orvelia's files.
        fs::copy_file(KELMAR_EXE, program + "kelmar");
        fs::copy_file(std::string(ORVELIA_PROGRAM_DIR) + "/liblintova.so",
                      program + "liblintova.so");
        // A runtime folder of its own keeps these copies apart from any kelmar already running,
        // and makes the socket count below exact.
        const std::string runtime = dir + "runtime/";
        fs::create_directories(runtime);
        // Owner-only access, as the XDG rules ask of a runtime directory.
        fs::permissions(runtime, fs::perms::owner_all);
        // Starts from the present environment, so display settings and the like reach the copies;
        // only the named variables change.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        env.insert(QStringLiteral("KELMAR_CD"), QString::fromStdString(dir + "set/cd"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("uk_UA.UTF-8"));

        QProcess first, second;
        for (QProcess* p : {&first, &second}) {
            p->setProcessEnvironment(env);
            p->setProgram(QString::fromStdString(program + "kelmar"));
        }
        first.start();
        QVERIFY(first.waitForStarted());
        // The name exists once the first copy's window carries its title.
        QTRY_VERIFY_WITH_TIMEOUT(socketsIn(runtime).size() == 1, 60000);
        // Started only once the socket is there; sooner, it could find no window to hand over to.
        second.start();
        QVERIFY(second.waitForFinished(60000));
        // Checked before the code, because an exit code means nothing after a crash.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 18);
        QCOMPARE(first.state(), QProcess::Running);
        // Ended by the session: it closes as the user would.
        first.terminate();
        QVERIFY(first.waitForFinished(60000));
        // terminate() sends SIGTERM on Unix. An exit code of 0 and the vanished socket show an
        // orderly close.
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(socketsIn(runtime).empty());
    }

    // `kelmar WORD` searches the word at its first start; a second copy with
    // a word hands it over, ends with 18, and the running copy searches it.
    void aWordAtStartAndInTheHandOver() {
        const std::string dir = m_dir + "words/";
        QVERIFY(buildSynthetic(dir + "set", 200));
        const std::string program = dir + "set/program/";
        fs::copy_file(KELMAR_EXE, program + "kelmar");
        fs::copy_file(std::string(ORVELIA_PROGRAM_DIR) + "/liblintova.so",
                      program + "liblintova.so");
        index::IndexFiles index;
        QVERIFY(index.Open(program, index::IndexFiles::Locking::Shared));
        // The index text is in CP1251, while the arguments and the page search use UTF-8. The
        // words must differ, and the first word's page must not contain the second, or the check
        // before the hand-over fails.
        const std::string firstWord = cp1251::ToUtf8(index.ReadHeadwordText(37).text);
        const std::string secondWord = cp1251::ToUtf8(index.ReadHeadwordText(151).text);
        // The index is released before the copies open the same files.
        index.Close();
        const std::string runtime = dir + "runtime/";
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
        first.setArguments({QString::fromStdString(firstWord)});
        second.setArguments({QString::fromStdString(secondWord)});
        first.start();
        QVERIFY(first.waitForStarted());
        // The page files appear under the runtime folder, so this shows from outside that the
        // first copy has searched its word.
        QTRY_VERIFY_WITH_TIMEOUT(aPageShows(runtime, firstWord), 60000);
        // The second word is absent so far, so its later appearance must come from the hand-over.
        QVERIFY(!aPageShows(runtime, secondWord));
        QTRY_VERIFY_WITH_TIMEOUT(socketsIn(runtime).size() == 1, 60000);
        second.start();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 18);
        // Polled after the second copy has ended: the running copy makes the page in its own time.
        QTRY_VERIFY_WITH_TIMEOUT(aPageShows(runtime, secondWord), 60000);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(60000));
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

// orvelia-dictd as a process on loopback, over the sample dictionary: the
// protocol's answers over real sockets, its bounds, and Debian's dict client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "tests/e2e/bounded_child.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kReplyTime = 30s;  // generous: the machine may be loaded

// Empty until privateHome() has run, which is what the suite teardowns test before they remove the
// tree.
fs::path s_root;

// Points the process's own environment at a scratch folder. Children are spawned with this
// environment, so it has to run before a server or tool is started. The process id in the folder
// name keeps test runs going on at the same time apart.
void privateHome() {
    s_root = fs::path(ORVELIA_TEST_TMP) / ("dictd-e2e-" + std::to_string(getpid()));
    fs::create_directories(s_root / "home");
    setenv("HOME", (s_root / "home").c_str(), 1);
    setenv("ODBCINI", (s_root / "home" / ".odbc.ini").c_str(), 1);
    setenv("XDG_CACHE_HOME", (s_root / "cache").c_str(), 1);
}

// The tests are skipped, not failed, when this file is absent.
bool sampleBuilt() { return fs::exists(fs::path(ORVELIA_CD_DIR) / "tavena.mdb"); }

// A server of its own on a free port of 127.0.0.1.
struct Server {
    Child child;
    // Stays 0 when the child could not be started, printed no line in time, or printed something
    // that is no number. The tests check for a port above 0 before they connect.
    int port = 0;
    // Port 0 lets the system pick a free port, and the server tells which one in its first output
    // line. The options in more come after the fixed ones.
    explicit Server(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {
            ORVELIA_DICTD, "--cd", ORVELIA_CD_DIR, "--program-dir", ORVELIA_PROGRAM_DIR,
            "--port",      "0"};
        args.insert(args.end(), more.begin(), more.end());
        if (!child.start(args)) return;
        // The first start builds the form index.
        if (const auto line = child.readLine(120s)) port = std::atoi(line->c_str());
    }
    ~Server() {
        // The check matters: stop() sets the pid to -1, and kill() with -1 would signal every
        // process the user may signal. A test that has already stopped its server gets here with
        // that value.
        if (child.pid() > 0) kill(child.pid(), SIGTERM);
        child.stop(30s);
    }
};

// Never negative, because poll() takes a negative timeout as waiting without end. A deadline that
// has passed gives 0, a single look without waiting.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A client connection with a deadline on every wait.
class Client {
public:
    explicit Client(int port) {
        // Non-blocking, so that connecting, sending and receiving do not hang by themselves; the
        // waiting is done in poll(), which has a time limit.
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // EINPROGRESS is the usual answer of a non-blocking connect. The poll below then waits up
        // to 30 seconds for the socket to become writable.
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
            close(m_fd);
            m_fd = -1;
            return;
        }
        pollfd p{m_fd, POLLOUT, 0};
        if (poll(&p, 1, 30000) != 1) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~Client() {
        if (m_fd >= 0) close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    bool send(std::string_view bytes) {
        // One deadline for the whole of bytes, not a new one for each piece the socket takes.
        const auto deadline = Clock::now() + kReplyTime;
        while (!bytes.empty()) {
            // MSG_NOSIGNAL makes a connection closed by the server an error return here; otherwise
            // SIGPIPE would end the test process.
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            // EAGAIN means the socket's buffer is full: wait for room and go on with the rest.
            // Another error ends the sending.
            if (n < 0 && errno != EAGAIN) return false;
            pollfd p{m_fd, POLLOUT, 0};
            if (poll(&p, 1, remainingMs(deadline)) != 1) return false;
        }
        return true;
    }
    // Reads until done(buffer) or the end or the deadline; false unless done.
    template <class Done>
    bool readUntil(Done done, Clock::duration timeout = kReplyTime) {
        const auto deadline = Clock::now() + timeout;
        // The buffer is tested before the socket is read, since one read may have brought several
        // replies. Waiting first would stall on an answer that is already here.
        while (!done(m_in)) {
            if (!readSome(deadline)) return false;
        }
        return true;
    }
    // The first line (the greeting) without its CRLF.
    std::string line() {
        readUntil([](const std::string& b) { return b.find("\r\n") != std::string::npos; });
        const std::size_t end = m_in.find("\r\n");
        // No full line came before the end or the deadline. What did arrive stays in the buffer.
        if (end == std::string::npos) return {};
        std::string l = m_in.substr(0, end);
        m_in.erase(0, end + 2);
        return l;
    }
    // One whole reply: status lines up to the first 2xx-5xx, text blocks to their dot.
    std::string reply() {
        std::size_t length = 0;
        // The length is set by the test itself. If no whole reply comes it stays 0, so the caller
        // gets an empty string and the partial bytes are kept.
        readUntil([&](const std::string& b) { return (length = replyLength(b)) != 0; });
        std::string r = m_in.substr(0, length);
        m_in.erase(0, length);
        return r;
    }
    // True when the server ends the connection within the time.
    bool ends(Clock::duration timeout = kReplyTime) {
        const auto deadline = Clock::now() + timeout;
        while (true) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, remainingMs(deadline)) != 1) return false;
            char buf[4096];
            const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
            // A reset counts as an end just as an orderly close does. EAGAIN only means there was
            // nothing to read after all, so the loop waits again.
            if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
            // Bytes that come before the end are kept, so a later reply() still finds them.
            if (n > 0) m_in.append(buf, static_cast<std::size_t>(n));
        }
    }
    std::string& pending() { return m_in; }
    // Sends what the socket takes now; the count sent.
    std::size_t sendNow(std::string_view bytes) {
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A full socket and a failed one both give 0; the caller only learns that nothing was
        // taken.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // The length of the first whole reply in b, or 0 while it is incomplete. For "150 1 ...", "151
    // ...", text, "." and "250 ok" it passes the 150 line, skips the text to its dot and returns
    // the offset just after the 250 line. A plain "250 ok" with its CRLF gives 8.
    static std::size_t replyLength(const std::string& b) {
        bool text = false;
        for (std::size_t start = 0;;) {
            const std::size_t end = b.find("\r\n", start);
            if (end == std::string::npos) return 0;
            const std::string_view l(b.data() + start, end - start);
            start = end + 2;
            if (text) {
                // Inside a text block only a lone dot counts, so an article line that begins with
                // digits is not taken for a status line.
                if (l == ".") text = false;
                continue;
            }
            // A line too short for a code counts as 0 and is passed over. Code 150 is left out of
            // the range below because it only announces a count; the text follows the 151 lines.
            const int code = l.size() >= 3 ? std::atoi(std::string(l.substr(0, 3)).c_str()) : 0;
            if (code >= 110 && code <= 152 && code != 150)
                text = true;
            else if (code >= 200)
                return start;
        }
    }

private:
    bool readSome(Clock::time_point deadline) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, remainingMs(deadline)) != 1) return false;
        char buf[65536];
        const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        // The end of the connection and an error both give false, the same as the deadline.
        if (n <= 0) return false;
        m_in.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int m_fd = -1;
    std::string m_in;
};

// The lines of the first text block of a reply, dots unstuffed, parted by '\n'.
std::string firstText(const std::string& reply) {
    // The 151 line is looked for with the CRLF before it, so it must follow another status line.
    // The next search starts 2 further on, past that CRLF, to find the end of the 151 line itself.
    std::size_t start = reply.find("\r\n151 ");
    if (start == std::string::npos) return {};
    start = reply.find("\r\n", start + 2) + 2;
    std::string text;
    while (true) {
        const std::size_t end = reply.find("\r\n", start);
        if (end == std::string::npos) return text;
        std::string_view l(reply.data() + start, end - start);
        if (l == ".") return text;
        // The protocol doubles a dot at the start of a text line, so "..a" on the wire is ".a" in
        // the article.
        if (l.starts_with('.')) l.remove_prefix(1);
        text.append(l);
        text += '\n';
        start = end + 2;
    }
}

// One server serves the whole suite, and each test opens connections of its own to it.
class DictdOnSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves s_server null; SetUp() then skips each test before it uses the pointer.
        if (!sampleBuilt()) return;
        privateHome();
        s_server = std::make_unique<Server>();
    }
    static void TearDownTestSuite() {
        // The server is stopped first, so that its home folder is not removed while it still runs.
        s_server.reset();
        if (!s_root.empty()) fs::remove_all(s_root);
    }
    void SetUp() override {
        if (!sampleBuilt()) GTEST_SKIP() << "the sample dictionary is not built";
        ASSERT_GT(s_server->port, 0) << "the server did not start";
    }
    static int port() { return s_server->port; }
    static inline std::unique_ptr<Server> s_server;
};

TEST_F(DictdOnSample, AnswersByTheProtocol) {
    struct Case {
        const char* name;
        std::string request;
        std::string start;  // how the reply begins
        std::string holds;  // and a line it holds
        // Set where the server is to end the connection itself after the reply; the other cases
        // must leave it usable.
        bool closes = false;
    };
    // Some rows need a word. In the back reference the wire carries two backslashes, which the
    // protocol's quoting reduces to one. The junk bytes cannot occur in UTF-8. The long line is 16
    // + 2000 + 2 = 2018 bytes, over the protocol's 1024. The form row asks for an inflected word
    // and expects its headword.
    const Case cases[] = {
        {"define", "DEFINE synonyms далеко",
         "150 1 definitions retrieved\r\n151 \"далеко\" synonyms", "вдалині́"},
        {"define_homonyms", "DEFINE paradigm коса", "150 2 definitions retrieved", "250 ok"},
        {"define_miss", "DEFINE synonyms ґзґз", "552 no match", ""},
        {"define_unknown_database", "DEFINE slang далеко", "550 ", ""},
        {"match_prefix", "MATCH paradigm prefix кос", "152 1 matches found", "paradigm \"коса\""},
        {"match_default", "MATCH paradigm . кос", "152 1 matches found", "paradigm \"коса\""},
        {"match_exact", "MATCH * exact далеко", "152 ", "synonyms \"далеко\""},
        {"match_form", "MATCH paradigm form дітьми", "152 1 matches found", "paradigm \"дитина\""},
        {"match_glob", "MATCH paradigm glob \"к?са\"", "152 1 matches found", "paradigm \"коса\""},
        {"match_re", "MATCH paradigm re \"^ко.а$\"", "152 1 matches found", "paradigm \"коса\""},
        {"match_re_back_reference", "MATCH paradigm re \"(к)\\\\1\"", "501 ", ""},
        {"match_lev", "MATCH paradigm lev коза", "152 ", "paradigm \"коса\""},
        {"match_unknown_strategy", "MATCH paradigm soundex коса", "551 ", ""},
        {"match_miss", "MATCH paradigm exact ґзґз", "552 no match", ""},
        {"show_db", "SHOW DB", "110 5 databases present",
         "antonyms \"Антонімія: слова, протилежні за значенням\""},
        {"show_strat", "SHOW STRAT", "111 6 strategies available", "lev \""},
        {"show_info", "SHOW INFO synonyms", "112 database information follows", "250 ok"},
        {"show_server", "SHOW SERVER", "114 server information follows", "orvelia-dictd"},
        {"client", "CLIENT test", "250 ok", ""},
        {"status", "STATUS", "210 ", ""},
        {"help", "HELP", "113 help text follows", "QUIT"},
        {"option_mime", "OPTION MIME", "250 ok", ""},
        {"auth", "AUTH me secret", "502 ", ""},
        {"wrong_command", "LOOKUP далеко", "500 syntax error, command not recognized", ""},
        {"junk", "DEFINE synonyms \xFF\xFE", "500 ", "", true},
        {"over_long_line", "DEFINE synonyms " + std::string(2000, 'a'), "500 line too long", "",
         true},
        {"quit", "QUIT", "221 ", "", true},
    };
    // A new connection for each case, so one that is closed does not disturb the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(port());
        ASSERT_TRUE(client.ok());
        // The greeting has to be taken off first: it is a 2xx line, and reply() would return it as
        // the answer to the request.
        ASSERT_TRUE(client.line().starts_with("220 "));
        ASSERT_TRUE(client.send(c.request + "\r\n"));
        const std::string reply = client.reply();
        EXPECT_TRUE(reply.starts_with(c.start)) << reply;
        // An empty holds is found at position 0, so those rows test the beginning only.
        EXPECT_NE(reply.find(c.holds), std::string::npos) << reply;
        if (c.closes) {
            EXPECT_TRUE(client.ends());
        } else {
            // A second request shows that the connection is open and in step: bytes left over from
            // the first reply would come ahead of the 210.
            ASSERT_TRUE(client.send("STATUS\r\n"));
            EXPECT_TRUE(client.reply().starts_with("210 "));
        }
    }
}

TEST_F(DictdOnSample, GivesTheArticleAsTheToolPrintsIt) {
    for (const char* dict : {"synonyms", "paradigm", "transcription", "antonyms"}) {
        SCOPED_TRACE(dict);
        const BoundedRun tool =
            RunBounded({KELMAR_LOOKUP, "--program-dir", ORVELIA_PROGRAM_DIR, "--cd", ORVELIA_CD_DIR,
                        "--word", "далеко", "--dict", dict, "--text"},
                       60s);
        ASSERT_EQ(tool.status, 0) << tool.err;
        Client client(port());
        client.line();
        ASSERT_TRUE(client.send(std::string("DEFINE ") + dict + " далеко\r\n"));
        const std::string reply = client.reply();
        // Newlines at the end are dropped on both sides, so only the article itself is compared.
        std::string expected = tool.out;
        while (!expected.empty() && expected.back() == '\n') expected.pop_back();
        std::string got = firstText(reply);
        while (!got.empty() && got.back() == '\n') got.pop_back();
        EXPECT_EQ(got, expected);
        // Every line within the protocol's 1024 bytes, each ending in CRLF.
        for (std::size_t start = 0; start < reply.size();) {
            const std::size_t end = reply.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end + 2 - start, 1024u);
            // The first newline from here must be the one of the CRLF, so a bare newline within a
            // line fails. The length above counts the CRLF, leaving 1022 bytes for the text.
            EXPECT_EQ(reply.find('\n', start), end + 1);
            start = end + 2;
        }
    }
}

TEST_F(DictdOnSample, AnswersAThousandRequestsOnOneConnection) {
    Client client(port());
    client.line();
    std::string flood;
    for (int i = 0; i < 1000; ++i) flood += "DEFINE synonyms далеко\r\n";
    // All 1000 requests, 30 bytes each, are sent before a single answer is read.
    ASSERT_TRUE(client.send(flood));
    int answered = 0;
    for (; answered < 1000; ++answered) {
        const std::string reply = client.reply();
        // Stops at the first wrong or absent answer; otherwise each missing one would cost a full
        // reply timeout.
        if (!reply.starts_with("150 1 definitions retrieved")) break;
    }
    EXPECT_EQ(answered, 1000);
    ASSERT_TRUE(client.send("QUIT\r\n"));
    EXPECT_TRUE(client.reply().starts_with("221 "));
    EXPECT_TRUE(client.ends());
}

TEST_F(DictdOnSample, HoldsBackForAClientThatDoesNotReadAndGoesOnWhenItDoes) {
    // Some megabytes of answers: more than the system's buffers and the
    // server's own bound on what waits for one client.
    constexpr int kRequests = 20000;
    std::string flood;
    for (int i = 0; i < kRequests; ++i) flood += "DEFINE synonyms далеко\r\n";
    Client slow(port());
    slow.line();
    std::string_view rest = flood;
    // Shared by the sending and the reading loop below.
    const auto deadline = Clock::now() + 120s;
    while (!rest.empty() && Clock::now() < deadline) {
        const std::size_t n = slow.sendNow(rest);
        rest.remove_prefix(n);
        if (n == 0) break;  // the server reads no more from it
    }
    // Meanwhile another client is answered.
    {
        Client other(port());
        ASSERT_TRUE(other.line().starts_with("220 "));
        ASSERT_TRUE(other.send("DEFINE synonyms далеко\r\n"));
        EXPECT_TRUE(other.reply().starts_with("150 1 definitions retrieved"));
    }
    // Read, the slow client gets every answer in turn, the rest of its
    // requests taken as room comes.
    int answered = 0;
    while (answered < kRequests && Clock::now() < deadline) {
        // Sending here does not wait, so the test goes on to read even when the server takes
        // nothing, and the two cannot block each other. A request may be cut anywhere; the next
        // pass resumes at the exact byte.
        if (!rest.empty()) rest.remove_prefix(slow.sendNow(rest));
        const std::string reply = slow.reply();
        if (!reply.starts_with("150 1 definitions retrieved")) break;
        ++answered;
    }
    EXPECT_EQ(answered, kRequests);
    EXPECT_TRUE(rest.empty());
}

TEST_F(DictdOnSample, DebiansDictClientReadsIt) {
    if (!fs::exists("/usr/bin/dict")) GTEST_SKIP() << "Debian's dict client is not installed";
    const std::string p = std::to_string(port());
    // Runs the client against the test's server by address and port, so no configured server is
    // asked.
    const auto dict = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"dict", "-h", "127.0.0.1", "-p", p};
        args.insert(args.end(), more.begin(), more.end());
        return RunBounded(args, 60s);
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> holds;
    };
    // Without -d, as in define_everywhere, the client asks all databases. The misspelt word of
    // match_lev is one letter away from its headword. A miss is told by the exit status 20 alone,
    // as its list of expected strings is empty.
    const Case cases[] = {
        {"define",
         {"-d", "synonyms", "далеко"},
         0,
         {"1 definition found", "[synonyms]", "дале́ко, вдалині́", "на великій відстані."}},
        {"define_everywhere", {"коса"}, 0, {"[paradigm]", "[phraseology]"}},
        {"match_prefix", {"-m", "-s", "prefix", "-d", "paradigm", "кос"}, 0, {"коса"}},
        {"match_exact", {"-m", "-s", "exact", "-d", "paradigm", "коса"}, 0, {"коса"}},
        {"match_form", {"-m", "-s", "form", "-d", "paradigm", "дітьми"}, 0, {"дитина"}},
        {"match_glob", {"-m", "-s", "glob", "-d", "paradigm", "дит*"}, 0, {"дитина"}},
        {"match_re", {"-m", "-s", "re", "-d", "paradigm", "^дит"}, 0, {"дитина"}},
        {"match_lev", {"-m", "-s", "lev", "-d", "paradigm", "дитима"}, 0, {"дитина"}},
        {"show_db", {"-D"}, 0, {"synonyms", "Синонімія"}},
        {"show_strat", {"-S"}, 0, {"form", "lev", "re"}},
        {"show_info", {"-i", "synonyms"}, 0, {"Синонімія"}},
        {"miss", {"-d", "synonyms", "ґзґз"}, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundedRun run = dict(c.args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        for (const std::string& h : c.holds)
            EXPECT_NE(run.out.find(h), std::string::npos) << h << "\n" << run.out;
    }
}

// Servers of their own, for the bounds that need a fresh count or clock.
class DictdBounds : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        if (!s_root.empty()) fs::remove_all(s_root);
    }
    void SetUp() override {
        if (!sampleBuilt()) GTEST_SKIP() << "the sample dictionary is not built";
        // Runs before each test, but the folder is the same throughout the process, so what one
        // server leaves there is found by the next.
        privateHome();
    }
};

TEST_F(DictdBounds, ServesItsLimitAtOnceAndTurnsTheRestAway) {
    Server server;
    ASSERT_GT(server.port, 0);
    std::vector<std::unique_ptr<Client>> clients;
    // All 64 connections are opened and held before the first greeting is read, so none frees its
    // place for another: 32 are served and 32 refused.
    for (int i = 0; i < 64; ++i) clients.push_back(std::make_unique<Client>(server.port));
    int served = 0, refused = 0;
    for (auto& c : clients) {
        ASSERT_TRUE(c->ok());
        const std::string hello = c->line();
        if (hello.starts_with("220 ")) ++served;
        if (hello.starts_with("420 ")) {
            ++refused;
            EXPECT_TRUE(c->ends());
        }
    }
    EXPECT_EQ(served, 32);
    EXPECT_EQ(refused, 32);
    // The ones served still answer; a signal ends the server, telling them so.
    ASSERT_TRUE(clients[0]->send("STATUS\r\n"));
    EXPECT_TRUE(clients[0]->reply().starts_with("210 "));
    kill(server.child.pid(), SIGTERM);
    // Nothing was asked on this connection, so the 421 can only be the server's own farewell.
    EXPECT_TRUE(clients[1]->reply().starts_with("421 "));
    EXPECT_TRUE(clients[1]->ends());
    // stop() gives -1 for a child that was killed or died of the signal, so 0 shows that the
    // server handled SIGTERM and exited by itself.
    EXPECT_EQ(server.child.stop(30s), 0);
}

TEST_F(DictdBounds, ClosesAnIdleConnection) {
    Server server({"--idle-timeout", "1"});
    ASSERT_GT(server.port, 0);
    Client client(server.port);
    ASSERT_TRUE(client.line().starts_with("220 "));
    EXPECT_TRUE(client.ends(30s));
}

TEST_F(DictdBounds, EndsAConnectionAtItsSessionTime) {
    // The idle limit is far above the session limit, so that an early end can only come from the
    // session time.
    Server server({"--session-timeout", "2", "--idle-timeout", "60"});
    ASSERT_GT(server.port, 0);
    Client client(server.port);
    ASSERT_TRUE(client.line().starts_with("220 "));
    // Never idle, and still ended.
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        // A failed send may mean that the server has already closed; the check after the loop
        // decides.
        if (!client.send("STATUS\r\n")) break;
        ended = !client.reply().starts_with("210 ");
        // Also sets the pace: each pass waits up to 100 ms for the end, so 300 passes last about
        // 30 seconds at most if the replies come at once.
        if (!ended) ended = client.ends(100ms);
    }
    EXPECT_TRUE(ended || client.ends(30s));
}

TEST_F(DictdBounds, ListensOnLoopbackOnly) {
    Server server;
    ASSERT_GT(server.port, 0);
    // Lists the listening TCP sockets on this port, with numeric addresses and no header line.
    const BoundedRun ss =
        RunBounded({"ss", "-Hltn", "sport", "=", ":" + std::to_string(server.port)}, 30s);
    // Covers a tool that could not be started as well, since RunBounded() then gives -1.
    if (ss.status != 0) GTEST_SKIP() << "no ss";
    // State, queues, then the local address: one socket, on 127.0.0.1.
    std::istringstream fields(ss.out);
    std::string state, received, sent, local, rest;
    fields >> state >> received >> sent >> local;
    EXPECT_EQ(local, "127.0.0.1:" + std::to_string(server.port)) << ss.out;
    // The first getline takes the rest of the first line. The second succeeds only if there is
    // another line, which would be a second listening socket.
    EXPECT_FALSE(std::getline(fields, rest) && std::getline(fields, rest)) << ss.out;
}

TEST_F(DictdBounds, RefusesAWrongCommandLine) {
    const BoundedRun run =
        RunBounded({ORVELIA_DICTD, "--cd", ORVELIA_CD_DIR, "--port", "70000"}, 30s);
    // Port 70000 is above the highest possible, 65535. The program must exit by itself, as one
    // that went on serving would be killed at the deadline and give -1.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--port"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kelmar::testing

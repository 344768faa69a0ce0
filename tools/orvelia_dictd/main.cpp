// orvelia-dictd: the dictionaries for every DICT client (RFC 2229), read only,
// on loopback unless an address is named.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/orvelia_dictd/dict_server.h"
#include "tools/orvelia_dictd/road_backend.h"

namespace {

using namespace orvelia::dictd;

constexpr std::string_view kUsage =
    "usage: orvelia-dictd [--cd DIR] [--program-dir DIR] [--listen ADDRESS] [--port N]\n"
    "                     [--max-connections N] [--idle-timeout S] [--session-timeout S]\n"
    "                     [--max-matches N] [--article-cache MIB]\n"
    "  --cd DIR        the disc folder (tavena.mdb); KELMAR_CD when not given\n"
    "  --program-dir   the index files (the program's own folder when not given)\n"
    "  --listen        the address to listen on (127.0.0.1)\n"
    "  --port          the port (2628; 0 takes a free one and prints it)\n"
    "  --article-cache MiB of article text kept for the next asker (16; 0: none)\n";

struct Options {
    std::string cd, programDir, listen = "127.0.0.1";
    long port = 2628;
    long articleCacheMiB = 16;
    ServerLimits limits;
};

struct UsageError {
    std::string message;
};

// Reads a whole decimal number within least and most, or throws UsageError naming the option.
// Trailing characters are refused because end must reach the end of the value: "12x" stops at the
// x. A number too large for long fails through ec, and 70000 for --port fails against most.
long number(const std::string& option, const std::string& value, long least, long most) {
    long n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < least ||
        n > most)
        throw UsageError{option + " wants a number from " + std::to_string(least) + " to " +
                         std::to_string(most) + ": " + value};
    return n;
}

// One row of the option table. apply gets the option's name as well, so that number can put it in
// its message; the lambdas capture nothing, which lets them convert to plain function pointers.
struct KnownOption {
    std::string_view name;
    void (*apply)(Options&, const std::string& name, const std::string& value);
};

constexpr KnownOption kOptions[] = {
    {"--cd", [](Options& o, const std::string&, const std::string& v) { o.cd = v; }},
    {"--program-dir",
     [](Options& o, const std::string&, const std::string& v) { o.programDir = v; }},
    {"--listen", [](Options& o, const std::string&, const std::string& v) { o.listen = v; }},
    {"--port", [](Options& o, const std::string& n,
                  const std::string& v) { o.port = number(n, v, 0, 65535); }},
    {"--max-connections",
     [](Options& o, const std::string& n, const std::string& v) {
         o.limits.maxConnections = static_cast<int>(number(n, v, 1, 10000));
     }},
    {"--idle-timeout",
     [](Options& o, const std::string& n, const std::string& v) {
         // The upper bound also protects the later conversion to milliseconds: 86400 * 1000 is
         // 86400000, which fits an int.
         o.limits.idleSeconds = static_cast<int>(number(n, v, 1, 86400));
     }},
    {"--session-timeout",
     [](Options& o, const std::string& n, const std::string& v) {
         o.limits.sessionSeconds = static_cast<int>(number(n, v, 1, 86400));
     }},
    {"--article-cache", [](Options& o, const std::string& n,
                           const std::string& v) { o.articleCacheMiB = number(n, v, 0, 4096); }},
    {"--max-matches",
     [](Options& o, const std::string& n, const std::string& v) {
         o.limits.session.maxMatches = static_cast<std::size_t>(number(n, v, 1, 1000000));
     }},
};

// Each option except --help and -h takes the next argument as its value, even one that begins with
// dashes. A repeated option overwrites the earlier value. Bad input throws UsageError, which main
// turns into the usage text.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty message marks a request for help rather than a mistake; main tells the two
        // apart by it.
        if (arg == "--help" || arg == "-h") throw UsageError{};
        const KnownOption* known = nullptr;
        for (const KnownOption& k : kOptions)
            if (k.name == arg) known = &k;
        if (!known) throw UsageError{"unknown option: " + arg};
        if (i + 1 >= argc) throw UsageError{"missing value after " + arg};
        known->apply(o, arg, argv[++i]);
    }
    // The environment is asked only when --cd gave nothing or an empty string, so the command line
    // wins.
    if (o.cd.empty())
        if (const char* env = std::getenv("KELMAR_CD")) o.cd = env;
    if (o.cd.empty()) throw UsageError{"no disc folder: give --cd or set KELMAR_CD"};
    return o;
}

// The folder of the running executable with its final slash: /opt/dict/orvelia-dictd gives
// /opt/dict/. Falls back to the current folder when the link cannot be read.
std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    // readlink writes no terminating zero, so the length it returned bounds the string.
    const std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

int run(int argc, char** argv) {
    // Signals arrive through a descriptor in the event loop; blocked before
    // any thread starts, so none of them takes one.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    // Threads started later inherit this mask. The signals must stay blocked for signalfd to
    // deliver them; otherwise their default action would end the process before clients get their
    // 421.
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
    // Writing to a connection the peer has closed then returns an error instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);

    const Options o = parse(argc, argv);
    QCoreApplication app(argc, argv);
    const QHostAddress address(QString::fromStdString(o.listen));
    // QHostAddress takes numeric addresses and looks up no host names, so a name ends here as a
    // usage error.
    if (address.isNull()) throw UsageError{"not an address: " + o.listen};

    RoadOptions road;
    road.cdDir = o.cd;
    road.programDir = o.programDir.empty() ? ownFolder() : o.programDir;
    // MiB to bytes: 16 << 20 is 16777216.
    road.articleCacheBytes = static_cast<std::size_t>(o.articleCacheMiB) << 20;
    // Declared before the server, which keeps a reference to it, and therefore destroyed after it.
    // A missing form index is only reported; the server still starts with the other strategies.
    RoadBackend backend(road);
    if (!backend.formIndexProblem().empty())
        std::cerr << "orvelia-dictd: no \"form\" strategy: " << backend.formIndexProblem() << '\n';

    const std::string serverText = "orvelia-dictd " ORVELIA_VERSION
                                   "\nБази: paradigm, "
                                   "transcription, phraseology, synonyms, antonyms; слів: " +
                                   std::to_string(backend.rowCount()) + "\n";
    DictServer server(backend, o.limits, serverText);
    QString error;
    if (!server.listen(address, static_cast<quint16>(o.port), &error)) {
        std::cerr << "orvelia-dictd: cannot listen on " << o.listen << " port " << o.port << ": "
                  << error.toStdString() << '\n';
        return 1;
    }
    // The system has chosen the port by now. endl flushes, so a program reading this through a
    // pipe gets the number at once.
    if (o.port == 0) std::cout << server.port() << std::endl;

    const int fd = signalfd(-1, &quitSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) {
        std::perror("orvelia-dictd: signalfd");
        return 1;
    }
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &server, [&] {
        signalfd_siginfo info;
        // Takes every waiting signal: the descriptor is non-blocking, so read fails once none is
        // left. Unread ones would keep the notifier firing. A second signal does no harm, since
        // shutdown returns early when already stopping.
        while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        server.shutdown();
    });
    // A signal only begins the shutdown; the event loop ends when the server reports its last
    // connection gone.
    QObject::connect(&server, &DictServer::finished, &app, [] { QCoreApplication::exit(0); });
    const int code = app.exec();
    close(fd);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // UsageError does not derive from std::exception and needs its own handler. Help exits
        // with 0 on standard output, wrong usage with 2, and other failures with 1, both on
        // standard error.
        return run(argc, argv);
    } catch (const UsageError& e) {
        if (e.message.empty()) {
            std::cout << kUsage;
            return 0;
        }
        std::cerr << "orvelia-dictd: " << e.message << '\n' << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "orvelia-dictd: " << e.what() << '\n';
    }
    return 1;
}

// A DICT load client: N clients, each on its own connection, send DEFINE
// requests one after the other (words from a file, in turn) and time each
// round trip. Prints p50, p99 and requests per second as one line. A server
// that ends a connection (a query limit) is connected to again.
//   dictd_load PORT DATABASE WORDFILE CLIENTS REQUESTS_PER_CLIENT
//   dictd_load --free-port     a port free on 127.0.0.1 now
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Gives a connected socket that the caller must close, or -1.
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Set before connecting, so that on Linux the send limit bounds the connect as well. A silent
    // server then ends a wait after 30 seconds instead of blocking the thread for good.
    timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    // Requests are small; without this the kernel could hold one back to merge it with later data,
    // and that delay would be counted as server time.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads until a whole reply is in buf (status lines to the first of 2xx-5xx,
// text blocks to their dot); its status code, or 0 at the end or a timeout.
int readReply(int fd, std::string& buf) {
    // Offset of the first line not yet looked at. A line cut off at the end of a chunk stays in
    // buf and is found again once the rest has arrived.
    std::size_t scanned = 0;
    bool text = false;
    while (true) {
        for (std::size_t end; (end = buf.find("\r\n", scanned)) != std::string::npos;) {
            const std::string_view line(buf.data() + scanned, end - scanned);
            scanned = end + 2;
            // Inside a text block only a lone dot counts, so a definition line that begins with
            // digits is not mistaken for a status.
            if (text) {
                if (line == ".") text = false;
                continue;
            }
            const int code =
                line.size() >= 3 ? std::atoi(std::string(line.substr(0, 3)).c_str()) : 0;
            // 150 only announces the definitions and has no text of its own. A reply of 150, 151,
            // text, dot, 250 passes over the 150, skips the block opened by 151 and returns 250.
            if (code >= 110 && code <= 152 && code != 150) {
                text = true;
            } else if (code >= 200) {
                // Drops just the reply that was read; bytes after it stay for the next call.
                buf.erase(0, scanned);
                return code;
            }
        }
        // Linux does not keep this option set, so it is renewed before each read.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        char chunk[65536];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return 0;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--free-port") {
        // The port is left at zero, which makes the kernel choose a free one; getsockname then
        // tells which.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return 1;
        std::printf("%d\n", ntohs(a.sin_port));
        close(fd);
        return 0;
    }
    if (argc != 6) {
        std::fprintf(stderr, "usage: dictd_load PORT DATABASE WORDFILE CLIENTS REQUESTS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string database = argv[2];
    std::vector<std::string> words;
    {
        std::ifstream in(argv[3]);
        for (std::string w; std::getline(in, w);)
            if (!w.empty()) words.push_back(w);
    }
    const int clients = std::atoi(argv[4]);
    const int requests = std::atoi(argv[5]);
    if (words.empty() || clients < 1 || requests < 1) return 2;

    // Each thread writes only to its own inner vector, and the outer one is not resized while they
    // run, so no lock is needed. The counters are shared and hence atomic.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<int> failures{0}, reconnects{0}, misses{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            auto& mine = latencies[static_cast<std::size_t>(c)];
            mine.reserve(static_cast<std::size_t>(requests));
            int fd = -1;
            std::string buf;
            for (int i = 0; i < requests; ++i) {
                // Connecting and reading the greeting happen before t0, so they are missing from
                // the latencies but not from the total time. If either fails, this request is
                // given up and counted as a failure.
                if (fd < 0) {
                    fd = connectTo(port);
                    buf.clear();
                    if (fd < 0 || readReply(fd, buf) != 220) {
                        ++failures;
                        if (fd >= 0) close(fd);
                        fd = -1;
                        continue;
                    }
                }
                // The clients deal the list out between them: with 3 clients and 5 words, client 1
                // takes words 1, 4 and then 7 % 5 = 2.
                const std::string& word =
                    words[static_cast<std::size_t>(c + i * clients) % words.size()];
                const std::string request = "DEFINE " + database + " \"" + word + "\"\r\n";
                const auto t0 = Clock::now();
                int code = 0;
                // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
                // signal that would end the program. A failed or partial send leaves code at 0.
                if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(request.size()))
                    code = readReply(fd, buf);
                const auto t1 = Clock::now();
                // 552 means no match, which is still a complete answer, so its time counts too.
                if (code == 250 || code == 552) {
                    if (code == 552) ++misses;
                    mine.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                } else {
                    // Ended by the server (a query limit): again on a new connection.
                    ++reconnects;
                    close(fd);
                    fd = -1;
                    // Cancels the loop's increment, so the same word is asked again.
                    --i;
                    // The count is shared by all clients: with 4 clients of 100 requests, a thread
                    // that finds it above 400 stops, so a server that keeps refusing cannot hold
                    // the loop for ever.
                    if (reconnects > requests * clients) break;
                }
            }
            if (fd >= 0) {
                send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
                close(fd);
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    if (all.empty()) {
        std::fprintf(stderr, "dictd_load: no answer\n");
        return 1;
    }
    std::sort(all.begin(), all.end());
    // Truncated rank, capped at the last sample: of 200 samples, p50 is index 100 and p99 index
    // 198.
    const auto at = [&](double q) {
        return all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))];
    };
    std::printf(
        "requests=%zu p50_us=%.0f p99_us=%.0f rps=%.0f reconnects=%d failures=%d misses=%d\n",
        all.size(), at(0.50), at(0.99), all.size() / seconds, reconnects.load(), failures.load(),
        misses.load());
    // Reconnects and misses do not affect the exit status.
    return failures > 0 ? 1 : 0;
}

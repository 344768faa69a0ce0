#include "platform/instance_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/temp_dir.h"

namespace kelmar::platform {
namespace {

constexpr qint64 kMessageBytes = 12;
constexpr qint64 kAnswerBytes = 4;
// Set in the message number of a message that carries a text.
constexpr std::uint32_t kTextFlag = 0x80000000u;

QString qPath(const std::string& path) {
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}

// Peers served at once, and the queue of those not yet taken.
constexpr std::size_t kMaxConnections = 8;
constexpr int kBacklog = 16;

sockaddr_un address(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
    return addr;
}

enum class Probe { Live, Stale, Absent };

// What is at a socket path: a listener (busy counts), a name left behind, nothing.
Probe probe(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Probe::Absent;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Probe::Live;  // cannot tell: leave it
    const sockaddr_un addr = address(path);
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
        (errno == ECONNREFUSED || errno == ENOTSOCK);
    ::close(fd);
    return refused ? Probe::Stale : Probe::Live;
}

}  // namespace

bool PeerIsThisUser(qintptr socketDescriptor) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // The zeroed cred reads as uid 0 and len already has the full size, so without this return a
    // failed call would pass the comparison below when running as root.
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return len == sizeof cred && cred.uid == getuid();
}

LocalSocketChannel::LocalSocketChannel(int timeoutMs, PeerCheck peerCheck)
    : m_timeoutMs(timeoutMs), m_peerCheck(std::move(peerCheck)) {}

LocalSocketChannel::~LocalSocketChannel() { close(); }

std::string LocalSocketChannel::socketPath(const std::string& title) {
    std::string dir = ProcessTempDirectory();
    if (dir.empty()) return {};
    // A hash keeps the name short and free of the title's blanks and quotes.
    QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(title), QCryptographicHash::Sha1)
            .toHex()
            .left(20);
    std::string path = dir + "kelmar-" + hash.toStdString() + ".sock";
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return path;
}

std::optional<std::uint32_t> LocalSocketChannel::exchange(const std::string& title,
                                                          const QByteArray& request) {
    const std::string path = socketPath(title);
    if (path.empty()) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(qPath(path));
    // The check needs a connected descriptor, so it follows the wait, and nothing is written to a
    // peer that fails it.
    if (!socket.waitForConnected(m_timeoutMs) || !m_peerCheck(socket.socketDescriptor()))
        return std::nullopt;
    socket.write(request);
    if (!socket.waitForBytesWritten(m_timeoutMs)) return std::nullopt;
    // A wait may end with fewer than four bytes, hence the loop. The timeout applies to each wait
    // separately, not to the exchange as a whole.
    while (socket.bytesAvailable() < kAnswerBytes)
        if (!socket.waitForReadyRead(m_timeoutMs)) return std::nullopt;
    std::uint32_t answer = 0;
    socket.read(reinterpret_cast<char*>(&answer), kAnswerBytes);
    socket.disconnectFromServer();
    return answer;
}

std::optional<std::uint32_t> LocalSocketChannel::send(const std::string& title,
                                                      std::uint32_t message, std::uint32_t wParam,
                                                      std::uint32_t lParam) {
    // The top bit is cleared so that serve cannot take a plain message for a text: 0x80000005 goes
    // out as 5.
    const std::uint32_t words[3] = {message & ~kTextFlag, wParam, lParam};
    return exchange(title, QByteArray(reinterpret_cast<const char*>(words), kMessageBytes));
}

bool LocalSocketChannel::sendText(const std::string& title, std::uint32_t message,
                                  const std::string& text) {
    if (text.size() > kMaxInstanceText) return false;
    const std::uint32_t words[3] = {message | kTextFlag, static_cast<std::uint32_t>(text.size()),
                                    0};
    QByteArray request(reinterpret_cast<const char*>(words), kMessageBytes);
    request.append(text.data(), qsizetype(text.size()));
    return exchange(title, request).has_value();
}

bool LocalSocketChannel::listen(const std::string& title, Handler handler,
                                TextHandler textHandler) {
    close();
    const std::string path = socketPath(title);
    if (path.empty()) return false;
    // A live window of this title is somebody else's: leave its name alone.
    // A busy one (its queue full) is live too.
    switch (probe(path)) {
        case Probe::Live:
            return false;
        case Probe::Stale:
            ::unlink(path.c_str());
            break;  // a copy that died
        case Probe::Absent:
            break;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr = address(path);
    struct stat st {};
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, kBacklog) != 0 ||
        ::lstat(path.c_str(), &st) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_socketId = {st.st_dev, st.st_ino};
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_handler = std::move(handler);
    m_textHandler = std::move(textHandler);
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &LocalSocketChannel::accept);
    return true;
}

void LocalSocketChannel::close() {
    if (m_listenFd < 0) return;
    m_notifier.reset();
    for (QLocalSocket* socket : std::exchange(m_connections, {})) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    ::close(m_listenFd);
    m_listenFd = -1;
    // Only the name this window made: a later copy may have taken it over.
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0 && std::pair{st.st_dev, st.st_ino} == m_socketId)
        ::unlink(m_path.c_str());
    if (m_spareFd >= 0) ::close(m_spareFd);
    m_spareFd = -1;
    m_handler = nullptr;
    m_textHandler = nullptr;
}

void LocalSocketChannel::accept() {
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && m_spareFd >= 0) {
                // No descriptor left: the spare one lets the waiting peer in
                // just to drop it, so the queue does not stay full for good.
                ::close(m_spareFd);
                fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) ::close(fd);
                m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (fd >= 0) continue;
            }
            return;  // EAGAIN: nothing more waits; anything else: tried again at the next one
        }
        if (!m_peerCheck(fd)) {
            ::close(fd);
            continue;
        }
        // The oldest peer makes room: a flood of idle ones cannot shut out
        // the copy that connected last.
        if (m_connections.size() >= kMaxConnections) drop(m_connections.front());
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        m_connections.push_back(socket);
        // A peer gets as long between its bytes as a sender waits for them.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(m_timeoutMs);
        connect(idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
        idle->start();
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            idle->start();
            serve(socket);
        });
        serve(socket);
    }
}

void LocalSocketChannel::drop(QLocalSocket* socket) {
    const auto at = std::find(m_connections.begin(), m_connections.end(), socket);
    if (at == m_connections.end()) return;
    m_connections.erase(at);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LocalSocketChannel::serve(QLocalSocket* socket) {
    while (m_handler && socket->bytesAvailable() >= kMessageBytes) {
        std::uint32_t words[3];
        socket->peek(reinterpret_cast<char*>(words), kMessageBytes);
        std::uint32_t answer = 0;
        if (words[0] & kTextFlag) {
            // A text longer than any we send is not ours: the peer is dropped.
            if (words[1] > kMaxInstanceText) {
                drop(socket);
                return;
            }
            if (socket->bytesAvailable() < kMessageBytes + qint64(words[1]))
                return;  // the rest comes
            socket->skip(kMessageBytes);
            const QByteArray text = socket->read(qint64(words[1]));
            if (m_textHandler) m_textHandler(words[0] & ~kTextFlag, text.toStdString());
        } else {
            socket->skip(kMessageBytes);
            answer = m_handler(words[0], words[1], words[2]);
        }
        socket->write(reinterpret_cast<const char*>(&answer), kAnswerBytes);
        socket->flush();
    }
}

}  // namespace kelmar::platform

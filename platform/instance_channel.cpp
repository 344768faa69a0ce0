#include "platform/instance_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdlib>
#include <cstring>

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

}  // namespace

bool PeerIsThisUser(qintptr socketDescriptor) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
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
    if (!socket.waitForConnected(m_timeoutMs) || !m_peerCheck(socket.socketDescriptor()))
        return std::nullopt;
    socket.write(request);
    if (!socket.waitForBytesWritten(m_timeoutMs)) return std::nullopt;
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
    const std::uint32_t words[3] = {message & ~kTextFlag, wParam, lParam};
    return exchange(title, QByteArray(reinterpret_cast<const char*>(words), kMessageBytes));
}

bool LocalSocketChannel::sendText(const std::string& title, std::uint32_t message,
                                  const std::string& text) {
    if (text.size() > kMaxInstanceText) return false;
    const std::uint32_t words[3] = {message | kTextFlag, static_cast<std::uint32_t>(text.size()), 0};
    QByteArray request(reinterpret_cast<const char*>(words), kMessageBytes);
    request.append(text.data(), qsizetype(text.size()));
    return exchange(title, request).has_value();
}

bool LocalSocketChannel::listen(const std::string& title, Handler handler,
                                TextHandler textHandler) {
    close();
    const std::string path = socketPath(title);
    if (path.empty()) return false;
    {
        // A live window of this title is somebody else's: leave its name alone.
        QLocalSocket probe;
        probe.connectToServer(qPath(path));
        if (probe.waitForConnected(200)) return false;
    }
    QLocalServer::removeServer(qPath(path));  // a stale name of a copy that died
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(qPath(path))) {
        m_server.reset();
        return false;
    }
    m_handler = std::move(handler);
    m_textHandler = std::move(textHandler);
    connect(m_server.get(), &QLocalServer::newConnection, this, &LocalSocketChannel::accept);
    return true;
}

void LocalSocketChannel::close() {
    if (!m_server) return;
    m_server->close();  // removes the socket file
    m_server.reset();
    m_handler = nullptr;
    m_textHandler = nullptr;
}

void LocalSocketChannel::accept() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!m_peerCheck(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        serve(socket);
    }
}

void LocalSocketChannel::serve(QLocalSocket* socket) {
    while (m_handler && socket->bytesAvailable() >= kMessageBytes) {
        std::uint32_t words[3];
        socket->peek(reinterpret_cast<char*>(words), kMessageBytes);
        std::uint32_t answer = 0;
        if (words[0] & kTextFlag) {
            // A text longer than any we send is not ours: the peer is dropped.
            if (words[1] > kMaxInstanceText) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < kMessageBytes + qint64(words[1])) return;  // the rest comes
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

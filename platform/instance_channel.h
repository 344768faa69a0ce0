// The single-instance channel on Linux: a per-user local socket whose name
// is made from the main window's title.
//
// The socket lives in the user's private runtime directory ($XDG_RUNTIME_DIR,
// else a 0700 folder of the user under $TMPDIR or /tmp). Both ends check the
// peer's credentials: only a process of the same user is talked to.
// A message is three 32-bit numbers (message, wParam, lParam); the answer one.
// A text message sets the top bit of its number and carries the text's length
// as wParam, the text's bytes after the three numbers.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

class QLocalSocket;
class QSocketNotifier;

namespace kelmar::platform {

// Whether the process at the other end of a connected local socket runs as
// this user (SO_PEERCRED).
bool PeerIsThisUser(qintptr socketDescriptor);

class LocalSocketChannel final : public QObject, public InstanceChannel {
    Q_OBJECT
public:
    // Whether the process at the other end of a connected socket may be
    // talked to.
    using PeerCheck = std::function<bool(qintptr socketDescriptor)>;

    // timeoutMs bounds every wait of send(): a copy that hangs does not hold
    // this one up for ever; the window side drops a peer silent that long.
    // The window side serves a few peers at once (a new one pushes out the
    // oldest), keeps a spare descriptor so that running out of them does not
    // stop it, and its name stays until close(). Both ends ask peerCheck about every connection
    // (tests stand in for a process of another user).
    explicit LocalSocketChannel(int timeoutMs = 5000, PeerCheck peerCheck = PeerIsThisUser);
    ~LocalSocketChannel() override;

    std::optional<std::uint32_t> send(const std::string& title, std::uint32_t message,
                                      std::uint32_t wParam, std::uint32_t lParam) override;
    bool sendText(const std::string& title, std::uint32_t message,
                  const std::string& text) override;
    bool listen(const std::string& title, Handler handler, TextHandler textHandler = {}) override;
    void close() override;

    // The socket path for a title; empty when no private directory is there
    // or the path would be too long for a socket address.
    static std::string socketPath(const std::string& title);

private:
    void accept();
    void serve(QLocalSocket* socket);
    void drop(QLocalSocket* socket);
    std::optional<std::uint32_t> exchange(const std::string& title, const QByteArray& request);

    int m_timeoutMs;
    PeerCheck m_peerCheck;
    int m_listenFd = -1;
    int m_spareFd = -1;
    std::string m_path;
    std::pair<dev_t, ino_t> m_socketId{};  // of the name this window made
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<QLocalSocket*> m_connections;  // oldest first
    Handler m_handler;
    TextHandler m_textHandler;
};

}  // namespace kelmar::platform

/*
 * Accepts TCP clients, gives each admitted one a DictConnection that moves bytes between its
 * socket and its protocol session, and ends them on shutdown. The work runs from Qt's event loop:
 * readyRead and bytesWritten both lead to pump, which answers whole requests before it reads more.
 * A connection ends through close and then gone, whose closed signal is queued to forget, where
 * the server drops and deletes it. During a shutdown the forget that empties the set emits
 * finished.
 */
#include "tools/orvelia_dictd/dict_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace orvelia::dictd {

// One client: its socket, its session and its clocks.
class DictConnection : public QObject {
    Q_OBJECT
public:
    DictConnection(QTcpSocket* socket, DictBackend& backend, const ServerLimits& limits,
                   const std::string& serverText, QObject* parent)
        : QObject(parent),
          m_socket(socket),
          m_session(backend, limits.session, serverText),
          m_limits(limits) {
        // The socket arrives as a child of the QTcpServer; taking it over makes it die with this
        // connection.
        m_socket->setParent(this);
        // Qt reads no more from the system than this while we hold back.
        m_socket->setReadBufferSize(16 * 1024);
        m_idle.setSingleShot(true);
        m_idle.setInterval(limits.idleSeconds * 1000);
        m_lifetime.setSingleShot(true);
        m_lifetime.setInterval(limits.sessionSeconds * 1000);
        m_abort.setSingleShot(true);
        m_abort.setInterval(limits.graceMilliseconds);
        connect(&m_idle, &QTimer::timeout, this, [this] { close(); });
        connect(&m_lifetime, &QTimer::timeout, this, [this] { close(); });
        connect(&m_abort, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(m_socket, &QTcpSocket::readyRead, this, &DictConnection::pump);
        // Sent bytes must wake pump too: after a stop at maxPending the next requests may already
        // be buffered here, so no further readyRead need come.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &DictConnection::pump);
        connect(m_socket, &QTcpSocket::disconnected, this, &DictConnection::gone);
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState) gone();
        });
        const std::string hello = m_session.greeting();
        m_socket->write(hello.data(), static_cast<qint64>(hello.size()));
        // Only the idle clock is started again when bytes are read; the lifetime clock runs on, so
        // a busy client is ended as well.
        m_idle.start();
        m_lifetime.start();
    }

    // Answers what the client is owed, then says so and ends.
    void shutdown() {
        m_stopping = true;
        m_abort.start();
        pump();
    }

signals:
    void closed(DictConnection* self);

private:
    void pump() {
        if (m_done) return;
        // Answers come before reading, so requests sent in one burst are worked off one by one and
        // the pending limit is checked before each. A reply may pass the limit by its own length,
        // as the check precedes it.
        while (!m_session.closed() && !m_stopping) {
            if (static_cast<std::size_t>(m_socket->bytesToWrite()) >= m_limits.maxPending) return;
            if (const auto reply = m_session.answerNext()) {
                m_socket->write(reply->data(), static_cast<qint64>(reply->size()));
                continue;
            }
            if (m_session.closed()) break;
            // Reads a little at a time: the session holds at most a line and a chunk.
            if (m_session.buffered() >= m_limits.session.maxLine) return;
            char chunk[4096];
            const qint64 n = m_socket->read(chunk, sizeof chunk);
            if (n <= 0) return;
            m_idle.start();
            m_session.receive(std::string_view(chunk, static_cast<std::size_t>(n)));
        }
        // A stop skips the loop above, so no further request is answered. The 421 waits until
        // earlier replies have left the buffer; each bytesWritten calls pump again to look.
        if (m_stopping && !m_session.closed()) {
            if (m_socket->bytesToWrite() > 0) return;
            static constexpr char kBye[] = "421 server shutting down at operator request\r\n";
            m_socket->write(kBye, sizeof kBye - 1);
        }
        close();
    }

    // Sends what is waiting, then ends; a client that does not read is cut.
    void close() {
        if (m_done) return;
        m_done = true;
        m_idle.stop();
        m_lifetime.stop();
        m_abort.start();
        // disconnectFromHost still sends what is buffered. It can reach the unconnected state at
        // once, so the state is looked at afterwards; m_gone keeps a second gone from emitting
        // closed twice.
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState) gone();
    }

    void gone() {
        if (m_gone) return;
        m_gone = true;
        m_idle.stop();
        m_lifetime.stop();
        m_abort.stop();
        emit closed(this);
    }

    QTcpSocket* m_socket;
    DictSession m_session;
    const ServerLimits& m_limits;
    QTimer m_idle, m_lifetime, m_abort;
    bool m_stopping = false, m_done = false, m_gone = false;
};

DictServer::DictServer(DictBackend& backend, ServerLimits limits, std::string serverText,
                       QObject* parent)
    : QObject(parent), m_backend(backend), m_limits(limits), m_serverText(std::move(serverText)) {
    // Refused clients wait in the system's queue no longer than a loop turn.
    m_tcp.setMaxPendingConnections(limits.maxConnections * 2 + 8);
    connect(&m_tcp, &QTcpServer::newConnection, this, &DictServer::accept);
}

DictServer::~DictServer() {
    // The connections are children that QObject's destructor deletes later; from here on their
    // closed signal no longer reaches the server.
    for (DictConnection* c : m_connections) c->disconnect(this);
}

bool DictServer::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (m_tcp.listen(address, port)) return true;
    if (error) *error = m_tcp.errorString();
    return false;
}

void DictServer::accept() {
    while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
        // Refused sockets never enter m_connections, so they neither count towards the limit nor
        // delay finished.
        if (m_stopping || connections() >= m_limits.maxConnections) {
            static constexpr char kBusy[] = "420 server temporarily unavailable\r\n";
            socket->write(kBusy, sizeof kBusy - 1);
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // One that does not take its answer is cut.
            QTimer::singleShot(m_limits.graceMilliseconds, socket, [socket] { socket->abort(); });
            // The disconnect may have completed before the signal was connected, and then only
            // this check frees the socket.
            if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
            continue;
        }
        auto* connection = new DictConnection(socket, m_backend, m_limits, m_serverText, this);
        m_connections.insert(connection);
        // Queued because closed is emitted from inside the connection's own methods, which must
        // return before it is deleted.
        connect(connection, &DictConnection::closed, this, &DictServer::forget,
                Qt::QueuedConnection);
    }
}

void DictServer::forget(DictConnection* connection) {
    if (m_connections.erase(connection) == 0) return;
    connection->deleteLater();
    if (m_stopping && m_connections.empty()) emit finished();
}

void DictServer::shutdown() {
    if (m_stopping) return;
    m_stopping = true;
    m_tcp.close();
    if (m_connections.empty()) {
        // Deferred to the event loop, so finished arrives after shutdown has returned, as it does
        // when clients are connected.
        QTimer::singleShot(0, this, &DictServer::finished);
        return;
    }
    const std::set<DictConnection*> all = m_connections;
    for (DictConnection* c : all) c->shutdown();
}

}  // namespace orvelia::dictd

#include "dict_server.moc"

// The DICT server: sessions of dict_protocol over Qt Network's event loop,
// with every input bounded (connections at once, line length through the
// session, idle and total time, replies waiting to be sent).
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <cstddef>
#include <set>

#include "tools/orvelia_dictd/dict_protocol.h"

namespace orvelia::dictd {

struct ServerLimits {
    int maxConnections = 32;
    int idleSeconds = 120;
    int sessionSeconds = 600;
    std::size_t maxPending = 1 << 20;  // reply bytes waiting before requests wait
    int graceMilliseconds = 5000;      // after a close or a shutdown, then abort
    SessionLimits session;
};

class DictConnection;

class DictServer : public QObject {
    Q_OBJECT
public:
    // backend is the caller's and must outlive the server.
    DictServer(DictBackend& backend, ServerLimits limits, std::string serverText,
               QObject* parent = nullptr);
    ~DictServer() override;

    // False, with the reason in error, when the address cannot be bound.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_tcp.serverPort(); }
    int connections() const { return static_cast<int>(m_connections.size()); }

    // Takes no more connections; each client gets the answer it is owed, then
    // 421 and the end of its connection; finished() once all are gone (at the
    // latest after the grace period, when the rest are cut).
    void shutdown();

signals:
    void finished();

private:
    void accept();
    void forget(DictConnection* connection);

    DictBackend& m_backend;
    ServerLimits m_limits;
    std::string m_serverText;
    QTcpServer m_tcp;
    std::set<DictConnection*> m_connections;
    bool m_stopping = false;
};

}  // namespace orvelia::dictd

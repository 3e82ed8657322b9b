#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

class BarnSite;
class QHostAddress;
class QTcpServer;
class QTcpSocket;

// The barn's HTTP/1.1 server over its own sockets, so that no client can make it hold more than
// its limits: a request's head and body have each a size limit (a request over it is answered
// 413 and its connection closed), the open connections are capped, in all and for each address
// (at a cap the oldest idle one, else the one whose request has waited longest, is closed for
// the newcomer, of the newcomer's own address or else of the address holding the most, so that
// one client's flood closes only its own connections), the bytes held for unfinished requests
// of all connections are bounded the same way, a connection that sends nothing is closed after
// the idle time, and a request that is not whole within the request time is dropped.
// A connection carries one request at a time: the next is read once the answer is written.
// Keep-alive as HTTP/1.1 has it; "Connection: close" and HTTP/1.0 close after the answer; HEAD
// is answered as GET without the body.
class BarnServer final : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int connections = 256;
        int perAddress = 32;           // one phone's share: its own oldest make room for its newest
        qint64 headBytes = 16 * 1024;  // request line and headers
        qint64 idleMs = 20 * 1000;     // a kept-alive connection with nothing asked
        qint64 requestMs = 10 * 1000;  // from a request's first byte to its last
        qint64 heldBytes = 4 * 1024 * 1024; // unfinished requests, all connections together
    };
    // A declared body over the site's limit but under this is read and dropped before the 413,
    // so that the client hears the answer; a larger one is answered and the connection cut.
    static constexpr qint64 kDrainBytes = 64 * 1024;

    explicit BarnServer(BarnSite& site, QObject* parent = nullptr);
    ~BarnServer() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }
    qsizetype connectionCount() const { return m_connections.size(); }

    // Listens on the address and port (0: any free one); the port, or 0 with why. With a
    // certificate and key (PEM files), over HTTPS.
    quint16 listenOn(const QHostAddress& address, quint16 port, const QString& certificate, const QString& key,
                     QString* error);

private:
    struct Connection
    {
        QByteArray buffer;         // read and not yet taken as a request
        qint64 lastActivity = 0;   // ms of m_clock
        qint64 requestStarted = -1; // ms; -1 while no request is begun
        qint64 drain = 0;          // bytes of a refused body still to drop
        bool answering = false;    // the site has the request; nothing more is read
        bool closing = false;
        quint64 serial = 0;        // order of arrival
        QString address;
    };

    void accept(QTcpServer* server);
    void read(QTcpSocket* socket);
    // Takes whole requests from the buffer while the connection is free.
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QList<QPair<QByteArray, QByteArray>>& headers,
                const QByteArray& body, bool head, bool close);
    void refuse(QTcpSocket* socket, int status);
    void close(QTcpSocket* socket);
    // Forgets the connection; drop() also cuts it at once.
    void forget(QTcpSocket* socket);
    void drop(QTcpSocket* socket);
    void sweep();
    // Makes room for one more connection, or for bytes over the held bound: a connection of the
    // address (or of any) is closed, the oldest idle one first.
    void evictOne(const QString& address = QString());
    // The address holding the most connections: room is made at its cost.
    QString busiestAddress() const;
    qint64 heldBytes() const;
    qint64 now() const { return m_clock.elapsed(); }

    BarnSite& m_site;
    Limits m_limits;
    QHash<QTcpSocket*, Connection> m_connections;
    QHash<QString, int> m_perAddress;
    QList<QTcpServer*> m_servers;
    QElapsedTimer m_clock;
    QTimer m_sweeper;
    quint64 m_serial = 0;
};

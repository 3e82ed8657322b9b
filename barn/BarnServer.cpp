/*
 * Runs a bounded HTTP/1.1 server on Qt sockets and hands each complete request to a BarnSite, then
 * writes the site's answer back. listenOn opens a plain or TLS listener. accept admits each socket
 * under the total and per-address caps, evicting older connections to make room. A socket's
 * readyRead goes to read, which either drops a refused body or calls serve; serve parses the head
 * with readHead, waits for the whole body and passes a BarnRequest to the site with a callback
 * that ends in answer. Per-socket state lives in m_connections and the per-address counts in
 * m_perAddress, which forget keeps in step, while a half-second sweep drops idle and slow
 * connections.
 */
#include "barn/BarnServer.h"

#include "barn/BarnSite.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// An answer not yet taken by the client: the next request waits until it is below this.
constexpr qint64 kWriteBacklog = 256 * 1024;
// A closed connection whose client does not take the last answer is cut after this.
constexpr int kLingerMs = 10 * 1000;

// Gives the phrase for each status the site or server sends. Any other code gets a generic word,
// so the status line stays well-formed.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// A request's head as read: what the site needs and what the connection does after it.
struct Head
{
    int error = 0; // a status when the head cannot be taken
    QByteArray method;
    QByteArray target;
    bool http10 = false;
    // Set by a "close" token in Connection, or by HTTP/1.0 without "keep-alive"; answer then
    // closes the connection after the reply.
    bool close = false;
    // The declared Content-Length. It stays 0 when the header is absent, so such a request is
    // taken with an empty body.
    qint64 length = 0;
    QByteArray cookies, host, origin, contentType;
};

// Parses the bytes before the blank line that serve found. Any malformed part gives a Head with
// only error set, and serve turns that into a refusal.
Head readHead(const QByteArray& head)
{
    Head h;
    // Split on LF and then strip a trailing CR, so both CRLF and bare-LF heads parse, matching the
    // two separators serve searches for.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The request line must be exactly three space-separated parts with an origin-form target,
    // such as "GET /cow/12 HTTP/1.1". A double space, an absolute URL or another version gives
    // 400.
    const QList<QByteArray> request = lines.value(0).split(' ');
    if (request.size() != 3 || request.at(0).isEmpty() || !request.at(1).startsWith('/') ||
        (request.at(2) != "HTTP/1.1" && request.at(2) != "HTTP/1.0")) {
        h.error = 400;
        return h;
    }
    h.method = request.at(0);
    h.target = request.at(1);
    h.http10 = request.at(2) == "HTTP/1.0";
    bool keepAlive = false, lengthSeen = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with the colon first (an empty name), is not a header.
        if (colon <= 0) {
            h.error = 400;
            return h;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            // Only 1 to 15 decimal digits are accepted, so toLongLong cannot overflow, and signs
            // or inner spaces such as "+5" or "1 0" are refused.
            bool ok = value.size() <= 15 && !value.isEmpty() &&
                      std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
            const qint64 length = ok ? value.toLongLong(&ok) : -1;
            // A repeated Content-Length passes only if it carries the same number. For example,
            // "10" followed by "12" gives 400.
            if (!ok || (lengthSeen && length != h.length)) {
                h.error = 400;
                return h;
            }
            h.length = length;
            lengthSeen = true;
        } else if (name == "transfer-encoding") {
            h.error = 501; // no chunked bodies: a form is small and says its length
            return h;
        } else if (name == "cookie") {
            // Several Cookie headers are joined with "; " into one string, which BarnSite::cookie
            // splits.
            h.cookies += (h.cookies.isEmpty() ? QByteArray() : QByteArray("; ")) + value;
        } else if (name == "host") {
            h.host = value;
        } else if (name == "origin") {
            h.origin = value;
        } else if (name == "content-type") {
            h.contentType = value;
        } else if (name == "connection") {
            // Comma-separated tokens, compared without case, so "Keep-Alive, Upgrade" counts as
            // keep-alive.
            for (const QByteArray& token : value.split(',')) {
                const QByteArray t = token.trimmed().toLower();
                if (t == "close")
                    h.close = true;
                else if (t == "keep-alive")
                    keepAlive = true;
            }
        }
    }
    // HTTP/1.0 closes after each answer unless it asked for keep-alive; HTTP/1.1 closes only on an
    // explicit "close".
    if (h.http10 && !keepAlive)
        h.close = true;
    return h;
}

// HEAD maps to Get, and serve separately remembers that the body must be left out. Methods other
// than GET, HEAD and POST become Other, for which the site's dispatch finds no route.
BarnRequest::Method methodOf(const QByteArray& method)
{
    if (method == "GET" || method == "HEAD")
        return BarnRequest::Method::Get;
    if (method == "POST")
        return BarnRequest::Method::Post;
    return BarnRequest::Method::Other;
}

} // namespace

BarnServer::BarnServer(BarnSite& site, QObject* parent)
    : QObject(parent)
    , m_site(site)
{
    // The clock starts before any connection exists, so each now() is a millisecond count from
    // construction.
    m_clock.start();
    m_sweeper.setInterval(500);
    connect(&m_sweeper, &QTimer::timeout, this, &BarnServer::sweep);
    m_sweeper.start();
}

BarnServer::~BarnServer()
{
    // Accepted sockets have no parent (see accept), so they are deleted here. Disconnecting first
    // keeps abort's disconnected signal from calling back into this half-destroyed object.
    for (QTcpSocket* socket : m_connections.keys()) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

quint16 BarnServer::listenOn(const QHostAddress& address, quint16 port, const QString& certificate,
                             const QString& key, QString* error)
{
    QTcpServer* server = nullptr;
    // Giving either a certificate or a key selects TLS, and then both files must open.
    if (!certificate.isEmpty() || !key.isEmpty()) {
        QFile certFile(certificate), keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("the certificate or key cannot be read: ") + certificate + QStringLiteral(", ") + key;
            return 0;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
        // The key is tried as RSA first, then as EC.
        QSslKey privateKey(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (privateKey.isNull())
            privateKey = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || privateKey.isNull()) {
            *error = QStringLiteral("no PEM certificate or RSA or EC key in ") + certificate + QStringLiteral(", ") + key;
            return 0;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(privateKey);
        configuration.setProtocol(QSsl::TlsV1_2OrLater);
        auto* ssl = new QSslServer(this);
        ssl->setSslConfiguration(configuration);
        // A handshake counts among the pending connections and is dropped when not done in time.
        ssl->setHandshakeTimeout(int(m_limits.requestMs));
        server = ssl;
    } else {
        server = new QTcpServer(this);
    }
    // At most 64 accepted sockets wait in the server's own queue before accept takes them.
    server->setMaxPendingConnections(64);
    server->setListenBacklogSize(1024); // a burst of connections waits in the system, not refused
    // error is written without a null check, so callers must pass a valid pointer. On failure the
    // server is deleted and 0 is returned.
    if (!server->listen(address, port)) {
        *error = server->errorString();
        delete server;
        return 0;
    }
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server] { accept(server); });
    m_servers.append(server);
    // serverPort gives the real port, which differs from the argument when 0 asked for any free
    // one.
    return server->serverPort();
}

void BarnServer::accept(QTcpServer* server)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        const QString address = socket->peerAddress().toString();
        // Makes room within the address's own cap by evicting its own connections. The loop stops
        // when an eviction frees nothing, for example when every connection of that address is
        // being answered.
        while (m_perAddress.value(address) >= qMax(1, m_limits.perAddress)) {
            const int before = m_perAddress.value(address);
            evictOne(address);
            if (m_perAddress.value(address) == before)
                break;
        }
        // The total cap is eased at the cost of the address holding the most connections, so one
        // flooding client loses its own connections first.
        while (m_connections.size() >= qMax(1, m_limits.connections)) {
            const qsizetype before = m_connections.size();
            evictOne(busiestAddress());
            if (m_connections.size() == before)
                break;
        }
        // Still at a cap means no connection could be evicted. For example, with perAddress 32 and
        // 32 connections of the address all at the site, the newcomer is aborted.
        if (m_connections.size() >= qMax(1, m_limits.connections) || m_perAddress.value(address) >= qMax(1, m_limits.perAddress)) {
            // Every connection is being answered: the newcomer waits for none of them.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The socket is taken out of the listening server's ownership; from here m_connections,
        // close or drop decide when it is deleted.
        socket->setParent(nullptr);
        // Bounds what Qt reads ahead to one largest request plus slack. While a request is at the
        // site, a fast sender is then held back by TCP rather than by memory.
        socket->setReadBufferSize(m_limits.headBytes + BarnSite::kMaxBody + 1024);
        Connection connection;
        connection.lastActivity = now();
        // The arrival order breaks ties between equal ranks in evictOne.
        connection.serial = ++m_serial;
        connection.address = address;
        m_connections.insert(socket, connection);
        ++m_perAddress[address];
        connect(socket, &QIODevice::readyRead, this, [this, socket] { read(socket); });
        // Once the client takes written bytes, serve may resume a connection it paused because
        // more than kWriteBacklog bytes were unsent.
        connect(socket, &QIODevice::bytesWritten, this, [this, socket] { serve(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            // A disconnect during answering is left to answer, which sees the socket is no longer
            // connected and closes it after the reply.
            if (m_connections.contains(socket) && !m_connections.value(socket).answering)
                close(socket);
        });
        // Bytes that arrived before the signals were connected would not raise readyRead again, so
        // they are read now.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void BarnServer::read(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->closing || found->answering) // the rest waits in the socket's bounded buffer
        return;
    Connection& c = *found;
    const qint64 available = socket->bytesAvailable();
    if (available <= 0)
        return;
    c.lastActivity = now();
    // Drops part of a refused body. For example, with drain 5000 and 3000 bytes available, 3000
    // are skipped and 2000 remain. When the count reaches 0, the 413 answer is sent.
    if (c.drain > 0) {
        const qint64 dropped = qMin(c.drain, available);
        socket->skip(dropped);
        c.drain -= dropped;
        if (c.drain == 0) {
            c.requestStarted = -1;
            refuse(socket, 413);
        }
        return;
    }
    serve(socket);
}

void BarnServer::serve(QTcpSocket* socket)
{
    auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // A paused connection is resumed by answer's queued call or by bytesWritten. The backlog check
    // keeps a client that never reads from piling up answers.
    if (found->answering || found->closing || found->drain > 0 || socket->bytesToWrite() > kWriteBacklog)
        return;
    // What the socket holds, up to one request's limit (the rest stays in its bounded buffer).
    const qint64 room = m_limits.headBytes + BarnSite::kMaxBody + 1 - found->buffer.size();
    if (socket->bytesAvailable() > 0 && room > 0) {
        // The request timer starts at the first buffered byte of a new request; sweep measures
        // requestMs from here.
        if (found->buffer.isEmpty())
            found->requestStarted = now();
        found->lastActivity = now();
        found->buffer += socket->read(qMin(socket->bytesAvailable(), room));
        // When the buffers of all connections pass heldBytes, the busiest address pays. That may
        // be this connection itself, which ends this call.
        while (heldBytes() > m_limits.heldBytes) {
            const qsizetype before = m_connections.size();
            evictOne(busiestAddress());
            if (!m_connections.contains(socket) || m_connections.size() == before)
                return;
        }
        // evictOne erased entries from the hash, which may have invalidated the iterator, so it is
        // looked up again.
        found = m_connections.find(socket);
    }
    Connection& c = *found;
    if (c.buffer.isEmpty())
        return;
    // The head ends at whichever comes first, a CRLF-CRLF or a bare LF-LF. For example, "GET /
    // HTTP/1.1\n\n" gives end 14 and separator 2.
    qsizetype end = c.buffer.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    const qsizetype bare = c.buffer.indexOf("\n\n");
    if (bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        separator = 2;
    }
    // With no blank line yet, the connection waits until more than headBytes are held, then
    // refuses. A blank line found beyond headBytes is likewise too large.
    if (end < 0 || end > m_limits.headBytes) {
        if (c.buffer.size() > m_limits.headBytes)
            refuse(socket, 413);
        return;
    }
    const Head head = readHead(c.buffer.left(end));
    if (head.error != 0) {
        refuse(socket, head.error);
        return;
    }
    const qsizetype bodyStart = end + separator;
    // A declared length over the site's body limit is refused before any body is kept.
    if (head.length > BarnSite::kMaxBody) {
        // Heard out and refused: a small excess is read and dropped, a large one cut.
        const qint64 had = c.buffer.size() - bodyStart;
        c.buffer.clear();
        // A body up to kDrainBytes that has not fully arrived is read and dropped so the client
        // can still read the 413. A larger body, or one already entirely buffered and cleared,
        // gets the 413 at once, and the connection closes.
        if (head.length <= kDrainBytes && had < head.length) {
            c.drain = head.length - had;
            // Bytes already waiting in the socket would not raise readyRead again.
            read(socket); // what the socket holds already
            return;
        }
        refuse(socket, 413);
        return;
    }
    if (c.buffer.size() - bodyStart < head.length)
        return; // the rest of the body is still to come
    BarnRequest request;
    request.method = methodOf(head.method);
    const qsizetype query = head.target.indexOf('?');
    const QByteArray rawPath = query < 0 ? head.target : head.target.left(query);
    // The query string is dropped and the rest is percent-decoded as UTF-8; the site never sees
    // the query.
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    // Exactly the declared length is taken; any further bytes begin the next, pipelined request.
    request.body = c.buffer.mid(bodyStart, head.length);
    request.cookieHeader = head.cookies;
    request.host = head.host;
    request.origin = head.origin;
    request.contentType = head.contentType;
    request.secure = qobject_cast<QSslSocket*>(socket) != nullptr;
    request.address = socket->peerAddress().toString();
    // An overlong raw path is still passed on, and the site answers it with its too-large page.
    request.tooLarge = rawPath.size() > BarnSite::kMaxPath;
    c.buffer.remove(0, bodyStart + head.length);
    // Leftover bytes are a request already begun, so its timer starts now rather than at its next
    // read.
    c.requestStarted = c.buffer.isEmpty() ? -1 : now();
    // While answering is set, read and serve take nothing more, and sweep and evictOne leave the
    // connection alone.
    c.answering = true;
    const bool isHead = head.method == "HEAD";
    const bool close = head.close;
    // The site may reply later (a PIN check or a retried change), by which time the socket may
    // have been deleted or dropped; both cases are checked in the callback.
    QPointer<QTcpSocket> guarded(socket);
    m_site.respond(request, [this, guarded, isHead, close](const BarnResponse& response) {
        if (!guarded || !m_connections.contains(guarded.data()))
            return;
        answer(guarded, response.status, response.headers, response.body, isHead, close);
    });
}

void BarnServer::answer(QTcpSocket* socket, int status, const QList<QPair<QByteArray, QByteArray>>& headers,
                        const QByteArray& body, bool head, bool close)
{
    // Every answer is HTTP/1.1 with the site's common headers, then the given headers, then a
    // Content-Length.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : BarnSite::commonHeaders())
        out += name + ": " + value + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // The length is the body's even for HEAD, so HEAD reports what GET would send.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!head)
        out += body;
    socket->write(out);
    // operator[] would insert a blank entry for an unknown socket. The callers here reach answer
    // only for sockets still held in m_connections.
    Connection& c = m_connections[socket];
    c.answering = false;
    c.lastActivity = now();
    // The connection closes after the write when the request asked for it or the peer has already
    // gone.
    if (close || socket->state() != QAbstractSocket::ConnectedState) {
        this->close(socket);
        return;
    }
    // The next request, pipelined or already waiting, once this call has returned.
    QMetaObject::invokeMethod(this, [this, guarded = QPointer<QTcpSocket>(socket)] {
        if (guarded)
            serve(guarded);
    }, Qt::QueuedConnection);
}

void BarnServer::refuse(QTcpSocket* socket, int status)
{
    // The site's page for a request too large; a short plain answer for one that is no request.
    Connection& c = m_connections[socket];
    // The rest of the bad request is discarded, and answering keeps anything further from being
    // read before the close.
    c.buffer.clear();
    c.answering = true;
    // The site's synchronous respond is used; with tooLarge set, its dispatch answers at once.
    if (status == 413) {
        BarnRequest request;
        request.tooLarge = true;
        request.address = socket->peerAddress().toString();
        const BarnResponse response = m_site.respond(request);
        answer(socket, response.status, response.headers, response.body, false, true);
    } else {
        answer(socket, status, {}, QByteArray(), false, true);
    }
}

void BarnServer::forget(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // An address's entry is removed when its count reaches 0, so busiestAddress and the caps only
    // see addresses with open connections.
    if (--m_perAddress[found->address] <= 0)
        m_perAddress.remove(found->address);
    m_connections.erase(found);
}

void BarnServer::drop(QTcpSocket* socket)
{
    forget(socket);
    // Disconnecting before abort keeps the disconnected handler from calling close on an already
    // forgotten socket. deleteLater is used because this may run inside the socket's own signal.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void BarnServer::close(QTcpSocket* socket)
{
    // A socket is closed once; after forget it is no longer held here.
    if (!m_connections.contains(socket))
        return;
    forget(socket);
    socket->disconnect(this);
    // After forget, the socket deletes itself once the peer disconnects, or when the kLingerMs
    // timer fires, whichever comes first.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Because the socket is the timer's context, the timer cannot fire after the socket is gone.
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // With unsent bytes, a graceful disconnect lets the answer reach the client. With nothing
    // pending, the socket is cut at once.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0)
        socket->disconnectFromHost();
    else {
        socket->abort();
        socket->deleteLater();
    }
}

void BarnServer::evictOne(const QString& address)
{
    // The oldest idle connection; else the unfinished request that has waited longest; else the
    // one holding the most bytes. A connection being answered is never chosen.
    QTcpSocket* chosen = nullptr;
    // Rank pairs sort idle connections before unfinished ones. Idle ones are ordered by
    // lastActivity and unfinished ones by requestStarted. For example, an idle connection last
    // active at 5000 ms is chosen over one whose request began at 1000 ms.
    auto rank = [](const Connection& c) {
        const bool idle = c.buffer.isEmpty() && c.drain == 0;
        return std::pair{idle ? 0 : 1, idle ? c.lastActivity : c.requestStarted};
    };
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        // An empty address means any address, which is what busiestAddress gives when none is
        // open.
        if (it->answering || it->closing || (!address.isEmpty() && it->address != address))
            continue;
        // Equal ranks go to the earlier arrival, by serial.
        if (!chosen || rank(*it) < rank(m_connections.value(chosen)) ||
            (rank(*it) == rank(m_connections.value(chosen)) && it->serial < m_connections.value(chosen).serial))
            chosen = it.key();
    }
    if (chosen)
        drop(chosen);
}

// Only a strictly larger count replaces the choice, so among equals the first in hash order wins.
// The result is empty when no address is counted.
QString BarnServer::busiestAddress() const
{
    QString busiest;
    int most = 0;
    for (auto it = m_perAddress.cbegin(); it != m_perAddress.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            busiest = it.key();
        }
    return busiest;
}

qint64 BarnServer::heldBytes() const
{
    qint64 total = 0;
    // Counts only the bytes this server has taken into connection buffers, not those still in the
    // sockets. It is recomputed over all connections on each call.
    for (const Connection& c : m_connections)
        total += c.buffer.size();
    return total;
}

void BarnServer::sweep()
{
    const qint64 at = now();
    QList<QTcpSocket*> expired;
    // Expired sockets are collected first because drop erases from the hash being iterated.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        const Connection& c = *it;
        if (c.answering || c.closing)
            continue;
        const bool unfinished = !c.buffer.isEmpty() || c.drain > 0;
        // For example, with requestMs 10000, a request started at 2000 ms is dropped by a sweep at
        // 12500 ms. An idle connection is judged by lastActivity against idleMs instead.
        if ((unfinished && at - c.requestStarted > m_limits.requestMs) ||
            (!unfinished && at - c.lastActivity > m_limits.idleMs))
            expired.append(it.key());
    }
    for (QTcpSocket* socket : expired)
        drop(socket);
}

/*
 * Sends one HTTP/1.1 request over a loopback TCP socket and collects the answer while pumping the
 * event loop, so that a server in the same thread can reply. send writes the whole request, then
 * reads and parses the status line and headers once the blank line after them has arrived. It
 * returns as soon as Content-Length bytes of body follow. Reply's lookups search the headers by
 * name, ignoring case. form and hiddenValue build the next request from a page: a form body, and a
 * hidden field's value unescaped.
 */
#include "tests/BarnClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

namespace barnclient {

QByteArray Reply::header(const QByteArray& name) const
{
    const QList<QByteArray> all = headersNamed(name);
    // Only the first header of that name counts; an absent header gives an empty array.
    return all.isEmpty() ? QByteArray() : all.first();
}

QList<QByteArray> Reply::headersNamed(const QByteArray& name) const
{
    QList<QByteArray> values;
    // Headers keep their arrival order and duplicates such as several Set-Cookie lines are all
    // returned.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

QByteArray Reply::cookie(const QByteArray& name) const
{
    for (const QByteArray& value : headersNamed("Set-Cookie"))
        if (value.startsWith(name + '='))
            return value.mid(name.size() + 1, value.indexOf(';') - name.size() - 1);
    return QByteArray();
}

Reply send(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& cookies,
           const QByteArray& body, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Connection: close makes the server end the connection after answering, which lets the loop
    // below notice a finished exchange.
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!cookies.isEmpty())
        request += "Cookie: " + cookies + "\r\n";
    // Only POST gets a Content-Type and Content-Length; other methods send the body bare.
    if (method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray received;
    Reply reply;
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype headerEnd = -1;
    qint64 length = -1;
    while (!deadline.hasExpired()) {
        // Each turn gives the socket and the in-process server at most 20 ms of events before the
        // received bytes are checked.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        received += socket.readAll();
        // The header block is parsed only once, the first time the blank line is found; headerEnd
        // then stays fixed.
        if (headerEnd < 0 && (headerEnd = received.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = received.left(headerEnd).split('\n');
            // The status is the second word of the status line: "HTTP/1.1 200 OK" gives 200, and a
            // malformed line gives 0.
            reply.status = lines.first().split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                // Lines split on '\n' still end in '\r', which trimmed() removes; lines without a
                // name before the colon are skipped.
                if (colon > 0)
                    reply.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
            }
            // Without a Content-Length header this is 0, so the reply is returned with an empty
            // body.
            length = reply.header("Content-Length").toLongLong();
        }
        // The body has received.size() - headerEnd - 4 bytes so far. With headerEnd 40 and length
        // 10, 54 bytes must have arrived.
        if (headerEnd >= 0 && received.size() - headerEnd - 4 >= length) {
            reply.body = received.mid(headerEnd + 4, length);
            return reply;
        }
        // Once the server has closed and nothing is left to read, no more bytes can come.
        if (socket.state() == QAbstractSocket::UnconnectedState && socket.bytesAvailable() == 0)
            break;
    }
    // A timeout or an incomplete answer gives a Reply with status 0.
    return Reply();
}

QByteArray form(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Both name and value are percent-encoded, so ("a b", "x&y") becomes "a%20b=x%26y".
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QString hiddenValue(const QString& page, const QString& name)
{
    // The name is escaped so that its characters match literally. The page must have name="..."
    // and value="..." in that order, one space apart.
    const QRegularExpression field(QStringLiteral("name=\"") + QRegularExpression::escape(name) +
                                   QStringLiteral("\" value=\"([^\"]*)\""));
    QString value = field.match(page).captured(1);
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
    return value.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

} // namespace barnclient

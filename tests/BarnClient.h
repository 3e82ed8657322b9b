#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

// A plain HTTP/1.1 client for the barn's tests, on loopback only: one request per connection,
// written byte for byte as given, the answer read while the caller's event loop (which runs the
// server) turns. Gives status 0 when no answer came within the time.
namespace barnclient {

struct Reply
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headersNamed(const QByteArray& name) const;
    // The value a Set-Cookie header gives the cookie.
    QByteArray cookie(const QByteArray& name) const;
    QString text() const { return QString::fromUtf8(body); }
};

Reply send(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& cookies = {},
           const QByteArray& body = {}, int timeoutMs = 10000);
// A form's body, every value percent-encoded.
QByteArray form(const QList<QPair<QString, QString>>& fields);
// The value of a hidden field in a page (the first of that name).
QString hiddenValue(const QString& page, const QString& name);

} // namespace barnclient

#pragma once

#include <QAbstractHttpServer>

class BarnSite;

// Hands each HTTP request to the site and writes its answer. Connections are bound through
// guarded servers: a connection that sends more than kConnectionBytes is cut off, so that no
// client can make the server hold an endless request; a request larger than the site takes is
// answered 413 without a look at its contents.
class BarnServer final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    static constexpr qint64 kConnectionBytes = 1024 * 1024;

    explicit BarnServer(BarnSite& site, QObject* parent = nullptr);

    // Listens on the address and port (0: any free one); the port, or 0 with why. With a
    // certificate and key (PEM files), over HTTPS.
    quint16 listenOn(const QHostAddress& address, quint16 port, const QString& certificate, const QString& key,
                     QString* error);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    BarnSite& m_site;
};

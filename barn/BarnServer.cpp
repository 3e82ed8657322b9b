#include "barn/BarnServer.h"

#include "barn/BarnSite.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Counts what each connection sends, before the HTTP server reads it, and cuts a connection off
// once it passes the limit.
template<class Base>
class GuardedServer final : public Base
{
public:
    using Base::Base;

    // The HTTP server takes each connection from here; the guard is connected before it is.
    QTcpSocket* nextPendingConnection() override
    {
        QTcpSocket* socket = Base::nextPendingConnection();
        if (!socket)
            return nullptr;
        auto received = std::make_shared<qint64>(0);
        QObject::connect(socket, &QIODevice::readyRead, socket, [socket, received] {
            *received += socket->bytesAvailable();
            if (*received > BarnServer::kConnectionBytes)
                QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
        });
        return socket;
    }
};

QHttpServerResponder::StatusCode statusCode(int status) { return QHttpServerResponder::StatusCode(status); }

} // namespace

BarnServer::BarnServer(BarnSite& site, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_site(site)
{
}

quint16 BarnServer::listenOn(const QHostAddress& address, quint16 port, const QString& certificate,
                             const QString& key, QString* error)
{
    QTcpServer* server = nullptr;
    if (!certificate.isEmpty() || !key.isEmpty()) {
        QFile certFile(certificate), keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("the certificate or key cannot be read: ") + certificate + QStringLiteral(", ") + key;
            return 0;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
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
        auto* ssl = new GuardedServer<QSslServer>(this);
        ssl->setSslConfiguration(configuration);
        server = ssl;
    } else {
        server = new GuardedServer<QTcpServer>(this);
    }
    if (!server->listen(address, port)) {
        *error = server->errorString();
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool BarnServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    BarnRequest barn;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        barn.method = BarnRequest::Method::Get;
        break;
    case QHttpServerRequest::Method::Post:
        barn.method = BarnRequest::Method::Post;
        break;
    default:
        break;
    }
    barn.path = request.url().path(QUrl::FullyDecoded);
    barn.body = request.body();
    barn.cookieHeader = request.value("cookie");
    barn.address = request.remoteAddress().toString();
    barn.tooLarge = barn.body.size() > BarnSite::kMaxBody || barn.path.size() > BarnSite::kMaxPath ||
                    barn.cookieHeader.size() > 4096;
    const BarnResponse response = m_site.respond(barn);

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(statusCode(response.status));
    for (const auto& [name, value] : BarnSite::commonHeaders())
        responder.writeHeader(name, value);
    for (const auto& [name, value] : response.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
    return true;
}

void BarnServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {}

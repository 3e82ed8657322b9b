// vetrilo-barn: serves the barn's list of the farm of a program folder to phone browsers.
//
//   vetrilo-barn --folder DIR [--listen ADDRESS:PORT]   serve (loopback 127.0.0.1:8080 by default)
//   vetrilo-barn --folder DIR --add-person NAME         set a person up, the PIN read from stdin
//   vetrilo-barn --folder DIR --remove-person NAME
//   vetrilo-barn --config FILE [...]                    the folder, address and certificate from
//                                                       FILE (/etc/vetrilo/barn.conf); options win

#include "barn/BarnFarm.h"
#include "barn/BarnPeople.h"
#include "barn/BarnServer.h"
#include "barn/BarnSite.h"
#include "data/Engine.h"
#include "services/InfoSettings.h"
#include "services/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Returns 1, so main can end with return fail(...) as its exit status.
int fail(const QString& text)
{
    QTextStream(stderr) << "vetrilo-barn: " << text << Qt::endl;
    return 1;
}

// "ADDRESS:PORT", "[IPv6]:PORT" or a port alone.
bool readListen(const QString& text, QHostAddress* address, quint16* port)
{
    QString host = QStringLiteral("127.0.0.1");
    QString portText = text;
    // The last colon splits host from port, so "[::1]:8443" gives host "[::1]", which loses its
    // brackets below.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    const uint number = portText.toUInt(&ok);
    // toUInt rejects empty or non-numeric text, and anything above 65535 would not fit a quint16.
    if (!ok || number > 65535 || !address->setAddress(host))
        return false;
    *port = quint16(number);
    return true;
}

// A service's configuration (/etc/vetrilo/NAME.conf): "key = value" lines, blank lines and
// lines starting with # passed over. Keys: folder, listen, certificate, key; a relative path is
// taken from the file's folder. False with why for an unreadable file or a line not understood.
bool readConfig(const QString& path, QHash<QString, QString>* values, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // Lines are split on '\n' only; trimmed() then drops a trailing '\r', so CRLF files are read
    // the same way.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const QDir base = QFileInfo(path).absoluteDir();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The first '=' splits the line, so a value may itself contain '='.
        const qsizetype equals = line.indexOf(u'=');
        // Keys are lowercased, so "Folder = x" is accepted.
        const QString name = line.left(equals).trimmed().toLower();
        // i + 1 gives one-based line numbers in the messages.
        const QString at = path + u':' + QString::number(i + 1) + QStringLiteral(": ");
        if (equals < 0 || !QStringList{u"folder"_s, u"listen"_s, u"certificate"_s, u"key"_s}.contains(name)) {
            *error = at + QStringLiteral("not a line \"folder|listen|certificate|key = value\": ") + line;
            return false;
        }
        QString value = line.mid(equals + 1).trimmed();
        // listen is not a path. Other values are resolved against the config file's folder and
        // cleaned: "certs/barn.pem" in /etc/vetrilo becomes /etc/vetrilo/certs/barn.pem. An empty
        // value stays empty.
        if (!value.isEmpty() && name != u"listen"_s)
            value = QDir::cleanPath(base.absoluteFilePath(value));
        // A repeated key overwrites the earlier value.
        values->insert(name, value);
    }
    return true;
}

// The certificate and key named in the farm's settings, relative to the program folder.
void sslFiles(const BarnFarm& farm, QString* certificate, QString* key)
{
    const QString table = farm.engine().tableName(QStringLiteral("Dbo.Info"));
    // Each settings name is paired with the output it fills, so one loop reads both.
    for (auto [name, value] : {std::pair{QStringLiteral("Certificate"), certificate}, std::pair{QStringLiteral("Key"), key}}) {
        QString read;
        // An output is overwritten only when the setting is read, is not noAnswer() and is not
        // blank; otherwise it keeps its value.
        if (infosettings::read(farm.db(), table, QStringLiteral("BarnServer"), name, &read) &&
            read != infosettings::noAnswer() && !read.trimmed().isEmpty())
            *value = QDir(paths::programFolder()).absoluteFilePath(read.trimmed());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vetrilo-barn"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves the barn's list of a farm to phone browsers."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("The program folder."), QStringLiteral("DIR"));
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Address and port (127.0.0.1:8080)."),
                                          QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption addOption(QStringLiteral("add-person"), QStringLiteral("Sets a person up; the PIN (4 to 8 digits) is read from standard input."),
                                       QStringLiteral("NAME"));
    const QCommandLineOption removeOption(QStringLiteral("remove-person"), QStringLiteral("Removes a person."), QStringLiteral("NAME"));
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("Folder, listen address and certificate from FILE (key = value lines); the options above win."),
                                          QStringLiteral("FILE"));
    parser.addOptions({folderOption, listenOption, addOption, removeOption, configOption});
    parser.process(app);

    QHash<QString, QString> config;
    QString error;
    // The config file is read only with --config; a bad file ends the run before the farm is
    // opened.
    if (parser.isSet(configOption) && !readConfig(parser.value(configOption), &config, &error))
        return fail(error);
    const auto chosen = [&](const QCommandLineOption& option, const QString& key) {
        return parser.isSet(option) || config.value(key).isEmpty() ? parser.value(option) : config.value(key);
    };
    const QString folder = chosen(folderOption, u"folder"_s);
    if (folder.isEmpty())
        return fail(QStringLiteral("--folder DIR is needed (or a folder line in --config FILE)"));

    BarnFarm farm;
    // The farm is opened before both person commands and before serving, since all of them need
    // its people.
    if (!farm.open(folder, &error))
        return fail(error);

    if (parser.isSet(addOption)) {
        std::string line;
        // Only the first line of standard input is read; add() decides whether it is a valid PIN.
        std::getline(std::cin, line);
        if (!farm.people().add(parser.value(addOption), QString::fromStdString(line), &error))
            return fail(error);
        QTextStream(stdout) << "set up: " << parser.value(addOption) << Qt::endl;
        // Person commands return here and never start serving.
        return 0;
    }
    if (parser.isSet(removeOption)) {
        bool found = false;
        if (!farm.people().remove(parser.value(removeOption), &found, &error))
            return fail(error);
        // Removing an unknown name exits with status 1 even though the store call succeeded.
        if (!found)
            return fail(QStringLiteral("no such person: ") + parser.value(removeOption));
        QTextStream(stdout) << "removed: " << parser.value(removeOption) << Qt::endl;
        return 0;
    }

    QHostAddress address;
    quint16 port = 0;
    const QString listen = chosen(listenOption, u"listen"_s);
    if (!readListen(listen, &address, &port))
        return fail(QStringLiteral("not an address and port: ") + listen);
    QStringList people;
    if (!farm.people().names(&people, &error))
        return fail(error);
    // Serving beyond loopback is refused while nobody could sign in.
    if (!address.isLoopback() && people.isEmpty())
        return fail(QStringLiteral("no person is set up: the list is served on loopback only until one is (--add-person)"));

    // The certificate and key come only from the config file; there are no command-line options
    // for them.
    QString certificate = config.value(u"certificate"_s), key = config.value(u"key"_s);
    // Exactly one of the two being set is an error; the message names the config file.
    if (certificate.isEmpty() != key.isEmpty())
        return fail(QStringLiteral("a certificate needs its key, and a key its certificate: ") + parser.value(configOption));
    // The farm's settings are consulted only when the config gives neither file; if they name none
    // either, the list is served over plain http.
    if (certificate.isEmpty())
        sslFiles(farm, &certificate, &key);
    BarnSite site(farm.db(), farm.engine(), farm.enrolments(), farm.people());
    site.setSecure(!certificate.isEmpty());
    BarnServer server(site);
    // A return of 0 means the listen failed; otherwise the printed URL uses the port returned
    // here.
    const quint16 bound = server.listenOn(address, port, certificate, key, &error);
    if (bound == 0)
        return fail(error);
    // An IPv6 address is bracketed so the printed URL can be parsed.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                                              : address.toString();
    QTextStream(stdout) << "listening on " << (certificate.isEmpty() ? "http" : "https") << "://" << host << ':'
                        << bound << '/' << Qt::endl;
    // Serving runs inside the event loop until the application quits.
    return app.exec();
}

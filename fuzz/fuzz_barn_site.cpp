// The barn site's request handling: a request as the server hands it over (method, path, the
// Cookie, Content-Type and Origin headers and the body) against a small staged farm with one
// person signed in. The input is lines: method, path, cookie, content type, origin, then the
// body; "@S" in the cookie stands for the live session's cookie, "@L" for the sign-in form's,
// and "@T" anywhere for the matching form token, so that the signed-in routes are reached.
// Every answer is one of the site's statuses (never a failure of the healthy farm), carries its
// headers, and holds no script and no control that reorders a line.
#include "barn/BarnFarm.h"
#include "barn/BarnPeople.h"
#include "barn/BarnSite.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/ConnectionSettings.h"
#include "data/DemoHerd.h"
#include "data/Enrolments.h"
#include "data/FarmSchema.h"
#include "data/SqliteProcedures.h"
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

namespace {

struct Staged
{
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<BarnFarm> farm;
    std::unique_ptr<BarnSite> site;
    QByteArray session, signInToken, formToken;
};

QByteArray setCookie(const BarnResponse& response, const QByteArray& name)
{
    for (const auto& [header, value] : response.headers)
        if (header == "Set-Cookie" && value.startsWith(name + '='))
            return value.left(value.indexOf(';'));
    return QByteArray();
}

BarnRequest request(const QByteArray& method, const QString& path, const QByteArray& cookie, const QByteArray& body)
{
    BarnRequest r;
    r.method = method == "POST" ? BarnRequest::Method::Post
               : method == "GET" ? BarnRequest::Method::Get
                                 : BarnRequest::Method::Other;
    r.path = path;
    r.cookieHeader = cookie;
    r.body = body;
    r.host = "127.0.0.1";
    r.contentType = "application/x-www-form-urlencoded";
    r.address = QStringLiteral("127.0.0.1");
    return r;
}

// Signs the person in anew: the sign-in page's token, then the session and its form token.
void signIn(Staged& s)
{
    const BarnResponse page = s.site->respond(request("GET", QStringLiteral("/"), {}, {}));
    s.signInToken = setCookie(page, "barn_signin");
    const QByteArray token = s.signInToken.mid(s.signInToken.indexOf('=') + 1);
    const BarnResponse in = s.site->respond(request("POST", QStringLiteral("/login"), s.signInToken,
                                                    "csrf=" + token + "&name=fuzz&pin=1357"));
    s.session = setCookie(in, "barn_session");
    const BarnResponse today = s.site->respond(request("GET", QStringLiteral("/"), s.session, {}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]{64})\"")).match(QString::fromUtf8(today.body));
    s.formToken = m.captured(1).toLatin1();
    FUZZ_REQUIRE(!s.session.isEmpty() && !s.formToken.isEmpty());
}

Staged& staged()
{
    static Staged s = [] {
        Staged s;
        static int argc = 1;
        static char name[] = "fuzz_barn_site";
        static char* argv[] = {name, nullptr};
        s.app = std::make_unique<QCoreApplication>(argc, argv);
        s.folder = std::make_unique<QTemporaryDir>();
        const QString dir = s.folder->path() + u'/';
        qputenv("VETRILO_TRACE_DIR", (dir + QStringLiteral("trace")).toLocal8Bit());
        appclock::setToday(QDate(2026, 11, 24));
        QString error;
        farm::HerdOptions herd;
        herd.cows = 60;
        bool ok = farm::createFarmFile(dir + QStringLiteral("farm.db"), herd, &error);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-setup"));
            db.setDatabaseName(dir + QStringLiteral("farm.db"));
            ok = ok && db.open() && sqliteproc::registerSolarFunctions(db, &error) &&
                 farm::runScriptFile(db, QStringLiteral(VETRILO_SQL_DIR "/sqlite/ProSetup.Cmd"), &error) &&
                 farm::runScriptFile(db, QStringLiteral(VETRILO_SQL_DIR "/sqlite/DemoProtocols.sql"), &error) &&
                 sqliteproc::computeDis(db, solar::fromDate(appclock::today()), &error);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fuzz-setup"));
        ok = ok && connsettings::writeScrambledFile(dir + QStringLiteral("WTimes.DLL"),
                                                    ConnectionValues::sqliteFile(QStringLiteral("farm.db")), &error);
        s.farm = std::make_unique<BarnFarm>();
        ok = ok && s.farm->open(dir, &error) && s.farm->people().add(QStringLiteral("fuzz"), QStringLiteral("1357"), &error);
        if (!ok) {
            std::fprintf(stderr, "fuzz_barn_site: the farm could not be staged: %s\n", qPrintable(error));
            std::abort();
        }
        s.site = std::make_unique<BarnSite>(s.farm->db(), s.farm->engine(), s.farm->enrolments(), s.farm->people());
        signIn(s);
        return s;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Staged& s = staged();
    const QByteArray input = fuzzsupport::bytesOf(data, size);
    QList<QByteArray> lines = input.split('\n');
    while (lines.size() < 6)
        lines.append(QByteArray());
    const auto fill = [&](QByteArray text) {
        return text.replace("@S", s.session).replace("@L", s.signInToken).replace("@T", s.formToken);
    };
    BarnRequest r = request(lines.at(0).trimmed(), QString::fromUtf8(QByteArray::fromPercentEncoding(lines.at(1))),
                            fill(lines.at(2)), fill(input.mid(lines.at(0).size() + lines.at(1).size() + lines.at(2).size() +
                                                              lines.at(3).size() + lines.at(4).size() + 5)));
    r.contentType = lines.at(3);
    r.origin = lines.at(4);
    r.tooLarge = r.body.size() > BarnSite::kMaxBody || r.path.size() > BarnSite::kMaxPath;
    const BarnResponse response = s.site->respond(r);

    static const QList<int> statuses{200, 303, 401, 403, 404, 409, 413, 415, 422, 429, 503};
    FUZZ_REQUIRE(statuses.contains(response.status));
    const QString body = QString::fromUtf8(response.body);
    FUZZ_REQUIRE(body.toUtf8() == response.body);
    FUZZ_REQUIRE(!body.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    for (const QChar c : body)
        FUZZ_REQUIRE(!((c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069)));
    if (response.status == 303)
        FUZZ_REQUIRE(response.body.isEmpty());
    else
        FUZZ_REQUIRE(response.body.endsWith("</html>\n"));

    // Signed out (or signed in as another session): the next inputs find a live session again.
    if (s.site->respond(request("GET", QStringLiteral("/"), s.session, {})).body.contains("action=\"/login\""))
        signIn(s);
    return 0;
}

#include "barn/BarnSite.h"

#include "barn/BarnPages.h"
#include "barn/BarnPeople.h"
#include "barn/CowHistory.h"
#include "barn/TodayList.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "services/InfoSettings.h"
#include "services/Paths.h"
#include "services/TextFile.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QSqlRecord>

namespace {

const QByteArray kSessionCookie = QByteArrayLiteral("barn_session");
// The sign-in form's token, before there is a session: the form and this cookie must agree.
const QByteArray kSignInCookie = QByteArrayLiteral("barn_signin");
// The comment list of the exit reasons, as the desktop's exit dialog reads it.
const QString kExitReasons = QStringLiteral("علت خروج پروتكل");
constexpr int kMaxBody = 20; // characters of a body number in a path

const QString kWrongPin = QStringLiteral("نام يا رمز درست نيست");
const QString kLocked = QStringLiteral("به خاطر رمزهاي نادرست، ورود با اين نام يا از اين دستگاه تا 15 دقيقه بسته است");
const QString kForged = QStringLiteral("اين فرم معتبر نيست و چيزي ذخيره نشد . صفحه را دوباره باز كنيد");
const QString kNotFound = QStringLiteral("اين صفحه وجود ندارد");
const QString kTooLarge = QStringLiteral("درخواست بيش از اندازه بزرگ است");
const QString kNoReason = QStringLiteral("دليل خروج را از ليست انتخاب كنيد");
const QString kFailed = QStringLiteral("خطا در بانك اطلاعاتي ; چيزي ذخيره نشد");

} // namespace

BarnSite::BarnSite(const QSqlDatabase& db, const Engine& engine, Enrolments& enrolments, BarnPeople& people)
    : m_db(db)
    , m_engine(engine)
    , m_enrolments(enrolments)
    , m_people(people)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

// ---------------------------------------------------------------- reading a request

QHash<QString, QString> BarnSite::formValues(const QByteArray& body)
{
    QHash<QString, QString> values;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        const auto decode = [](QByteArray part) {
            part.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
        };
        const QString name = decode(equals < 0 ? pair : pair.left(equals));
        if (!values.contains(name))
            values.insert(name, equals < 0 ? QString() : decode(pair.mid(equals + 1)));
    }
    return values;
}

QByteArray BarnSite::cookie(const QByteArray& header, const QByteArray& name)
{
    for (const QByteArray& part : header.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith(name + '='))
            return item.mid(name.size() + 1);
    }
    return QByteArray();
}

QList<QPair<QByteArray, QByteArray>> BarnSite::commonHeaders()
{
    static const QByteArray policy = QByteArrayLiteral("default-src 'none'; style-src 'sha256-") + barnpages::styleHash() +
                                     QByteArrayLiteral("'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    return {{"Content-Type", "text/html; charset=utf-8"},
            {"Content-Security-Policy", policy},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Cache-Control", "no-store"}};
}

QString BarnSite::traceFileName() { return paths::traceFile(QStringLiteral("Barn Trace.Txt")); }

BarnResponse BarnSite::respond(const BarnRequest& request)
{
    Context c{request, {}, {}, nullptr};
    if (request.tooLarge)
        return message(c, 413, kTooLarge, kTooLarge, QStringLiteral("/"));
    c.sessionId = cookie(request.cookieHeader, kSessionCookie);
    c.session = m_sessions.find(c.sessionId, now());
    // A person removed (here or in the desktop's window) is signed out at the next request.
    if (c.session) {
        bool known = false;
        QString error;
        if (!m_people.contains(c.session->person, &known, &error))
            return message(c, 500, kFailed, error, QStringLiteral("/"));
        if (!known) {
            m_sessions.end(c.sessionId);
            c.session = nullptr;
        }
    }
    const bool post = request.method == BarnRequest::Method::Post;
    const bool get = request.method == BarnRequest::Method::Get;
    if (post)
        c.form = formValues(request.body);

    // The routes: the path's parts, the method, and whether a session is needed.
    const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
    Route route = nullptr;
    QString body;
    if (request.path == QStringLiteral("/")) {
        route = get ? &BarnSite::todayPage : nullptr;
    } else if (parts.size() == 1 && request.path == QStringLiteral("/login")) {
        route = post ? &BarnSite::login : nullptr;
    } else if (parts.size() == 1 && request.path == QStringLiteral("/logout")) {
        route = post ? &BarnSite::logout : nullptr;
    } else if (parts.size() >= 2 && parts.size() <= 3 && parts.first() == QStringLiteral("cow") &&
               parts.at(1).size() <= kMaxBody && request.path.startsWith(QStringLiteral("/cow/")) &&
               std::none_of(parts.at(1).cbegin(), parts.at(1).cend(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        body = parts.at(1);
        if (parts.size() == 2)
            route = get ? &BarnSite::cowPage : nullptr;
        else if (parts.at(2) == QStringLiteral("done"))
            route = post ? &BarnSite::done : nullptr;
        else if (parts.at(2) == QStringLiteral("out"))
            route = post ? &BarnSite::out : nullptr;
    }
    if (!route)
        return message(c, 404, kNotFound, kNotFound, QStringLiteral("/"));
    if (route == &BarnSite::login) {
        const QByteArray expected = cookie(request.cookieHeader, kSignInCookie);
        if (!BarnSessions::sameToken(c.form.value(QStringLiteral("csrf")).toLatin1(), expected))
            return message(c, 403, kForged, kForged, QStringLiteral("/"));
        return login(c, body);
    }
    if (!c.session) {
        // No session: a page asks for the sign-in, a change is refused.
        if (post)
            return message(c, 403, kForged, kForged, QStringLiteral("/"));
        return signInPage(c, QString(), 200);
    }
    if (post && !BarnSessions::sameToken(c.form.value(QStringLiteral("csrf")).toLatin1(), c.session->csrf)) {
        trace(c, QStringLiteral("refused: no valid form token for ") + request.path);
        return message(c, 403, kForged, kForged, QStringLiteral("/"));
    }
    return (this->*route)(c, body);
}

// ---------------------------------------------------------------- signing in and out

BarnResponse BarnSite::signInPage(Context& c, const QString& text, int status)
{
    QByteArray token = cookie(c.request.cookieHeader, kSignInCookie);
    if (token.size() != 64)
        token = BarnSessions::randomToken();
    BarnResponse response = html(status, barnpages::signIn(token, text));
    response.headers.append({"Set-Cookie", kSignInCookie + '=' + token +
                                               "; Path=/login; HttpOnly; SameSite=Strict" +
                                               (m_secure ? "; Secure" : "")});
    return response;
}

BarnResponse BarnSite::login(Context& c, const QString&)
{
    QString name;
    const QString typed = c.form.value(QStringLiteral("name"));
    if (!BarnPeople::readName(typed, &name))
        name = typed.left(60);
    const QString address = c.request.address;
    if (m_guard.isLocked(name, address, now())) {
        trace(c, QStringLiteral("sign-in refused, locked: ") + name);
        return message(c, 429, kLocked, kLocked, QStringLiteral("/"));
    }
    QString error;
    const BarnPeople::Check check = m_people.verify(name, c.form.value(QStringLiteral("pin")), &error);
    if (check == BarnPeople::Check::Failed) {
        trace(c, QStringLiteral("sign-in failed: ") + name + QStringLiteral(": ") + error);
        return message(c, 500, kFailed, kFailed + u'\n' + error, QStringLiteral("/"));
    }
    if (check == BarnPeople::Check::Mismatch) {
        const bool locks = m_guard.failed(name, address, now());
        trace(c, QStringLiteral("sign-in wrong PIN: ") + name + (locks ? QStringLiteral(" (locked)") : QString()));
        if (locks)
            return message(c, 429, kLocked, kLocked, QStringLiteral("/"));
        return signInPage(c, kWrongPin, 401);
    }
    m_guard.succeeded(name);
    if (c.session)
        m_sessions.end(c.sessionId);
    const QByteArray id = m_sessions.begin(name, now());
    trace(c, QStringLiteral("signed in: ") + name);
    BarnResponse response = redirect("/");
    response.headers.append({"Set-Cookie", sessionCookie(id, false)});
    return response;
}

BarnResponse BarnSite::logout(Context& c, const QString&)
{
    trace(c, QStringLiteral("signed out: ") + c.session->person);
    m_sessions.end(c.sessionId);
    BarnResponse response = redirect("/");
    response.headers.append({"Set-Cookie", sessionCookie(QByteArray(), true)});
    return response;
}

QByteArray BarnSite::sessionCookie(const QByteArray& id, bool ending) const
{
    return kSessionCookie + '=' + id + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
           (ending ? QByteArray("0") : QByteArray::number(BarnSessions::kLifetimeMs / 1000)) +
           (m_secure ? "; Secure" : "");
}

// ---------------------------------------------------------------- the pages

BarnResponse BarnSite::todayPage(Context& c, const QString&)
{
    today::List list;
    QString error;
    if (!today::read(m_db, m_engine.textLiterals(), duemarks::daysFrom(today()), &list, &error))
        return message(c, 500, kFailed, error, QStringLiteral("/"));
    const QString notice = std::exchange(c.session->notice, QString());
    return html(200, barnpages::today(c.session->person, c.session->csrf, list, notice));
}

BarnResponse BarnSite::cowPage(Context& c, const QString& body)
{
    barnpages::Cow cow;
    cow.body = Enrolments::paddedBody(body);
    QSqlRecord row;
    QString error;
    const Enrolments::Result found = m_enrolments.findOpen(body, &cow.open, &row);
    if (found.status == Enrolments::Status::Failed)
        return message(c, 500, kFailed, found.reason, QStringLiteral("/"));
    QString serial = cow.open.serial;
    if (found.ok()) {
        cow.nextDate = row.value(QStringLiteral("NextLvlDate")).toString().trimmed();
        cow.reasons = exitReasons(&error);
        if (!error.isEmpty())
            return message(c, 500, kFailed, error, QStringLiteral("/"));
    } else {
        cow.open = Enrolment();
        QString known;
        if (!cowhistory::serialOf(m_db, cow.body, &known, &error))
            return message(c, 500, kFailed, error, QStringLiteral("/"));
        if (known.isEmpty())
            return message(c, 404, kNotFound, found.reason, QStringLiteral("/"));
        serial = known;
    }
    if (!cowhistory::read(m_db, serial, &cow.history, &error))
        return message(c, 500, kFailed, error, QStringLiteral("/"));
    const QString notice = std::exchange(c.session->notice, QString());
    return html(200, barnpages::cow(c.session->person, c.session->csrf, cow, notice));
}

// ---------------------------------------------------------------- the changes

BarnResponse BarnSite::seenEnrolment(Context& c, const QString& body, Enrolment* seen)
{
    const QString back = barnpages::cowPath(Enrolments::paddedBody(body));
    bool number = false;
    const qint64 proId = c.form.value(QStringLiteral("pro")).toLongLong(&number);
    QSqlRecord row;
    QString error;
    // The enrolment must be the cow's of the path; a key of another cow is not this page's.
    const bool found = number && proId > 0 && m_enrolments.readView(proId, &row, &error) &&
                       m_enrolments.read(proId, seen, &error);
    if (!found && !error.isEmpty())
        return message(c, 500, kFailed, error, back);
    if (!found || row.value(QStringLiteral("Body")).toString() != Enrolments::paddedBody(body)) {
        Enrolment open;
        const Enrolments::Result result = m_enrolments.findOpen(body, &open);
        return message(c, 409, QStringLiteral("دام ") + Enrolments::paddedBody(body),
                       result.ok() ? Enrolments::alreadyClosed() : result.reason, back);
    }
    // As the page showed it: Enrolments compares these with the row inside its transaction.
    seen->level = c.form.value(QStringLiteral("level")).toInt();
    seen->startCurActDate = c.form.value(QStringLiteral("start"));
    seen->nextLevelDate = c.form.value(QStringLiteral("due"));
    return {0, {}, {}};
}

BarnResponse BarnSite::done(Context& c, const QString& body)
{
    Enrolment seen;
    if (BarnResponse refused = seenEnrolment(c, body, &seen); refused.status != 0)
        return refused;
    const QString date = today();
    const QString back = barnpages::cowPath(Enrolments::paddedBody(body));
    const QString question = Enrolments::dueQuestion(seen, date);
    if (!question.isEmpty() && c.form.value(QStringLiteral("confirm")) != QStringLiteral("1"))
        return html(200, barnpages::confirm(c.session->person, c.session->csrf, question, back + QStringLiteral("/done"),
                                            {{QStringLiteral("pro"), QString::number(seen.proId)},
                                             {QStringLiteral("level"), QString::number(seen.level)},
                                             {QStringLiteral("start"), seen.startCurActDate},
                                             {QStringLiteral("due"), seen.nextLevelDate}},
                                            back));
    m_enrolments.setActingUser(c.session->person);
    const auto reset = qScopeGuard([this] { m_enrolments.setActingUser(QString()); });
    const Enrolments::Result result = m_enrolments.advance(seen.proId, date, &seen);
    trace(c, QStringLiteral("advance ") + Enrolments::paddedBody(body) + QStringLiteral(" ProID ") +
                 QString::number(seen.proId) + QStringLiteral(" from level ") + QString::number(seen.level) +
                 QStringLiteral(" on ") + date + QStringLiteral(": ") +
                 (result.ok() ? QStringLiteral("done") : result.reason));
    if (!result.ok())
        return message(c, result.status == Enrolments::Status::Failed ? 500 : 409,
                       QStringLiteral("دام ") + Enrolments::paddedBody(body), result.reason, back);
    c.session->notice = QStringLiteral("دام ") + Enrolments::paddedBody(body) + QStringLiteral(" به مرحله ") +
                        QString::number(seen.level + 1) + QStringLiteral(" رفت");
    return redirect("/");
}

BarnResponse BarnSite::out(Context& c, const QString& body)
{
    Enrolment seen;
    if (BarnResponse refused = seenEnrolment(c, body, &seen); refused.status != 0)
        return refused;
    const QString back = barnpages::cowPath(Enrolments::paddedBody(body));
    QString error;
    const QStringList reasons = exitReasons(&error);
    if (!error.isEmpty())
        return message(c, 500, kFailed, error, back);
    const QString reason = c.form.value(QStringLiteral("reason"));
    if (!reasons.contains(reason))
        return message(c, 422, QStringLiteral("دام ") + Enrolments::paddedBody(body), kNoReason, back);
    const QString date = today();
    m_enrolments.setActingUser(c.session->person);
    const auto reset = qScopeGuard([this] { m_enrolments.setActingUser(QString()); });
    const Enrolments::Result result = m_enrolments.takeOut(seen.proId, date, reason, &seen);
    trace(c, QStringLiteral("exit ") + Enrolments::paddedBody(body) + QStringLiteral(" ProID ") +
                 QString::number(seen.proId) + QStringLiteral(" on ") + date + QStringLiteral(" for ") + reason +
                 QStringLiteral(": ") + (result.ok() ? QStringLiteral("done") : result.reason));
    if (!result.ok())
        return message(c, result.status == Enrolments::Status::Failed ? 500 : 409,
                       QStringLiteral("دام ") + Enrolments::paddedBody(body), result.reason, back);
    c.session->notice = QStringLiteral("دام ") + Enrolments::paddedBody(body) + QStringLiteral(" از پروتكل خارج شد");
    return redirect("/");
}

// ---------------------------------------------------------------- helpers

QStringList BarnSite::exitReasons(QString* error) const
{
    QStringList reasons;
    if (!infosettings::recordCommentGroup(m_db, m_engine.tableName(QStringLiteral("Dbo.Info")), kExitReasons, error) ||
        !infosettings::activeComments(m_db, kExitReasons, &reasons, error))
        return {};
    error->clear();
    return reasons;
}

QString BarnSite::today() const { return solar::fromDate(appclock::today()); }

BarnResponse BarnSite::html(int status, const QString& page) const { return {status, page.toUtf8(), {}}; }

BarnResponse BarnSite::redirect(const QByteArray& location) const { return {303, QByteArray(), {{"Location", location}}}; }

BarnResponse BarnSite::message(Context& c, int status, const QString& title, const QString& text, const QString& back)
{
    return html(status, c.session ? barnpages::message(c.session->person, c.session->csrf, title, text, back)
                                  : barnpages::message(QString(), QByteArray(), title, text, back));
}

void BarnSite::trace(const Context& c, const QString& what) const
{
    // One line per sign-in and change, added to the end; a trace that cannot be written stops
    // nothing.
    QFile file(traceFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString line = QDateTime::fromMSecsSinceEpoch(now()).toString(Qt::ISODate) + u' ' + solar::fromDate(appclock::today()) +
                   u' ' + c.request.address + u' ' + what;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    file.write(textfile::encode(line) + "\r\n");
}

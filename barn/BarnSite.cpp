/*
 * Turns BarnRequests into BarnResponses for the barn's pages. dispatch checks size, session,
 * origin, content type and CSRF token, then picks a handler from the path and method. A handler
 * either returns a response at once or returns deferred() (status 0) and later calls the request's
 * reply through a Context it holds via m_current: login after a worker checks the PIN, and the
 * changes after retrying past a farm lock held by another program. The sessions, the sign-in
 * guard, the in-flight check counts and the trace are shared by all requests.
 */
#include "barn/BarnSite.h"

#include "barn/BarnPages.h"
#include "barn/BarnTrace.h"
#include "barn/SignInWorkers.h"
#include "barn/BarnPeople.h"
#include "barn/CowHistory.h"
#include "barn/TodayList.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "services/InfoSettings.h"
#include "services/SqlFailure.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTimer>

#include <optional>

namespace {

const QByteArray kSessionCookie = QByteArrayLiteral("barn_session");
// The sign-in form's token, before there is a session: the form and this cookie must agree.
const QByteArray kSignInCookie = QByteArrayLiteral("barn_signin");
// The known device: signed by this server, given at a sign-in with the right PIN.
const QByteArray kDeviceCookie = QByteArrayLiteral("barn_device");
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
const QString kBusy = QStringLiteral("سرور مشغول است ; لحظه اي ديگر دوباره امتحان كنيد");
const QString kOfficeSaving = QStringLiteral("دفتر در حال ذخيره است و چيزي ذخيره نشد ; لحظه اي ديگر دوباره بزنيد");

} // namespace

BarnSite::BarnSite(const QSqlDatabase& db, const Engine& engine, Enrolments& enrolments, BarnPeople& people)
    : m_db(db)
    , m_engine(engine)
    , m_enrolments(enrolments)
    , m_people(people)
    , m_trace(std::make_unique<BarnTrace>())
    , m_workers(std::make_unique<SignInWorkers>())
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // The device cookies' key is the farm's, made at the first start, so that a restart keeps the
    // known devices; where it can be neither read nor kept, this run's own random one serves.
    const QString table = m_engine.tableName(QStringLiteral("Dbo.Info"));
    QString key;
    // When the stored key is missing or is not a valid key, this run's random key is written back
    // so that later runs reuse it.
    if (!infosettings::read(m_db, table, QStringLiteral("BarnServer"), QStringLiteral("DeviceKey"), &key) ||
        !m_sessions.setDeviceKey(key.trimmed().toLatin1()))
        infosettings::write(m_db, table, QStringLiteral("BarnServer"), QStringLiteral("DeviceKey"),
                            QString::fromLatin1(m_sessions.deviceKey()),
                            QStringLiteral("كليد امضاي كوكي دستگاه هاي بهاربند"));
}

BarnSite::~BarnSite() { m_trace->flush(now(), true); }

QString BarnSite::withoutBidiControls(const QString& text)
{
    QString out = text;
    // Removes the Unicode embedding, override (U+202A to U+202E) and isolate (U+2066 to U+2069)
    // controls.
    out.removeIf([](QChar c) { return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069); });
    return out;
}

bool BarnSite::ownOrigin(const BarnRequest& request)
{
    // A request with no Origin is accepted; the form token is then the only check.
    if (request.origin.isEmpty())
        return true;
    const QByteArray own = (request.secure ? QByteArrayLiteral("https://") : QByteArrayLiteral("http://")) + request.host;
    return !request.host.isEmpty() && request.origin.compare(own, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- reading a request

QHash<QString, QString> BarnSite::formValues(const QByteArray& body)
{
    QHash<QString, QString> values;
    // Form fields are split on '&'. Empty pairs are skipped, a name without '=' gets an empty
    // value, and the first value of a repeated name is kept.
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        const auto decode = [](QByteArray part) {
            // A '+' becomes a space before percent-decoding, as form encoding has it, so
            // "a=x+y&a=z" gives a = "x y".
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
        // The first cookie whose trimmed text starts with "name=" wins; an empty array means the
        // cookie is absent.
        if (item.startsWith(name + '='))
            return item.mid(name.size() + 1);
    }
    return QByteArray();
}

QList<QPair<QByteArray, QByteArray>> BarnSite::commonHeaders()
{
    // Built once. Styles are allowed only by the hash of the pages' own stylesheet, and forms may
    // post only back to this origin.
    static const QByteArray policy = QByteArrayLiteral("default-src 'none'; style-src 'sha256-") + barnpages::styleHash() +
                                     QByteArrayLiteral("'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    return {{"Content-Type", "text/html; charset=utf-8"},
            {"Content-Security-Policy", policy},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            // Not no-referrer: under it a browser names the origin of a form's POST "null", and
            // only the server's own origin may post. No address goes to another site.
            {"Referrer-Policy", "same-origin"},
            {"Cache-Control", "no-store"}};
}

QString BarnSite::traceFileName() { return BarnTrace::fileName(); }

BarnResponse BarnSite::respond(const BarnRequest& request)
{
    // When the reply came during the call, no loop runs; otherwise a nested event loop runs until
    // a deferred reply arrives.
    std::optional<BarnResponse> answer;
    QEventLoop loop;
    respond(request, [&](const BarnResponse& response) {
        answer = response;
        loop.quit();
    });
    if (!answer)
        loop.exec();
    return *answer;
}

void BarnSite::respond(const BarnRequest& request, Reply reply)
{
    m_trace->flush(now());
    auto c = std::make_shared<Context>();
    c->request = request;
    c->reply = std::move(reply);
    // m_current is set only during dispatch, so a handler that defers can take shared ownership of
    // this request's Context.
    m_current = c;
    const BarnResponse response = dispatch(*c);
    m_current.reset();
    // Status 0 is deferred(): the handler has kept the Context and replies later itself.
    if (response.status != 0)
        c->reply(response);
}

BarnResponse BarnSite::dispatch(Context& c)
{
    const BarnRequest& request = c.request;
    // The too-large case is answered before any cookie or session is read.
    if (request.tooLarge)
        return message(c, 413, kTooLarge, kTooLarge, QStringLiteral("/"));
    c.sessionId = cookie(request.cookieHeader, kSessionCookie);
    // find also forgets an expired session, which then counts as no session.
    c.session = m_sessions.find(c.sessionId, now());
    // A person removed (here or in the desktop's window) is signed out at the next request.
    if (c.session) {
        bool known = false;
        QString error;
        // A failed lookup of the person answers 500 rather than guessing whether the session
        // holds.
        if (!m_people.contains(c.session->person, &known, &error))
            return message(c, 500, kFailed, error, QStringLiteral("/"));
        if (!known) {
            m_sessions.end(c.sessionId);
            c.session = nullptr;
        }
    }
    const bool post = request.method == BarnRequest::Method::Post;
    const bool get = request.method == BarnRequest::Method::Get;
    if (post) {
        // A form of this server's pages, and nothing else, may change anything.
        if (!ownOrigin(request)) {
            // The origin is cut to 200 characters in the trace line.
            trace(c, QStringLiteral("refused: a form from another origin: ") + QString::fromLatin1(request.origin.left(200)));
            return message(c, 403, kForged, kForged, QStringLiteral("/"));
        }
        // Parameters after the type, such as a charset, are allowed by the prefix test.
        if (!request.contentType.trimmed().toLower().startsWith("application/x-www-form-urlencoded"))
            return message(c, 415, kForged, kForged, QStringLiteral("/"));
        c.form = formValues(request.body);
    }

    // The routes: the path's parts, the method, and whether a session is needed.
    const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
    Route route = nullptr;
    QString body;
    if (request.path == QStringLiteral("/")) {
        // Each route names its handler only for its own method, so any other method leaves route
        // null and gets 404.
        route = get ? &BarnSite::todayPage : nullptr;
    } else if (parts.size() == 2 && parts.first() == QStringLiteral("section") &&
               request.path.startsWith(QStringLiteral("/section/")) && parts.at(1).size() <= kMaxBody &&
               std::none_of(parts.at(1).cbegin(), parts.at(1).cend(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        // For a section path, body carries the section taken by barnpages::sectionOfPath from the
        // path part; parts with control characters or over the length limit are not routed.
        body = barnpages::sectionOfPath(parts.at(1));
        route = get ? &BarnSite::sectionPage : nullptr;
    } else if (parts.size() == 1 && request.path == QStringLiteral("/login")) {
        route = post ? &BarnSite::login : nullptr;
    } else if (parts.size() == 1 && request.path == QStringLiteral("/logout")) {
        route = post ? &BarnSite::logout : nullptr;
    } else if (parts.size() >= 2 && parts.size() <= 3 && parts.first() == QStringLiteral("cow") &&
               parts.at(1).size() <= kMaxBody && request.path.startsWith(QStringLiteral("/cow/")) &&
               std::none_of(parts.at(1).cbegin(), parts.at(1).cend(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        body = parts.at(1);
        // For example, "/cow/12" with GET shows the cow, while POST to "/cow/12/done" or
        // "/cow/12/out" makes a change.
        if (parts.size() == 2)
            route = get ? &BarnSite::cowPage : nullptr;
        else if (parts.at(2) == QStringLiteral("done"))
            route = post ? &BarnSite::done : nullptr;
        else if (parts.at(2) == QStringLiteral("out"))
            route = post ? &BarnSite::out : nullptr;
    }
    if (!route)
        return message(c, 404, kNotFound, kNotFound, QStringLiteral("/"));
    // The sign-in form has no session yet, so its token is checked against the barn_signin cookie
    // the form came with.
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
    // Every other POST must carry the session's own CSRF token.
    if (post && !BarnSessions::sameToken(c.form.value(QStringLiteral("csrf")).toLatin1(), c.session->csrf)) {
        trace(c, QStringLiteral("refused: no valid form token for ") + request.path);
        return message(c, 403, kForged, kForged, QStringLiteral("/"));
    }
    return (this->*route)(c, body);
}

// ---------------------------------------------------------------- signing in and out

BarnResponse BarnSite::signInPage(Context& c, const QString& text, int status)
{
    // A well-formed token already in the cookie is reused, so a page reloaded in another tab still
    // matches its cookie.
    QByteArray token = cookie(c.request.cookieHeader, kSignInCookie);
    if (token.size() != 64)
        token = BarnSessions::randomToken();
    BarnResponse response = html(status, barnpages::signIn(token, text));
    // The cookie goes only to /login, the single place that reads it.
    response.headers.append({"Set-Cookie", kSignInCookie + '=' + token +
                                               "; Path=/login; HttpOnly; SameSite=Strict" +
                                               (m_secure ? "; Secure" : "")});
    return response;
}

BarnResponse BarnSite::login(Context& c, const QString&)
{
    QString name;
    const QString typed = c.form.value(QStringLiteral("name"));
    // A name that readName cannot take is kept as typed, cut to 60 characters, for the lock keys
    // and the trace.
    if (!BarnPeople::readName(typed, &name))
        name = typed.left(60);
    const QString address = c.request.address;
    // A device where this person signed in before has its own count and is not held by the
    // name's or the address's lock.
    QString deviceName;
    // A device cookie counts only when its signature holds and it was issued for this same name.
    QByteArray device = m_sessions.deviceOf(cookie(c.request.cookieHeader, kDeviceCookie), &deviceName);
    if (deviceName != name)
        device.clear();
    if (m_guard.isLocked(name, address, now(), device)) {
        m_trace->refused(now(), address, QStringLiteral("sign-in refused, locked: ") + name);
        return message(c, 429, kLocked, kLocked, QStringLiteral("/"));
    }
    // Checks in flight together never pass the count: as many as the name, the address (or the
    // known device) still have wrong PINs left before their lock.
    const QString nameKey = device.isEmpty() ? u'n' + name : u'd' + QString::fromLatin1(device);
    const QString addressKey = u'a' + address;
    const int allowance = m_guard.allowance(name, address, now(), device);
    if (m_checking.value(nameKey) >= allowance || m_checking.value(addressKey) >= allowance) {
        m_trace->refused(now(), address, QStringLiteral("sign-in refused, checks in progress: ") + name);
        return busy(c);
    }
    QString hash, error;
    if (!m_people.storedHash(typed, &hash, &error)) {
        trace(c, QStringLiteral("sign-in failed: ") + name + QStringLiteral(": ") + error);
        return message(c, 500, kFailed, kFailed + u'\n' + error, QStringLiteral("/"));
    }
    const QString pin = c.form.value(QStringLiteral("pin"));
    // Holds the request's Context until the worker's result arrives.
    std::shared_ptr<Context> held = m_current;
    const bool taken = m_workers->submit([hash, pin] { return BarnPeople::checkPin(hash, pin); },
                                         [this, held, name, device, nameKey, addressKey](bool match) {
                                             // The in-flight counts fall before the result is
                                             // judged, and an entry is removed at 0.
                                             for (const QString& key : {nameKey, addressKey})
                                                 if (--m_checking[key] <= 0)
                                                     m_checking.remove(key);
                                             finishLogin(held, name, device, match);
                                         });
    // A worker that cannot take the check gets busy, and the counts are not raised.
    if (!taken) {
        m_trace->refused(now(), address, QStringLiteral("sign-in refused, busy: ") + name);
        return busy(c);
    }
    ++m_checking[nameKey];
    ++m_checking[addressKey];
    return deferred();
}

BarnResponse BarnSite::busy(Context& c)
{
    BarnResponse response = message(c, 503, kBusy, kBusy, QStringLiteral("/"));
    // The client is told to retry after two seconds.
    response.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("2")});
    return response;
}

void BarnSite::finishLogin(const std::shared_ptr<Context>& held, const QString& name, const QByteArray& device, bool match)
{
    Context& c = *held;
    // The session is looked up again, because the one seen at dispatch may have ended while the
    // PIN was checked.
    c.session = m_sessions.find(c.sessionId, now());
    const QString address = c.request.address;
    BarnResponse response;
    if (!match) {
        // failed returns whether this wrong PIN closes the sign-in; the answer is then 429 instead
        // of the form with 401.
        const bool locks = m_guard.failed(name, address, now(), device);
        trace(c, QStringLiteral("sign-in wrong PIN: ") + name + (device.isEmpty() ? QString() : QStringLiteral(" (known device)")) +
                     (locks ? QStringLiteral(" (locked)") : QString()));
        response = locks ? message(c, 429, kLocked, kLocked, QStringLiteral("/")) : signInPage(c, kWrongPin, 401);
    } else {
        m_guard.succeeded(name);
        // Signing in always ends the session sent with the request and issues a new id.
        if (c.session)
            m_sessions.end(c.sessionId);
        const QByteArray id = m_sessions.begin(name, now());
        trace(c, QStringLiteral("signed in: ") + name);
        response = redirect("/");
        response.headers.append({"Set-Cookie", sessionCookie(id, false)});
        // The device cookie is renewed at each right PIN, so its lifetime restarts.
        response.headers.append({"Set-Cookie", deviceCookie(name)});
    }
    c.reply(response);
}

QByteArray BarnSite::deviceCookie(const QString& person) const
{
    return kDeviceCookie + '=' + m_sessions.deviceToken(person) + "; Path=/login; HttpOnly; SameSite=Strict; Max-Age=" +
           QByteArray::number(kDeviceLifetimeS) + (m_secure ? "; Secure" : "");
}

BarnResponse BarnSite::logout(Context& c, const QString&)
{
    // dispatch reaches this handler only with a session, so c.session is set.
    trace(c, QStringLiteral("signed out: ") + c.session->person);
    m_sessions.end(c.sessionId);
    BarnResponse response = redirect("/");
    response.headers.append({"Set-Cookie", sessionCookie(QByteArray(), true)});
    return response;
}

QByteArray BarnSite::sessionCookie(const QByteArray& id, bool ending) const
{
    // Max-Age is the session's lifetime in seconds, 43200 for 12 hours; 0 tells the browser to
    // delete the cookie.
    return kSessionCookie + '=' + id + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
           (ending ? QByteArray("0") : QByteArray::number(BarnSessions::kLifetimeMs / 1000)) +
           (m_secure ? "; Secure" : "");
}

// ---------------------------------------------------------------- the pages

BarnResponse BarnSite::todayPage(Context& c, const QString&)
{
    today::Sections sections;
    QString error;
    if (!today::readSections(m_db, m_engine.textLiterals(), duemarks::daysFrom(today()), &sections, &error))
        return message(c, 500, kFailed, error, QStringLiteral("/"));
    // exchange clears the notice, so it shows on one page only.
    const QString notice = std::exchange(c.session->notice, QString());
    return html(200, barnpages::today(c.session->person, c.session->csrf, sections, notice));
}

BarnResponse BarnSite::sectionPage(Context& c, const QString& section)
{
    today::List list;
    QString error;
    if (!today::read(m_db, m_engine.textLiterals(), duemarks::daysFrom(today()), &list, &error, &section))
        return message(c, 500, kFailed, error, QStringLiteral("/"));
    return html(200, barnpages::section(c.session->person, c.session->csrf, section, list));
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
    // With an open enrolment, the page shows its due date and the exit reasons.
    if (found.ok()) {
        cow.nextDate = row.value(QStringLiteral("NextLvlDate")).toString().trimmed();
        cow.reasons = exitReasons(&error);
        if (!error.isEmpty())
            return message(c, 500, kFailed, error, QStringLiteral("/"));
    } else {
        // With none open, the cow's serial comes from its history; a cow with no history is not
        // found.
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
    // The posted enrolment key must parse as a positive number.
    const qint64 proId = c.form.value(QStringLiteral("pro")).toLongLong(&number);
    QSqlRecord row;
    QString error;
    // The enrolment must be the cow's of the path; a key of another cow is not this page's.
    const bool found = number && proId > 0 && m_enrolments.readView(proId, &row, &error) &&
                       m_enrolments.read(proId, seen, &error);
    // A non-empty error separates a database failure (500) from a key that matches nothing.
    if (!found && !error.isEmpty())
        return message(c, 500, kFailed, error, back);
    if (!found || row.value(QStringLiteral("Body")).toString() != Enrolments::paddedBody(body)) {
        Enrolment open;
        const Enrolments::Result result = m_enrolments.findOpen(body, &open);
        // The conflict text depends on findOpen: alreadyClosed when the cow has an open enrolment,
        // else findOpen's reason.
        return message(c, 409, QStringLiteral("دام ") + Enrolments::paddedBody(body),
                       result.ok() ? Enrolments::alreadyClosed() : result.reason, back);
    }
    // As the page showed it: Enrolments compares these with the row inside its transaction.
    seen->level = c.form.value(QStringLiteral("level")).toInt();
    seen->startCurActDate = c.form.value(QStringLiteral("start"));
    seen->nextLevelDate = c.form.value(QStringLiteral("due"));
    // Status 0 tells the caller to go on with seen filled.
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
    // When dueQuestion asks something, a confirm page posts the same fields back with confirm=1
    // before anything is written.
    if (!question.isEmpty() && c.form.value(QStringLiteral("confirm")) != QStringLiteral("1"))
        return html(200, barnpages::confirm(c.session->person, c.session->csrf, question, back + QStringLiteral("/done"),
                                            {{QStringLiteral("pro"), QString::number(seen.proId)},
                                             {QStringLiteral("level"), QString::number(seen.level)},
                                             {QStringLiteral("start"), seen.startCurActDate},
                                             {QStringLiteral("due"), seen.nextLevelDate}},
                                            back));
    const QString person = c.session->person;
    const int level = seen.level;
    // The acting user is set only around the write, and the scope guard clears it on every return.
    change(m_current, [this, person, seen, date]() mutable {
        m_enrolments.setActingUser(person);
        const auto reset = qScopeGuard([this] { m_enrolments.setActingUser(QString()); });
        return m_enrolments.advance(seen.proId, date, &seen);
    }, [this, body, level, date, proId = seen.proId](Context& c, const Enrolments::Result& result) {
        return answerChange(c, body, QStringLiteral("advance ") + Enrolments::paddedBody(body) + QStringLiteral(" ProID ") +
                                         QString::number(proId) + QStringLiteral(" from level ") + QString::number(level) +
                                         QStringLiteral(" on ") + date,
                            result, QStringLiteral(" به مرحله ") + QString::number(level + 1) + QStringLiteral(" رفت"));
    }, QDeadlineTimer(kWriteWaitMs));
    return deferred();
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
    // Only a reason in the current active list is accepted; anything else gets 422.
    if (!reasons.contains(reason))
        return message(c, 422, QStringLiteral("دام ") + Enrolments::paddedBody(body), kNoReason, back);
    const QString date = today();
    const QString person = c.session->person;
    change(m_current, [this, person, seen, date, reason]() mutable {
        m_enrolments.setActingUser(person);
        const auto reset = qScopeGuard([this] { m_enrolments.setActingUser(QString()); });
        return m_enrolments.takeOut(seen.proId, date, reason, &seen);
    }, [this, body, date, reason, proId = seen.proId](Context& c, const Enrolments::Result& result) {
        return answerChange(c, body, QStringLiteral("exit ") + Enrolments::paddedBody(body) + QStringLiteral(" ProID ") +
                                         QString::number(proId) + QStringLiteral(" on ") + date + QStringLiteral(" for ") + reason,
                            result, QStringLiteral(" از پروتكل خارج شد"));
    }, QDeadlineTimer(kWriteWaitMs));
    return deferred();
}

void BarnSite::change(const std::shared_ptr<Context>& held, std::function<Enrolments::Result()> attempt,
                      std::function<BarnResponse(Context&, const Enrolments::Result&)> finish, QDeadlineTimer deadline)
{
    const Enrolments::Result result = attempt();
    const bool locked = result.status == Enrolments::Status::Failed &&
                        sqlfailure::faultOf(result.reason) == sqlfailure::Fault::Busy;
    // Another program holds the farm's write lock: tried again shortly, the other phones served
    // in between; refused as busy, with nothing written, once the wait is over.
    if (locked && !deadline.hasExpired()) {
        QTimer::singleShot(kWriteRetryMs, m_workers.get(), [this, held, attempt, finish, deadline] {
            change(held, attempt, finish, deadline);
        });
        return;
    }
    Context& c = *held;
    // The session is looked up again, because it may have ended during the retries.
    c.session = m_sessions.find(c.sessionId, now());
    if (!c.session) { // signed out meanwhile (the change, if any, is made and traced)
        c.reply(redirect("/"));
        return;
    }
    if (locked) {
        trace(c, QStringLiteral("change refused, the farm is busy: ") + result.reason);
        // The back link is the cow page, taken from the path's first two parts: "/cow/12/done"
        // gives "/cow/12".
        BarnResponse response = message(c, 503, kOfficeSaving, kOfficeSaving, c.request.path.section(u'/', 0, 2));
        response.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("2")});
        c.reply(response);
        return;
    }
    c.reply(finish(c, result));
}

BarnResponse BarnSite::answerChange(Context& c, const QString& body, const QString& what, const Enrolments::Result& result,
                                    const QString& notice)
{
    const QString back = barnpages::cowPath(Enrolments::paddedBody(body));
    trace(c, what + QStringLiteral(": ") + (result.ok() ? QStringLiteral("done") : result.reason));
    // A database failure answers 500; any other refusal, such as a changed enrolment, answers 409.
    if (!result.ok())
        return message(c, result.status == Enrolments::Status::Failed ? 500 : 409,
                       QStringLiteral("دام ") + Enrolments::paddedBody(body), result.reason, back);
    // Success stores a one-time notice and redirects, so a reload does not post again.
    c.session->notice = QStringLiteral("دام ") + Enrolments::paddedBody(body) + notice;
    return redirect("/");
}

// ---------------------------------------------------------------- helpers

QStringList BarnSite::exitReasons(QString* error) const
{
    QStringList reasons;
    // On failure the list is empty and error is set. On success error is cleared, so callers test
    // error.isEmpty().
    if (!infosettings::recordCommentGroup(m_db, m_engine.tableName(QStringLiteral("Dbo.Info")), kExitReasons, error) ||
        !infosettings::activeComments(m_db, kExitReasons, &reasons, error))
        return {};
    error->clear();
    return reasons;
}

QString BarnSite::today() const { return solar::fromDate(appclock::today()); }

BarnResponse BarnSite::html(int status, const QString& page) const { return {status, page.toUtf8(), {}}; }

// 303 makes the browser follow a POST with a GET.
BarnResponse BarnSite::redirect(const QByteArray& location) const { return {303, QByteArray(), {{"Location", location}}}; }

BarnResponse BarnSite::message(Context& c, int status, const QString& title, const QString& text, const QString& back)
{
    // With a session, the message page is built with the person and the session's CSRF token;
    // without one, both are empty.
    return html(status, c.session ? barnpages::message(c.session->person, c.session->csrf, title, text, back)
                                  : barnpages::message(QString(), QByteArray(), title, text, back));
}

void BarnSite::trace(const Context& c, const QString& what)
{
    // One line per sign-in and change; a trace that cannot be written stops nothing.
    m_trace->write(now(), c.request.address, what);
}

#pragma once

#include "barn/BarnSessions.h"
#include "barn/SignInGuard.h"
#include "data/Enrolments.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class BarnPeople;
class BarnTrace;
class Engine;
class SignInWorkers;

// A request as the site reads it: checked for size by the server before it gets here.
struct BarnRequest
{
    enum class Method { Get, Post, Other };
    Method method = Method::Other;
    QString path; // percent-decoded, without the query
    QByteArray body;
    QByteArray cookieHeader; // every Cookie header, joined
    QByteArray host;         // the Host header
    QByteArray origin;       // the Origin header, when the browser sent one
    QByteArray contentType;
    bool secure = false;     // came over HTTPS
    QString address; // the client's, for the trace and the address lock
    bool tooLarge = false;
};

struct BarnResponse
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // besides the ones every response carries
};

// The barn's pages over the farm: the routes, each a small function from a checked request to
// a response. Reading the form, the session and the CSRF token happens once, in respond(),
// before any route runs. Every enrolment change goes through Enrolments with the person as its
// acting user; every sign-in and change is written to the barn's trace with the address.
//
// Nothing a stranger sends holds up the signed-in phones: a PIN is checked on the sign-in
// workers (when they and their queue are full, the sign-in is refused at once with "busy"), and a
// change that finds the farm locked by another program is tried again after short pauses, with
// the other requests served in between, and answered "the office is saving" after kWriteWaitMs.
// A POST must be a form (application/x-www-form-urlencoded) and, when the browser names its
// origin, come from this server's own pages.
class BarnSite final
{
public:
    static constexpr qsizetype kMaxBody = 8 * 1024;
    static constexpr qsizetype kMaxPath = 512;
    static constexpr qint64 kWriteWaitMs = 2000;
    static constexpr int kWriteRetryMs = 100;
    static constexpr qint64 kDeviceLifetimeS = 365LL * 24 * 60 * 60;

    using Reply = std::function<void(const BarnResponse&)>;

    BarnSite(const QSqlDatabase& db, const Engine& engine, Enrolments& enrolments, BarnPeople& people);
    ~BarnSite();

    // The clock in milliseconds (tests move it on); the computer's by default.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    // Served over HTTPS: the cookies are marked Secure.
    void setSecure(bool secure) { m_secure = secure; }

    // Answers the request through reply: at once, or (a sign-in, a change waiting for the
    // farm's lock) later, on this thread, while the event loop turns.
    void respond(const BarnRequest& request, Reply reply);
    // The answer, waited for in a local event loop where it is not given at once.
    BarnResponse respond(const BarnRequest& request);

    // The headers of every response: type, the Content-Security-Policy and the others that keep
    // the pages from being framed, sniffed, cached or followed by a referrer elsewhere.
    static QList<QPair<QByteArray, QByteArray>> commonHeaders();
    // The form's values, application/x-www-form-urlencoded; the first of a repeated name wins.
    static QHash<QString, QString> formValues(const QByteArray& body);
    static QByteArray cookie(const QByteArray& header, const QByteArray& name);
    // The trace's file in the trace folder.
    static QString traceFileName();

    // The text with the controls that reorder a line (U+202A to U+202E, U+2066 to U+2069) taken
    // out: a farm's text shows as it is stored, never turning the rest of its line around.
    static QString withoutBidiControls(const QString& text);

private:
    struct Context
    {
        BarnRequest request;
        QHash<QString, QString> form;
        QByteArray sessionId;
        BarnSessions::Session* session = nullptr;
        Reply reply;
    };
    // A route's answer; a deferred one (status 0) is given later through the context's reply.
    static BarnResponse deferred() { return {0, {}, {}}; }

    using Route = BarnResponse (BarnSite::*)(Context&, const QString& body);

    BarnResponse dispatch(Context& c);
    BarnResponse busy(Context& c);
    BarnResponse signInPage(Context& c, const QString& message, int status);
    BarnResponse login(Context& c, const QString&);
    void finishLogin(const std::shared_ptr<Context>& c, const QString& name, const QByteArray& device, bool match);
    BarnResponse logout(Context& c, const QString&);
    BarnResponse todayPage(Context& c, const QString&);
    BarnResponse sectionPage(Context& c, const QString& section);
    BarnResponse cowPage(Context& c, const QString& body);
    BarnResponse done(Context& c, const QString& body);
    BarnResponse out(Context& c, const QString& body);

    // The enrolment that the form says the page showed, when it belongs to the cow of the
    // path: read anew, with the level, its start and its due day as the page showed them, so
    // that Enrolments refuses the change when the enrolment has moved on since. Null response
    // when it is found; otherwise the page that says why not.
    BarnResponse seenEnrolment(Context& c, const QString& body, Enrolment* seen);
    // Runs a change; a change that finds the farm locked by another program is tried again until
    // kWriteWaitMs have passed, then refused as busy. finish is given the last result.
    void change(const std::shared_ptr<Context>& c, std::function<Enrolments::Result()> attempt,
                std::function<BarnResponse(Context&, const Enrolments::Result&)> finish, QDeadlineTimer deadline);
    BarnResponse answerChange(Context& c, const QString& body, const QString& what, const Enrolments::Result& result,
                              const QString& notice);
    QStringList exitReasons(QString* error) const;
    QString today() const;
    BarnResponse html(int status, const QString& page) const;
    BarnResponse redirect(const QByteArray& location) const;
    BarnResponse message(Context& c, int status, const QString& title, const QString& text, const QString& back);
    void trace(const Context& c, const QString& what);
    qint64 now() const { return m_now(); }
    QByteArray sessionCookie(const QByteArray& id, bool ending) const;
    QByteArray deviceCookie(const QString& person) const;
    // Whether the origin the browser names is this server's own (true when it names none).
    static bool ownOrigin(const BarnRequest& request);

    QSqlDatabase m_db;
    const Engine& m_engine;
    Enrolments& m_enrolments;
    BarnPeople& m_people;
    BarnSessions m_sessions;
    SignInGuard m_guard;
    std::unique_ptr<BarnTrace> m_trace;
    std::unique_ptr<SignInWorkers> m_workers;
    std::function<qint64()> m_now;
    bool m_secure = false;
    std::shared_ptr<Context> m_current; // the request being dispatched
    QHash<QString, int> m_checking;     // PIN checks in flight by name (or device) and by address
};

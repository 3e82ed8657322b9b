#pragma once

#include "barn/BarnSessions.h"
#include "barn/SignInGuard.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class BarnPeople;
class Engine;
class Enrolments;

// A request as the site reads it: checked for size by the server before it gets here.
struct BarnRequest
{
    enum class Method { Get, Post, Other };
    Method method = Method::Other;
    QString path; // percent-decoded, without the query
    QByteArray body;
    QByteArray cookieHeader;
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
class BarnSite final
{
public:
    static constexpr qsizetype kMaxBody = 8 * 1024;
    static constexpr qsizetype kMaxPath = 512;

    BarnSite(const QSqlDatabase& db, const Engine& engine, Enrolments& enrolments, BarnPeople& people);

    // The clock in milliseconds (tests move it on); the computer's by default.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    // Served over HTTPS: the cookies are marked Secure.
    void setSecure(bool secure) { m_secure = secure; }

    BarnResponse respond(const BarnRequest& request);

    // The headers of every response: type, the Content-Security-Policy and the others that keep
    // the pages from being framed, sniffed, cached or followed by a referrer.
    static QList<QPair<QByteArray, QByteArray>> commonHeaders();
    // The form's values, application/x-www-form-urlencoded; the first of a repeated name wins.
    static QHash<QString, QString> formValues(const QByteArray& body);
    static QByteArray cookie(const QByteArray& header, const QByteArray& name);
    // The trace's file in the trace folder.
    static QString traceFileName();

private:
    struct Context
    {
        const BarnRequest& request;
        QHash<QString, QString> form;
        QByteArray sessionId;
        BarnSessions::Session* session = nullptr;
    };
    using Route = BarnResponse (BarnSite::*)(Context&, const QString& body);

    BarnResponse signInPage(Context& c, const QString& message, int status);
    BarnResponse login(Context& c, const QString&);
    BarnResponse logout(Context& c, const QString&);
    BarnResponse todayPage(Context& c, const QString&);
    BarnResponse cowPage(Context& c, const QString& body);
    BarnResponse done(Context& c, const QString& body);
    BarnResponse out(Context& c, const QString& body);

    // The enrolment that the form says the page showed, when it belongs to the cow of the
    // path: read anew, with the level, its start and its due day as the page showed them, so
    // that Enrolments refuses the change when the enrolment has moved on since. Null response
    // when it is found; otherwise the page that says why not.
    BarnResponse seenEnrolment(Context& c, const QString& body, struct Enrolment* seen);
    QStringList exitReasons(QString* error) const;
    QString today() const;
    BarnResponse html(int status, const QString& page) const;
    BarnResponse redirect(const QByteArray& location) const;
    BarnResponse message(Context& c, int status, const QString& title, const QString& text, const QString& back);
    void trace(const Context& c, const QString& what) const;
    qint64 now() const { return m_now(); }
    QByteArray sessionCookie(const QByteArray& id, bool ending) const;

    QSqlDatabase m_db;
    const Engine& m_engine;
    Enrolments& m_enrolments;
    BarnPeople& m_people;
    BarnSessions m_sessions;
    SignInGuard m_guard;
    std::function<qint64()> m_now;
    bool m_secure = false;
};

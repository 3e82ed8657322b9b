#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The signed-in phones: a random 256-bit id (the cookie's value) per session, with its person,
// its own CSRF token for the forms and the time it began. A session ends 12 hours after it began
// or at sign-out. They live in memory: a restart of the server signs everyone out.
class BarnSessions final
{
public:
    static constexpr qint64 kLifetimeMs = 12LL * 60 * 60 * 1000;

    struct Session
    {
        QString person;
        QByteArray csrf;  // hex, 64 characters
        qint64 began = 0; // ms
        QString notice;   // said once on the next page (after a change)
    };

    // A new session for the person; its id (hex, 64 characters).
    QByteArray begin(const QString& person, qint64 now);
    // The live session of an id, or null (an unknown, malformed or expired id; an expired one is
    // forgotten here).
    Session* find(const QByteArray& id, qint64 now);
    void end(const QByteArray& id);
    // Forgets the sessions of a person who was removed.
    void endAllOf(const QString& person);
    qsizetype size() const { return m_sessions.size(); }

    // The known-device cookie's value for a person: the name, a random id and a signature with
    // this server's key. The device of a value whose signature holds: its id, and the person in
    // *person; empty for anything else.
    QByteArray deviceToken(const QString& person) const;
    QByteArray deviceOf(const QByteArray& token, QString* person) const;
    // The key that signs the device cookies (hex, 64 characters): a random one of this program
    // until one is given (the farm's own, so that a restart keeps the known devices). False for
    // a text that is no such key.
    QByteArray deviceKey() const { return m_deviceKey; }
    bool setDeviceKey(const QByteArray& key);

    // 32 random bytes from the system's generator, as hex.
    static QByteArray randomToken();
    // Whether two tokens are equal, compared in constant time.
    static bool sameToken(const QByteArray& a, const QByteArray& b);

private:
    void forgetExpired(qint64 now);

    QByteArray signature(const QByteArray& signedPart) const;

    QHash<QByteArray, Session> m_sessions;
    QByteArray m_deviceKey = randomToken();
    qint64 m_lastSweep = 0;
};

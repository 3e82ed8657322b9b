#include "barn/BarnSessions.h"

#include <sodium.h>

QByteArray BarnSessions::randomToken()
{
    if (sodium_init() < 0)
        qFatal("libsodium could not start: no random session ids");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

bool BarnSessions::sameToken(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && !a.isEmpty() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray BarnSessions::begin(const QString& person, qint64 now)
{
    forgetExpired(now);
    const QByteArray id = randomToken();
    m_sessions.insert(id, {person, randomToken(), now, QString()});
    return id;
}

BarnSessions::Session* BarnSessions::find(const QByteArray& id, qint64 now)
{
    if (id.size() != 64)
        return nullptr;
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end())
        return nullptr;
    if (now - found->began >= kLifetimeMs || now < found->began) {
        m_sessions.erase(found);
        return nullptr;
    }
    return &found.value();
}

void BarnSessions::end(const QByteArray& id) { m_sessions.remove(id); }

void BarnSessions::endAllOf(const QString& person)
{
    m_sessions.removeIf([&](const auto& entry) { return entry.value().person == person; });
}

void BarnSessions::forgetExpired(qint64 now)
{
    // Once a minute at most: the sessions of phones that never signed out.
    if (now - m_lastSweep < 60 * 1000)
        return;
    m_lastSweep = now;
    m_sessions.removeIf([now](const auto& entry) { return now - entry.value().began >= kLifetimeMs; });
}

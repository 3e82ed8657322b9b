/*
 * Keeps signed-in sessions in memory, keyed by a random hex id, and issues and checks signed
 * known-device tokens with libsodium. begin makes a session with a fresh id and CSRF token, and
 * find refuses malformed, unknown or expired ids. Expired sessions are otherwise swept at most
 * once a minute, from begin. A device token is the hex name and a random id, followed by a
 * crypto_auth tag over them under the device key; deviceOf recomputes the tag and compares it in
 * constant time.
 */
#include "barn/BarnSessions.h"

#include <sodium.h>

QByteArray BarnSessions::randomToken()
{
    // sodium_init may be called repeatedly; it only fails when the library cannot start, and then
    // the program stops rather than issue weak ids. The 32 bytes give 64 hex characters.
    if (sodium_init() < 0)
        qFatal("libsodium could not start: no random session ids");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

bool BarnSessions::sameToken(const QByteArray& a, const QByteArray& b)
{
    // Lengths must match and be non-zero, so two empty tokens, such as a missing form field and a
    // missing cookie, never count as equal.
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
    // Only 64-character ids can be session ids, so anything else is refused before lookup.
    if (id.size() != 64)
        return nullptr;
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end())
        return nullptr;
    // A time before the session began (the clock moved back) also ends it.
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

QByteArray BarnSessions::signature(const QByteArray& signedPart) const
{
    unsigned char mac[crypto_auth_BYTES];
    // The 64-character key decodes to the 32 bytes crypto_auth takes as its key.
    const QByteArray key = QByteArray::fromHex(m_deviceKey);
    crypto_auth(mac, reinterpret_cast<const unsigned char*>(signedPart.constData()), quint64(signedPart.size()),
                reinterpret_cast<const unsigned char*>(key.constData()));
    return QByteArray(reinterpret_cast<const char*>(mac), sizeof mac).toHex();
}

QByteArray BarnSessions::deviceToken(const QString& person) const
{
    // The signed part is the hex UTF-8 name, a dot and 32 hex characters (16 random bytes). For
    // example, the name "ab" gives "6162." followed by the id.
    const QByteArray signedPart = person.toUtf8().toHex() + '.' + randomToken().left(32);
    return signedPart + '.' + signature(signedPart);
}

QByteArray BarnSessions::deviceOf(const QByteArray& token, QString* person) const
{
    const QList<QByteArray> parts = token.split('.');
    // The token must be at most 512 bytes, split into exactly three parts, with a 32-character id.
    if (token.size() > 512 || parts.size() != 3 || parts.at(1).size() != 32)
        return QByteArray();
    const QByteArray signedPart = parts.at(0) + '.' + parts.at(1);
    if (!sameToken(signature(signedPart), parts.at(2)))
        return QByteArray();
    *person = QString::fromUtf8(QByteArray::fromHex(parts.at(0)));
    return parts.at(1);
}

bool BarnSessions::setDeviceKey(const QByteArray& key)
{
    // Only lowercase hex of length 64 is taken; anything else leaves the current key in place.
    const bool hex = std::all_of(key.cbegin(), key.cend(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (key.size() != 64 || !hex)
        return false;
    m_deviceKey = key;
    return true;
}

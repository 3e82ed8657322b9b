#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Throttles guessing of PINs: five wrong PINs for one name, or twenty from one address, within
// 15 minutes lock that name or that address for 15 minutes. A known device (a phone where the
// person signed in before, which shows the signed device cookie of that name) is not held by the
// name's or the address's lock, so that strangers cannot lock a worker out; it has a count of its
// own, stricter: three wrong PINs lock that device. Times are milliseconds of one clock that the
// caller gives (tests move it on).
class SignInGuard final
{
public:
    static constexpr int kNameFailures = 5;
    static constexpr int kAddressFailures = 20;
    static constexpr int kDeviceFailures = 3;
    static constexpr qint64 kWindowMs = 15 * 60 * 1000;
    static constexpr qint64 kLockMs = 15 * 60 * 1000;

    // Whether a sign-in of that name from that address (from the known device, when one is
    // given) is refused without a look at the PIN.
    bool isLocked(const QString& name, const QString& address, qint64 now, const QByteArray& device = {});
    // A wrong PIN; true when it locks the name or the address (the device, for a known one).
    bool failed(const QString& name, const QString& address, qint64 now, const QByteArray& device = {});
    // How many more wrong PINs the name and the address (or the known device) may have before a
    // lock: checks in flight together must not pass it.
    int allowance(const QString& name, const QString& address, qint64 now, const QByteArray& device = {}) const;
    // A right PIN ends the name's count (not the address's: one person cannot clear another's).
    void succeeded(const QString& name);

private:
    struct Record
    {
        QList<qint64> failures; // within the window
        qint64 lockedUntil = 0;
    };
    static bool locked(QHash<QString, Record>& records, const QString& key, qint64 now);
    static bool count(QHash<QString, Record>& records, const QString& key, int limit, qint64 now);
    static int recent(const QHash<QString, Record>& records, const QString& key, qint64 now);

    QHash<QString, Record> m_names;
    QHash<QString, Record> m_addresses;
    QHash<QString, Record> m_devices;
};

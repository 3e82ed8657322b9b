/*
 * Counts wrong PINs in a sliding window, keeping names, addresses and devices in separate hashes
 * of failure times and lock expiry. failed records a failure and sets a lock once a count reaches
 * its limit. isLocked consults the lock and drops a record whose lock and window have both passed.
 * allowance reports the tries left without changing anything. When a device is given, isLocked,
 * failed and allowance use only the device's record.
 */
#include "barn/SignInGuard.h"

bool SignInGuard::locked(QHash<QString, Record>& records, const QString& key, qint64 now)
{
    const auto found = records.find(key);
    if (found == records.end())
        return false;
    // A lock still running refuses at once; the record is kept so the lock survives.
    if (found->lockedUntil > now)
        return true;
    // Nothing left to remember once the lock and the window have passed.
    if (found->failures.isEmpty() || found->failures.last() <= now - kWindowMs)
        records.erase(found);
    return false;
}

bool SignInGuard::count(QHash<QString, Record>& records, const QString& key, int limit, qint64 now)
{
    Record& record = records[key];
    // Stale failures are pruned before the new one is added, so the limit counts only the last
    // kWindowMs: with limit 5, the fifth failure within 15 minutes locks.
    record.failures.removeIf([now](qint64 at) { return at <= now - kWindowMs; });
    record.failures.append(now);
    if (record.failures.size() < limit)
        return false;
    record.lockedUntil = now + kLockMs;
    // The failures are emptied on locking, so once the lock ends the count starts again from zero.
    record.failures.clear();
    return true;
}

bool SignInGuard::isLocked(const QString& name, const QString& address, qint64 now, const QByteArray& device)
{
    if (!device.isEmpty())
        return locked(m_devices, QString::fromLatin1(device), now);
    // The address is looked up in its own statement so its record is pruned too; inside the || it
    // would be skipped whenever the name is locked.
    const bool byAddress = locked(m_addresses, address, now);
    return locked(m_names, name, now) || byAddress;
}

bool SignInGuard::failed(const QString& name, const QString& address, qint64 now, const QByteArray& device)
{
    if (!device.isEmpty())
        return count(m_devices, QString::fromLatin1(device), kDeviceFailures, now);
    // Both are counted before the results are combined, so one failure advances the name and the
    // address even when the name's count reaches its limit.
    const bool byName = count(m_names, name, kNameFailures, now);
    const bool byAddress = count(m_addresses, address, kAddressFailures, now);
    return byName || byAddress;
}

void SignInGuard::succeeded(const QString& name) { m_names.remove(name); }

int SignInGuard::recent(const QHash<QString, Record>& records, const QString& key, qint64 now)
{
    const auto found = records.constFind(key);
    if (found == records.cend())
        return 0;
    // recent cannot prune a const hash, so it counts only the failures still inside the window.
    return int(std::count_if(found->failures.cbegin(), found->failures.cend(), [now](qint64 at) { return at > now - kWindowMs; }));
}

int SignInGuard::allowance(const QString& name, const QString& address, qint64 now, const QByteArray& device) const
{
    if (!device.isEmpty())
        return kDeviceFailures - recent(m_devices, QString::fromLatin1(device), now);
    // The stricter of the two wins: a name with 3 failures (2 left) and an address with 19 (1
    // left) give 1.
    return qMin(kNameFailures - recent(m_names, name, now), kAddressFailures - recent(m_addresses, address, now));
}

/*
 * Appends lines to the barn's trace file and rotates the file by size. Each write() calls rotate()
 * first, so a line that would push the file past kFileBytes starts a fresh one. refused() writes
 * the first refusal from an address and counts the repeats; flush() later writes those counts as
 * one line.
 */
#include "barn/BarnTrace.h"

#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "services/Paths.h"
#include "services/TextFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

QString BarnTrace::fileName() { return paths::traceFile(QStringLiteral("Barn Trace.Txt")); }

QString BarnTrace::olderFileName(int n) { return paths::traceFile(QStringLiteral("Barn Trace.%1.Txt").arg(n)); }

void BarnTrace::rotate(qint64 adding)
{
    const QString current = fileName();
    if (QFileInfo(current).size() + adding <= kFileBytes)
        return;
    // The oldest copy goes first, and the renames run from the top down, so no rename lands on an
    // existing file: with kKeptFiles 3, .2 becomes .3, .1 becomes .2, then the current file
    // becomes .1.
    QFile::remove(olderFileName(kKeptFiles));
    for (int n = kKeptFiles - 1; n >= 1; --n)
        QFile::rename(olderFileName(n), olderFileName(n + 1));
    QFile::rename(current, olderFileName(1));
}

bool BarnTrace::write(qint64 now, const QString& address, const QString& what)
{
    QString line = QDateTime::fromMSecsSinceEpoch(now).toString(Qt::ISODate) + u' ' + solar::fromDate(appclock::today()) +
                   u' ' + address + u' ' + what;
    // Breaks in the address or text are flattened so each entry stays a single line.
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray bytes = textfile::encode(line) + "\r\n";
    rotate(bytes.size());
    QFile file(fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

void BarnTrace::refused(qint64 now, const QString& address, const QString& what)
{
    flush(now);
    const auto found = m_refusals.find(address);
    // The flush above has already closed ended minutes, so a repeat here only counts and keeps the
    // latest text.
    if (found != m_refusals.end() && now - found->since < kSummaryMs) {
        ++found->more;
        found->what = what;
        return;
    }
    m_refusals.insert(address, {now, 0, what});
    write(now, address, what);
}

void BarnTrace::flush(qint64 now, bool all)
{
    // Once a second at most, unless all are asked for.
    if (!all && now - m_lastFlush < 1000 && now >= m_lastFlush)
        return;
    m_lastFlush = now;
    for (auto it = m_refusals.begin(); it != m_refusals.end();) {
        // A since later than now means the clock went back, so the entry is closed too.
        if (all || now - it->since >= kSummaryMs || now < it->since) {
            if (it->more > 0)
                write(now, it.key(), QString::number(it->more) + QStringLiteral(" more in the minute, the last: ") + it->what);
            it = m_refusals.erase(it);
        } else {
            ++it;
        }
    }
}

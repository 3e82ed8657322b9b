#pragma once

#include <QHash>
#include <QString>

// The barn's trace: one line per sign-in and change, in the code page of the farm's texts, with
// the time, the day and the address. It is kept by size: past kFileBytes the file becomes
// "Barn Trace.1.Txt" (the older ones move up one, kKeptFiles of them kept), so that no flood fills
// the disk. Refusals that cost nothing (an address or name already locked) are summarised: the
// first from an address in a minute is written, the rest of that minute as one line with their
// count. A line that cannot be written is dropped: the trace never fails a page or a change.
class BarnTrace final
{
public:
    static constexpr qint64 kFileBytes = 2 * 1024 * 1024;
    static constexpr int kKeptFiles = 3;
    static constexpr qint64 kSummaryMs = 60 * 1000;

    // The trace's file in the trace folder, and its n-th older one (1 to kKeptFiles).
    static QString fileName();
    static QString olderFileName(int n);

    // Writes the line; false when it could not be written (and nothing is told).
    bool write(qint64 now, const QString& address, const QString& what);
    // A refusal: written when it is the first from the address in a minute, counted otherwise.
    void refused(qint64 now, const QString& address, const QString& what);
    // Writes the counts of the minutes that have ended.
    void flush(qint64 now, bool all = false);

private:
    struct Refusals
    {
        qint64 since = 0;
        int more = 0;
        QString what;
    };
    void rotate(qint64 adding);

    QHash<QString, Refusals> m_refusals;
    qint64 m_lastFlush = 0;
};

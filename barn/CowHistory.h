#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// What the cow page shows of a cow's past: its enrolments, newest first. Read from the
// enrolments themselves (entry, level, start of the level, exit); this one function is where
// the page would read a history of changes instead.
namespace cowhistory {

struct Entry
{
    QString proName;
    QString inDate;
    int level = 0;
    QString levelStart;
    QString outDate;
    QString outReason;
};

QString statement();
// The serial of the cow with the (zero-filled) body number, empty when there is none.
bool serialOf(const QSqlDatabase& db, const QString& body, QString* serial, QString* error);
bool read(const QSqlDatabase& db, const QString& serial, QList<Entry>* entries, QString* error);

} // namespace cowhistory

/*
 * Reads a cow's enrolment history in two steps: serialOf turns a body number into the cow's
 * serial, then read fetches that serial's P_Work rows, newest ProID first, as Entry values. Both
 * run prepared, forward-only queries and hand back the engine's error text when the query fails.
 */
#include "barn/CowHistory.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cowhistory {

QString statement()
{
    return QStringLiteral("SELECT ProName, PInDate, PCurLevel, StartCurActDate, POutDate, POutResone "
                          "FROM P_Work WHERE Serial = ? ORDER BY ProID DESC");
}

bool serialOf(const QSqlDatabase& db, const QString& body, QString* serial, QString* error)
{
    // Cleared first, so a body with no matching row leaves the serial empty while the call still
    // returns true.
    serial->clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT Serial FROM Main WHERE Body = ? ORDER BY Existcode"));
    query.addBindValue(body);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    // Only the first row is taken: when several rows share the body, the ORDER BY Existcode
    // decides whose serial wins.
    if (query.next())
        *serial = query.value(0).toString();
    return true;
}

bool read(const QSqlDatabase& db, const QString& serial, QList<Entry>* entries, QString* error)
{
    entries->clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(statement());
    query.addBindValue(serial);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    // Values are read in the column order of statement(); only the exit date is trimmed.
    while (query.next())
        entries->append({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                         query.value(3).toString(), query.value(4).toString().trimmed(),
                         query.value(5).toString()});
    return true;
}

} // namespace cowhistory

#pragma once

#include <QString>

class QSqlError;

// What a failed statement tells: the engine's own reason, and whether the database file itself
// is damaged, in which case nothing more should be sent to it.
namespace sqlfailure {

// The engine's words ("file is not a database"), else the driver's; empty when there was no error.
QString reason(const QSqlError& error);

// SQLite's "database disk image is malformed" and "file is not a database", from a connection of
// the given driver. The SQL Server driver's numbers mean other things and count as not damaged.
bool damagedDatabase(const QSqlError& error, const QString& driverName);

} // namespace sqlfailure

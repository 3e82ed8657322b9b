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

// The faults of the farm database that the user can do something about, whichever engine told
// them. Each has one message in the program's words; the engine's own text is shown beside it.
enum class Fault
{
    None,    // none of these: a fault of the program or of the data, told with the engine's text only
    Refused, // no right to write: the file is read-only, the login or the permission refused
    Busy,    // another program held the database: locked past the wait, chosen as deadlock victim
    Gone,    // the file or its folder removed or moved, the server unreachable or the link lost
    Full,    // no room: the disk, the file's page limit, the server's data or log file
    Damaged, // the file is no database or its pages are broken
    Detached // the program no longer holds the file it opened (replaced, or its lock dropped)
};

// The fault that an engine's error text tells. SQLite's texts are its fixed English ones;
// SQL Server's are the ODBC driver's, matched by the message number or SQLSTATE the driver puts
// in the text or, where it puts none, by the server's English message (a server set to another
// language for its messages falls back to None, and the engine's text is still shown).
Fault faultOf(const QString& engineText);
// The fault's message; empty for None. Every one says whether anything was saved.
QString faultMessage(Fault fault);
// The message with the fault's explanation on a line of its own when the engine's text tells one.
QString explained(const QString& message, const QString& engineText);

} // namespace sqlfailure

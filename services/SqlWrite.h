#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// How a write to the farm database begins.
namespace sqlwrite {

// The SQLite engine's own handle of an open connection; null for another engine.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// Begins a write transaction; false with the reason when it cannot. On SQLite the file must still
// be where it was opened and held (farmHeld): a file or folder removed while the program runs still takes writes
// through the open handle, and they would vanish with the program. The write lock is taken at
// the start (BEGIN IMMEDIATE), so a second program on the same farm waits for it with the busy
// time-out and then reads what the first one wrote, instead of failing at its first write on
// rows it read before. Other engines use the driver's own transaction.
bool begin(QSqlDatabase& db, QString* error);

// Whether the SQLite file of the connection is still at the path it was opened by; false with
// why when it was removed, moved or replaced. Always true for other engines.
bool fileInPlace(const QSqlDatabase& db, QString* error);

// Whether the SQLite connection still holds the farm it opened: every handle the program has of
// the database, its write-ahead log and its shared-memory index is the file at that path (none
// deleted or replaced), and SQLite's locks on the database and the index are still listed for
// this process. On Linux the closing of any handle of a file drops every lock the process holds
// on it: a second program then takes the farm for unused, checkpoints and deletes the log, and
// what this program writes next goes into the deleted file. False with why; the program must be
// restarted. Always true for other engines and where the system lists no locks.
bool farmHeld(const QSqlDatabase& db, QString* error);

// Both checks above: what every write runs before it begins.
bool mayWrite(const QSqlDatabase& db, QString* error);

} // namespace sqlwrite

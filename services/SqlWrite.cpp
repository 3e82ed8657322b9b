#include "services/SqlWrite.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace sqlwrite {

namespace {

bool isSqlite(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QSQLITE"); }

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool fileInPlace(const QSqlDatabase& db, QString* error)
{
    if (!isSqlite(db))
        return true;
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return true;
    int moved = 0;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
        return true;
    if (error)
        *error = QStringLiteral("the database file was removed or moved since it was opened: ") + db.databaseName();
    return false;
}

bool farmHeld(const QSqlDatabase& db, QString* error)
{
    sqlite3* handle = isSqlite(db) ? sqliteHandle(db) : nullptr;
    const char* name = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    if (!name || !*name)
        return true; // another engine, or a database in memory
    // The system names open files by their real path, links resolved.
    const QFileInfo file(QString::fromLocal8Bit(name));
    const QByteArray path = QFile::encodeName(QDir(file.absolutePath()).canonicalPath() + u'/' + file.fileName());
    // The database, its write-ahead log and its shared-memory index.
    const QList<QByteArray> paths{path, path + "-wal", path + "-shm"};
    const QList<platform::FileHold> holds = platform::fileHolds(paths);
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("the database file is no longer held by this program: ") + why;
        return false;
    };
    for (qsizetype i = 0; i < holds.size(); ++i)
        if (holds.at(i).open && !holds.at(i).current)
            return refuse(QFile::decodeName(paths.at(i)) + QStringLiteral(" was deleted or replaced while open"));
    // With the shared-memory index open, SQLite holds a read lock on it and one on the database
    // for as long as the connection lives; the closing of any other handle of either file
    // releases them without SQLite knowing, and a second program may then delete the log.
    if (holds.size() < 3 || !holds.at(2).open)
        return true;
    for (const int i : {0, 2})
        if (holds.at(i).open && !holds.at(i).locked)
            return refuse(QFile::decodeName(paths.at(i)) + QStringLiteral(" lost its lock"));
    return true;
}

bool mayWrite(const QSqlDatabase& db, QString* error)
{
    return fileInPlace(db, error) && farmHeld(db, error);
}

bool begin(QSqlDatabase& db, QString* error)
{
    if (!isSqlite(db)) {
        if (db.transaction())
            return true;
        *error = db.lastError().text();
        return false;
    }
    if (!mayWrite(db, error))
        return false;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    *error = query.lastError().text();
    return false;
}

} // namespace sqlwrite

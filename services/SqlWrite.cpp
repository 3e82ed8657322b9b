#include "services/SqlWrite.h"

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

bool begin(QSqlDatabase& db, QString* error)
{
    if (!isSqlite(db)) {
        if (db.transaction())
            return true;
        *error = db.lastError().text();
        return false;
    }
    if (!fileInPlace(db, error))
        return false;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    *error = query.lastError().text();
    return false;
}

} // namespace sqlwrite

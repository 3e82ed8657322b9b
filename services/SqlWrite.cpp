#include "services/SqlWrite.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_LINUX

namespace {

// The farm's three files as the kernel names the program's handles of them.
struct FarmFiles
{
    QByteArray paths[3]; // the database, its write-ahead log, its shared-memory index
};

enum FarmFile { Database, Log, Index };

// The program's handles of the farm's files: for each file, whether one is open and whether
// every open one still is the file at that path (not one deleted or replaced under it).
struct Handles
{
    bool open[3] = {false, false, false};
    ino_t inode[3] = {0, 0, 0};
    QByteArray stale; // the first path whose handle is no longer the file there
};

Handles handlesOf(const FarmFiles& files)
{
    Handles found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return found;
    const QByteArray deleted(" (deleted)");
    char target[4096];
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        QByteArray name(target, length);
        const bool gone = name.endsWith(deleted);
        if (gone)
            name.chop(deleted.size());
        for (int file = Database; file <= Index; ++file) {
            if (name != files.paths[file])
                continue;
            struct stat held {}, there {};
            const bool same = !gone && fstat(atoi(entry->d_name), &held) == 0 &&
                              stat(name.constData(), &there) == 0 && held.st_dev == there.st_dev &&
                              held.st_ino == there.st_ino;
            if (!same && found.stale.isEmpty())
                found.stale = name;
            found.open[file] = true;
            found.inode[file] = held.st_ino;
        }
    }
    closedir(dir);
    return found;
}

// Whether /proc/locks lists a lock of this process on the inode. The device is left out of the
// match: the kernel names it there as the file system's own number, which an overlay file
// system's stat() does not report; an inode number of this process's other locked files on
// another device that happens to be equal is the only case it cannot tell apart.
bool lockHeld(const QByteArray& locks, ino_t inode)
{
    const QByteArray pid = QByteArray::number(qint64(getpid()));
    const QByteArray ino = ':' + QByteArray::number(quint64(inode));
    for (const QByteArray& line : locks.split('\n')) {
        if (line.contains("->"))
            continue; // a request that waits for the lock, not one held
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        if (fields.size() >= 6 && fields.at(4) == pid && fields.at(5).endsWith(ino))
            return true;
    }
    return false;
}

} // namespace

bool farmHeld(const QSqlDatabase& db, QString* error)
{
    sqlite3* handle = isSqlite(db) ? sqliteHandle(db) : nullptr;
    const char* name = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    if (!name || !*name)
        return true; // another engine, or a database in memory
    // The kernel names open files by their real path, links resolved.
    const QFileInfo file(QString::fromLocal8Bit(name));
    const QByteArray path = QFile::encodeName(QDir(file.absolutePath()).canonicalPath() + u'/' + file.fileName());
    const FarmFiles files{{path, path + "-wal", path + "-shm"}};
    const Handles handles = handlesOf(files);
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("the database file is no longer held by this program: ") + why;
        return false;
    };
    if (!handles.stale.isEmpty())
        return refuse(QFile::decodeName(handles.stale) + QStringLiteral(" was deleted or replaced while open"));
    // With the shared-memory index open, SQLite holds a read lock on it and one on the database
    // for as long as the connection lives; the closing of any other handle of either file
    // releases them without SQLite knowing, and a second program may then delete the log.
    if (!handles.open[Index])
        return true;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return true;
    const QByteArray held = locks.readAll();
    for (const int file : {Database, Index})
        if (handles.open[file] && !lockHeld(held, handles.inode[file]))
            return refuse(QFile::decodeName(files.paths[file]) + QStringLiteral(" lost its lock"));
    return true;
}

#else

bool farmHeld(const QSqlDatabase&, QString*) { return true; }

#endif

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

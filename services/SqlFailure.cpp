#include "services/SqlFailure.h"

#include <QSqlError>

namespace sqlfailure {

namespace {
// SQLite's primary result codes SQLITE_CORRUPT and SQLITE_NOTADB; an extended code carries the
// primary one in its low byte.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
} // namespace

QString reason(const QSqlError& error)
{
    const QString own = error.databaseText().trimmed();
    return own.isEmpty() ? error.driverText().trimmed() : own;
}

bool damagedDatabase(const QSqlError& error, const QString& driverName)
{
    if (driverName != QLatin1String("QSQLITE") || error.type() == QSqlError::NoError)
        return false;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    return numeric && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

} // namespace sqlfailure

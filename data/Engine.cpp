#include "data/Engine.h"

#include "data/SqliteProcedures.h"
#include "services/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// One value of an ODBC connection text, quoted where the text's own characters would cut it.
QString odbcValue(const QString& value, bool alwaysBraced = false)
{
    const bool needsBraces = alwaysBraced || value.contains(u';') || value.contains(u'{') ||
                             value.contains(u'}') || value.contains(u'=') ||
                             (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return value;
    QString inner = value;
    inner.replace(u'}', QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

// How long a write waits for another program's write lock on an SQLite farm.
constexpr int kBusyTimeoutMs = 5000;

class SqliteEngine final : public Engine
{
public:
    explicit SqliteEngine(QString folder)
        : m_folder(std::move(folder))
    {
    }

    QString name() const override { return QStringLiteral("sqlite"); }
    sqltext::TextLiterals textLiterals() const override { return sqltext::TextLiterals::Plain; }

    QString pathOf(const QString& database) const
    {
        if (QDir::isAbsolutePath(database))
            return database;
        const QString base = m_folder.isEmpty() ? paths::programFolder() : m_folder;
        return QDir(base).filePath(database);
    }

    bool open(const QString& connectionName, const ConnectionValues& values, QString* error) override
    {
        // The server's own database "master" has no file: the server is the folder itself.
        const bool server = values.database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0;
        // SQLite would create a missing file; a wrong database name must fail like a refused login.
        const QString path = server ? QStringLiteral(":memory:") : fileOf(values.database);
        if (!server && (values.database.isEmpty() || !QFileInfo(path).isFile())) {
            *error = QStringLiteral("database file not found: ") + path;
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        // A second program writing the same farm is waited for this long, then told.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        return sqliteproc::registerSolarFunctions(db, error);
    }

    // A database is a file in the folder, named as given or with ".db" added (the register
    // "Masters" is "Masters.db").
    QString fileOf(const QString& database) const
    {
        const QString path = pathOf(database);
        if (!QFileInfo(path).isFile() && QFileInfo(path + QStringLiteral(".db")).isFile())
            return path + QStringLiteral(".db");
        return path;
    }

    bool hasDatabase(const QSqlDatabase&, const QString& database) override
    {
        return !database.isEmpty() && QFileInfo(fileOf(database)).isFile();
    }

    bool procedureReady(const QSqlDatabase&, QString*) override { return true; }

    void shareWithOtherPrograms(const QSqlDatabase& db) override
    {
        // Write-ahead logging: readers (the work list of another program) never hold up a
        // writer, and a writer's commit never waits for them. The mode stays in the file; a file
        // that cannot be written keeps its mode and is read as it is.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }

    QString tableName(const QString& ownedName) const override
    {
        const qsizetype dot = ownedName.indexOf(u'.');
        return dot < 0 ? ownedName : ownedName.mid(dot + 1);
    }

    bool computeDis(const QSqlDatabase& db, const QString& today, QString* error) override
    {
        return sqliteproc::computeDis(db, today, error);
    }

    // SQLite keeps no width, only the declared type: "VARCHAR(100)" gives 100.
    int textWidth(const QSqlDatabase& db, const QString& table, const QString& column) const override
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA table_info(") + table + u')'))
            return 0;
        while (query.next()) {
            if (query.value(1).toString().compare(column, Qt::CaseInsensitive) != 0)
                continue;
            const QRegularExpressionMatch width =
                QRegularExpression(QStringLiteral("\\(\\s*(\\d+)\\s*\\)")).match(query.value(2).toString());
            return width.hasMatch() ? width.captured(1).toInt() : 0;
        }
        return 0;
    }

private:
    QString m_folder;
};

class SqlServerEngine final : public Engine
{
public:
    QString name() const override { return QStringLiteral("sqlserver"); }
    // Persian texts must arrive whatever the database's default collation is.
    sqltext::TextLiterals textLiterals() const override { return sqltext::TextLiterals::National; }

    bool open(const QString& connectionName, const ConnectionValues& values, QString* error) override
    {
        const QString driver = qEnvironmentVariable("VETRILO_ODBC_DRIVER", QStringLiteral("ODBC Driver 18 for SQL Server"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        // The user name and password go in the text: Qt's driver appends its own ones unquoted.
        db.setDatabaseName(odbcConnectionText(driver, values));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10;SQL_ATTR_CONNECTION_TIMEOUT=10"));
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        return true;
    }

    bool hasDatabase(const QSqlDatabase& db, const QString& database) override
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT * FROM sysdatabases WHERE (name = ?)"));
        query.addBindValue(database);
        return query.exec() && query.next();
    }

    bool procedureReady(const QSqlDatabase& db, QString* error) override
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT name FROM sysobjects WHERE name = 'E_P_ComputeDis' And XType='P'")) &&
            query.next())
            return true;
        *error = query.lastError().isValid() ? query.lastError().text()
                                             : QStringLiteral("dbo.E_P_ComputeDis;1 not found");
        return false;
    }

    // Key-range update locks on the cow's rows (through the index on Serial): a second entry of
    // the cow waits here for the first one's commit, then counts its open enrolment. Two programs
    // that both wait on each other are ended by the server as a deadlock victim, which the user
    // is told as a busy farm.
    QString cowLockStatement() const override
    {
        return QStringLiteral("SELECT ProID FROM P_Work WITH (UPDLOCK, HOLDLOCK) WHERE Serial = ?");
    }

    QString historyLockHint() const override { return QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)"); }

    QString keyedInsertStatement(bool on) const override
    {
        return QStringLiteral("SET IDENTITY_INSERT dbo.P_Work ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    }

    // SQL Server pages with OFFSET/FETCH after the ORDER BY.
    QString limited(const QString& select, int count, int offset) const override
    {
        return select + QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(count);
    }

    bool computeDis(const QSqlDatabase& db, const QString& today, QString* error) override
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("{CALL dbo.E_P_ComputeDis(?)}"));
        query.addBindValue(today);
        if (query.exec())
            return true;
        *error = query.lastError().text();
        return false;
    }
};

} // namespace

int Engine::textWidth(const QSqlDatabase& db, const QString& table, const QString& column) const
{
    const int length = db.record(table).field(column).length();
    return length > 0 ? length : 0;
}

QString Engine::limited(const QString& select, int count, int offset) const
{
    return limitedWithLimit(select, count, offset);
}

QString Engine::limitedWithLimit(const QString& select, int count, int offset)
{
    return select + QStringLiteral(" LIMIT %1").arg(count) +
           (offset > 0 ? QStringLiteral(" OFFSET %1").arg(offset) : QString());
}

QString Engine::odbcConnectionText(const QString& driver, const ConnectionValues& values)
{
    return QStringLiteral("DRIVER=") + odbcValue(driver, true) + QStringLiteral(";SERVER=") +
           odbcValue(values.server) + QStringLiteral(";DATABASE=") + odbcValue(values.database) +
           QStringLiteral(";UID=") + odbcValue(values.userName) + QStringLiteral(";PWD=") +
           odbcValue(values.password) + QStringLiteral(";TrustServerCertificate=yes");
}

std::unique_ptr<Engine> Engine::forServer(const QString& server)
{
    const QString s = server.trimmed();
    if (s.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0)
        return std::make_unique<SqliteEngine>(QString());
    if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        return std::make_unique<SqliteEngine>(s.mid(7));
    return std::make_unique<SqlServerEngine>();
}

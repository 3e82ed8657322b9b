#pragma once

#include "data/ConnectionSettings.h"
#include "services/SqlText.h"

#include <QSqlDatabase>
#include <memory>

// What differs between the embedded SQLite farm and the suite's SQL Server: how a connection is
// opened, the customer register, and the procedure that recomputes the due dates.
class Engine
{
public:
    virtual ~Engine() = default;

    // "sqlite" (any case) or "sqlite:" and a folder chooses the embedded engine; anything else is
    // a SQL Server name reached through ODBC.
    static std::unique_ptr<Engine> forServer(const QString& server);

    virtual QString name() const = 0;
    // How text values are written into this engine's SQL.
    virtual sqltext::TextLiterals textLiterals() const = 0;
    QString quoted(const QString& value) const { return sqltext::quoted(value, textLiterals()); }
    // Opens a named connection with the values; false with the driver's text.
    virtual bool open(const QString& connectionName, const ConnectionValues& values, QString* error) = 0;
    // The register check: whether the server holds a database of that name.
    virtual bool hasDatabase(const QSqlDatabase& db, const QString& database) = 0;
    // Whether the procedure behind Sp1 can be run.
    virtual bool procedureReady(const QSqlDatabase& db, QString* error) = 0;
    // Sets the farm up for several programs writing it at once, once it has been found sound
    // (a damaged file gets nothing written). The server does this by itself.
    virtual void shareWithOtherPrograms(const QSqlDatabase&) {}
    // A statement run first in an entry's transaction, the cow's serial bound to its one ?, that
    // holds the cow's enrolments against a second entry of the same cow until the commit: the
    // server reads at read-committed, so two programs could otherwise both count no open
    // enrolment and both insert one. Empty where the transaction's own lock does it (SQLite's
    // write transactions take the write lock when they begin).
    virtual QString cowLockStatement() const { return QString(); }
    // What follows the run-number reading of the history so that two programs never take the
    // same number: the server's key-range lock until the commit; nothing where the transaction
    // holds the write lock from its start.
    virtual QString historyLockHint() const { return QString(); }
    // The statement that lets (on) or stops (off) an INSERT giving P_Work's key itself, which an
    // undo of a removal does; empty where such an insert needs no permission.
    virtual QString keyedInsertStatement(bool on) const
    {
        Q_UNUSED(on);
        return QString();
    }
    // Runs the procedure with today's solar date.
    virtual bool computeDis(const QSqlDatabase& db, const QString& today, QString* error) = 0;
    // The most characters a text column takes as the schema declares it; 0 when it sets none.
    virtual int textWidth(const QSqlDatabase& db, const QString& table, const QString& column) const;
    // The name under which the engine finds a table that the suite's routines name with its owner
    // ("Dbo.Info"): SQLite has no owners, so the owner is dropped there.
    virtual QString tableName(const QString& ownedName) const { return ownedName; }
    // A SELECT that ends in its ORDER BY, limited to count rows after the first offset.
    virtual QString limited(const QString& select, int count, int offset) const;
    // The LIMIT form, which SQLite and most engines take.
    static QString limitedWithLimit(const QString& select, int count, int offset);

    // The ODBC connection text for a SQL Server, user name and password included. A value that
    // holds ";", "{", "}" or "=", or starts or ends with white space, is put in braces with every
    // inner "}" doubled (the ODBC rule); any other value is written bare.
    static QString odbcConnectionText(const QString& driver, const ConnectionValues& values);
};

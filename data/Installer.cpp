/*
 * Adds the tool's entry to the suite's program list once and names the tool's objects that a
 * database lacks. addToExecuterList writes the list before the marker file, so an existing marker
 * means the line was written and later calls do nothing. missingObjects asks the connection for
 * its tables and views, and asks the engine whether the procedure is ready.
 */
#include "data/Installer.h"

#include "data/Engine.h"
#include "services/TextFile.h"

#include <QFile>

namespace installer {

QString executerListLine() { return QStringLiteral("كنترل دام در پروتكل=Vetrilo.exe"); }

bool addToExecuterList(const QString& folder, QString* failedFile, QString* error)
{
    const QString marker = folder + QStringLiteral("P_Install");
    const QString list = folder + QStringLiteral("Executer.List");
    // An existing marker or a missing list needs no work and counts as success.
    if (QFile::exists(marker) || !QFile::exists(list))
        return true;
    QStringList lines;
    if (!textfile::readLines(list, &lines))
        return true;
    // The suite keeps its own entries in the first four lines.
    if (lines.size() >= 4)
        lines.insert(4, executerListLine());
    else
        lines.append(executerListLine());
    // The marker is written only after the list: a list left without the line gets no marker.
    QString failed;
    // error carries the system's reason from the write that failed, and failedFile names that
    // file.
    if (!textfile::writeLines(list, lines, error))
        failed = list;
    else if (!textfile::writeBytes(marker, QByteArray(), error))
        failed = marker;
    if (failed.isEmpty())
        return true;
    if (failedFile)
        *failedFile = failed;
    return false;
}

QStringList missingObjects(const QSqlDatabase& db, Engine& engine)
{
    const auto lacks = [](const QStringList& present, const QString& name) {
        return !present.contains(name, Qt::CaseInsensitive);
    };
    const QStringList tables = db.tables(QSql::Tables);
    const QStringList views = db.tables(QSql::Views);
    QStringList missing;
    // Names are matched without regard to case, so a table listed as P_WORK counts as present.
    for (const QString& table : {QStringLiteral("P_ProtocolDesign"), QStringLiteral("P_Work")})
        if (lacks(tables, table))
            missing.append(table);
    if (lacks(views, QStringLiteral("P_vWork")))
        missing.append(QStringLiteral("P_vWork"));
    QString ignored;
    // The engine's reason is dropped; only the procedure's name goes into the list.
    if (!engine.procedureReady(db, &ignored))
        missing.append(QStringLiteral("dbo.E_P_ComputeDis"));
    return missing;
}

} // namespace installer

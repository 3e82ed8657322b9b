#include "data/Installer.h"

#include "data/Engine.h"
#include "data/WorkHistory.h"
#include "services/LogBoard.h"
#include "services/SqlFailure.h"
#include "services/TextFile.h"
#include "services/ToolsUnit.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace installer {

QString executerListLine() { return QStringLiteral("كنترل دام در پروتكل=Vetrilo.exe"); }

bool addToExecuterList(const QString& folder, QString* failedFile, QString* error)
{
    const QString marker = folder + QStringLiteral("P_Install");
    const QString list = folder + QStringLiteral("Executer.List");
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

Outcome runFirstRunInstallation(TTools& tools, const QString& folder)
{
    const QString script = folder + QStringLiteral("ProSetup.Cmd");
    if (!QFile::exists(script))
        return Outcome::NotNeeded;
    bool checked = false;
    const bool installed = tools.IsTableExist(QStringLiteral("P_ProtocolDesign"), &checked);
    if (!checked)
        return Outcome::CheckFailed;
    if (installed)
        return Outcome::NotNeeded;
    bool damaged = false;
    tools.DoScriptFromfile(QStringLiteral("نصب نرم افزار پروتكل"), script, &damaged);
    if (damaged)
        return Outcome::Damaged;
    QFile::remove(script);
    QString failedFile, error;
    if (!addToExecuterList(folder, &failedFile, &error))
        tools.ShowWriteError(failedFile, error);
    return Outcome::Installed;
}

QStringList missingObjects(const QSqlDatabase& db, Engine& engine)
{
    const auto lacks = [](const QStringList& present, const QString& name) {
        return !present.contains(name, Qt::CaseInsensitive);
    };
    const QStringList tables = db.tables(QSql::Tables);
    const QStringList views = db.tables(QSql::Views);
    QStringList missing;
    for (const QString& table : {QStringLiteral("P_ProtocolDesign"), QStringLiteral("P_Work")})
        if (lacks(tables, table))
            missing.append(table);
    if (lacks(views, QStringLiteral("P_vWork")))
        missing.append(QStringLiteral("P_vWork"));
    QString ignored;
    if (!engine.procedureReady(db, &ignored))
        missing.append(QStringLiteral("dbo.E_P_ComputeDis"));
    return missing;
}

QString historyCaption() { return QStringLiteral("ساخت جدول تاريخچه تغييرات پروتكل (P_WorkHistory)"); }

bool addMissingHistory(TTools& tools, const QSqlDatabase& db, const Engine& engine)
{
    if (db.tables(QSql::Tables).contains(QStringLiteral("P_WorkHistory"), Qt::CaseInsensitive))
        return true;
    QStringList batches;
    QString error;
    LogBoard* board = tools.board();
    if (board)
        board->startRecording(true, historyCaption());
    bool made = workhistory::setupBatches(engine.name(), &batches, &error) && !batches.isEmpty();
    if (!made && board)
        board->postThisMessage(QStringLiteral("خطا"), error);
    QSqlQuery query(db);
    for (qsizetype i = 0; made && i < batches.size(); ++i) {
        if (query.exec(batches.at(i))) {
            if (board)
                board->postThisMessage(QStringLiteral("موفقيت در"), QString::number(i + 1));
            query.finish();
            continue;
        }
        error = sqlfailure::reason(query.lastError());
        if (board) {
            board->postThisMessage(QStringLiteral("خطا در ") + QString::number(i + 1), batches.at(i).simplified());
            board->postThisMessage(QString(), error);
        }
        made = false;
    }
    if (board)
        board->stopRecording();
    if (!made)
        tools.ShowMsg(TTools::withSystemMessage(historyCaption() + QStringLiteral(" انجام نشد ; تغييرات دامها ثبت نمي شود"), error));
    return made;
}

} // namespace installer

/*
 * Runs the first-run setup script and adds the tool's missing history table, reporting progress
 * through TTools and its board. runFirstRunInstallation goes in a fixed order: it looks for the
 * script, asks whether the tool's table exists, runs the script, deletes it, and then adds the
 * tool's line to the program list. addMissingHistory builds batches from the engine's history
 * setup and runs them one by one on the given connection, posting each result to the board between
 * startRecording and stopRecording.
 */
#include "data/FirstRun.h"

#include "data/Engine.h"
#include "data/Installer.h"
#include "data/WorkHistory.h"
#include "services/LogBoard.h"
#include "services/SqlFailure.h"
#include "ui/ToolsUnit.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace installer {

Outcome runFirstRunInstallation(TTools& tools, const QString& folder)
{
    const QString script = folder + QStringLiteral("ProSetup.Cmd");
    if (!QFile::exists(script))
        return Outcome::NotNeeded;
    // The check reports through checked whether it got an answer at all; without one the function
    // leaves before anything can write to the file.
    bool checked = false;
    const bool installed = tools.IsTableExist(QStringLiteral("P_ProtocolDesign"), &checked);
    if (!checked)
        return Outcome::CheckFailed;
    if (installed)
        return Outcome::NotNeeded;
    bool damaged = false;
    // When the run reports a damaged file the script is not deleted, so a later start runs it
    // again.
    tools.DoScriptFromfile(QStringLiteral("نصب نرم افزار پروتكل"), script, &damaged);
    if (damaged)
        return Outcome::Damaged;
    // Deletion follows any run not stopped by damage, so failed batches are not retried. A failure
    // to update the list is shown, yet the result is still Installed.
    QFile::remove(script);
    QString failedFile, error;
    if (!addToExecuterList(folder, &failedFile, &error))
        tools.ShowWriteError(failedFile, error);
    return Outcome::Installed;
}

QString historyCaption() { return QStringLiteral("ساخت جدول تاريخچه تغييرات پروتكل (P_WorkHistory)"); }

bool addMissingHistory(TTools& tools, const QSqlDatabase& db, const Engine& engine)
{
    // With no regard to case, a table the driver lists as p_workhistory also counts and nothing
    // runs.
    if (db.tables(QSql::Tables).contains(QStringLiteral("P_WorkHistory"), Qt::CaseInsensitive))
        return true;
    QStringList batches;
    QString error;
    LogBoard* board = tools.board();
    if (board)
        board->startRecording(true, historyCaption());
    // An empty batch list also counts as failure. The loop then runs nothing and the box shows
    // whatever error holds.
    bool made = workhistory::setupBatches(engine.name(), &batches, &error) && !batches.isEmpty();
    if (!made && board)
        board->postThisMessage(QStringLiteral("خطا"), error);
    QSqlQuery query(db);
    // The first failing batch sets made to false, which stops the later ones. Batches count from 1
    // on the board, so the third batch posts 3.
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

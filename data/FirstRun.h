#pragma once

#include <QSqlDatabase>
#include <QString>

class Engine;
class TTools;

// First-run installation: runs "ProSetup.Cmd" when it lies in the program folder and the tool's
// table is missing, deletes it, and adds the tool once to the suite's "Executer.List". Its
// batches and failures are shown on the board and in boxes.
namespace installer {

enum class Outcome
{
    NotNeeded,   // no script, or the tool's table is there
    Installed,   // the script ran to its end (some batches may have failed) and was deleted
    CheckFailed, // the table check itself failed: told to the user, the end asked for; nothing ran
    Damaged,     // the script stopped at a damaged database file; it is kept for a later start
};

// The installation step. It runs the script only when the check has answered that the table is
// missing: a farm file that cannot even be checked gets nothing written to it.
Outcome runFirstRunInstallation(TTools& tools, const QString& programFolder);

// A farm installed before the tool kept a history of its changes gets the history table, its
// indexes and its trigger from the engine's setup script, each batch logged on the board as
// the installation logs its own. A failed batch is told with the engine's reason; the program
// goes on, and a change then fails, whole, for want of the table. True when the table is there.
bool addMissingHistory(TTools& tools, const QSqlDatabase& db, const Engine& engine);
// The board's title for that step.
QString historyCaption();

} // namespace installer

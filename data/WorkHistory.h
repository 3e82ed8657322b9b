#pragma once

#include "data/Enrolments.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Engine;
class QSqlQuery;

// The history of the enrolments (table P_WorkHistory): what each row holds, the statements that
// write and read it, and the setup script's batches that make it. Every row is written by
// Enrolments in the transaction of its change; nothing ever changes or removes a row.
namespace workhistory {

enum class Kind
{
    Enter,   // a new enrolment
    Advance, // one level on
    Exit,    // closed
    Change,  // columns written by a group run
    Design,  // columns written because the protocol's levels changed: its run is not undone
    Correct, // dates, doctor or exit corrected
    Restore, // an undo put back the columns a run changed
    Remove,  // an undo took away the enrolment a run entered
    Return   // an undo brought back the enrolment a run took away
};
QString code(Kind kind);
Kind kindOf(const QString& code);
// What a step is called in the windows.
QString caption(Kind kind);

// The enrolment's columns that the tool writes and the history keeps, in the table's order.
const QStringList& columns();
// A text as it is bound: never null, which the driver would bind as NULL.
QString text(const QString& value);
// An enrolment's values of those columns, as they are bound.
QVariantList valuesOf(const Enrolment& enrolment);
// The condition that the row with the key (the first ?) holds exactly these values (bound after
// it, as valuesOf gives them); a missing text counts as the empty text.
QString sameAsCondition();

// One row of the history.
struct Step
{
    qint64 histId = 0;
    qint64 runId = 0;
    qint64 undoOf = 0;
    qint64 proId = 0;
    QString serial;
    Kind kind = Kind::Change;
    QString changedAt; // yyyy-MM-dd HH:mm:ss, the computer's clock
    QString user;
    QString machine;
    bool hadBefore = false; // false before an entry or a return
    bool hasAfter = false;  // false after a removal
    Enrolment before;
    Enrolment after;
};

// One run as the list of recent runs shows it.
struct Run
{
    qint64 runId = 0;
    qint64 undoOf = 0;
    Kind kind = Kind::Change;
    QString changedAt;
    int cows = 0;
    QString user;
    QString machine;
};
// When a row was written, as the farm reads it: the solar date and the time to the minute.
QString moment(const QString& changedAt);
// "what" a run did, as the windows name it.
QString describe(const Run& run);

// What a run did to one enrolment: its columns before the run's first change of it and after
// its last.
struct RunChange
{
    qint64 proId = 0;
    QString serial;
    QString body;
    qint64 lastHistId = 0;
    bool hadBefore = false;
    bool hasAfter = false;
    Enrolment before;
    Enrolment after;
};

QString insertStatement();
// The run number a new run takes; the engine's lock hint keeps two programs from taking one.
QString nextRunStatement(const Engine* engine);
// The rows of one cow (serial bound), oldest first.
QString cowStatement();
// The rows of one run (run bound), with the body of their cow, oldest first.
QString runStatement();
// The runs whose number exceeds the bound one, newest first.
QString runsStatement();
QString lastRunStatement();
// The undo's statements. Restore sets the columns (bound in the order of columns()) of the row
// with the key while it holds the values the run left (sameAsCondition, bound after the key);
// remove deletes it on the same condition; return inserts it again with its key, serial and
// columns unless a row has that key (bound last).
QString restoreStatement();
QString removeStatement();
QString returnStatement();
// Added to an undo that opens the enrolment again: its cow (serial, then the key bound) has no
// other open enrolment.
QString noOtherOpenCondition();
// The latest row of an enrolment after a row of it (key and row bound), newest first.
QString laterStatement();

// Reads the step in the query's current row, its columns in the order of the history table.
Step stepAt(const QSqlQuery& query);

// The batches of the engine's setup script that make the history table, its indexes and the
// trigger that keeps its rows: what a farm installed before the history existed is given at
// start-up. False with the reason when the script cannot be read.
bool setupBatches(const QString& engineName, QStringList* batches, QString* error);

} // namespace workhistory

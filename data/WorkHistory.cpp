/*
 * Builds the SQL texts and conversions for P_WorkHistory, the record of changes to P_Work
 * enrolments: kind codes and captions, statements that write, list and read history rows, and
 * statements that put an enrolment back, delete it or re-insert it. All of them take their column
 * order from columns(), so the Old/New column lists, the insert's placeholders, the positions
 * enrolmentFrom reads and the guarded updates stay aligned. Their placeholders are positional, so
 * callers must bind values in the order each text lists them.
 */
#include "data/WorkHistory.h"

#include "data/Engine.h"
#include "data/FarmSchema.h"

#include "calendar/SolarDate.h"

#include <QDateTime>
#include <QSqlQuery>

namespace workhistory {

namespace {

// One kind's entry: the code stored in the history's Kind column and the caption shown to the
// user.
struct KindName
{
    Kind kind;
    const char* code;
    QString caption;
};

const QList<KindName>& kinds()
{
    static const QList<KindName> list = {
        {Kind::Enter, "Enter", QStringLiteral("ورود به پروتكل")},
        {Kind::Advance, "Advance", QStringLiteral("انتقال به مرحله بعد")},
        {Kind::Exit, "Exit", QStringLiteral("خروج از پروتكل")},
        {Kind::Change, "Change", QStringLiteral("تغيير")},
        {Kind::Design, "Design", QStringLiteral("تغيير مراحل پروتكل")},
        {Kind::Correct, "Correct", QStringLiteral("اصلاح")},
        {Kind::Restore, "Restore", QStringLiteral("برگشت تغيير")},
        {Kind::Remove, "Remove", QStringLiteral("برگشت ورود (حذف)")},
        {Kind::Return, "Return", QStringLiteral("برگشت حذف")},
    };
    return list;
}

// The history's own columns before the Old and New ones.
const QString kHead = QStringLiteral("HistID, RunID, UndoOf, ProID, Serial, Kind, ChangedAt, UserName, MachineName");

// For "Old" this gives "OldProName, OldPCurLevel, …" in the order of columns().
QString prefixed(const QString& prefix)
{
    QStringList names;
    for (const QString& column : columns())
        names.append(prefix + column);
    return names.join(QStringLiteral(", "));
}

// Nine head columns, then the ten Old columns, then the ten New ones; stepAt reads Old from
// position 9 and New from 19.
QString selected() { return kHead + QStringLiteral(", ") + prefixed(QStringLiteral("Old")) + QStringLiteral(", ") + prefixed(QStringLiteral("New")); }

// The enrolment in the query's columns from the first, in the order of columns().
Enrolment enrolmentFrom(const QSqlQuery& query, int first, qint64 proId, const QString& serial)
{
    // Reads ten consecutive values starting at first, in the order of columns(), so a change to
    // that list must be made here too.
    Enrolment e;
    e.proId = proId;
    e.serial = serial;
    e.proName = query.value(first).toString();
    e.level = query.value(first + 1).toInt();
    e.inDate = query.value(first + 2).toString();
    e.doctor = query.value(first + 3).toString();
    e.startCurActDate = query.value(first + 4).toString();
    e.lastAction = query.value(first + 5).toString();
    e.nextAction = query.value(first + 6).toString();
    e.nextLevelDays = query.value(first + 7).toString();
    e.outDate = query.value(first + 8).toString();
    e.outReason = query.value(first + 9).toString();
    return e;
}

} // namespace

QString code(Kind kind)
{
    for (const KindName& name : kinds())
        if (name.kind == kind)
            return QString::fromLatin1(name.code);
    return QString();
}

// The text is trimmed before matching, so " Exit " gives Exit; a code that is not in the list
// falls back to Change.
Kind kindOf(const QString& text)
{
    for (const KindName& name : kinds())
        if (text.trimmed() == QLatin1String(name.code))
            return name.kind;
    return Kind::Change;
}

QString caption(Kind kind)
{
    for (const KindName& name : kinds())
        if (name.kind == kind)
            return name.caption;
    return QString();
}

const QStringList& columns()
{
    static const QStringList names = {
        QStringLiteral("ProName"),  QStringLiteral("PCurLevel"), QStringLiteral("PInDate"),
        QStringLiteral("PDoc"),     QStringLiteral("StartCurActDate"), QStringLiteral("PLastAct"),
        QStringLiteral("PNextAct"), QStringLiteral("NextLvlDays"), QStringLiteral("POutDate"),
        QStringLiteral("POutResone")};
    return names;
}

// Turns a null string into the empty one, which matches the COALESCE(…, '') comparisons of
// sameAsCondition.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

QVariantList valuesOf(const Enrolment& e)
{
    return {text(e.proName), e.level, text(e.inDate), text(e.doctor), text(e.startCurActDate), text(e.lastAction),
            text(e.nextAction), text(e.nextLevelDays), text(e.outDate), text(e.outReason)};
}

// Eleven placeholders: the serial first, then one for each of columns(), bound in that order; a
// missing PCurLevel compares as 0.
QString sameAsCondition()
{
    // The tool reads a missing text as the empty text, so the two are the same here.
    QStringList parts{QStringLiteral("COALESCE(Serial, '') = ?")};
    for (const QString& column : columns())
        parts.append(column == QLatin1String("PCurLevel") ? QStringLiteral("COALESCE(PCurLevel, 0) = ?")
                                                          : QStringLiteral("COALESCE(") + column + QStringLiteral(", '') = ?"));
    return parts.join(QStringLiteral(" AND "));
}

// A valid "yyyy-MM-dd HH:mm:ss" becomes the solar date plus "HH:mm" with the seconds dropped; any
// other text is returned unchanged.
QString moment(const QString& changedAt)
{
    const QDateTime at = QDateTime::fromString(changedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return at.isValid() ? solar::fromDate(at.date()) + u' ' + at.time().toString(QStringLiteral("HH:mm")) : changedAt;
}

// A run that undoes another is described by the number of the run it undoes, not by its kind.
QString describe(const Run& run)
{
    if (run.undoOf > 0)
        return QStringLiteral("برگشت عمليات شماره %1").arg(run.undoOf);
    return caption(run.kind);
}

QString insertStatement()
{
    // HistID is not written, which leaves eight head columns; with ten Old and ten New columns
    // this makes 28 placeholders.
    const int values = 8 + 2 * int(columns().size());
    return QStringLiteral("INSERT INTO P_WorkHistory (RunID, UndoOf, ProID, Serial, Kind, ChangedAt, UserName, "
                          "MachineName, ") +
           prefixed(QStringLiteral("Old")) + QStringLiteral(", ") + prefixed(QStringLiteral("New")) +
           QStringLiteral(") VALUES (") + QStringList(values, QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
}

// The next run is MAX + 1, or 1 on an empty table; the engine's lock hint is appended, and nothing
// is appended without an engine.
QString nextRunStatement(const Engine* engine)
{
    return QStringLiteral("SELECT COALESCE(MAX(RunID), 0) + 1 FROM P_WorkHistory") +
           (engine ? engine->historyLockHint() : QString());
}

QString cowStatement()
{
    return QStringLiteral("SELECT ") + selected() + QStringLiteral(" FROM P_WorkHistory WHERE Serial = ? ORDER BY HistID");
}

QString runStatement()
{
    // Main also has a Serial column, so the history's Serial must be qualified; m.Body is the last
    // column and is NULL when Main has no matching row.
    QString columns = selected();
    columns.replace(QStringLiteral("Serial,"), QStringLiteral("h.Serial,"));
    return QStringLiteral("SELECT ") + columns +
           QStringLiteral(", m.Body FROM P_WorkHistory h LEFT OUTER JOIN Main m ON m.Serial = h.Serial "
                          "WHERE h.RunID = ? ORDER BY h.HistID");
}

QString runsStatement()
{
    // One row per run after the given RunID, newest first; the MIN and MAX aggregates choose one
    // value from the run's rows, and COUNT(DISTINCT ProID) counts the enrolments it touched.
    return QStringLiteral("SELECT RunID, MAX(UndoOf), MIN(Kind), MIN(ChangedAt), COUNT(DISTINCT ProID), "
                          "MIN(UserName), MIN(MachineName) FROM P_WorkHistory WHERE RunID > ? "
                          "GROUP BY RunID ORDER BY RunID DESC");
}

QString restoreStatement()
{
    // Binds the ten new values, then the ProID, then the eleven values of sameAsCondition; a row
    // that has changed since then matches nothing and stays as it is.
    QStringList assignments;
    for (const QString& column : columns())
        assignments.append(column + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE P_Work SET ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ProID = ? AND ") + sameAsCondition();
}

// Binds the ProID followed by the serial and the ten values that are expected in the row.
QString removeStatement() { return QStringLiteral("DELETE FROM P_Work WHERE ProID = ? AND ") + sameAsCondition(); }

QString returnStatement()
{
    // Binds the ProID, the serial and ten values, then the ProID again for the NOT EXISTS check;
    // nothing is inserted when that ProID is already present.
    return QStringLiteral("INSERT INTO P_Work (ProID, Serial, ") + columns().join(QStringLiteral(", ")) +
           QStringLiteral(") SELECT ") + QStringList(2 + columns().size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM P_Work WHERE ProID = ?)");
}

QString noOtherOpenCondition()
{
    // Binds the serial and then the ProID; an enrolment is open when its POutDate is NULL or
    // blank.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM P_Work o WHERE o.Serial = ? AND o.ProID <> ? AND "
                          "(o.POutDate IS NULL OR LTrim(RTrim(o.POutDate)) = ''))");
}

QString lastRunStatement() { return QStringLiteral("SELECT MAX(RunID) FROM P_WorkHistory"); }

QString laterStatement()
{
    return QStringLiteral("SELECT UserName, ChangedAt, MachineName FROM P_WorkHistory WHERE ProID = ? AND HistID > ? "
                          "ORDER BY HistID DESC");
}

Step stepAt(const QSqlQuery& query)
{
    Step step;
    step.histId = query.value(0).toLongLong();
    step.runId = query.value(1).toLongLong();
    step.undoOf = query.value(2).toLongLong();
    step.proId = query.value(3).toLongLong();
    step.serial = query.value(4).toString();
    step.kind = kindOf(query.value(5).toString());
    step.changedAt = query.value(6).toString();
    step.user = query.value(7).toString();
    step.machine = query.value(8).toString();
    // Enter and Return rows have no earlier state and Remove rows have no later one; in these
    // cases before or after keep their default values.
    step.hadBefore = step.kind != Kind::Enter && step.kind != Kind::Return;
    step.hasAfter = step.kind != Kind::Remove;
    const int old = 9;
    const int fresh = old + int(columns().size());
    if (step.hadBefore)
        step.before = enrolmentFrom(query, old, step.proId, step.serial);
    if (step.hasAfter)
        step.after = enrolmentFrom(query, fresh, step.proId, step.serial);
    return step;
}

bool setupBatches(const QString& engineName, QStringList* batches, QString* error)
{
    QStringList lines;
    // Reads the engine's setup script from the resources; on a failed read the result is false and
    // the caller's batches are left as they were.
    if (!farm::readUtf8Lines(QStringLiteral(":/vetrilo/sql/%1/ProSetup.Cmd").arg(engineName), &lines, error))
        return false;
    batches->clear();
    // Keeps only the batches that mention P_WorkHistory.
    for (const QString& batch : farm::splitBatches(lines))
        if (batch.contains(QLatin1String("P_WorkHistory")))
            batches->append(batch);
    return true;
}

} // namespace workhistory

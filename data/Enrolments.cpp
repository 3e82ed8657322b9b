/*
 * Reads and writes the herd's protocol enrolments (rows of P_Work) and keeps a history of every
 * change to them. A change opens a Transaction, checks the herd and date rules, and writes through
 * writeFields under a condition that the row still holds what was read. recordChange then stores
 * the before and after sides under a shared run number, and finishChange or finishChanges runs the
 * engine's day-count procedure and commits. Batches of advances, exits and undos go through
 * changeEach: first in one transaction, then one change per transaction if anything fails. The run
 * state (m_runId, m_runSaved, m_runHold, m_runDepth, m_runWrote) is shared by all of them; holdRun
 * and beginRun/endRun bracket it, and settleRun drops a run number that no commit has saved.
 */
#include "data/Enrolments.h"

#include "data/Engine.h"
#include "data/Transaction.h"
#include "data/WorkHistory.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "services/Paths.h"
#include "services/SqlText.h"
#include "services/TextFile.h"
#include "text/TypedText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QSysInfo>

namespace {

// The table that every change writes; kKey is its key column, which isColumn refuses as a field to
// write and updateStatement puts in every WHERE.
const QString kTable = QStringLiteral("P_Work");
const QString kKey = QStringLiteral("ProID");

// The messages a herd rule answers with.
const QString kAlreadyOpen = QStringLiteral("اين دام در چرخه پروتكل قرار دارد و هنوز از پروتكل قبلي خارج نشده است ");
// Each of these texts is handed back as the reason of a Refused or Changed Result, so its wording
// and its blanks at either end are part of what the caller gets.
const QString kNoOpenEnrolment = QStringLiteral("اين دام در پروتكل ها وجود ندارد");
const QString kNoFurtherLevel = QStringLiteral("مرحله ديگردي در اين پروتكل وجود ندارد . در صورت اتمام پروتكل از بخش خروج دام استفاده كند");
const QString kCowMissing = QStringLiteral("اين دام وجود ندارد و يا مرده است");
const QString kMale = QStringLiteral("دام انتخابي نر است");
// The sexes that may enter a protocol: female, and a female freemartin.
const QString kFemale = QStringLiteral("ماده");
// Compared with the cow's Sex after trimming, so both must match the column's text exactly apart
// from the blanks around it.
const QString kFreemartin = QStringLiteral("فري مارتين ماده");

// The date rules' messages: the date quoted after the enrolment's own.
const QString kStartBefore = QStringLiteral("تاريخ شروع مرحله قبل ");
// startConflict joins these in order: kStartBefore, the level's start, kStartAdvance or kStartExit
// by the change, the refused date, then kStartEnd.
const QString kStartAdvance = QStringLiteral(" است و با تاريخ وارد شده مرحله بعد ");
const QString kStartExit = QStringLiteral(" است و با تاريخ وارد شده خروج");
const QString kStartEnd = QStringLiteral(" تناقض دارد . لطفا تاريخ را مجددا چك كنيد");
// dueQuestion joins all four parts; dueDeclined leaves out kDueAsk, the closing question.
const QString kDueBefore = QStringLiteral("تاريخ مراجعه بعدي ");
const QString kDueDate = QStringLiteral(" است و شما اين تاريخ ");
const QString kDueProposed = QStringLiteral(" را براي مراجعه پيشنهاد كرده ايد.");
const QString kDueAsk = QStringLiteral(" آيا براي ثبت و جابجايي تاريخ اطمينان داريد؟");
// An enrolment that a dialog found and checked, changed from elsewhere before its OK.
const QString kGoneMeanwhile = QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر حذف شده است و چيزي ذخيره نشد");
const QString kClosedMeanwhile = QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر بسته شده است و چيزي ذخيره نشد");
// An enrolment already closed when a group run comes to it.
const QString kAlreadyClosed = QStringLiteral("ثبت پروتكل اين دام قبلا بسته شده است و چيزي ذخيره نشد");
// The outcome when what a dialog saw no longer matches the stored row, including a due date moved
// meanwhile on an advance.
const QString kChangedMeanwhile = QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر تغيير كرده است و چيزي ذخيره نشد . بدن را دوباره جستجو كنيد");

// An open enrolment has no exit date, either NULL or only blanks; the count statements further
// down append this to their WHERE.
const QString kOpenCondition = QStringLiteral("(POutDate IS NULL OR LTrim(RTrim(POutDate)) = '')");
// The correction's date rules.
const QString kDateIncomplete = QStringLiteral("تاريخ وارد شده كامل و معتبر نيست : ");
const QString kStartBeforeEntry = QStringLiteral("تاريخ شروع مرحله نمي تواند قبل از تاريخ ورود به پروتكل باشد");
// An undo that comes to an enrolment changed after the run.
const QString kChangedSinceBy = QStringLiteral("از آن پس توسط %1 در %2 تغيير كرده است");
// changedSince falls back to this when no later history row explains the change.
const QString kChangedOutside = QStringLiteral("از آن پس بيرون از ثبت هاي اين نرم افزار تغيير كرده است");

// The enrolment's columns that the history keeps are the same in both.
bool sameColumns(const Enrolment& a, const Enrolment& b)
{
    // Compares the serial and every value the history keeps; proId is not part of the comparison,
    // so callers match keys themselves.
    return a.serial == b.serial && workhistory::valuesOf(a) == workhistory::valuesOf(b);
}

// The first row's values as texts, empty texts when there is no row. The statement is written to
// the trace file first, as every look-up of a first row is; false with the reason when that file
// or the query fails.
bool firstRow(const QSqlDatabase& db, const QString& statement, int columns, QStringList* values, QString* error,
              bool traceRequired = true)
{
    *values = QStringList(columns);
    // The trace write is tried even when it is not required; its failure stops the look-up only
    // when traceRequired is set.
    QString traceError;
    if (!textfile::writeLines(paths::traceFile(QStringLiteral("Try Do Sql.Txt")), {statement}, &traceError) &&
        traceRequired) {
        *error = traceError;
        return false;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        *error = query.lastError().text();
        return false;
    }
    // With no row, every value stays the empty text set above, and so does any requested column
    // beyond the record's count; callers tell "not found" by an empty first value.
    if (query.next())
        for (int i = 0; i < columns && i < query.record().count(); ++i)
            (*values)[i] = query.value(i).toString();
    return true;
}

// Runs the query, prepared or with the statement, and stands it on its first row; false with the
// engine's reason, or with an empty reason when there is no row.
bool onFirstRow(QSqlQuery& query, const QString& statement, QString* error)
{
    // An empty statement means the query was prepared and bound beforehand.
    const bool ran = statement.isEmpty() ? query.exec() : query.exec(statement);
    if (ran && query.next())
        return true;
    // Callers tell "no row" from a failure by the empty reason: read returns false with no text
    // when the key is missing.
    if (error)
        *error = ran ? QString() : query.lastError().text();
    return false;
}

// Runs the prepared statement with the values bound and hands every row to each; false with the
// engine's reason.
bool eachRow(const QSqlDatabase& db, const QString& statement, const QVariantList& values,
             const std::function<void(const QSqlQuery&)>& each, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A failed prepare skips exec; the values are still bound, and the error is read after the
    // loop.
    bool ran = query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ran = ran && query.exec();
    while (ran && query.next())
        each(query);
    // lastError is checked after the loop, so an error while fetching also fails the call, even
    // though some rows were already handed to each.
    if (ran && !query.lastError().isValid())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

// The enrolment in the query's current row, its columns in the order of readStatement().
Enrolment enrolmentAt(const QSqlQuery& query)
{
    // Fields are read by position, so a change to readStatement's column list must be made here
    // and in readEachStatement as well.
    Enrolment e;
    e.proId = query.value(0).toLongLong();
    e.proName = query.value(1).toString();
    e.serial = query.value(2).toString();
    e.level = query.value(3).toInt();
    e.inDate = query.value(4).toString();
    e.doctor = query.value(5).toString();
    e.startCurActDate = query.value(6).toString();
    e.lastAction = query.value(7).toString();
    e.nextAction = query.value(8).toString();
    e.nextLevelDays = query.value(9).toString();
    e.nextLevelDate = query.value(10).toString();
    e.outDate = query.value(11).toString();
    e.outReason = query.value(12).toString();
    return e;
}

} // namespace

// m_literals falls back to plain literals when no engine is given. m_systemUser takes USER, then
// USERNAME, then the home folder's name, and the history uses it when no acting user is set.
Enrolments::Enrolments(const QSqlDatabase& db, Engine* engine, std::function<QString()> today, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_engine(engine)
    , m_literals(engine ? engine->textLiterals() : sqltext::TextLiterals::Plain)
    , m_today(std::move(today))
    , m_systemUser(qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", QDir::home().dirName())))
    , m_machine(QSysInfo::machineHostName())
{
}

Enrolments::~Enrolments() = default;

// ---------------------------------------------------------------- statements

QString Enrolments::entryLevelStatement(const QString& proName, const QString& level) const
{
    // P2 is the level after the given one through an outer join, so a last level still returns a
    // row with empty NAct and NDays. The level is spliced in as text, which is why entryLevel
    // passes it through QString::number.
    return QStringLiteral("SELECT P1.PDays, P1.PAct AS CAct, P2.PAct AS NAct ,P2.PDays NDays FROM  P_ProtocolDesign P1 LEFT OUTER JOIN P_ProtocolDesign P2 ON P1.ProName = P2.ProName AND P1.PLevel + 1 = P2.PLevel Where P1.ProName=") + quoted(proName) + QStringLiteral(" and P1.PLevel=") + level;
}

// Example: for current level 2, P1 is level 3 and P2 level 4, and nextLevel reads level 3 back as
// P2.PLevel minus 1. In a protocol ending at level 3, the WHERE on P2 leaves no row, so no
// enrolment advances onto the last level.
QString Enrolments::nextLevelStatement(const QString& proName, int currentLevel) const
{
    // The condition on P2 asks for both levels after the current one.
    return QStringLiteral("SELECT P1.PDays, P1.PAct AS CAct, P2.PAct AS NAct ,P2.PDays NDays,P2.PLevel FROM  P_ProtocolDesign P1 LEFT OUTER JOIN P_ProtocolDesign P2 ON P1.ProName = P2.ProName AND P1.PLevel + 1 = P2.PLevel Where P1.ProName=") + quoted(proName) + QStringLiteral(" and P2.PLevel-1=") +
           QString::number(currentLevel + 1);
}

// Reads the view by the padded body, unlike openCountStatement, which reads P_Work by serial;
// findOpen uses only the first ProId.
QString Enrolments::openEnrolmentStatement(const QString& body) const
{
    return QStringLiteral("Select ProId from P_VWork Where Body=") + quoted(body) +
           QStringLiteral(" And (POutDate ='' Or POutDate Is Null)");
}

QString Enrolments::openCountStatement(const QString& serial) const
{
    // Whole rows are selected only to be counted: openEnrolmentCount steps through them.
    return QStringLiteral("Select * From P_Work Where ( Ltrim(RTrim(POutDate))='' Or PoutDate Is Null )and Serial=") + quoted(serial);
}

QString Enrolments::cowStatement(const QString& body) const
{
    // Only register rows with Existcode under 2 are read, and firstRow takes the first of them.
    return QStringLiteral("Select Serial,MilkPeriod,Sex From Main Where Existcode<2 And Body=") + quoted(body);
}

QString Enrolments::levelActionStatement(const QString& proName, int level) const
{
    return QStringLiteral("Select PAct From  P_ProtocolDesign Where ProName=") + quoted(proName) +
           QStringLiteral(" and PLevel=") + QString::number(level);
}

// ---------------------------------------------------------------- the date rules

namespace {
// A date already in its complete form, as every date written here is: four, two and two ASCII
// digits between the slashes.
bool isComplete(const QString& date)
{
    // Example: four digits, a slash, two digits, a slash and two digits make 10 characters with
    // the slashes at 4 and 7. A blank or a one-digit month fails here, and dateBefore then falls
    // back to solar::complete.
    if (date.size() != 10 || date.at(4) != u'/' || date.at(7) != u'/')
        return false;
    for (qsizetype i = 0; i < date.size(); ++i)
        if (i != 4 && i != 7 && (date.at(i) < u'0' || date.at(i) > u'9'))
            return false;
    return true;
}
} // namespace

bool Enrolments::dateBefore(const QString& date, const QString& reference)
{
    // An empty reference has nothing to be before, so no rule that uses it refuses.
    if (reference.trimmed().isEmpty())
        return false;
    // Complete dates of fixed width compare as text in calendar order, so no conversion is needed.
    if (isComplete(date) && isComplete(reference))
        return date < reference;
    // Otherwise both dates are first brought to complete form by solar::complete and then compared
    // as text.
    return solar::complete(date.trimmed()) < solar::complete(reference.trimmed());
}

QString Enrolments::startConflict(const Enrolment& enrolment, const QString& date, Change change)
{
    // Only a date earlier than the current level's start conflicts; the same day is accepted.
    if (!dateBefore(date, enrolment.startCurActDate))
        return QString();
    return kStartBefore + enrolment.startCurActDate + (change == Change::Advance ? kStartAdvance : kStartExit) +
           date + kStartEnd;
}

QString Enrolments::dueQuestion(const Enrolment& enrolment, const QString& date)
{
    // Asks only when the proposed date comes before the due date; an enrolment with no due date is
    // not asked about.
    if (!dateBefore(date, enrolment.nextLevelDate))
        return QString();
    return kDueBefore + enrolment.nextLevelDate + kDueDate + date + kDueProposed + kDueAsk;
}

QString Enrolments::alreadyClosed() { return kAlreadyClosed; }

// The same text as dueQuestion without its closing question.
QString Enrolments::dueDeclined(const Enrolment& enrolment, const QString& date)
{
    return kDueBefore + enrolment.nextLevelDate + kDueDate + date + kDueProposed;
}

// ---------------------------------------------------------------- the rules of an entry

QString Enrolments::paddedBody(const QString& typed) { return sqltext::padBody(typed); }

// A text that is not a whole number makes the callers refuse it as a missing level.
bool Enrolments::levelNumber(const QString& typed, int* level) { return sqltext::readWholeNumber(typed, level); }

QString Enrolments::levelMissing(const QString& typed)
{
    return QStringLiteral(" مرحله ") + typed + QStringLiteral(" در اين پروتكل وجود ندارد ");
}

QString Enrolments::lastLevelRefused(const QString& typed)
{
    return QStringLiteral(" مرحله ") + typed +
           QStringLiteral(" آخرين مرحله اين پروتكل است و كاري بعد از آن نيست . دام در مرحله آخر وارد پروتكل نمي شود");
}

namespace {
// Counts design rows with the values bound by position, so a protocol name needs no quoting.
const QString kLevelExistsStatement =
    QStringLiteral("SELECT COUNT(*) FROM P_ProtocolDesign WHERE ProName = ? AND PLevel = ?");
} // namespace

// Example: entering at level 4 of a protocol with levels 1 to 4 finds no level 5 and is refused
// with lastLevelRefused; a failed count comes back as Failed.
Enrolments::Result Enrolments::hasNextLevel(const QString& proName, int level, const QString& typed) const
{
    // A cow on the last level would have nothing due and stand in no count.
    QSqlQuery query = prepared(kLevelExistsStatement);
    query.bindValue(0, proName);
    query.bindValue(1, level + 1);
    QString error;
    if (!onFirstRow(query, QString(), &error))
        return failed(error);
    const bool followed = query.value(0).toInt() > 0;
    // finish() releases the result, so a query cached for a batch can run again.
    query.finish();
    return followed ? Result{} : Result{Status::Refused, lastLevelRefused(typed), 0};
}

// The checks run in order: the cow exists, is female or freemartin, and has no open enrolment. The
// first refusal wins, and cow is set only when all of them pass.
Enrolments::Result Enrolments::checkCow(const QString& body, CowFacts* cow) const
{
    QStringList values;
    QString error;
    // The body is padded to the register's form before it is quoted.
    if (!firstRow(m_db, cowStatement(paddedBody(body)), 3, &values, &error, m_traceRequired))
        return failed(error);
    const CowFacts facts{values.at(0), values.at(1), values.at(2)};
    if (facts.serial.isEmpty())
        return {Status::Refused, kCowMissing, 0};
    // A fixed-width column pads the text with blanks; they are no part of the sex.
    const QString sex = facts.sex.trimmed();
    if (sex != kFemale && sex != kFreemartin)
        return {Status::Refused, kMale, 0};
    // A negative count means a failed query, not a number of rows.
    const int open = openEnrolmentCount(facts.serial, &error);
    if (open < 0)
        return failed(error);
    if (open > 0)
        return {Status::Refused, kAlreadyOpen, 0};
    *cow = facts;
    return {};
}

// Returns the design's action for the typed level. It refuses a level that is not a whole number,
// has no design row, or is the protocol's last.
Enrolments::Result Enrolments::levelAction(const QString& typedProName, const QString& level, QString* action) const
{
    const QString proName = typedtext::farmLetters(typedProName);
    int number = 0;
    if (!levelNumber(level, &number))
        return {Status::Refused, levelMissing(level), 0};
    QStringList values;
    QString error;
    if (!firstRow(m_db, levelActionStatement(proName, number), 1, &values, &error, m_traceRequired))
        return failed(error);
    if (values.first().isEmpty())
        return {Status::Refused, levelMissing(level), 0};
    if (const Result followed = hasNextLevel(proName, number, level); !followed.ok())
        return followed;
    *action = values.first();
    return {};
}

// Returns the number of open rows for the serial, or -1 with the reason. A statement that fails to
// run leaves lastError set, which the check after the loop catches.
int Enrolments::openEnrolmentCount(const QString& serial, QString* error) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    int count = 0;
    if (query.exec(openCountStatement(serial)))
        while (query.next())
            ++count;
    if (!query.lastError().isValid())
        return count;
    if (error)
        *error = query.lastError().text();
    return -1;
}

// ---------------------------------------------------------------- reading

QString Enrolments::readStatement()
{
    // The column order here is the one enrolmentAt reads by position.
    return QStringLiteral("SELECT ProID, ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, "
                          "PLastAct, PNextAct, NextLvlDays, NextLvlDate, POutDate, POutResone "
                          "FROM P_Work WHERE ProID = ?");
}

QString Enrolments::insertStatement()
{
    // ProID and NextLvlDate are left out: the key is generated by the table, and the due date is
    // recomputed by the engine's procedure.
    return QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, PDoc, "
                          "StartCurActDate, PLastAct, PNextAct, NextLvlDays, POutDate, POutResone) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

QString Enrolments::viewRowStatement() { return QStringLiteral("SELECT * FROM P_vWork WHERE ProID = ?"); }

// Example: columns PLastAct and PCurLevel with condition C give "UPDATE P_Work SET PLastAct = ?,
// PCurLevel = ? WHERE ProID = ? AND C", so values are bound as the fields first, then the key,
// then the condition's values.
QString Enrolments::updateStatement(const QStringList& columns, const QString& condition)
{
    QStringList assignments;
    for (const QString& column : columns)
        assignments.append(column + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ") + kKey + QStringLiteral(" = ?") +
           (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
}

// Returns false with an empty error when no row has the key; callers use this to tell a removed
// enrolment from a failure.
bool Enrolments::read(qint64 proId, Enrolment* enrolment, QString* error) const
{
    QSqlQuery query = prepared(readStatement());
    query.bindValue(0, proId);
    const bool found = onFirstRow(query, QString(), error);
    if (found)
        *enrolment = enrolmentAt(query);
    // Frees the result before the query, which may be a cached one, is run again.
    query.finish();
    return found;
}

QSqlQuery Enrolments::prepared(const QString& statement) const
{
    // Within a batch a statement is prepared once and reused for each enrolment; outside a batch,
    // every call prepares it afresh.
    if (m_batch) {
        const auto kept = m_prepared.constFind(statement);
        if (kept != m_prepared.constEnd())
            return *kept;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A statement the engine refuses fails again, with its reason, when it is run.
    if (query.prepare(statement) && m_batch)
        m_prepared.insert(statement, query);
    return query;
}

// One placeholder per key: three keys give IN (?, ?, ?).
QString Enrolments::readEachStatement(int keys)
{
    QStringList marks(keys, QStringLiteral("?"));
    return QStringLiteral("SELECT ProID, ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, "
                          "PLastAct, PNextAct, NextLvlDays, NextLvlDate, POutDate, POutResone, Body "
                          "FROM P_vWork WHERE ProID IN (") +
           marks.join(QStringLiteral(", ")) + u')';
}

bool Enrolments::readEach(const QList<qint64>& keys, QHash<qint64, ListedEnrolment>* rows, QString* error) const
{
    rows->clear();
    // In slices: an engine takes a limited number of bound values in one statement.
    constexpr qsizetype kSlice = 1000;
    // Example: 2500 keys run three statements of 1000, 1000 and 500 placeholders. A failed slice
    // stops the loop with rows holding only the slices before it.
    for (qsizetype first = 0; first < keys.size(); first += kSlice) {
        QVariantList slice;
        for (const qint64 key : keys.mid(first, kSlice))
            slice.append(key);
        if (!eachRow(m_db, readEachStatement(int(slice.size())), slice,
                     [&](const QSqlQuery& query) {
                         // Rows are keyed by ProID, and the view's Body column (the fourteenth) is
                         // kept beside the enrolment.
                         rows->insert(query.value(0).toLongLong(), {enrolmentAt(query), query.value(13).toString()});
                     },
                     error))
            return false;
    }
    return true;
}

// An enrolment counts as found only when the view names an open row for the body, P_Work still
// holds that key, the row is still open and, when asked for, the view row can be read. Anything
// less is Refused with kNoOpenEnrolment.
Enrolments::Result Enrolments::findOpen(const QString& body, Enrolment* enrolment, QSqlRecord* viewRow) const
{
    QStringList values;
    QString error;
    if (!firstRow(m_db, openEnrolmentStatement(paddedBody(body)), 1, &values, &error, m_traceRequired))
        return failed(error);
    // No row leaves an empty text, which reads as key 0.
    const qint64 proId = values.first().toLongLong();
    Enrolment found;
    QSqlRecord row;
    // Closed or removed from elsewhere between the statements, it counts as not found.
    if (proId != 0 && (!read(proId, &found, &error) || (viewRow && !readView(proId, &row, &error))) &&
        !error.isEmpty())
        return failed(error);
    // found.proId stays 0 when read found nothing, so comparing the keys also catches a row
    // removed between the two statements.
    if (proId == 0 || found.proId != proId || !found.isOpen() || (viewRow && row.isEmpty()))
        return {Status::Refused, kNoOpenEnrolment, 0};
    *enrolment = found;
    if (viewRow)
        *viewRow = row;
    // The Done result carries the key, which openEnrolmentOf hands out.
    return {Status::Done, QString(), proId};
}

bool Enrolments::readView(qint64 proId, QSqlRecord* row, QString* error) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A failed prepare shows up as the exec's error in onFirstRow.
    query.prepare(viewRowStatement());
    query.addBindValue(proId);
    if (!onFirstRow(query, QString(), error))
        return false;
    *row = query.record();
    return true;
}

QVariant Enrolments::openEnrolmentOf(const QString& body) const
{
    Enrolment enrolment;
    const Result result = findOpen(body, &enrolment);
    // An invalid QVariant stands both for no open enrolment and for a failed look-up.
    return result.ok() ? QVariant(result.proId) : QVariant();
}

bool Enrolments::serialOf(const QString& body, QString* serial, QString* error) const
{
    serial->clear();
    // When several register rows share a body, only the first row's serial is kept.
    return eachRow(m_db, QStringLiteral("SELECT Serial FROM Main WHERE Body = ?"), {paddedBody(body)},
                   [&](const QSqlQuery& query) {
                       if (serial->isEmpty())
                           *serial = query.value(0).toString();
                   },
                   error);
}

bool Enrolments::hasOpenEnrolment(const QString& serial) const
{
    // A failed count counts as open: no second enrolment is written on a guess.
    return openEnrolmentCount(serial) != 0;
}

LevelStep Enrolments::entryLevel(const QString& typedProName, const QString& level) const
{
    const QString proName = typedtext::farmLetters(typedProName);
    LevelStep step;
    // A typed level that is not a whole number returns found false with no error, which enter
    // reports as a missing level.
    if (!levelNumber(level, &step.level))
        return step;
    QStringList values;
    if (!firstRow(m_db, entryLevelStatement(proName, QString::number(step.level)), 4, &values, &step.error, m_traceRequired))
        return step;
    step.days = values.at(0);
    step.action = values.at(1);
    step.nextAction = values.at(2);
    step.nextDays = values.at(3);
    // found rests on the current level's action, so a design row with an empty action counts as
    // missing.
    step.found = !step.action.isEmpty();
    return step;
}

LevelStep Enrolments::nextLevel(const QString& proName, int currentLevel) const
{
    LevelStep step;
    QStringList values;
    if (!firstRow(m_db, nextLevelStatement(proName, currentLevel), 5, &values, &step.error, m_traceRequired))
        return step;
    step.days = values.at(0);
    step.action = values.at(1);
    step.nextAction = values.at(2);
    step.nextDays = values.at(3);
    // The query's last column is the level after the next one, so one less is the level the
    // enrolment moves onto.
    step.level = values.at(4).toInt() - 1;
    step.found = !step.action.isEmpty();
    return step;
}

// ---------------------------------------------------------------- changes

Enrolments::Result Enrolments::failed(const QString& reason) const
{
    return {Status::Failed, reason, 0};
}

bool Enrolments::isColumn(const QString& name) const
{
    // The table's columns are read once; a failed reading is tried again next time.
    if (m_columns.isEmpty())
        m_columns = m_db.record(kTable);
    // m_columns is filled on first use; the key column is never writable, whatever the case of the
    // name asked for.
    return m_columns.contains(name) && name.compare(kKey, Qt::CaseInsensitive) != 0;
}

// Wraps finishChanges for one key and puts that key in the Done result.
Enrolments::Result Enrolments::finishChange(Transaction& transaction, qint64 proId)
{
    const Result result = finishChanges(transaction, {proId});
    return result.ok() ? Result{Status::Done, QString(), proId} : result;
}

Enrolments::Result Enrolments::finishChanges(Transaction& transaction, const QList<qint64>& keys)
{
    // Outside a run, the day-count procedure runs inside the transaction before the commit, so the
    // new due dates and the change commit together. Inside a run, endRun recomputes once at the
    // end. Nothing is computed when no key changed.
    if (!inRun() && !keys.isEmpty()) {
        QString error;
        if (!m_engine || !m_engine->computeDis(m_db, m_today ? m_today() : QString(), &error))
            return failed(m_engine ? error : QStringLiteral("no engine for the day-count procedure"));
    }
    if (!transaction.commit())
        return failed(transaction.error());
    // A committed run number counts as saved, so settleRun keeps it for later changes of the same
    // run.
    if (m_runId != 0)
        m_runSaved = true;
    for (const qint64 key : keys)
        emit written(key);
    // With no keys, the commit still stands, but neither changed nor the run's written flag is
    // raised.
    if (keys.isEmpty())
        return {};
    if (inRun())
        m_runWrote = true;
    else
        emit changed();
    return {};
}

Enrolments::Result Enrolments::writeFields(qint64 proId, const Fields& fields, const Enrolment* before,
                                           const QString* nextLevelDate)
{
    // Every field must name a writable column; this is checked before any SQL is built.
    QStringList assignments;
    for (const auto& field : fields) {
        if (!isColumn(field.first))
            return failed(QStringLiteral("no column ") + field.first + QStringLiteral(" to write in ") + kTable);
        assignments.append(field.first);
    }
    // With nothing to write, the result is Done and the row is left untouched.
    if (assignments.isEmpty())
        return {Status::Done, QString(), proId};
    // With before, the row is written only while it still holds those values; with nextLevelDate,
    // only while its due date is the same (NULL reads as empty).
    QString condition = before ? workhistory::sameAsCondition() : QString();
    if (nextLevelDate)
        condition += QStringLiteral(" AND COALESCE(NextLvlDate, '') = ?");
    QSqlQuery query = prepared(updateStatement(assignments, condition));
    int bound = 0;
    for (const auto& field : fields)
        query.bindValue(bound++, field.second);
    query.bindValue(bound++, proId);
    if (before) {
        query.bindValue(bound++, workhistory::text(before->serial));
        for (const QVariant& value : workhistory::valuesOf(*before))
            query.bindValue(bound++, value);
    }
    if (nextLevelDate)
        query.bindValue(bound++, workhistory::text(*nextLevelDate));
    if (!query.exec())
        return failed(query.lastError().text());
    // No row matched: either the key is gone or the row no longer holds what before or the due
    // date said. Callers read the row to tell which.
    if (query.numRowsAffected() == 0)
        return {Status::NotFound, QString(), proId};
    return {Status::Done, QString(), proId};
}

Enrolments::Result Enrolments::enter(const QString& typedProName, const QString& serial, const QString& level,
                                     const QString& inDate, const QString& typedDoctor)
{
    const QString proName = typedtext::farmLetters(typedProName);
    const QString doctor = typedtext::farmLetters(typedDoctor);
    // The run is held for the whole entry, so its history row shares a run number with the other
    // changes made under the same hold; the guard settles the run on return.
    const auto hold = holdRun();
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    QString error;
    // Where the engine needs it, the cow's rows are locked first, so the open count below holds
    // until the commit.
    if (const QString lock = m_engine ? m_engine->cowLockStatement() : QString(); !lock.isEmpty()) {
        QSqlQuery query(m_db);
        query.prepare(lock);
        query.addBindValue(serial);
        if (!query.exec())
            return failed(query.lastError().text());
    }
    // The open count is checked again inside the transaction, whatever checkCow found earlier.
    const int open = openEnrolmentCount(serial, &error);
    if (open < 0)
        return failed(error);
    if (open > 0)
        return {Status::Refused, kAlreadyOpen, 0};
    const LevelStep step = entryLevel(proName, level);
    if (!step.error.isEmpty())
        return failed(step.error);
    if (!step.found)
        return {Status::Refused, levelMissing(level), 0};
    // Entry at the protocol's last level is refused.
    if (const Result followed = hasNextLevel(proName, step.level, level); !followed.ok())
        return followed;

    QSqlQuery query(m_db);
    // The entered level's own days: the day-count procedure counts from the start of this level.
    if (!query.prepare(insertStatement()))
        return failed(query.lastError().text());
    // The values follow insertStatement's order: the entry date is both PInDate and
    // StartCurActDate, and both exit columns are empty.
    for (const QVariant& value : QVariantList{proName, serial, step.level, inDate, doctor, inDate, step.action,
                                              step.nextAction, step.days, QString(), QString()})
        query.addBindValue(value);
    if (!query.exec())
        return failed(query.lastError().text());
    // lastInsertId gives the generated ProID that the history row and finishChange need.
    const qint64 proId = query.lastInsertId().toLongLong();
    // The history keeps the row as the database stored it.
    Enrolment entered;
    // An empty error here means the new key found no row.
    if (!read(proId, &entered, &error))
        return failed(error.isEmpty() ? QStringLiteral("the new enrolment cannot be read back") : error);
    // An entry has no before side.
    const Result recorded = recordChange(proId, workhistory::Kind::Enter, nullptr, &entered);
    return recorded.ok() ? finishChange(transaction, proId) : recorded;
}

// With seen, any difference from what the caller saw is Changed; without it, a missing row is
// NotFound and a closed one is Refused. A date before the level's start is Refused in both cases.
Enrolments::Result Enrolments::readForChange(qint64 proId, const Enrolment* seen, Change change,
                                             const QString& date, Enrolment* enrolment) const
{
    QString error;
    if (!read(proId, enrolment, &error)) {
        if (!error.isEmpty())
            return failed(error);
        return seen ? Result{Status::Changed, kGoneMeanwhile, proId} : Result{Status::NotFound, QString(), proId};
    }
    if (!enrolment->isOpen())
        return seen ? Result{Status::Changed, kClosedMeanwhile, proId} : Result{Status::Refused, kNoOpenEnrolment, proId};
    // What the caller checked its dates against must still hold: the level, its start and, for
    // an advance, the day the next level falls due.
    if (seen && (!sameColumns(*enrolment, *seen) ||
                 (change == Change::Advance && enrolment->nextLevelDate != seen->nextLevelDate)))
        return {Status::Changed, kChangedMeanwhile, proId};
    const QString conflict = startConflict(*enrolment, date, change);
    if (!conflict.isEmpty())
        return {Status::Refused, conflict, proId};
    return {Status::Done, QString(), proId};
}

Enrolments::Result Enrolments::advance(qint64 proId, const QString& date, const Enrolment* seen)
{
    const auto hold = holdRun();
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    const Result result = advanceIn(proId, date, seen, nullptr);
    return result.ok() ? finishChange(transaction, proId) : result;
}

Enrolments::Result Enrolments::advanceIn(qint64 proId, const QString& date, const Enrolment* seen, StepCache* steps)
{
    // What the caller saw is written over only while the row still holds it: the check lies in
    // the UPDATE's condition, and the row is read back only when nothing was written (or the
    // caller's own values refuse the change), to tell why.
    Enrolment enrolment;
    // Example: an open seen whose level started on or before the date is used as it stands and is
    // checked by the UPDATE's condition. A closed seen, a conflicting date or no seen at all makes
    // the row be read from the table first.
    if (!seen || !seen->isOpen() || !startConflict(*seen, date, Change::Advance).isEmpty()) {
        const Result current = readForChange(proId, seen, Change::Advance, date, &enrolment);
        if (!current.ok())
            return current;
    } else {
        enrolment = *seen;
    }
    // Used after a refusal or a lost write: a reason found in the stored row (gone, closed,
    // changed or a date conflict) replaces the given one; otherwise the given one stands.
    const auto toldWhy = [&](const Result& otherwise) {
        Enrolment stored;
        const Result current = readForChange(proId, &enrolment, Change::Advance, date, &stored);
        return current.ok() ? otherwise : current;
    };
    // Within one transaction the design cannot change: a batch looks each step up once.
    const QPair<QString, int> stepKey(enrolment.proName, enrolment.level);
    // Only a batch passes steps; a single advance looks its step up each time.
    const bool known = steps && steps->contains(stepKey);
    const LevelStep step = known ? steps->value(stepKey) : nextLevel(enrolment.proName, enrolment.level);
    if (!step.error.isEmpty())
        return failed(step.error);
    if (steps && !known)
        steps->insert(stepKey, step);
    // A missing next level, or one with no level after it, is refused, unless the stored row gives
    // a reason first.
    if (!step.found)
        return seen ? toldWhy({Status::Refused, kNoFurtherLevel, proId}) : Result{Status::Refused, kNoFurtherLevel, proId};
    Enrolment after = enrolment;
    after.lastAction = step.action;
    after.nextAction = step.nextAction;
    after.nextLevelDays = step.nextDays;
    after.level = step.level;
    after.startCurActDate = date;
    // The due date the caller saw is part of the condition, so an advance loses to a due date that
    // was moved meanwhile.
    const Result written = writeFields(proId,
                                       {{QStringLiteral("PLastAct"), after.lastAction},
                                        {QStringLiteral("PNextAct"), after.nextAction},
                                        {QStringLiteral("NextLvlDays"), after.nextLevelDays},
                                        {QStringLiteral("PCurLevel"), after.level},
                                        {QStringLiteral("StartCurActDate"), date}},
                                       &enrolment, &enrolment.nextLevelDate);
    // Moved on, closed or removed by another program between the reading and the write: this
    // request is the loser and writes nothing.
    if (written.status == Status::NotFound)
        return toldWhy({Status::Changed, kChangedMeanwhile, proId});
    if (!written.ok())
        return written;
    // The history gets the row as it was read and as it was written, under the current run number.
    return recordChange(proId, workhistory::Kind::Advance, &enrolment, &after);
}

Enrolments::Result Enrolments::takeOut(qint64 proId, const QString& date, const QString& reason,
                                       const Enrolment* seen)
{
    const auto hold = holdRun();
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    const Result result = takeOutIn(proId, date, reason, seen);
    return result.ok() ? finishChange(transaction, proId) : result;
}

Enrolments::Result Enrolments::takeOutIn(qint64 proId, const QString& date, const QString& typedReason,
                                         const Enrolment* seen)
{
    const QString reason = typedtext::farmLetters(typedReason);
    // As for an advance: the check lies in the UPDATE's condition.
    Enrolment enrolment;
    // The same fast path as advanceIn: the caller's view is used unless it is closed, its date
    // conflicts, or there is none.
    if (!seen || !seen->isOpen() || !startConflict(*seen, date, Change::Exit).isEmpty()) {
        const Result current = readForChange(proId, seen, Change::Exit, date, &enrolment);
        if (!current.ok())
            return current;
    } else {
        enrolment = *seen;
    }
    Enrolment after = enrolment;
    after.outDate = date;
    after.outReason = reason;
    const Result written =
        writeFields(proId, {{QStringLiteral("POutDate"), date}, {QStringLiteral("POutResone"), reason}}, &enrolment);
    // When nothing was written, the stored row tells why; if it still looks open and unchanged,
    // the exit is reported as closed meanwhile.
    if (written.status == Status::NotFound) {
        Enrolment stored;
        const Result current = readForChange(proId, &enrolment, Change::Exit, date, &stored);
        return current.ok() ? Result{Status::Changed, kClosedMeanwhile, proId} : current;
    }
    if (!written.ok())
        return written;
    return recordChange(proId, workhistory::Kind::Exit, &enrolment, &after);
}

// Each enrolment is advanced with the date and with what the caller saw of it; the batch shares
// one step cache.
QList<Enrolments::Result> Enrolments::advanceEach(const QList<Enrolment>& seen, const QString& date)
{
    return changeEach(
        seen.size(), [&](qsizetype i, StepCache* steps) { return advanceIn(seen.at(i).proId, date, &seen.at(i), steps); },
        [&](qsizetype i) { return advance(seen.at(i).proId, date, &seen.at(i)); });
}

QList<Enrolments::Result> Enrolments::takeOutEach(const QList<Enrolment>& seen, const QString& date,
                                                  const QString& reason)
{
    // Exits get no step cache, since they look nothing up in the design.
    return changeEach(
        seen.size(), [&](qsizetype i, StepCache*) { return takeOutIn(seen.at(i).proId, date, reason, &seen.at(i)); },
        [&](qsizetype i) { return takeOut(seen.at(i).proId, date, reason, &seen.at(i)); });
}

QList<Enrolments::Result> Enrolments::changeEach(qsizetype count,
                                                 const std::function<Result(qsizetype, StepCache*)>& inBatch,
                                                 const std::function<Result(qsizetype)>& alone)
{
    // Held for the whole batch, so every change, in the batch or alone, shares one run until the
    // guard settles it.
    const auto hold = holdRun();
    QList<Result> results;
    results.reserve(count);
    {
        // The batch's statements are prepared once and let go with it.
        m_batch = true;
        // The guard clears the cache when the block ends, on success or before the one-by-one
        // pass, so prepared statements never outlive the batch.
        const auto release = qScopeGuard([this] {
            m_batch = false;
            m_prepared.clear();
        });
        Transaction transaction(m_db);
        if (transaction.isOpen()) {
            StepCache steps;
            QList<qint64> done;
            for (qsizetype i = 0; i < count; ++i) {
                const Result result = inBatch(i, &steps);
                // Failed stops the batch; Refused and Changed results are kept, but their keys are
                // left out of the list passed to the commit.
                if (result.status == Status::Failed)
                    break;
                if (result.ok())
                    done.append(result.proId);
                results.append(result);
            }
            // Success needs a result for every item and a committed finish; otherwise control
            // falls through to the one-by-one pass.
            if (results.size() == count && finishChanges(transaction, done).ok())
                return results;
        }
    }
    // A failure anywhere undoes the whole batch (the engine may have rolled the transaction back
    // on its own); each change is then made in a transaction of its own, so that the failure is
    // told for its own enrolment only and every other one is written. The run's number is
    // taken anew unless an earlier batch saved it.
    settleRun();
    // The batch's results are dropped: each alone(i) is tried again on its own and gives its own
    // result.
    results.clear();
    for (qsizetype i = 0; i < count; ++i)
        results.append(alone(i));
    return results;
}

// A plain change of fields with the history kept; the before row is read inside the transaction.
Enrolments::Result Enrolments::update(qint64 proId, const Fields& fields)
{
    const auto hold = holdRun();
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    Enrolment before;
    QString error;
    if (!read(proId, &before, &error))
        return error.isEmpty() ? Result{Status::NotFound, QString(), proId} : failed(error);
    const Result recorded = writeRecorded(proId, fields, before, workhistory::Kind::Change);
    return recorded.ok() ? finishChange(transaction, proId) : recorded;
}

// ---------------------------------------------------------------- runs and the procedure

void Enrolments::beginRun()
{
    // Runs nest, and only the outermost beginRun clears the written flag.
    if (m_runDepth++ == 0)
        m_runWrote = false;
}

Enrolments::Result Enrolments::endRun()
{
    // An endRun without a matching beginRun does nothing, and inner ends only count down.
    if (m_runDepth == 0 || --m_runDepth > 0)
        return {};
    settleRun();
    // The procedure runs once for the whole run, and only when something was written.
    if (!m_runWrote)
        return {};
    m_runWrote = false;
    return recompute();
}

// Runs in its own transaction, so the procedure's writes commit apart from any change.
Enrolments::Result Enrolments::recompute()
{
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    QString error;
    if (!m_engine || !m_engine->computeDis(m_db, m_today ? m_today() : QString(), &error))
        return failed(m_engine ? error : QStringLiteral("no engine for the day-count procedure"));
    if (!transaction.commit())
        return failed(transaction.error());
    emit changed();
    return {};
}

// ---------------------------------------------------------------- following a protocol's design

namespace {
// The open enrolments of a protocol with what the design now says of the level after theirs.
const QString kFollowStatement = QStringLiteral(
    "SELECT w.ProID, w.PNextAct, w.NextLvlDays, n.PAct, n.PDays FROM P_Work w LEFT OUTER JOIN "
    "P_ProtocolDesign n ON n.ProName = w.ProName AND n.PLevel = w.PCurLevel + 1 "
    "WHERE w.ProName = ? AND (w.POutDate IS NULL OR LTrim(RTrim(w.POutDate)) = '')");
// Counts of a protocol's open enrolments on a given level and above it, bound by name and level.
const QString kOpenOnLevelStatement = QStringLiteral(
    "SELECT COUNT(*) FROM P_Work WHERE ProName = ? AND PCurLevel = ? AND ") + kOpenCondition;
const QString kOpenAfterLevelStatement = QStringLiteral(
    "SELECT COUNT(*) FROM P_Work WHERE ProName = ? AND PCurLevel > ? AND ") + kOpenCondition;
} // namespace

// Returns -1 on failure; otherwise the query's one row sets the count.
int Enrolments::openAfterLevel(const QString& proName, int level, QString* error) const
{
    int count = -1;
    if (!eachRow(m_db, kOpenAfterLevelStatement, {proName, level}, [&](const QSqlQuery& query) { count = query.value(0).toInt(); },
                 error))
        return -1;
    return count;
}

int Enrolments::openOnLevel(const QString& proName, int level, QString* error) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(kOpenOnLevelStatement);
    query.addBindValue(proName);
    query.addBindValue(level);
    QString reason;
    // No row and a failure both give -1; the reason is filled only for a failure.
    if (!onFirstRow(query, QString(), &reason)) {
        if (error)
            *error = reason;
        return -1;
    }
    return query.value(0).toInt();
}

// Finds every open enrolment of the protocol whose stored next action or days differ from the
// design, writes those two fields with history, then runs the procedure. It opens no transaction
// and emits nothing: the caller's transaction holds it all, and designFollowed is called once that
// commits.
Enrolments::Result Enrolments::followDesign(const QString& proName, QList<qint64>* changed)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(kFollowStatement);
    query.addBindValue(proName);
    if (!query.exec())
        return failed(query.lastError().text());
    // Read whole before any row is written.
    QList<QPair<qint64, Fields>> writes;
    while (query.next()) {
        const QString nextAction = query.value(3).toString();
        const QString nextDays = query.value(4).toString();
        // The values are compared as text, so a row whose next level is gone compares against the
        // empty texts of the outer join and gets cleared.
        if (query.value(1).toString() != nextAction || query.value(2).toString() != nextDays)
            writes.append({query.value(0).toLongLong(),
                           {{QStringLiteral("PNextAct"), nextAction}, {QStringLiteral("NextLvlDays"), nextDays}}});
    }
    if (query.lastError().isValid())
        return failed(query.lastError().text());
    // The result is released before the writes use the connection.
    query.finish();
    if (const Result written = writeDesignFollowed(writes, changed); !written.ok())
        return written;
    QString error;
    // The procedure runs even when no row changed.
    if (!m_engine || !m_engine->computeDis(m_db, m_today ? m_today() : QString(), &error))
        return failed(m_engine ? error : QStringLiteral("no engine for the day-count procedure"));
    return {};
}

Enrolments::Result Enrolments::writeDesignFollowed(const QList<QPair<qint64, Fields>>& writes, QList<qint64>* changed)
{
    // One run for the whole design change, each enrolment's step recorded beside it.
    const auto hold = holdRun();
    // Batch mode is turned on, or left on when a caller's batch already set it, and the guard
    // restores it; only the call that turned it on clears the cache.
    const bool batch = m_batch;
    m_batch = true;
    const auto release = qScopeGuard([this, batch] {
        m_batch = batch;
        if (!batch)
            m_prepared.clear();
    });
    for (const auto& write : writes) {
        Enrolment before;
        QString error;
        if (!read(write.first, &before, &error)) {
            if (!error.isEmpty())
                return failed(error);
            continue; // removed meanwhile: nothing to follow
        }
        const Result recorded = writeRecorded(write.first, write.second, before, workhistory::Kind::Design);
        // A row that changed between the read and the write is left out without a message.
        if (recorded.status == Status::NotFound)
            continue;
        if (!recorded.ok())
            return recorded;
        // A key appears only once in changed, however many calls add it.
        if (changed && !changed->contains(write.first))
            changed->append(write.first);
    }
    return {};
}

namespace {
const QString kAfterLevelStatement = QStringLiteral(
    "SELECT ProID, PCurLevel FROM P_Work WHERE ProName = ? AND PCurLevel > ? AND ") + kOpenCondition;
const QString kDueShiftStatement = QStringLiteral(
    "SELECT PCurLevel, NextLvlDate FROM P_Work WHERE ProName = ? AND PCurLevel IN (?, ?) AND ") + kOpenCondition;
const QString kLevelDaysStatement =
    QStringLiteral("SELECT PLevel, PDays FROM P_ProtocolDesign WHERE ProName = ? AND PLevel BETWEEN ? AND ?");
} // namespace

// Every open enrolment above the level moves down by one: with level 3 given, a cow on level 5
// goes to 4, while one on level 3 stays.
Enrolments::Result Enrolments::followLevelsDown(const QString& proName, int level, QList<qint64>* changed)
{
    QList<QPair<qint64, Fields>> writes;
    QString error;
    if (!eachRow(m_db, kAfterLevelStatement, {proName, level}, [&](const QSqlQuery& query) {
            writes.append({query.value(0).toLongLong(),
                           {{QStringLiteral("PCurLevel"), query.value(1).toInt() - 1}}});
        }, &error))
        return failed(error);
    // The moves are written with history, under the caller's transaction.
    return writeDesignFollowed(writes, changed);
}

// Counts, without writing anything, how many due dates a change of the level's days to days would
// move, and how many of those would become overdue as of today.
bool Enrolments::dueShift(const QString& proName, int level, int days, DueShift* shift, QString* error) const
{
    *shift = {};
    // The due date of an enrolment counts from the start of its level by the days between its
    // level and the next: a level's days move the dates of the level before it and its own.
    QHash<int, int> design;
    // Example: for level 3, the design days of levels 2 to 4 are read.
    if (!eachRow(m_db, kLevelDaysStatement, {proName, level - 1, level + 1}, [&](const QSqlQuery& query) {
            design.insert(query.value(0).toInt(), query.value(1).toInt());
        }, error))
        return false;
    // A level that the design lacks moves nothing.
    if (!design.contains(level))
        return true;
    // Example: level 3 has 10 days and the new value is 14, so by is 4; an enrolment on level 2
    // moves four days later and one on level 3 four days earlier.
    const int by = days - design.value(level);
    if (by == 0)
        return true;
    const QString today = m_today ? m_today() : QString();
    return eachRow(m_db, kDueShiftStatement, {proName, level - 1, level}, [&](const QSqlQuery& query) {
        const int on = query.value(0).toInt();
        const QString due = query.value(1).toString().trimmed();
        // Only an enrolment with a date whose next level the design has moves.
        if (due.isEmpty() || !design.contains(on + 1))
            return;
        // A due date that solar::addDays cannot move is not counted.
        const std::optional<QString> moved = solar::addDays(due, on == level ? -by : by);
        if (!moved)
            return;
        ++shift->moved;
        // A date counts as overdue only when the move takes it from not yet past to before today.
        if (dateBefore(*moved, today) && !dateBefore(due, today))
            ++shift->overdue;
    }, error);
}

void Enrolments::designFollowed(const QList<qint64>& keys)
{
    // The caller committed: the next change starts a run of its own.
    m_runId = 0;
    m_runSaved = false;
    // Each key is announced, then a single changed is emitted for the whole design change.
    for (const qint64 key : keys)
        emit written(key);
    emit changed();
}

// ---------------------------------------------------------------- the history

void Enrolments::setActingUser(const QString& name) { m_actingUser = name; }

QString Enrolments::actingUser() const { return m_actingUser; }

// Counts a hold on the run while the guard lives; on release the hold drops, and settleRun decides
// whether the run number survives.
QScopeGuard<std::function<void()>> Enrolments::holdRun()
{
    ++m_runHold;
    return qScopeGuard(std::function<void()>([this] {
        --m_runHold;
        settleRun();
    }));
}

// A run number that no commit has saved is dropped, so the next change reads a fresh one from the
// history. With no hold and no run open, even a saved number is dropped and the run ends.
void Enrolments::settleRun()
{
    if (!m_runSaved)
        m_runId = 0;
    if (m_runHold == 0 && m_runDepth == 0) {
        m_runId = 0;
        m_runSaved = false;
    }
}

// Writes only while the row equals before, then reads it back, so the history keeps what the
// database stored.
Enrolments::Result Enrolments::writeRecorded(qint64 proId, const Fields& fields, const Enrolment& before,
                                             workhistory::Kind kind)
{
    const Result written = writeFields(proId, fields, &before);
    if (!written.ok())
        return written;
    Enrolment after;
    QString error;
    if (!read(proId, &after, &error))
        return failed(error);
    return recordChange(proId, kind, &before, &after);
}

Enrolments::Result Enrolments::recordChange(qint64 proId, workhistory::Kind kind, const Enrolment* before,
                                            const Enrolment* after)
{
    // The first change of a run takes the next run number from the history with a statement built
    // for the engine; later changes in the same run reuse it.
    if (m_runId == 0) {
        QSqlQuery next = prepared(workhistory::nextRunStatement(m_engine));
        QString error;
        if (!onFirstRow(next, QString(), &error))
            return failed(error.isEmpty() ? QStringLiteral("no run number in P_WorkHistory") : error);
        m_runId = next.value(0).toLongLong();
        next.finish();
        // The number is not saved until a commit, so after a rollback later changes do not keep
        // it.
        m_runSaved = false;
    }
    QSqlQuery query = prepared(workhistory::insertStatement());
    // The serial comes from the after side, or from the before side when there is no after.
    const QString serial = after ? after->serial : before ? before->serial : QString();
    const QString user = m_actingUser.isEmpty() ? m_systemUser : m_actingUser;
    // The date comes from appclock::today and the time from the system clock.
    const QDateTime now(appclock::today(), QTime::currentTime());
    int bound = 0;
    // Bound in the insert's order: run, the undone run or a typed NULL, key, serial, the kind's
    // code, moment, user, machine.
    for (const QVariant& value : {QVariant(m_runId), m_undoOf ? QVariant(m_undoOf) : QVariant(QMetaType(QMetaType::LongLong)),
                                  QVariant(proId), QVariant(serial), QVariant(workhistory::code(kind)),
                                  QVariant(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), QVariant(user),
                                  QVariant(m_machine)})
        query.bindValue(bound++, value);
    const qsizetype columns = workhistory::columns().size();
    // Then come before and after, each as the history's columns or as the same number of NULL
    // texts, so the number of placeholders does not depend on which sides exist.
    for (const Enrolment* side : {before, after}) {
        if (side) {
            for (const QVariant& value : workhistory::valuesOf(*side))
                query.bindValue(bound++, value);
        } else {
            for (qsizetype i = 0; i < columns; ++i)
                query.bindValue(bound++, QVariant(QMetaType(QMetaType::QString)));
        }
    }
    if (!query.exec())
        return failed(query.lastError().text());
    return {Status::Done, QString(), proId};
}

bool Enrolments::cowEnrolments(const QString& serial, QList<Enrolment>* enrolments, QString* error) const
{
    enrolments->clear();
    QString statement = readStatement();
    // readStatement with its key condition swapped: every enrolment of the serial, in order of
    // key.
    statement.replace(QStringLiteral("ProID = ?"), QStringLiteral("Serial = ? ORDER BY ProID"));
    return eachRow(m_db, statement, {serial}, [&](const QSqlQuery& query) { enrolments->append(enrolmentAt(query)); },
                   error);
}

bool Enrolments::cowHistory(const QString& serial, QList<workhistory::Step>* steps, QString* error) const
{
    steps->clear();
    return eachRow(m_db, workhistory::cowStatement(), {serial},
                   [&](const QSqlQuery& query) { steps->append(workhistory::stepAt(query)); }, error);
}

bool Enrolments::recentRuns(int count, QList<workhistory::Run>* runs, QString* error) const
{
    runs->clear();
    qint64 last = 0;
    // With an empty history, last stays 0.
    if (!eachRow(m_db, workhistory::lastRunStatement(), {}, [&](const QSqlQuery& query) { last = query.value(0).toLongLong(); },
                 error))
        return false;
    // The runs statement is bound to last minus count: with last at 120 and count 20, it binds
    // 100.
    return eachRow(m_db, workhistory::runsStatement(), {last - count}, [&](const QSqlQuery& query) {
        workhistory::Run run;
        run.runId = query.value(0).toLongLong();
        run.undoOf = query.value(1).toLongLong();
        run.kind = workhistory::kindOf(query.value(2).toString());
        run.changedAt = query.value(3).toString();
        run.cows = query.value(4).toInt();
        run.user = query.value(5).toString();
        run.machine = query.value(6).toString();
        runs->append(run);
    }, error);
}

bool Enrolments::runChanges(qint64 runId, QList<workhistory::RunChange>* changes, QString* error) const
{
    changes->clear();
    QHash<qint64, qsizetype> at;
    // Body follows the step's fixed columns and the two sides: 9 plus twice the number of history
    // columns.
    const int bodyColumn = 9 + 2 * int(workhistory::columns().size());
    return eachRow(m_db, workhistory::runStatement(), {runId}, [&](const QSqlQuery& query) {
        const workhistory::Step step = workhistory::stepAt(query);
        auto found = at.constFind(step.proId);
        // The first step of a key in the run gives the before side, and every later step
        // overwrites the after side, so a key changed twice spans the whole run; keys keep the
        // order in which they first appear.
        if (found == at.constEnd()) {
            workhistory::RunChange change;
            change.proId = step.proId;
            change.serial = step.serial;
            change.hadBefore = step.hadBefore;
            change.before = step.before;
            found = at.insert(step.proId, changes->size());
            changes->append(change);
        }
        workhistory::RunChange& change = (*changes)[*found];
        change.body = query.value(bodyColumn).toString();
        change.lastHistId = step.histId;
        change.hasAfter = step.hasAfter;
        change.after = step.after;
    }, error);
}

// Names who changed the enrolment after histId, from the history's next row; the result is
// kChangedOutside when no row explains the change or the query fails.
QString Enrolments::changedSince(qint64 proId, qint64 histId) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(workhistory::laterStatement());
    query.addBindValue(proId);
    query.addBindValue(histId);
    if (query.exec() && query.next())
        return kChangedSinceBy.arg(query.value(0).toString() + QStringLiteral(" (") + query.value(2).toString() + u')',
                                   workhistory::moment(query.value(1).toString()));
    return kChangedOutside;
}

QList<Enrolments::Result> Enrolments::undoEach(qint64 runId, const QList<workhistory::RunChange>& changes)
{
    // Every history row written during the undo points to the run being undone; the guard clears
    // this however undoEach returns.
    m_undoOf = runId;
    const auto forget = qScopeGuard([this] { m_undoOf = 0; });
    return changeEach(
        changes.size(), [&](qsizetype i, StepCache*) { return undoIn(runId, changes.at(i)); },
        [&](qsizetype i) {
            // Done alone, each undo gets its own hold, transaction and finish.
            const auto hold = holdRun();
            Transaction transaction(m_db);
            if (!transaction.isOpen())
                return failed(transaction.error());
            const Result result = undoIn(runId, changes.at(i));
            return result.ok() ? finishChange(transaction, changes.at(i).proId) : result;
        });
}

Enrolments::Result Enrolments::undoIn(qint64 runId, const workhistory::RunChange& change)
{
    Q_UNUSED(runId);
    const qint64 proId = change.proId;
    // A change with neither side has nothing to take back.
    if (!change.hadBefore && !change.hasAfter)
        return {Status::Done, QString(), proId};
    // Taking an exit or a removal back opens the enrolment again: not while its cow has another.
    const bool reopens = change.hadBefore && change.before.isOpen() && (!change.hasAfter || !change.after.isOpen());
    QString statement;
    QVariantList values;
    const QVariantList beforeValues = change.hadBefore ? workhistory::valuesOf(change.before) : QVariantList();
    workhistory::Kind kind = workhistory::Kind::Restore;
    // With both sides, the row is put back to before, but only while it still equals after.
    if (change.hasAfter && change.hadBefore) {
        statement = workhistory::restoreStatement();
        values = beforeValues;
        values << proId << workhistory::text(change.after.serial) << workhistory::valuesOf(change.after);
    } else if (change.hasAfter) {
        kind = workhistory::Kind::Remove;
        statement = workhistory::removeStatement();
        values << proId << workhistory::text(change.after.serial) << workhistory::valuesOf(change.after);
    } else {
        // With only a before side, the run removed the enrolment, so the undo inserts it again
        // under its old key.
        kind = workhistory::Kind::Return;
        statement = workhistory::returnStatement();
        values << proId << workhistory::text(change.before.serial) << beforeValues << proId;
    }
    // A reopening is written only while the cow has no other open enrolment.
    if (reopens) {
        statement += QStringLiteral(" AND ") + workhistory::noOtherOpenCondition();
        values << workhistory::text(change.before.serial) << proId;
    }
    // Inserting with a given key may need the engine's permission; it is asked for only for a
    // return and withdrawn after the statement.
    const QString keyed = kind == workhistory::Kind::Return && m_engine ? m_engine->keyedInsertStatement(true) : QString();
    if (!keyed.isEmpty() && !QSqlQuery(m_db).exec(keyed))
        return failed(m_db.lastError().text());
    QSqlQuery query = prepared(statement);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    const bool ran = query.exec();
    // The error text is read before the permission is withdrawn by another statement.
    const QString error = query.lastError().text();
    const int rows = ran ? query.numRowsAffected() : 0;
    if (!keyed.isEmpty())
        QSqlQuery(m_db).exec(m_engine->keyedInsertStatement(false));
    if (!ran)
        return failed(error);
    if (rows == 0) {
        // Left alone: changed since, or, still as the run left it, its cow has an open enrolment.
        Enrolment stored;
        QString readError;
        const bool exists = read(proId, &stored, &readError);
        if (!readError.isEmpty())
            return failed(readError);
        // "As left" means the stored row equals the run's after side, or, for an entry the run
        // removed, is still absent; in that case only the other open enrolment can have stopped
        // the undo.
        const bool asLeft = change.hasAfter ? exists && sameColumns(stored, change.after) : !exists;
        if (reopens && asLeft)
            return {Status::Refused, kAlreadyOpen, proId};
        return {Status::Changed, changedSince(proId, change.lastHistId), proId};
    }
    // The history records the undo with the sides swapped: the run's after side is this change's
    // before.
    return recordChange(proId, kind, change.hasAfter ? &change.after : nullptr,
                        change.hadBefore ? &change.before : nullptr);
}

// ---------------------------------------------------------------- corrections

QString Enrolments::correctionConflict(const Enrolment& enrolment, const Correction& correction)
{
    // Example: an open enrolment has its entry and start dates checked, a closed one its exit date
    // as well; each must be complete and a valid solar date.
    QStringList dates{correction.inDate, correction.startDate};
    if (!enrolment.isOpen())
        dates.append(correction.outDate);
    for (const QString& date : dates)
        if (!isComplete(date) || solar::check(date) != solar::Failure::None)
            return kDateIncomplete + date;
    // The level cannot start before the entry into the protocol.
    if (dateBefore(correction.startDate, correction.inDate))
        return kStartBeforeEntry;
    // For a closed enrolment, the exit cannot come before the corrected start.
    if (!enrolment.isOpen()) {
        Enrolment corrected = enrolment;
        corrected.startCurActDate = correction.startDate;
        return startConflict(corrected, correction.outDate, Change::Exit);
    }
    return QString();
}

// Unlike an advance, a correction reads the row first and refuses any difference from seen before
// it writes.
Enrolments::Result Enrolments::correct(qint64 proId, const Correction& correction, const Enrolment& seen)
{
    const auto hold = holdRun();
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    Enrolment before;
    QString error;
    if (!read(proId, &before, &error))
        return error.isEmpty() ? Result{Status::Changed, kGoneMeanwhile, proId} : failed(error);
    if (!sameColumns(before, seen))
        return {Status::Changed, kChangedMeanwhile, proId};
    const QString conflict = correctionConflict(before, correction);
    if (!conflict.isEmpty())
        return {Status::Refused, conflict, proId};
    // Exit date and reason are written only for a closed enrolment.
    Fields fields{{QStringLiteral("PInDate"), correction.inDate},
                  {QStringLiteral("StartCurActDate"), correction.startDate},
                  {QStringLiteral("PDoc"), correction.doctor}};
    if (!before.isOpen())
        fields << Fields{{QStringLiteral("POutDate"), correction.outDate},
                         {QStringLiteral("POutResone"), correction.outReason}};
    const Result recorded = writeRecorded(proId, fields, before, workhistory::Kind::Correct);
    // A row changed between the read and the write is reported as changed meanwhile.
    if (recorded.status == Status::NotFound)
        return {Status::Changed, kChangedMeanwhile, proId};
    return recorded.ok() ? finishChange(transaction, proId) : recorded;
}

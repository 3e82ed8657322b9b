#pragma once

#include "services/SqlText.h"

#include <QObject>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QVariant>

#include <functional>

class Engine;
namespace workhistory {
enum class Kind;
struct Step;
struct Run;
struct RunChange;
} // namespace workhistory

// One enrolment's values as the table P_Work holds them.
struct Enrolment
{
    qint64 proId = 0;
    QString proName;
    QString serial;
    int level = 0;
    QString inDate;
    QString doctor;
    QString startCurActDate;
    QString lastAction;
    QString nextAction;
    QString nextLevelDays;
    QString nextLevelDate;
    QString outDate;
    QString outReason;

    // Open while the exit date is missing or blank.
    bool isOpen() const { return outDate.trimmed().isEmpty(); }
};

// What a protocol's design says about a level and the one after it.
struct LevelStep
{
    bool found = false;    // the level exists (for the next-level lookup: and the one after it)
    int level = 0;         // the level the enrolment stands on after the step
    QString days;          // PDays of that level
    QString action;        // its action
    QString nextAction;    // the action of the level after it; empty at the protocol's end
    QString nextDays;      // PDays of the level after it
    QString error;         // the engine's reason when the lookup failed
};

// An enrolment as the work list shows it, with the body number of its cow.
struct ListedEnrolment
{
    Enrolment enrolment;
    QString body;
};

// A cow of the herd as the register gives it for an entry.
struct CowFacts
{
    QString serial;
    QString parity; // the lactation number as text; "0" for a heifer
    QString sex;
};

// Every change of the farm's enrolments goes through here: entering a cow, advancing an
// enrolment by one level, taking it out, and the plain field changes of the group runs. Each
// change names the enrolment by its key ProID, is checked against the database as it is at that
// moment (not against a grid's rows), is written in one transaction together with the day-count
// recomputation, and answers what happened with the database's own reason. After a change the
// work list is told to read its rows anew.
class Enrolments final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Enrolments)

public:
    enum class Status
    {
        Done,
        NotFound, // no enrolment with that key (removed elsewhere)
        Refused,  // a rule of the herd says no; the reason is the system's message
        Changed,  // not as the caller saw it: closed, removed or moved on since; the reason says which
        Failed    // the database refused; the reason is its own
    };
    struct Result
    {
        Status status = Status::Done;
        QString reason;
        qint64 proId = 0;
        bool ok() const { return status == Status::Done; }
    };
    using Fields = QList<QPair<QString, QVariant>>;

    // today gives today's solar date for the day-count procedure.
    Enrolments(const QSqlDatabase& db, Engine* engine, std::function<QString()> today,
               QObject* parent = nullptr);
    ~Enrolments() override;

    // The SQL texts of the lookups, as the trace file shows them, texts quoted for the engine.
    QString entryLevelStatement(const QString& proName, const QString& level) const;
    QString nextLevelStatement(const QString& proName, int currentLevel) const;
    QString openEnrolmentStatement(const QString& body) const;
    QString openCountStatement(const QString& serial) const;
    QString cowStatement(const QString& body) const;
    // The prepared statements of reading, storing and changing an enrolment (values bound as ?).
    static QString readStatement();
    static QString insertStatement();
    // The work list's row of one enrolment, whatever the list's filter.
    static QString viewRowStatement();
    // Sets the columns of the row with the key, when the condition (a fixed text of ours) holds.
    static QString updateStatement(const QStringList& columns, const QString& condition);
    QString levelActionStatement(const QString& proName, int level) const;

    // A body number as it is searched: zero-filled on the left to five characters.
    static QString paddedBody(const QString& typed);
    // A level typed by the user: a whole number (blanks around it and Persian digits allowed);
    // false for anything else, which is then no level of any protocol.
    static bool levelNumber(const QString& typed, int* level);
    // The refusal for a level that the protocol lacks, quoting the level as typed.
    static QString levelMissing(const QString& typed);
    // The refusal for an entry at the protocol's last level, which nothing follows.
    static QString lastLevelRefused(const QString& typed);

    // The rules of an entry, before anything is written. Each answers Done, Refused with the
    // system's message, or Failed with the engine's reason.
    // The body: the cow with that body number (zero-filled here) is in the herd, female or a
    // female freemartin, and has no open enrolment; its facts in *cow.
    Result checkCow(const QString& body, CowFacts* cow) const;
    // The action of a level of the protocol, in *action; refused for the last level, on which a
    // cow would stand with nothing due.
    Result levelAction(const QString& proName, const QString& level, QString* action) const;
    // The cow's open enrolments; -1, with the engine's reason, when they cannot be counted.
    int openEnrolmentCount(const QString& serial, QString* error = nullptr) const;

    // The date rules of an advance and an exit. The dates are compared as texts in their
    // complete solar form, which orders them; equal dates pass, and a missing date of the
    // enrolment raises nothing.
    enum class Change { Advance, Exit };
    // The message when the date lies before the start of the enrolment's current level; empty
    // when it does not.
    static QString startConflict(const Enrolment& enrolment, const QString& date, Change change);
    // The question to ask before an advance dated before the next level falls due; empty when
    // the date is not before it.
    static QString dueQuestion(const Enrolment& enrolment, const QString& date);
    // What is logged when that question was not answered yes: the question without its ask.
    static QString dueDeclined(const Enrolment& enrolment, const QString& date);
    // What a run that comes to a closed enrolment says: it is left as it is.
    static QString alreadyClosed();
    // Whether the first solar date lies before the second; never before a blank one.
    static bool dateBefore(const QString& date, const QString& reference);

    // Reading.
    bool read(qint64 proId, Enrolment* enrolment, QString* error = nullptr) const;
    // The open enrolment of a body number (zero-filled here), read by its key, and its row of the
    // work list's view whatever the list's filter: Done with the key, Refused with the system's
    // message when the cow has none, or Failed.
    Result findOpen(const QString& body, Enrolment* enrolment, QSqlRecord* viewRow = nullptr) const;
    // The enrolments with the keys as the work list's view shows them, whatever its filter, by
    // key; a key without a row is left out. False with the engine's reason.
    bool readEach(const QList<qint64>& keys, QHash<qint64, ListedEnrolment>* rows, QString* error = nullptr) const;
    static QString readEachStatement(int keys);
    // The enrolment's row of the work list's view, found by its key whatever the list's filter;
    // false with the engine's reason, or with an empty reason when there is no such row.
    bool readView(qint64 proId, QSqlRecord* row, QString* error = nullptr) const;
    // The key of the first open enrolment of the cow with that (zero-filled) body number; null
    // when there is none.
    QVariant openEnrolmentOf(const QString& body) const;
    bool hasOpenEnrolment(const QString& serial) const;
    // The serial of the cow with that (zero-filled) body number, whatever its state in the herd;
    // empty when there is none. False with the engine's reason.
    bool serialOf(const QString& body, QString* serial, QString* error) const;
    // The level itself and the one after it.
    LevelStep entryLevel(const QString& proName, const QString& level) const;
    // The step from the current level: found only when the next two levels exist.
    LevelStep nextLevel(const QString& proName, int currentLevel) const;

    // Changes. A typed protocol name, doctor and exit reason are read in the farm's letters
    // (typedtext::farmLetters) here, for the look-ups as for the writes.
    // Stores a new open enrolment at the level (typed as in levelNumber; never the protocol's last
    // level) with the level's action,
    // the next level's action and the level's own days, and runs the day-count procedure; the
    // cow and the level are checked again inside the transaction.
    Result enter(const QString& proName, const QString& serial, const QString& level, const QString& inDate,
                 const QString& doctor);
    // Moves an open enrolment one level on, starting the new level on the given date (complete
    // solar form), which must not lie before the current level's start. With seen, the
    // enrolment as its caller read it and checked it: when it has been closed, removed or moved
    // on since, nothing is written and the answer says so.
    Result advance(qint64 proId, const QString& date, const Enrolment* seen = nullptr);
    // Closes an open enrolment on the date (complete solar form, not before the current level's
    // start) for the reason; seen as for advance.
    Result takeOut(qint64 proId, const QString& date, const QString& reason, const Enrolment* seen = nullptr);
    // A batch of advances or exits, as the single calls with seen make them, written in one
    // transaction: one answer per enrolment, in order. Each enrolment is changed whole or not at
    // all. When the database fails on one of them, the batch is undone and each change is made
    // on its own, so that only that enrolment fails.
    QList<Result> advanceEach(const QList<Enrolment>& seen, const QString& date);
    QList<Result> takeOutEach(const QList<Enrolment>& seen, const QString& date, const QString& reason);
    // Writes the named columns of P_Work (not the key) for one enrolment.
    Result update(qint64 proId, const Fields& fields);

    // A run of many changes: the day counts are recomputed and the list read anew once, at its
    // end, instead of after every change.
    void beginRun();
    Result endRun();
    bool inRun() const { return m_runDepth > 0; }

    // The day-count procedure with today's date, on its own.
    Result recompute();

    // ---- Following a protocol's design (called by the level store) ----
    // The open enrolments of the protocol that stand on the level; -1, with the engine's reason,
    // when they cannot be counted.
    int openOnLevel(const QString& proName, int level, QString* error = nullptr) const;
    // The same for the levels after the level.
    int openAfterLevel(const QString& proName, int level, QString* error = nullptr) const;
    // Inside the caller's open transaction on this connection, after a change of the protocol's
    // levels: each open enrolment of the protocol takes its next action and next day count
    // (PNextAct, NextLvlDays) from the level after its current one as the design now stands,
    // empty when there is none, and the day-count procedure runs. Closed enrolments are left as
    // they are; nothing is committed. The keys written go to *changed; once the caller has
    // committed, designFollowed(keys) tells the lists.
    Result followDesign(const QString& proName, QList<qint64>* changed = nullptr);
    // Inside the caller's open transaction, once the protocol's level has been taken out of its
    // sequence and the levels after it moved down by one: the open enrolments on those levels
    // move down with them (each keeps its place, its action and its start), recorded. The keys
    // written go to *changed.
    Result followLevelsDown(const QString& proName, int level, QList<qint64>* changed = nullptr);
    void designFollowed(const QList<qint64>& keys);
    // What a new day count of a level does to the open enrolments of the protocol: how many due
    // dates move (those on the level before it and on the level itself) and how many of them
    // fall before today by it. False with the engine's reason.
    struct DueShift
    {
        int moved = 0;
        int overdue = 0;
    };
    bool dueShift(const QString& proName, int level, int days, DueShift* shift, QString* error) const;
    // ---- end of following a protocol's design ----
    // Who makes the changes that follow, recorded with them; empty for the computer's user.
    void setActingUser(const QString& name);
    QString actingUser() const;
    // Whether a look-up fails when its statement cannot be written to the trace file first (as
    // the desktop's do); a server that must answer whatever its disk does turns it off.
    void setStatementTraceRequired(bool required) { m_traceRequired = required; }

    // The history (P_WorkHistory). Every change above writes its rows in its own transaction,
    // one per enrolment changed, under the number of its run: a single change is a run of its
    // own, and everything between beginRun and endRun (a group run, a group entry, an undo) is
    // one run. False with the engine's reason when it cannot be read.
    // The cow's enrolments as they are now, by key.
    bool cowEnrolments(const QString& serial, QList<Enrolment>* enrolments, QString* error) const;
    // Every row of the cow's enrolments, oldest first.
    bool cowHistory(const QString& serial, QList<workhistory::Step>* steps, QString* error) const;
    // The latest runs, newest first; a run's number, 0 for none.
    bool recentRuns(int count, QList<workhistory::Run>* runs, QString* error) const;
    // What a run did to each enrolment it changed, in the order it first changed them.
    bool runChanges(qint64 runId, QList<workhistory::RunChange>* changes, QString* error) const;
    // Takes back a batch of a run's changes in one transaction (within a run of its own: begin
    // and end it around the batches): an enrolment still as the run left it gets its columns
    // back, one the run entered is removed, one it removed comes back. An enrolment changed
    // since answers Changed with who changed it; one whose return would give its cow a second
    // open enrolment answers Refused. One answer per change, in order; a failure of the
    // database undoes the batch and each is then taken back on its own, as advanceEach does.
    QList<Result> undoEach(qint64 runId, const QList<workhistory::RunChange>& changes);

    // A correction of an enrolment's dates, doctor and, once it is closed, its exit.
    struct Correction
    {
        QString inDate;
        QString startDate; // of the current level
        QString doctor;
        QString outDate;   // of a closed enrolment; ignored for an open one
        QString outReason;
    };
    // The date rules of a correction: complete solar dates, the level not started before the
    // entry, the exit not before the level's start. The message, or empty when they hold.
    static QString correctionConflict(const Enrolment& enrolment, const Correction& correction);
    // Writes the correction over the enrolment as seen (refused when changed since), records it
    // as such and runs the day-count procedure.
    Result correct(qint64 proId, const Correction& correction, const Enrolment& seen);

signals:
    // An enrolment was written: rows read before it may be stale.
    void written(qint64 proId);
    // A change (or a run) has ended: the lists are to be read anew.
    void changed();

private:
    // The next-level steps looked up within one transaction, by protocol and current level.
    using StepCache = QHash<QPair<QString, int>, LevelStep>;

    Result finishChange(class Transaction& transaction, qint64 proId);
    // Runs the day counts (outside a run) and commits; the keys are those written.
    Result finishChanges(class Transaction& transaction, const QList<qint64>& keys);
    // The changes inside a transaction that the caller holds; nothing is committed.
    Result advanceIn(qint64 proId, const QString& date, const Enrolment* seen, StepCache* steps);
    Result takeOutIn(qint64 proId, const QString& date, const QString& reason, const Enrolment* seen);
    // The batch pattern of advanceEach, over count changes: inBatch(i) makes the i-th inside the
    // batch's transaction, alone(i) in a transaction of its own.
    QList<Result> changeEach(qsizetype count, const std::function<Result(qsizetype, StepCache*)>& inBatch,
                             const std::function<Result(qsizetype)>& alone);
    // The enrolment as it is inside the change's transaction: open, unchanged since the caller
    // saw it (when it did), and the change's date not before the current level's start;
    // otherwise the refusal that ends the change.
    Result readForChange(qint64 proId, const Enrolment* seen, Change change, const QString& date,
                         Enrolment* enrolment) const;
    Result failed(const QString& reason) const;
    // Sets the fields of the enrolment while it holds exactly the columns of before (and, for an
    // advance, the next level's due date it was asked about); NotFound when it does not.
    Result writeFields(qint64 proId, const Fields& fields, const Enrolment* before, const QString* nextLevelDate = nullptr);
    // The fields written over the enrolment as it was read (NotFound when it no longer is) and the
    // step recorded in the history with the values before and after.
    Result writeRecorded(qint64 proId, const Fields& fields, const Enrolment& before, workhistory::Kind kind);
    // The history row of one enrolment's change, in the transaction the caller holds, under the
    // current run's number (taken with the first row of a run). Every write path records its
    // change here; a row that cannot be written fails the change.
    Result recordChange(qint64 proId, workhistory::Kind kind, const Enrolment* before, const Enrolment* after);
    // Holds the run's number over a change made of several transactions.
    [[nodiscard]] QScopeGuard<std::function<void()>> holdRun();
    // A run's number that no commit has saved is not used again; one outside any run is let go.
    void settleRun();
    Result undoIn(qint64 runId, const workhistory::RunChange& change);
    // Who changed the enrolment after the history row: "changed since by ..." for the undo.
    QString changedSince(qint64 proId, qint64 histId) const;
    bool isColumn(const QString& name) const;
    // Done when the protocol has a level after the given one; refused with the last-level message
    // (naming the level as typed) when it has none; failed with the engine's reason.
    Result hasNextLevel(const QString& proName, int level, const QString& typed) const;
    // Writes each enrolment's fields over it as read, recorded as a design change, with the
    // statements prepared once; the keys written go to *changed.
    Result writeDesignFollowed(const QList<QPair<qint64, Fields>>& writes, QList<qint64>* changed);
    // The statement prepared; within a batch, prepared once and kept until the batch ends.
    QSqlQuery prepared(const QString& statement) const;
    QString quoted(const QString& value) const { return sqltext::quoted(value, m_literals); }

    QSqlDatabase m_db;
    Engine* m_engine;
    sqltext::TextLiterals m_literals;
    std::function<QString()> m_today;
    mutable QSqlRecord m_columns; // P_Work's columns
    bool m_batch = false;
    mutable QHash<QString, QSqlQuery> m_prepared;
    int m_runDepth = 0;
    bool m_runWrote = false;
    int m_runHold = 0;
    qint64 m_runId = 0;     // the number of the run being written; 0 before its first row
    bool m_runSaved = false; // a commit has saved rows under m_runId
    qint64 m_undoOf = 0;    // the run an undo takes back, while it is written
    QString m_actingUser;
    bool m_traceRequired = true;
    QString m_systemUser;
    QString m_machine;
};

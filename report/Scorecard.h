#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The veterinarian's scorecard of the protocols: whether their steps are done on the day they
// fall due, by whom, and how the enrolments end (with the pregnancies that followed them). Read
// from the history of the enrolments (P_WorkHistory), the enrolments (P_Work) and the work
// list's view of the suite's cow figures (P_vWork). No widget: the window shows what this reads.
//
// A step is the move of an enrolment from one level to the next: an advance, or a group run's
// change that raised the level by one. It falls due on the next-level date the enrolment carried
// when the step was done (the start of its level, moved on by the recorded day of the next level
// less the design's day of its own level, as the day count computes it), or carries now when the
// step is not done. A step that an undo took back (and no later undo put back) is not done; a
// correction of the new level's start moves the day it was done.
namespace scorecard {

// What is asked: the period (complete solar dates, both days included), one protocol or all
// (empty), one person or all (empty), today, and the days after an exit within which an
// insemination that led to pregnancy still counts for the enrolment.
struct Query
{
    QString from;
    QString to;
    QString protocol;
    QString person;
    QString today;
    int conceptionDays = 10;

    // Whether a row of that protocol, or by that person, is asked for (empty asks for all).
    bool takesProtocol(const QString& name) const { return protocol.isEmpty() || name == protocol; }
    bool takesPerson(const QString& name) const { return person.isEmpty() || name == person; }
};

inline constexpr int kConceptionDays = 10;

// Every number with the enrolments it counts (their ProID), so that each can be shown.
struct Count
{
    int n = 0;
    QList<qint64> keys;
    void add(qint64 key)
    {
        ++n;
        keys.append(key);
    }
};

// The steps that fell due: done on the day, before it, after it (with the days late), and not
// done while the enrolment is open and the day is past.
struct Timing
{
    Count due;
    Count onDay;
    Count early;
    Count late;
    Count notDone;
    qint64 lateDays = 0; // summed over the late steps
    int mostLate = 0;
    // The mean days late over the late steps; 0 without one.
    double meanLate() const { return late.n ? double(lateDays) / late.n : 0.0; }
    // The share of the steps due that were done on their day, in percent; -1 with none due.
    double onTimeShare() const { return due.n ? 100.0 * onDay.n / due.n : -1.0; }
};

// A protocol's line (level 0: the protocol as a whole) or one of its levels: the level that fell
// due and its action.
struct LevelLine
{
    QString protocol;
    int level = 0;
    QString action;
    Timing timing;
};

// The steps done by one person (as the history names who did them).
struct PersonLine
{
    QString person;
    Timing timing;
};

struct Reason
{
    QString reason;
    Count count;
};

// How a protocol's enrolments that ended in the period ended.
struct OutcomeLine
{
    QString protocol;
    Count ended;
    double medianDays = -1; // days from entry to exit; -1 with none known
    QList<Reason> reasons;  // most frequent first
    Count undone;           // exits dated in the period that an undo took back
    bool insemination = false; // the protocol has a level whose action is an insemination
    Count pregnant;         // with insemination: the cow's pregnancy insemination falls in the rule
    double pregnantShare() const { return ended.n ? 100.0 * pregnant.n / ended.n : -1.0; }
};

struct Card
{
    Query query;
    QList<LevelLine> levels;  // by protocol, each protocol's own line (level 0) first
    QList<PersonLine> people; // by name
    QList<OutcomeLine> outcomes;
    Timing total;
    // The protocols of the lines (those of the design, and any the history names).
    QStringList protocols() const;
};

// The protocols of the design and the people the history names, for the window's choices.
bool choices(const QSqlDatabase& db, QStringList* protocols, QStringList* people, QString* error);

// Reads the scorecard; false with the engine's reason.
bool read(const QSqlDatabase& db, const Query& query, Card* card, QString* error);

// The rule of the pregnancy share in one line, as the window and the printed card state it.
QString conceptionRule(int days);
// Whether an action is an insemination (the protocols that end in one count pregnancies).
bool isInsemination(const QString& action);

// The statements (engine-neutral; values bound in order).
// Design: ProName, PLevel, PDays, PAct.
QString designStatement();
// Steps done whose level started in the bound period (from, to): ProID, protocol, level left,
// its start, the day done (as corrected since), who, the next action.
QString stepsStatement();
// Open enrolments whose next level fell due in the bound period and before the bound today:
// ProID, protocol, level, due date, next action.
QString openStatement();
// Enrolments that ended in the bound period: ProID, protocol, entry, exit, days in treatment,
// reason, the cow's pregnancy insemination date.
QString endedStatement();
// Exits dated in the bound period that an undo took back: ProID, protocol.
QString undoneExitsStatement();
QString peopleStatement();

// The enrolments of a count as a condition over the work list's view.
QString keysCondition(const QList<qint64>& keys);

} // namespace scorecard

#pragma once

#include "services/SqlText.h"

#include <QString>

// How soon an enrolment's next level falls due, for the work list's marks, its counts and the
// coming days' chart. Due dates are complete solar texts and compare as text.
namespace duemarks {

enum class Mark { None, Overdue, Due, Soon, Closed };

// The marks that are counted, in the order the side bar and the legend show them.
inline constexpr Mark kCounted[] = {Mark::Overdue, Mark::Due, Mark::Soon};
// Days after today that still count as soon.
inline constexpr int kSoonDays = 3;

// Today and the last day that counts as soon, as solar texts.
struct Days
{
    QString today;
    QString lastSoon;
    bool isValid() const { return !today.isEmpty() && !lastSoon.isEmpty(); }
};
// The days seen from a complete solar date text; invalid when the text is no date.
Days daysFrom(const QString& today);

// The mark of a row from its next level's date and its exit date.
Mark markOf(const QString& nextLevelDate, const QString& exitDate, const Days& days);

// What stands in the row's leading cell (a shape, so that the mark does not rely on colour) and
// what the legend says of it. The colour under it is the windows' (worklist/MarkColour.h).
QString symbol(Mark mark);
QString caption(Mark mark);

// The condition over the work list's view that picks the open enrolments with a mark (Overdue,
// Due or Soon); empty for the others.
QString condition(Mark mark, const Days& days, sqltext::TextLiterals literals);
// The condition for the open enrolments due on one day, and for those due before it.
QString dueOn(const QString& day, sqltext::TextLiterals literals);
QString dueBefore(const QString& day, sqltext::TextLiterals literals);
// The open enrolments (exit date empty).
QString openCondition();
// The open enrolments due on a day or before it (a date given), not the ones without a date.
QString dueUpTo(const QString& day, sqltext::TextLiterals literals);
// The select list that counts the marked rows, one column per mark of kCounted, and the
// condition that leaves only the rows that can count.
QString countColumns(const Days& days, sqltext::TextLiterals literals);
QString countedRows(const Days& days, sqltext::TextLiterals literals);

} // namespace duemarks

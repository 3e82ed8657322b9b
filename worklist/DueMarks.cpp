/*
 * Decides each enrolment's due mark and writes the same split as SQL conditions over the work
 * list's view. markOf judges one row in memory. condition, dueOn, dueBefore and dueUpTo build
 * parenthesized WHERE text joined to openCondition, so counts, filters and the chart pick the same
 * rows the marks show. All of them rely on a valid Days from daysFrom.
 */
#include "worklist/DueMarks.h"

#include "calendar/SolarDate.h"

#include <QStringList>

namespace duemarks {

namespace {

const QString kNext = QStringLiteral("NextLvlDate");

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString withDate(const QString& comparison, const QString& day, sqltext::TextLiterals literals)
{
    // The "<> ''" step keeps rows with a blank date out: as text '' sorts before every date, so
    // dueBefore would otherwise count them as overdue.
    return u'(' + openCondition() + QStringLiteral(" And ") + kNext + QStringLiteral(" <> '' And ") + kNext +
           comparison + sqltext::quoted(day, literals) + u')';
}

} // namespace

Days daysFrom(const QString& today)
{
    // lastSoon is today plus kSoonDays (3); an unreadable today gives an empty Days, whose isValid
    // is false.
    const auto last = solar::addDays(today, kSoonDays);
    if (!last)
        return {};
    return {today, *last};
}

Mark markOf(const QString& nextLevelDate, const QString& exitDate, const Days& days)
{
    // The exit date is checked first, so a closed enrolment is Closed even when its date has
    // passed.
    if (!isBlank(exitDate))
        return Mark::Closed;
    const QString next = nextLevelDate.trimmed();
    if (next.isEmpty() || !days.isValid())
        return Mark::None;
    // Overdue, Due and Soon are tried in turn against the text dates; a date after lastSoon falls
    // through to None.
    if (next < days.today)
        return Mark::Overdue;
    if (next == days.today)
        return Mark::Due;
    if (next <= days.lastSoon)
        return Mark::Soon;
    return Mark::None;
}

QString symbol(Mark mark)
{
    switch (mark) {
    case Mark::Overdue:
        return QStringLiteral("▲");
    case Mark::Due:
        return QStringLiteral("●");
    case Mark::Soon:
        return QStringLiteral("○");
    case Mark::Closed:
        return QStringLiteral("–");
    case Mark::None:
        break;
    }
    return QString();
}

QString caption(Mark mark)
{
    switch (mark) {
    case Mark::Overdue:
        return QStringLiteral("عقب افتاده");
    case Mark::Due:
        return QStringLiteral("موعد امروز");
    case Mark::Soon:
        return QStringLiteral("تا سه روز آينده");
    case Mark::Closed:
        return QStringLiteral("خارج شده");
    case Mark::None:
        break;
    }
    return QString();
}

QString openCondition()
{
    return QStringLiteral("(POutDate Is Null Or LTrim(RTrim(POutDate)) = '')");
}

QString dueOn(const QString& day, sqltext::TextLiterals literals)
{
    return withDate(QStringLiteral(" = "), day, literals);
}

QString dueBefore(const QString& day, sqltext::TextLiterals literals)
{
    return withDate(QStringLiteral(" < "), day, literals);
}

QString condition(Mark mark, const Days& days, sqltext::TextLiterals literals)
{
    if (!days.isValid())
        return QString();
    switch (mark) {
    case Mark::Overdue:
        return dueBefore(days.today, literals);
    case Mark::Due:
        return dueOn(days.today, literals);
    case Mark::Soon:
        // Soon needs no blank test, because an empty date is never greater than today.
        return u'(' + openCondition() + QStringLiteral(" And ") + kNext + QStringLiteral(" > ") +
               sqltext::quoted(days.today, literals) + QStringLiteral(" And ") + kNext + QStringLiteral(" <= ") +
               sqltext::quoted(days.lastSoon, literals) + u')';
    case Mark::Closed:
    case Mark::None:
        break;
    }
    return QString();
}

} // namespace duemarks

namespace duemarks {

QString dueUpTo(const QString& day, sqltext::TextLiterals literals)
{
    return withDate(QStringLiteral(" <= "), day, literals);
}

QString countColumns(const Days& days, sqltext::TextLiterals literals)
{
    QStringList sums;
    // One SUM(CASE ...) per mark, so the select list has three columns in kCounted's order:
    // Overdue, Due, Soon.
    for (const Mark mark : kCounted)
        sums.append(QStringLiteral("SUM(CASE WHEN ") + condition(mark, days, literals) +
                    QStringLiteral(" THEN 1 ELSE 0 END)"));
    return sums.join(QStringLiteral(", "));
}

QString countedRows(const Days& days, sqltext::TextLiterals literals)
{
    // Every marked row has a date no later than lastSoon, so this narrows the rows read without
    // losing any count.
    return dueUpTo(days.lastSoon, literals);
}

} // namespace duemarks

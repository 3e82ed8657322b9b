/*
 * Turns a scorecard::Card into three Sections of text cells: step timing by protocol and level
 * with a total row, timing by person, and the outcome by protocol with one row under it per exit
 * reason. Every count becomes a link cell that carries the enrolment keys it counts and a word
 * made of the row's name and the column's caption. Other values are plain text cells. share() and
 * days() format percentages and day counts for all three tables, and headingLines() turns the
 * query into the printed heading.
 */
#include "report/ScorecardTable.h"

namespace scorecard {

namespace {

// A plain text cell has no keys and no word, and link stays false.
Cell text(const QString& value)
{
    return Cell{value, {}, {}, false};
}

// A count is always a link cell, even when count.n is 0, so a zero still opens its (empty) set of
// enrolments.
Cell number(const Count& count, const QString& word)
{
    return Cell{QString::number(count.n), count.keys, word, true};
}

// A line with level 0 covers the whole protocol, so only the protocol's name is used; otherwise
// the level's number is appended.
QString levelWord(const LevelLine& line)
{
    return line.level > 0 ? line.protocol + QStringLiteral(" مرحله ") + QString::number(line.level) : line.protocol;
}

// The counts of a timing from "due" on, in the order of the captions.
CellRow timingCells(const Timing& t, const QString& who, bool withNotDone)
{
    // Each word is the row's name, ": " and the column caption, so the work list's filter names
    // both row and column. Mean and most lateness stay blank when nothing was late, which avoids a
    // mean over zero steps. A level row gets 8 cells here (not-done included) after its 3 leading
    // ones, matching 11 captions; a person row gets 7 after its name, matching 8.
    const QString prefix = who + QStringLiteral(": ");
    CellRow row{number(t.due, prefix + QStringLiteral("سررسيد")), number(t.onDay, prefix + QStringLiteral("در روز مقرر")),
                number(t.early, prefix + QStringLiteral("زودتر")), number(t.late, prefix + QStringLiteral("ديرتر")),
                text(t.late.n ? days(t.meanLate()) : QString()),
                text(t.late.n ? QString::number(t.mostLate) : QString())};
    if (withNotDone)
        row.append(number(t.notDone, prefix + QStringLiteral("انجام نشده")));
    // The on-time share comes last in both layouts; a negative share (nothing due) prints as "-".
    row.append(text(share(t.onTimeShare())));
    return row;
}

} // namespace

QString share(double percent)
{
    // A negative percent marks "nothing counted". Otherwise one decimal is printed, e.g. 33.333
    // gives "33.3%".
    if (percent < 0)
        return QStringLiteral("-");
    return QString::number(percent, 'f', 1) + u'%';
}

QString days(double value)
{
    // A whole value prints with no decimals, e.g. 4.0 gives "4", while 3.46 gives "3.5".
    return value == double(qint64(value)) ? QString::number(qint64(value)) : QString::number(value, 'f', 1);
}

QList<Section> sections(const Card& card)
{
    Section steps;
    steps.title = QStringLiteral("انجام مراحل در روز مقرر");
    steps.captions = {QStringLiteral("پروتكل"),      QStringLiteral("مرحله"),          QStringLiteral("عمل"),
                      QStringLiteral("سررسيد"),      QStringLiteral("در روز مقرر"),    QStringLiteral("زودتر"),
                      QStringLiteral("ديرتر"),       QStringLiteral("ميانگين تاخير"), QStringLiteral("بيشترين تاخير"),
                      QStringLiteral("انجام نشده"), QStringLiteral("سهم به موقع")};
    for (const LevelLine& line : card.levels) {
        // A level row leaves the protocol column empty and shows its level number, so levels read
        // under their protocol's row. The row for the whole protocol shows the name and a fixed
        // word in place of a level.
        CellRow row{text(line.level > 0 ? QString() : line.protocol),
                    text(line.level > 0 ? QString::number(line.level) : QStringLiteral("همه")), text(line.action)};
        row += timingCells(line.timing, levelWord(line), true);
        steps.rows.append(row);
    }
    // The total row uses card.total and the same 11 columns, with its three leading text cells
    // emptied after the first.
    CellRow total{text(QStringLiteral("جمع")), text(QString()), text(QString())};
    total += timingCells(card.total, QStringLiteral("جمع"), true);
    steps.rows.append(total);
    steps.notes = {QStringLiteral("مرحله اي كه در دوره سررسيد شده: در روز مقرر، زودتر يا ديرتر انجام شده، يا تا امروز "
                                  "انجام نشده (دام هنوز در پروتكل است). تاخير به روز.")};

    Section people;
    people.title = QStringLiteral("بر اساس كاربر");
    people.captions = {QStringLiteral("كاربر"),          QStringLiteral("انجام شده"), QStringLiteral("در روز مقرر"),
                       QStringLiteral("زودتر"),          QStringLiteral("ديرتر"),     QStringLiteral("ميانگين تاخير"),
                       QStringLiteral("بيشترين تاخير"), QStringLiteral("سهم به موقع")};
    // The person's numbers under the same numbers of the levels.
    people.sharedColumns = {0, 3, 4, 5, 6, 7, 8, 10};
    // sharedColumns above maps the person column to 0 and each timing column to its steps column,
    // skipping 9 because a person row has no not-done count.
    for (const PersonLine& line : card.people) {
        CellRow row{text(line.person)};
        row += timingCells(line.timing, line.person, false);
        people.rows.append(row);
    }

    Section outcome;
    outcome.title = QStringLiteral("نتيجه پروتكل ها");
    outcome.captions = {QStringLiteral("پروتكل"),      QStringLiteral("پايان يافته"), QStringLiteral("علت خروج"),
                        QStringLiteral("تعداد"),       QStringLiteral("سهم"),         QStringLiteral("ميانه روزها"),
                        QStringLiteral("برگشت خورده"), QStringLiteral("آبستن"),       QStringLiteral("سهم آبستني")};
    // Each protocol first gets a 9-cell summary row. The pregnant count and its share appear only
    // for protocols ending in an insemination; otherwise both are a "-" text, not a link. A
    // negative median means none, which leaves the cell blank.
    for (const OutcomeLine& line : card.outcomes) {
        const QString who = line.protocol + QStringLiteral(": ");
        outcome.rows.append({text(line.protocol), number(line.ended, who + QStringLiteral("پايان يافته")), text(QString()),
                             text(QString()), text(QString()),
                             text(line.medianDays < 0 ? QString() : days(line.medianDays)),
                             number(line.undone, who + QStringLiteral("برگشت خورده")),
                             line.insemination ? number(line.pregnant, who + QStringLiteral("آبستن")) : text(QStringLiteral("-")),
                             text(line.insemination ? share(line.pregnantShare()) : QStringLiteral("-"))});
        // Each reason row fills only the reason, its count and its share of the ended enrolments,
        // e.g. 3 of 12 gives "25.0%". With nothing ended, -1 makes the share "-". An empty reason
        // is shown with a placeholder name.
        for (const Reason& reason : line.reasons) {
            const QString name = reason.reason.isEmpty() ? QStringLiteral("(بدون علت)") : reason.reason;
            outcome.rows.append({text(QString()), text(QString()), text(name), number(reason.count, who + name),
                                 text(share(line.ended.n ? 100.0 * reason.count.n / line.ended.n : -1)), text(QString()),
                                 text(QString()), text(QString()), text(QString())});
        }
    }
    outcome.notes = {QStringLiteral("پروتكل هايي كه به دوره رسيده اند: خروج در دوره. روزها: از ورود تا خروج."),
                     conceptionRule(card.query.conceptionDays)};
    // The order is the grids' order in the window (0 steps, 1 people, 2 outcome), and
    // sharedColumns refers to the first section.
    return {steps, people, outcome};
}

QStringList headingLines(const Query& query)
{
    // An empty protocol or person means all of them and is shown as a fixed word.
    return {QStringLiteral("دوره: از ") + query.from + QStringLiteral(" تا ") + query.to +
                QStringLiteral("    امروز: ") + query.today,
            QStringLiteral("پروتكل: ") + (query.protocol.isEmpty() ? QStringLiteral("همه") : query.protocol) +
                QStringLiteral("    كاربر: ") + (query.person.isEmpty() ? QStringLiteral("همه") : query.person)};
}

} // namespace scorecard

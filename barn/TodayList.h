#pragma once

#include "services/SqlText.h"
#include "worklist/DueMarks.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Today's work in the barn: the open enrolments overdue, due today and due within three days,
// as the work list marks them, grouped by barn section (BCode) and then by the action due.
namespace today {

struct Row
{
    QString body;
    QString proName;
    int level = 0;
    QString dueDate;
    duemarks::Mark mark = duemarks::Mark::None;
};

struct Group
{
    QString section; // the barn section as the view gives it; empty when the cow has none
    QString action;  // the next level's action
    QList<Row> rows;
};

struct List
{
    QList<Group> groups;
    int counts[3] = {0, 0, 0}; // by duemarks::kCounted
    int total() const { return counts[0] + counts[1] + counts[2]; }
};

// The rows' statement over the work list's view, for the days seen from today.
QString statement(const duemarks::Days& days, sqltext::TextLiterals literals);
// Reads the list; false with the engine's reason.
bool read(const QSqlDatabase& db, sqltext::TextLiterals literals, const duemarks::Days& days, List* list,
          QString* error);

} // namespace today

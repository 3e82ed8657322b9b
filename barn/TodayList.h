#pragma once

#include "services/SqlText.h"
#include "worklist/DueMarks.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Today's work in the barn: the open enrolments overdue, due today and due within three days,
// as the work list marks them, grouped by barn section (BCode) and then by the action due. The
// first screen has only the counts of each section (one small query, a few rows); a section's
// page has its cows.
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

struct Section
{
    QString section; // trimmed; empty when the cows have none
    int counts[3] = {0, 0, 0};
    int total() const { return counts[0] + counts[1] + counts[2]; }
};

struct Sections
{
    QList<Section> sections;
    int counts[3] = {0, 0, 0};
    int total() const { return counts[0] + counts[1] + counts[2]; }
};

// The rows' statement over the work list's view, for the days seen from today; with oneSection,
// of the section bound as its one value (an empty text: the cows without one).
QString statement(const duemarks::Days& days, sqltext::TextLiterals literals, bool oneSection = false);
// Reads the list, of every section or of one; false with the engine's reason.
bool read(const QSqlDatabase& db, sqltext::TextLiterals literals, const duemarks::Days& days, List* list,
          QString* error, const QString* section = nullptr);

// The counts by section: the statement and the reading.
QString sectionsStatement(const duemarks::Days& days, sqltext::TextLiterals literals);
bool readSections(const QSqlDatabase& db, sqltext::TextLiterals literals, const duemarks::Days& days,
                  Sections* sections, QString* error);

} // namespace today

#pragma once

#include "worklist/DueMarks.h"
#include "worklist/PrintedSheet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlDatabase;
class WorkListModel;

// The work list as it is shown (its filter, its order, its visible columns) written out: a CSV
// file for spreadsheets, and a printed or PDF list for the barn with the due marks.
namespace listexport {

struct Column
{
    QString field;   // column of the work list's view
    QString caption; // the grid's title
    int width;       // the grid's width, which shares out the page's width
};

// What the printed list says of itself at the top of its first page.
struct Heading
{
    QString farm;     // the farm's name
    QString filter;   // the filter in force, as the line above the grid says it
    QString today;    // solar date
    QString order;    // the column the list is sorted by, with its direction; empty for none
};

// The farm database's name as users know it: the database of a server connection, the file's
// name without its folder and suffix for a database file. What a heading falls back on when the
// farm's settings name no farm.
QString farmName(const QSqlDatabase& db);

// One CSV field: quoted when it holds a separator, a quote or a line break.
QString csvField(const QString& value);

// Writes the rows of the list to a CSV file in UTF-8 with a byte order mark: the titles, then
// one line per row, lines ended by CR LF. The file appears whole or not at all; false with the
// system's or the engine's reason.
// The reader is told of the rows written; false gives up and leaves no file (and an empty reason).
bool writeCsv(const WorkListModel& list, const QList<Column>& columns, const QString& path, QString* error,
              const std::function<bool(int)>& written = {});

// The rows of the list as the printed sheet: the heading, then a row per enrolment with its
// due mark, the columns ranked by how much the barn needs them (the least needed are left out
// first when the page is too narrow). The reader is told of the rows read; false gives up.
bool sheet(const WorkListModel& list, const QList<Column>& columns, const Heading& heading,
           const duemarks::Days& days, printsheet::Sheet* sheet, QString* error,
           const std::function<bool(int)>& read = {});

// How much a column of the work list's view is needed on paper: lower is needed more.
int need(const QString& field);

// A table of texts that is not the work list (a cow's history), written out the same way.
struct Table
{
    QString title;        // the first line of the printed table
    QStringList lines;    // the lines under it
    QStringList captions; // the column titles, right to left
    QList<QStringList> rows;
};
bool writeCsv(const Table& table, const QString& path, QString* error);
// The table as a printed sheet, without due marks; no column is needed more than another.
printsheet::Sheet sheet(const Table& table);

} // namespace listexport

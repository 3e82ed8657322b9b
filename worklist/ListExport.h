#pragma once

#include "worklist/DueMarks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QPagedPaintDevice;
class QSqlDatabase;
class QTextDocument;
class QWidget;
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
    QString farm;     // the farm database's name
    QString protocol; // the chosen tab of each strip
    QString level;
    QString filter;
    QString today;    // solar date
    QString order;    // the column the list is sorted by, with its direction; empty for none
};

// The farm database's name as users know it: the database of a server connection, the file's
// name without its folder and suffix for a database file.
QString farmName(const QSqlDatabase& db);

// One CSV field: quoted when it holds a separator, a quote or a line break.
QString csvField(const QString& value);

// Writes the rows of the list to a CSV file in UTF-8 with a byte order mark: the titles, then
// one line per row, lines ended by CR LF. The file appears whole or not at all; false with the
// system's or the engine's reason.
bool writeCsv(const WorkListModel& list, const QList<Column>& columns, const QString& path, QString* error);

// The rows of the list as a right-to-left document: the heading, then a table whose first
// column holds each row's due mark and whose title row repeats on every page. The farm's text
// is put in as text, never read as markup.
std::unique_ptr<QTextDocument> document(const WorkListModel& list, const QList<Column>& columns,
                                        const Heading& heading, const duemarks::Days& days, QString* error);

// A table of texts that is not the work list (a cow's history), written out the same way.
struct Table
{
    QString title;        // the first line of the printed table
    QStringList lines;    // the lines under it
    QStringList captions; // the column titles, right to left
    QList<QStringList> rows;
};
bool writeCsv(const Table& table, const QString& path, QString* error);
std::unique_ptr<QTextDocument> document(const Table& table);

// Shows the print preview of the document above the other boxes, on a page set as preparePage.
void showPreview(QWidget* parent, QTextDocument* doc);

// A printer's or PDF file's page set for the list: landscape A4.
void preparePage(QPagedPaintDevice* device);
// Writes the document as a PDF file; it appears whole or not at all. False with the reason.
bool writePdf(QTextDocument* doc, const QString& path, QString* error);

} // namespace listexport

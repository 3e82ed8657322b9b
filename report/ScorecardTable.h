#pragma once

#include "report/Scorecard.h"

#include <QList>
#include <QString>
#include <QStringList>

// The scorecard as the window, the printed card and the CSV file show it: three tables of texts
// in which every number carries the enrolments it counts.
namespace scorecard {

struct Cell
{
    QString text;
    QList<qint64> keys; // the enrolments the number counts; none for a text
    QString word;       // what the number is, as the work list's filter line names it
    bool link = false;  // a number of enrolments (also when it is 0)
};

using CellRow = QList<Cell>;

struct Section
{
    QString title;
    QStringList captions;
    QList<CellRow> rows;
    QStringList notes; // lines under the table
    // Where each column stands among the first section's columns when the sections share one
    // printed table; empty where the columns are the same.
    QList<int> sharedColumns;
};

// Compliance by protocol and level, compliance by person, the outcome by protocol.
QList<Section> sections(const Card& card);

// A share in percent as the tables show it ("33.3%"); "-" when nothing was counted.
QString share(double percent);
// A number of days with one decimal at most.
QString days(double value);

// What the card was asked, in lines for the printed card's heading.
QStringList headingLines(const Query& query);

} // namespace scorecard

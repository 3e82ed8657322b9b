#pragma once

#include "worklist/DueMarks.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QWidget;

// A table laid out on paper pages and painted with the painter, for the printed list and the
// day's worksheet: right to left, the due marks drawn as shapes at the right edge, titles on every
// page, rows that never break across pages, and "page n of N" at the foot. Texts are shaped once
// per distinct value, so a long list costs little more than writing its values.
namespace printsheet {

enum class Cell { Text, Tick, Note };

struct Column
{
    QString caption;
    // The columns left out first when the page is too narrow are those of the highest need.
    int need = 0;
    Cell kind = Cell::Text;
};

struct Row
{
    QStringList values; // one per column; Tick and Note cells hold nothing
    duemarks::Mark mark = duemarks::Mark::None;
    // A group's title: the row spans the table and goes to the next page with the group's first row.
    QString group;
};

struct Sheet
{
    QString title;
    QStringList heading; // lines under the title on the first page
    bool marks = true;   // a mark column and, under the heading, its legend
    QList<Column> columns;
    QList<Row> rows;
};

// Told of the work done (rows laid out and painted, of twice the rows); false gives the work up.
using Progress = std::function<bool(int done, int total)>;

// The font's sizes in points: the list's own, and the smallest it is scaled down to before
// columns are left out.
inline constexpr qreal kFontSize = 8;
inline constexpr qreal kSmallestFont = 6;

class Printout final
{
public:
    explicit Printout(Sheet sheet);
    ~Printout();
    Printout(const Printout&) = delete;
    Printout& operator=(const Printout&) = delete;

    // Lays the sheet out on A4: portrait when its columns fit there, else landscape; the font
    // scaled down to fit, then the columns of the highest need left out (named in the heading).
    // False when given up.
    bool layOut(const Progress& progress = {});

    QPageLayout::Orientation orientation() const;
    qreal fontSize() const;
    // The captions of the columns left out, and the columns kept (indexes into the sheet's).
    QStringList leftOut() const;
    QList<int> kept() const;
    int rowCount() const;
    // The pages once laid out; 0 before.
    int pageCount() const;
    // The first row of each page (indexes into the sheet's rows).
    QList<int> pageStarts() const;

    // Sets the device's page (A4, the orientation, the margins).
    void preparePage(QPagedPaintDevice* device) const;
    // Paints every page on a device prepared for it. False when given up.
    bool paint(QPagedPaintDevice* device, const Progress& progress = {}) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Lays out (unless it was) and writes the sheet as a PDF file, which appears whole or not at all. False with
// the reason; a cancel leaves no file and an empty reason.
bool writePdf(Printout& printout, const QString& path, const Progress& progress, QString* error);

// Shows the print preview of the sheet (laid out, unless it was) above the other boxes. For each
// painting of its pages, progressFor(the preview) may give what is told of the work.
void preview(QWidget* parent, Printout& printout,
             const std::function<Progress(QWidget* preview)>& progressFor = {});

// The foot of each page.
QString pageNumber(int page, int pages);

} // namespace printsheet

#pragma once

#include "worklist/DueMarks.h"
#include "worklist/ListExport.h"
#include "worklist/PrintedSheet.h"

#include <QHeaderView>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class FilterLine;
class ListWindow;
class QLabel;
class WorkListGridModel;
class WorkListModel;

// The row header of the work list: each row's due mark as a shape on its colour, of a fixed
// width (a header that measured its rows would read the whole list).
class DueMarkHeader final : public QHeaderView
{
    Q_OBJECT

public:
    explicit DueMarkHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// The work list as the barn's daily list: the due marks of its rows with their legend, the
// counts of overdue, due and soon rows in the side bar (a click shows just those rows), the
// line above the grid that says which filter is in force, the list printed, saved as PDF or
// CSV, the day's worksheet, the coming days' chart, and sorting by a column title. Everything
// goes through the list's filter and order, so what is printed is what is shown. It knows the
// window only as a ListWindow.
class DailyList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DailyList)

public:
    struct FileKind
    {
        QString suffix;
        QString filter;
    };

    explicit DailyList(ListWindow& window);

    // Attaches to the work list once the grid shows it.
    void bind(WorkListModel* list, WorkListGridModel* grid);

    // Side-bar items, after the window's own.
    int countItem(duemarks::Mark mark) const;
    int printItem() const { return m_printItem; }
    int pdfItem() const { return m_pdfItem; }
    int csvItem() const { return m_csvItem; }
    int chartItem() const { return m_chartItem; }
    int worksheetItem() const { return m_worksheetItem; }
    QLabel* legend() const { return m_legend; }
    FilterLine* filterLine() const { return m_filterLine; }

    duemarks::Days days() const;
    // Counts the marked rows of the list now (otherwise counted when the event loop next runs
    // after the list was read); -1 each when the count failed.
    void countNow();
    int count(duemarks::Mark mark) const;

    // Shows just the rows of a mark among those the strips or a saved filter show; a mark or a
    // chart's bar chosen before is replaced, not added to.
    void showMarked(duemarks::Mark mark);
    // Shows just the rows of the condition in the whole list (every strip on "all", no saved
    // filter), named on the filter line by the word: the enrolments a report's number counts.
    void showEnrolments(const QString& condition, const QString& word);
    // The filter in force in words, as the line above the grid says it; none for the whole list.
    QStringList filterWords() const;
    // Says the filter in force on the line above the grid again (after the window's strips changed).
    void showFilterLine();
    // Sorts by a grid column: a second call on the same column reverses the order.
    void sortByColumn(int gridColumn);

    void printPreview();
    bool savePdf();
    bool saveCsv();
    void openChart();
    // The day's worksheet: asks the day and whether to print it or save it as PDF.
    void openWorksheet();
    bool saveWorksheetPdf(const QString& day);
    // The farm's name: the customer's name from the register, else the farm's setting "FarmName",
    // else the database's name.
    QString farmName() const;

    // The visible columns in the grid's order, and the heading of the printed list.
    QList<listexport::Column> visibleColumns() const;
    listexport::Heading heading() const;

private:
    void buildSideBar();
    void scheduleCount();
    void showCounts();
    // Shows the rows of the condition among those the strips or a saved filter show, as a saved
    // filter is shown, and remembers the word that names it.
    void showAmongShown(const QString& condition, const QString& word);
    bool ownFilterShown() const;
    // The columns to print, as the print dialog leaves them; none when it was cancelled.
    QList<listexport::Column> printedColumns();
    // The printed list of the rows shown, laid out; null when it was not wanted, could not be read
    // or was cancelled.
    std::unique_ptr<printsheet::Printout> printedList(const QString& caption);
    void preview(printsheet::Printout& printout, const QString& caption);
    bool writePdf(printsheet::Printout& printout, const QString& path, const QString& caption);
    // The save dialog, proposing name-day in the program folder.
    QString askFileName(const QString& caption, const QString& name, QString day, const FileKind& kind);
    void reportWriteError(const QString& path, const QString& error);
    // Ends a write: the saved file told on the status bar, a failure with its reason.
    bool told(bool written, const QString& path, const QString& error);
    // The day's worksheet read; false, and told, when the engine refused.
    bool readWorksheet(const QString& day, printsheet::Sheet* sheet);

    ListWindow& m_window;
    WorkListModel* m_list = nullptr;
    WorkListGridModel* m_grid = nullptr;
    QLabel* m_legend = nullptr;
    QList<int> m_countItems;
    QList<int> m_counts;
    int m_printItem = -1;
    int m_pdfItem = -1;
    int m_csvItem = -1;
    int m_chartItem = -1;
    int m_worksheetItem = -1;
    bool m_countPending = false;
    FilterLine* m_filterLine = nullptr;
    // The filter shown by a count or a bar: the whole text, the one the strips or a saved filter
    // had put in force under it, and their words.
    QString m_ownFilter;
    QString m_baseFilter;
    QStringList m_baseWords;
    QString m_ownWord;
};

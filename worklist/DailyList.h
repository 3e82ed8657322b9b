#pragma once

#include "worklist/DueMarks.h"
#include "worklist/ListExport.h"

#include <QHeaderView>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class QTextDocument;
class TMainForm;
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
// list printed, saved as PDF or CSV, the coming days' chart, and sorting by a column title.
// Everything goes through the list's filter and order, so what is printed is what is shown.
class DailyList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DailyList)

public:
    explicit DailyList(TMainForm* form);

    // Attaches to the work list once the grid shows it.
    void bind(WorkListModel* list, WorkListGridModel* grid);

    // Side-bar items, after the window's own.
    int countItem(duemarks::Mark mark) const;
    int printItem() const { return m_printItem; }
    int pdfItem() const { return m_pdfItem; }
    int csvItem() const { return m_csvItem; }
    int chartItem() const { return m_chartItem; }
    QLabel* legend() const { return m_legend; }

    duemarks::Days days() const;
    // Counts the marked rows of the list now (otherwise counted when the event loop next runs
    // after the list was read); -1 each when the count failed.
    void countNow();
    int count(duemarks::Mark mark) const;

    // Shows just the rows of a mark, among those shown.
    void showMarked(duemarks::Mark mark);
    // Sorts by a grid column: a second call on the same column reverses the order.
    void sortByColumn(int gridColumn);

    void printPreview();
    bool savePdf();
    bool saveCsv();
    void openChart();

    // The visible columns in the grid's order, and the heading of the printed list.
    QList<listexport::Column> visibleColumns() const;
    listexport::Heading heading() const;

private:
    void buildSideBar();
    void scheduleCount();
    void showCounts();
    // Shows the rows of the condition among those shown, as a saved filter is shown, and
    // remembers what the filter is called for the printed heading.
    void showAmongShown(const QString& condition, const QString& name);
    // The printed list of the rows shown; null when it was not wanted or could not be read.
    std::unique_ptr<QTextDocument> printedList();
    QString askFileName(const QString& caption, const QString& suffix, const QString& filter);
    void reportWriteError(const QString& path, const QString& error);

    TMainForm* m_form;
    WorkListModel* m_list = nullptr;
    WorkListGridModel* m_grid = nullptr;
    QLabel* m_legend = nullptr;
    QList<int> m_countItems;
    QList<int> m_counts;
    int m_printItem = -1;
    int m_pdfItem = -1;
    int m_csvItem = -1;
    int m_chartItem = -1;
    bool m_countPending = false;
    // The filter shown by a count or a bar, and its name.
    QString m_ownFilter;
    QString m_ownFilterName;
};

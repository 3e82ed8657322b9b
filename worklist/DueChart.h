#pragma once

#include "worklist/DueMarks.h"

#include <QDialog>
#include <QList>
#include <QString>

class QBarSet;
class QValueAxis;
class WorkListModel;

// The coming days' load: how many open enrolments of the list fall due on each of the next
// days, the overdue ones as one bar of their own before them.
namespace duechart {

inline constexpr int kDays = 14;

struct Bar
{
    QString day;       // solar date; empty for the overdue bar
    QString label;     // what the axis shows
    QString condition; // the rows of the bar, over the work list's view
    int count = 0;
};

// The count axis: from 0 to top in whole steps of 1, 2 or 5 times a power of ten, with room above
// the highest bar for its number.
struct Axis
{
    int top = 0;
    int step = 1;
    int ticks() const { return top / step + 1; }
};
Axis axisFor(int highest);

// The overdue bar, then one bar per day from today on. False with the engine's reason.
bool load(const WorkListModel& list, const duemarks::Days& days, sqltext::TextLiterals literals,
          QList<Bar>* bars, QString* error);

} // namespace duechart

// The chart window: a click on a bar closes it and names the bar chosen.
class DueChartDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DueChartDialog)

public:
    DueChartDialog(const QList<duechart::Bar>& bars, const QString& subtitle, QWidget* parent = nullptr);

    QBarSet* barSet() const { return m_set; }
    QValueAxis* countAxis() const { return m_axis; }
    // The bar clicked; -1 when the window was closed without a choice.
    int chosen() const { return m_chosen; }

private:
    QBarSet* m_set = nullptr;
    QValueAxis* m_axis = nullptr;
    int m_chosen = -1;
};

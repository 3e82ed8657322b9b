#include "worklist/DueChart.h"

#include "worklist/MarkColour.h"
#include "data/WorkListModel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QKeyEvent>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "calendar/SolarDate.h"

namespace duechart {

Axis axisFor(int highest)
{
    // At most about six steps; the bar's number above it needs a little room.
    const int wanted = std::max(highest + std::max(1, highest / 10), 4);
    int step = 1;
    for (int power = 1; step * 6 < wanted; power *= 10) {
        for (const int factor : {1, 2, 5}) {
            step = factor * power;
            if (step * 6 >= wanted)
                break;
        }
    }
    Axis axis;
    axis.step = step;
    axis.top = (wanted + step - 1) / step * step;
    return axis;
}

bool load(const WorkListModel& list, const duemarks::Days& days, sqltext::TextLiterals literals,
          QList<Bar>* bars, QString* error)
{
    bars->clear();
    const auto last = solar::addDays(days.today, kDays - 1);
    if (!days.isValid() || !last) {
        *error = QStringLiteral("تاريخ امروز معتبر نيست: ") + days.today;
        return false;
    }
    // One pass over the list: the days up to the last one, grouped; the overdue ones added up.
    const QString condition = duemarks::dueUpTo(*last, literals);
    QList<QVariantList> rows;
    if (!list.summarize(QStringLiteral("NextLvlDate, COUNT(*)"), condition, QStringLiteral("NextLvlDate"), &rows,
                        error))
        return false;

    Bar overdue{QString(), QStringLiteral("گذشته"), duemarks::dueBefore(days.today, literals)};
    QList<Bar> coming;
    for (int i = 0; i < kDays; ++i) {
        const QString day = i == 0 ? days.today : solar::addDays(days.today, i).value_or(QString());
        // The axis shows month/day; the year is in the window's title.
        coming.append({day, day.mid(5), duemarks::dueOn(day, literals)});
    }
    for (const QVariantList& row : rows) {
        const QString day = row.value(0).toString().trimmed();
        const int count = row.value(1).toInt();
        if (day < days.today) {
            overdue.count += count;
            continue;
        }
        for (Bar& bar : coming)
            if (bar.day == day)
                bar.count += count;
    }
    bars->append(overdue);
    bars->append(coming);
    return true;
}

} // namespace duechart

DueChartDialog::DueChartDialog(const QList<duechart::Bar>& bars, const QString& subtitle, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DueChartForm"));
    setWindowTitle(QStringLiteral("روزهاي آينده"));
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 480);

    m_set = new QBarSet(QStringLiteral("تعداد"));
    QStringList labels;
    int highest = 0;
    for (const duechart::Bar& bar : bars) {
        *m_set << bar.count;
        labels.append(bar.label);
        highest = std::max(highest, bar.count);
    }
    m_set->setColor(QColor(120, 160, 210));
    m_set->setLabelColor(Qt::black);
    if (!bars.isEmpty())
        m_set->setSelectedColor(duemarks::colour(duemarks::Mark::Overdue));
    auto* series = new QBarSeries;
    series->append(m_set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    if (!bars.isEmpty())
        m_set->selectBar(0); // the overdue bar stands apart by its colour and its caption

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(subtitle);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(labels);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    m_axis = axisY;
    axisY->setLabelFormat(QStringLiteral("%d"));
    // Whole steps: a tick on a fraction would be printed rounded, away from the bars it measures.
    const duechart::Axis axis = duechart::axisFor(highest);
    axisY->setRange(0, axis.top);
    axisY->setTickType(QValueAxis::TicksFixed);
    axisY->setTickCount(axis.ticks());
    axisY->setMinorTickCount(0);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);

    auto* view = new QChartView(chart, this);
    view->setObjectName(QStringLiteral("DueChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    // The chart's own axes run left to right, as dates do on a time line.
    view->setLayoutDirection(Qt::LeftToRight);

    auto* close = new QPushButton(QStringLiteral("بستن"), this);
    close->setObjectName(QStringLiteral("DueChartClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 1);
    layout->addWidget(close, 0, Qt::AlignLeading);

    connect(m_set, &QBarSet::clicked, this, [this](int index) {
        m_chosen = index;
        accept();
    });
}

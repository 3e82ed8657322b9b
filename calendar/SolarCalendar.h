#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QFont>

// A month grid of the solar calendar: Jalali months, Persian names and digits, the week from
// Saturday, right to left. Days are coloured by kind (the shown month, other months, days off,
// the chosen day) and today is framed.
class SolarCalendar final : public QCalendarWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SolarCalendar)

public:
    explicit SolarCalendar(QWidget* parent = nullptr);

    // Selects the day that a complete or shorter valid solar date text names; false, and the
    // selection kept, when the text names no day of the calendar.
    bool setDateText(const QString& text);
    // The selected day as a complete solar date text; empty when there is none.
    QString dateText() const;
    // Selects today (appclock) and shows its month.
    void showToday();

    static const QColor kDayOff;
    static const QColor kOtherMonth;
    static const QColor kShownMonth;
    static const QColor kChosenDay;
    static const QColor kTitle;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isDayOff(QDate date) const;
    // Spreads the grid's columns and rows over its width and height.
    void fitGrid(const QSize& size);

    // Selects the day, shown on its month's page.
    void choose(QDate date);
    // When the title's year box closes, the year typed there takes effect: the same month and
    // day (the month's last day at most) in that year. A text that names no year of the calendar
    // leaves the date as it was.
    void applyTypedYear();

    class QTableView* m_grid = nullptr;
    class QSpinBox* m_yearEdit = nullptr;
    QDate m_beforeYearEdit; // the selected day when the year box opened
    QString m_typedYear;    // the year box's text as typed, before the box reads it its own way
    QFont m_dayFont;
};

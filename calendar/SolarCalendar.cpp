#include "calendar/SolarCalendar.h"

#include "calendar/Clock.h"
#include "calendar/SolarDate.h"

#include "text/TypedText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QSpinBox>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTableView>
#include <QLocale>
#include <QPainter>
#include <QTextCharFormat>
#include <QToolButton>

const QColor SolarCalendar::kDayOff(255, 215, 255);
const QColor SolarCalendar::kOtherMonth(255, 255, 202);
const QColor SolarCalendar::kShownMonth(215, 215, 255);
const QColor SolarCalendar::kChosenDay(213, 0, 0);
const QColor SolarCalendar::kTitle(217, 255, 217);

namespace {

QFont boldFont(int pixels)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

} // namespace

SolarCalendar::SolarCalendar(QWidget* parent)
    : QCalendarWidget(parent)
    , m_dayFont(boldFont(13))
{
    setLayoutDirection(Qt::RightToLeft);
    setCalendar(QCalendar(QCalendar::System::Jalali));
    setLocale(QLocale(QLocale::Persian, QLocale::Iran));
    setFirstDayOfWeek(Qt::Saturday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The Persian short names are the whole names, too wide for the grid: one letter each.
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // The day names in the grid's font; the weekend's own colours are painted with the cells.
    QTextCharFormat header;
    header.setFont(m_dayFont);
    setHeaderTextFormat(header);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        setWeekdayTextFormat(Qt::DayOfWeek(day), QTextCharFormat());

    // The grid's headers are hidden, and a hidden header is not told when the grid shrinks: a
    // grid narrower than its size hint would keep wider columns and show only some days. Its
    // columns and rows are spread here instead.
    m_grid = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (m_grid) {
        for (QHeaderView* header : {m_grid->horizontalHeader(), m_grid->verticalHeader()}) {
            header->setMinimumSectionSize(1);
            header->setSectionResizeMode(QHeaderView::Fixed);
        }
        m_grid->viewport()->installEventFilter(this);
    }

    // The year box of the title: Qt reads its text by its own rules (and not in every calendar);
    // the year typed there is read here once the box closes, and Enter in it applies the year
    // instead of leaving the dialog.
    m_yearEdit = findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    if (m_yearEdit) {
        m_yearEdit->installEventFilter(this);
        connect(m_yearEdit, &QSpinBox::editingFinished, this, [this] {
            if (m_beforeYearEdit.isValid())
                applyTypedYear();
        });
    }

    // A month chosen in the title (its menu, its arrows) or a year typed there moves the chosen
    // day with the page: OK returns the month shown.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QCalendar::YearMonthDay chosen = calendar().partsFromDate(selectedDate());
        if (!chosen.isValid() || (chosen.year == year && chosen.month == month))
            return;
        const int days = calendar().daysInMonth(month, year);
        const QDate date = days > 0 ? calendar().dateFromParts(year, month, qMin(chosen.day, days)) : QDate();
        if (date.isValid() && date >= minimumDate() && date <= maximumDate())
            setSelectedDate(date);
    });

    // The title: month and year with the buttons that move between them.
    if (auto* title = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        title->setAutoFillBackground(true);
        QPalette palette = title->palette();
        // The bar paints itself in the highlight colour, its buttons' texts in the highlighted
        // text's.
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Highlight})
            palette.setColor(role, kTitle);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            palette.setColor(role, Qt::black);
        title->setPalette(palette);
        for (QToolButton* button : title->findChildren<QToolButton*>())
            button->setFont(boldFont(19));
        title->setFont(boldFont(19));
    }
}

bool SolarCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (m_yearEdit && watched == m_yearEdit) {
        if (event->type() == QEvent::Show) {
            m_beforeYearEdit = selectedDate();
        } else if (event->type() == QEvent::FocusOut) {
            m_typedYear = m_yearEdit->text();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Leaving the box closes it and applies the year, as a click elsewhere does.
                m_typedYear = m_yearEdit->text();
                if (m_grid)
                    m_grid->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitGrid(static_cast<QResizeEvent*>(event)->size());
    return QCalendarWidget::eventFilter(watched, event);
}

void SolarCalendar::fitGrid(const QSize& size)
{
    auto spread = [](QHeaderView* header, int count, int length) {
        for (int i = 0; i < count; ++i)
            header->resizeSection(i, length * (i + 1) / count - length * i / count);
    };
    spread(m_grid->horizontalHeader(), m_grid->model()->columnCount(), size.width());
    spread(m_grid->verticalHeader(), m_grid->model()->rowCount(), size.height());
}

bool SolarCalendar::setDateText(const QString& text)
{
    if (solar::check(text) != solar::Failure::None)
        return false;
    const QStringList parts = solar::complete(text).split(u'/');
    bool yearOk = false;
    bool monthOk = false;
    bool dayOk = false;
    const int year = parts.value(0).toInt(&yearOk);
    const int month = parts.value(1).toInt(&monthOk);
    const int day = parts.value(2).trimmed().toInt(&dayOk);
    const QDate date = yearOk && monthOk && dayOk ? calendar().dateFromParts(year, month, day) : QDate();
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return false;
    setSelectedDate(date);
    return true;
}

QString SolarCalendar::dateText() const
{
    const QDate date = selectedDate();
    if (!date.isValid())
        return {};
    const QCalendar::YearMonthDay parts = calendar().partsFromDate(date);
    return QStringLiteral("%1/%2/%3")
        .arg(parts.year, 4, 10, QLatin1Char('0'))
        .arg(parts.month, 2, 10, QLatin1Char('0'))
        .arg(parts.day, 2, 10, QLatin1Char('0'));
}

void SolarCalendar::choose(QDate date)
{
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return;
    setSelectedDate(date);
    const QCalendar::YearMonthDay parts = calendar().partsFromDate(date);
    setCurrentPage(parts.year, parts.month);
}

void SolarCalendar::showToday() { choose(appclock::today()); }

void SolarCalendar::applyTypedYear()
{
    if (!m_yearEdit || !m_beforeYearEdit.isValid())
        return;
    const QDate before = m_beforeYearEdit;
    m_beforeYearEdit = QDate();
    bool ok = false;
    const int year = typedtext::latinDigits(m_typedYear).trimmed().toInt(&ok);
    const QCalendar::YearMonthDay parts = calendar().partsFromDate(before);
    if (!ok || !parts.isValid()) {
        choose(before);
        return;
    }
    const int days = calendar().daysInMonth(parts.month, year);
    const QDate date = days > 0 ? calendar().dateFromParts(year, parts.month, qMin(parts.day, days)) : QDate();
    choose(date.isValid() && date >= minimumDate() && date <= maximumDate() ? date : before);
}

bool SolarCalendar::isDayOff(QDate date) const
{
    return !locale().weekdays().contains(Qt::DayOfWeek(date.dayOfWeek()));
}

void SolarCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    const QCalendar::YearMonthDay parts = calendar().partsFromDate(date);
    const bool shownMonth = parts.year == yearShown() && parts.month == monthShown();
    const bool chosen = date == selectedDate();
    QColor background = kShownMonth;
    if (chosen)
        background = kChosenDay;
    else if (!shownMonth)
        background = kOtherMonth;
    else if (isDayOff(date))
        background = kDayOff;
    painter->save();
    painter->fillRect(rect, background);
    painter->setFont(m_dayFont);
    painter->setPen(chosen ? QColor(Qt::white) : shownMonth ? QColor(Qt::black) : QColor(Qt::darkGray));
    painter->drawText(rect, Qt::AlignCenter, locale().toString(parts.day));
    if (date == appclock::today()) {
        painter->setPen(QPen(QColor(0, 0, 128), 2));
        painter->drawRect(rect.adjusted(2, 2, -2, -2));
    }
    painter->restore();
}

#include "calendar/DatePickerUnit.h"

#include "calendar/SolarCalendar.h"
#include "ui/BoxStack.h"
#include "ui/WindowLook.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

TDatePickerForm* g_instance = nullptr;

// The client area and the controls on it, in pixels; a border of kBorder all round.
constexpr int kBorder = 5;
constexpr int kClientWidth = 255;
constexpr int kClientHeight = 389;
constexpr int kCalendarHeight = 361;
constexpr int kButtonTop = 368;
constexpr int kOkLeft = 179;
constexpr int kTodayLeft = 90;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = kClientHeight - kButtonTop;

const QColor kCream(255, 251, 240);

// A bevel: a lowered outer frame around a raised inner one, the widget inside.
QFrame* bevelled(QWidget* inner, QWidget* parent)
{
    auto* outer = new QFrame(parent);
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* raised = new QFrame(outer);
    raised->setFrameStyle(QFrame::Panel | QFrame::Raised);
    for (QFrame* frame : {outer, raised}) {
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(1, 1, 1, 1);
    }
    outer->layout()->addWidget(raised);
    inner->setParent(raised);
    raised->layout()->addWidget(inner);
    return outer;
}

} // namespace

QString TDatePickerForm::PickedDate;

TDatePickerForm::TDatePickerForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    g_instance = this;
    setObjectName(QStringLiteral("DatePickerForm"));
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    QFont font = ui::windowFont(QFont(QStringLiteral("Tahoma")));
    font.setPixelSize(11);
    setFont(font);
    ui::fillBackground(this, kCream);
    setFixedSize(kClientWidth + 2 * kBorder, kClientHeight + 2 * kBorder);

    m_calendar = new SolarCalendar;
    m_calendar->setObjectName(QStringLiteral("TCCalendar1"));
    QFrame* frame = bevelled(m_calendar, this);
    frame->setGeometry(kBorder, kBorder, kClientWidth, kCalendarHeight);

    // Placed as on the original form: OK on the right, cancel on the left.
    m_ok = new QPushButton(QStringLiteral("قبول"), this);
    m_ok->setObjectName(QStringLiteral("dxButton1"));
    m_ok->setGeometry(kBorder + kOkLeft, kBorder + kButtonTop, kButtonWidth, kButtonHeight);
    // Enter anywhere but on another button takes the highlighted day.
    m_ok->setDefault(true);
    // Between them: back to today, the dialog stays open.
    m_today = new QPushButton(QStringLiteral("امروز"), this);
    m_today->setObjectName(QStringLiteral("TodayButton"));
    m_today->setAutoDefault(false);
    m_today->setGeometry(kBorder + kTodayLeft, kBorder + kButtonTop, kButtonWidth, kButtonHeight);
    m_cancel = new QPushButton(QStringLiteral("انصراف"), this);
    m_cancel->setObjectName(QStringLiteral("dxButton2"));
    m_cancel->setGeometry(kBorder, kBorder + kButtonTop, kButtonWidth, kButtonHeight);

    setTabOrder(m_calendar, m_ok);
    setTabOrder(m_ok, m_today);
    setTabOrder(m_today, m_cancel);
    connect(m_today, &QPushButton::clicked, m_calendar, &SolarCalendar::showToday);
    connect(m_ok, &QPushButton::clicked, this, &TDatePickerForm::dxButton1Click);
    // Enter or a double click on a day of the grid.
    connect(m_calendar, &SolarCalendar::activated, this, &TDatePickerForm::dxButton1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TDatePickerForm::dxButton2Click);
}

TDatePickerForm::~TDatePickerForm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TDatePickerForm* TDatePickerForm::instance() { return g_instance; }

void TDatePickerForm::dxButton1Click()
{
    PickedDate = m_calendar->dateText();
    accept();
}

void TDatePickerForm::dxButton2Click() { reject(); }

void TDatePickerForm::setDateText(const QString& text) { m_calendar->setDateText(text); }

bool TDatePickerForm::pick() { return boxstack::exec(*this) == Accepted; }

void TDatePickerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    m_ok->setFocus(Qt::OtherFocusReason);
}

void TDatePickerForm::keyPressEvent(QKeyEvent* event)
{
    // Neither button answers Escape: the picker is left through its buttons (Enter takes the
    // day, Tab reaches cancel).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

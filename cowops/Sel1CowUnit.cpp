#include "cowops/Sel1CowUnit.h"

#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "platform/Platform.h"
#include "services/BoxStack.h"
#include "services/ToolsUnit.h"
#include "services/WindowLook.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TSel1CowForm* g_instance = nullptr;

const QString kBodyNotConfirmed = QStringLiteral("پس از ورود بدن اينتر را بزنيد تا بدن تاييد شود");
const QString kLevelNotConfirmed = QStringLiteral("پس از ورود مرحله اينتر را بزنيد تا مرحله تاييد شود");
const QString kHeiferNote = QStringLiteral("(هشدار: دام تليسه است)");
const QString kLookupFailed = QStringLiteral("خطا در اجراي دستور");

const QColor kLineColour(255, 255, 225); // the light yellow of the information lines

constexpr int kFieldWidth = 200;
constexpr int kLevelWidth = 48;

QLabel* informationLine(const QString& name, QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::Panel);
    line->setFrameShadow(QFrame::Sunken);
    line->setMinimumHeight(22);
    ui::fillBackground(line, kLineColour);
    return line;
}

QComboBox* editableBox(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert); // a typed text is the field's value, not a new item
    box->setFixedWidth(kFieldWidth);
    return box;
}

Enrolments* enrolments() { return TDm::instance() ? TDm::instance()->TP_Work() : nullptr; }

} // namespace

TSel1CowForm::TSel1CowForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    g_instance = this;
    setObjectName(QStringLiteral("Sel1CowForm"));
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setFont(ui::windowFont(font()));

    m_body = new QLineEdit(this);
    m_body->setObjectName(QStringLiteral("Edit1"));
    m_body->setFixedWidth(kFieldWidth);
    m_cowLine = informationLine(QStringLiteral("Label7"), this);
    m_protocol = editableBox(QStringLiteral("DBComboBox1"), this);
    m_level = new QLineEdit(this);
    m_level->setObjectName(QStringLiteral("DbLEdit"));
    m_level->setFixedWidth(kLevelWidth);
    m_levelLine = informationLine(QStringLiteral("Label8"), this);
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("DbTEdit"));
    m_date->setFixedWidth(kFieldWidth);
    m_doctor = editableBox(QStringLiteral("DbDCombo"), this);
    m_ok = new QPushButton(QStringLiteral("قبول"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_cancel = new QPushButton(QStringLiteral("انصراف"), this);
    m_cancel->setObjectName(QStringLiteral("Button2"));

    auto* grid = new QGridLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("شماره بدن"), m_body), 0, 0);
    grid->addWidget(m_body, 0, 1, 1, 2, Qt::AlignLeading);
    grid->addWidget(m_cowLine, 1, 0, 1, 3);
    grid->addWidget(label(QStringLiteral("نام پروتكل"), m_protocol), 2, 0);
    grid->addWidget(m_protocol, 2, 1, 1, 2, Qt::AlignLeading);
    grid->addWidget(label(QStringLiteral("دام در مرحله"), m_level), 3, 0);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(m_level);
    levelRow->addWidget(new QLabel(QStringLiteral("پروتكل است"), this));
    levelRow->addStretch(1);
    grid->addLayout(levelRow, 3, 1, 1, 2);
    grid->addWidget(m_levelLine, 4, 0, 1, 3);
    grid->addWidget(label(QStringLiteral("تاريخ ورود به پروتكل"), m_date), 5, 0);
    grid->addWidget(m_date, 5, 1, 1, 2, Qt::AlignLeading);
    grid->addWidget(label(QStringLiteral("نام دكتر"), m_doctor), 6, 0);
    grid->addWidget(m_doctor, 6, 1, 1, 2, Qt::AlignLeading);
    grid->setColumnStretch(2, 1);

    ui::layOutDialog(this, grid, m_ok, m_cancel);

    setTabOrder(m_body, m_protocol);
    setTabOrder(m_protocol, m_level);
    setTabOrder(m_level, m_date);
    setTabOrder(m_date, m_doctor);
    setTabOrder(m_doctor, m_ok);
    setTabOrder(m_ok, m_cancel);

    // The boxes' keys reach them or their edit lines, as the focus lies.
    for (QObject* field : {static_cast<QObject*>(m_body), static_cast<QObject*>(m_protocol),
                           static_cast<QObject*>(m_protocol->lineEdit()), static_cast<QObject*>(m_level),
                           static_cast<QObject*>(m_date), static_cast<QObject*>(m_doctor),
                           static_cast<QObject*>(m_doctor->lineEdit())})
        field->installEventFilter(this);

    // What the user changes after a confirmation withdraws it; the look-ups' own writing of a
    // field (the zero-filled body) does not.
    connect(m_body, &QLineEdit::textEdited, this, &TSel1CowForm::withdrawBody);
    connect(m_protocol->lineEdit(), &QLineEdit::textEdited, this, &TSel1CowForm::withdrawLevel);
    connect(m_protocol, &QComboBox::textActivated, this, &TSel1CowForm::withdrawLevel);
    connect(m_level, &QLineEdit::textEdited, this, &TSel1CowForm::withdrawLevel);
    connect(m_ok, &QPushButton::clicked, this, &TSel1CowForm::Button1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TSel1CowForm::Button2Click);
}

TSel1CowForm::~TSel1CowForm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TSel1CowForm* TSel1CowForm::instance() { return g_instance; }

void TSel1CowForm::prepare(const QString& proName, const QStringList& doctors, const QString& body)
{
    m_protocol->clear();
    m_protocol->setEditText(proName);
    m_level->clear();
    m_date->clear();
    m_doctor->clear();
    m_doctor->addItems(doctors);
    m_doctor->setCurrentIndex(-1);
    m_doctor->setEditText(QString());
    m_body->setText(body);
    withdrawBody();
    withdrawLevel();
    setWindowTitle(QString());
}

int TSel1CowForm::execEntry() { return boxstack::exec(*this); }

QString TSel1CowForm::proName() const { return m_protocol->currentText(); }
QString TSel1CowForm::level() const { return m_level->text(); }
QString TSel1CowForm::inDate() const { return m_date->text(); }
QString TSel1CowForm::doctor() const { return m_doctor->currentText(); }

void TSel1CowForm::withdrawBody()
{
    m_serial.clear();
    m_cowLine->clear();
}

void TSel1CowForm::withdrawLevel() { m_levelLine->clear(); }

// ---------------------------------------------------------------- handlers

void TSel1CowForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TSel1CowForm::FormShow() { m_body->setFocus(Qt::OtherFocusReason); }

void TSel1CowForm::ShowEMsg(const QString& message, QLineEdit* field)
{
    if (field->isVisible()) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    if (!TTools::IsBlank(message)) {
        setWindowTitle(message + QStringLiteral(" : ") + field->text());
        platform::beep();
    } else {
        setWindowTitle(QString());
    }
    repaint();
}

void TSel1CowForm::Edit1KeyPress()
{
    withdrawBody();
    m_body->setText(Enrolments::paddedBody(m_body->text()));
    Enrolments* unit = enrolments();
    if (!unit)
        return;
    CowFacts cow;
    const Enrolments::Result result = unit->checkCow(m_body->text(), &cow);
    if (result.status == Enrolments::Status::Failed) {
        TTools::instance()->ShowExceptMsg(kLookupFailed, result.reason);
        ShowEMsg(QString(), m_body);
        return;
    }
    if (!result.ok()) {
        ShowEMsg(result.reason, m_body);
        return;
    }
    m_cowLine->setText(QStringLiteral(" سريال ") + cow.serial + QStringLiteral(" شكم ") + cow.parity +
                       QStringLiteral(" جنسيت ") + cow.sex + (cow.parity == QLatin1String("0") ? kHeiferNote : QString()));
    ShowEMsg(QString(), m_body);
    m_serial = cow.serial;
    m_protocol->setFocus(Qt::OtherFocusReason);
}

void TSel1CowForm::DbLEditKeyPress()
{
    withdrawLevel();
    Enrolments* unit = enrolments();
    if (!unit)
        return;
    QString action;
    const Enrolments::Result result = unit->levelAction(m_protocol->currentText(), m_level->text(), &action);
    if (!result.ok()) {
        if (result.status == Enrolments::Status::Failed)
            TTools::instance()->ShowExceptMsg(kLookupFailed, result.reason);
        else
            TTools::instance()->ShowMsg(result.reason);
        m_level->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_levelLine->setText(QStringLiteral("مرحله فعلي : ") + action);
    m_date->setFocus(Qt::OtherFocusReason);
}

void TSel1CowForm::DbTEditDblClick() { TTools::instance()->PickDateFromDate(m_date); }

void TSel1CowForm::Button1Click()
{
    TTools* tools = TTools::instance();
    if (m_serial.isEmpty()) {
        ShowEMsg(kBodyNotConfirmed, m_body);
        return;
    }
    if (TTools::IsBlank(m_level->text())) {
        m_level->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_levelLine->text().isEmpty()) {
        ShowEMsg(kLevelNotConfirmed, m_body);
        m_level->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (TTools::IsBlank(m_protocol->currentText())) {
        m_protocol->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (TTools::IsBlank(m_date->text()) || !tools->IsValidDate(m_date->text())) {
        m_date->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_date->setText(tools->CompleateDate(m_date->text()));
    if (TTools::IsBlank(m_doctor->currentText())) {
        m_doctor->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void TSel1CowForm::Button2Click() { reject(); }

// ---------------------------------------------------------------- keys

bool TSel1CowForm::fieldKey(QObject* field, int key)
{
    if (key == Qt::Key_Escape) {
        Button2Click();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (field == m_body)
        Edit1KeyPress();
    else if (field == m_level)
        DbLEditKeyPress();
    else
        focusNextChild();
    return true;
}

bool TSel1CowForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && fieldKey(watched, static_cast<QKeyEvent*>(event)->key()))
        return true;
    if (watched == m_date && event->type() == QEvent::MouseButtonDblClick) {
        DbTEditDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

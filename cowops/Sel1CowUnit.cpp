/*
 * Collects one new enrolment. The body is looked up and confirmed with Enter, the protocol and
 * level are checked with Enter in the level, and then the date and the doctor are typed. Two
 * confirmations are kept: m_serial stays empty until a body is confirmed, and the level line stays
 * empty until the level is. The user's edits clear the matching confirmation through the
 * textEdited and textActivated connections. prepare resets the fields and lists before a showing.
 * OK only checks and accepts; the caller reads the values through the getters and stores them.
 */
#include "cowops/Sel1CowUnit.h"

#include "cowops/CowDialog.h"
#include "ui/FieldKeys.h"
#include "data/Enrolments.h"
#include "ui/BoxStack.h"
#include "ui/ToolsUnit.h"
#include "ui/WindowLook.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

TSel1CowForm* g_instance = nullptr;

const QString kLevelNotConfirmed = QStringLiteral("پس از ورود مرحله اينتر را بزنيد تا مرحله تاييد شود");
const QString kHeiferNote = QStringLiteral("(هشدار: دام تليسه است)");

// The level field is 48 pixels wide, against 200 for the other fields.
constexpr int kLevelWidth = 48;

} // namespace

TSel1CowForm::TSel1CowForm(QWidget* parent)
    : QDialog(parent)
{
    g_instance = this;
    cowdialog::setUpWindow(this, QStringLiteral("Sel1CowForm"));

    m_body = cowdialog::lineEdit(QStringLiteral("Edit1"), this);
    m_cowLine = cowdialog::informationLine(QStringLiteral("Label7"), this);
    m_protocol = cowdialog::editableBox(QStringLiteral("DBComboBox1"), this);
    m_level = cowdialog::lineEdit(QStringLiteral("DbLEdit"), this, kLevelWidth);
    m_levelLine = cowdialog::informationLine(QStringLiteral("Label8"), this);
    m_date = cowdialog::lineEdit(QStringLiteral("DbTEdit"), this);
    m_doctor = cowdialog::editableBox(QStringLiteral("DbDCombo"), this);
    cowdialog::limitToColumn(m_doctor, QStringLiteral("PDoc"));
    m_ok = cowdialog::okButton(this);
    m_cancel = cowdialog::cancelButton(this);

    auto* grid = new QGridLayout;
    auto label = [this](const QString& text, QWidget* buddy) { return cowdialog::caption(text, buddy, this); };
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
    // Column 2 takes the spare width, so the captions keep their size and the fields stay at the
    // leading edge.
    grid->setColumnStretch(2, 1);

    ui::layOutDialog(this, grid, m_ok, m_cancel);
    cowdialog::setTabChain({m_body, m_protocol, m_level, m_date, m_doctor, m_ok, m_cancel});

    auto* keys = new FieldKeys(this, [this] { Button2Click(); });
    keys->onEnter(m_body, [this] { Edit1KeyPress(); });
    keys->onEnter(m_level, [this] { DbLEditKeyPress(); });
    // In these three fields, Enter only moves on to the next control; the body and the level have
    // their own look-ups instead.
    for (QWidget* field : {static_cast<QWidget*>(m_protocol), static_cast<QWidget*>(m_date),
                           static_cast<QWidget*>(m_doctor)})
        keys->moveOnEnter(field);
    keys->onDoubleClick(m_date, [this] { DbTEditDblClick(); });

    // What the user changes after a confirmation withdraws it; the look-ups' own writing of a
    // field (the zero-filled body) does not.
    connect(m_body, &QLineEdit::textEdited, this, &TSel1CowForm::withdrawBody);
    // Typing in the protocol's edit line and picking an item both withdraw the level, since the
    // level's action was looked up for the protocol as it was then.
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

void TSel1CowForm::prepare(const QString& proName, const QStringList& doctors, const QString& body,
                           const QStringList& protocols)
{
    cowdialog::fillChoices(m_protocol, protocols);
    // Set after fillChoices, which empties the edit text.
    m_protocol->setEditText(proName);
    m_level->clear();
    m_date->clear();
    cowdialog::fillChoices(m_doctor, doctors);
    // setText emits no textEdited, so the two confirmations are withdrawn explicitly just after.
    m_body->setText(body);
    withdrawBody();
    withdrawLevel();
    cowdialog::clearMessage(this);
}

void TSel1CowForm::presetFields(const QString& proName, const QString& level, const QString& inDate,
                                const QString& doctor)
{
    m_protocol->setEditText(proName);
    m_level->setText(level);
    m_date->setText(inDate);
    m_doctor->setEditText(doctor);
    // A preset level still needs Enter in the level field: its line is emptied, and OK refuses
    // until it is confirmed.
    withdrawLevel();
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

// Showing clears nothing here; prepare does the resetting.
void TSel1CowForm::FormShow() { m_body->setFocus(Qt::OtherFocusReason); }

void TSel1CowForm::ShowEMsg(const QString& message, QLineEdit* field)
{
    cowdialog::showEMsg(this, message, field);
}

void TSel1CowForm::Edit1KeyPress()
{
    // Withdrawn first, so a failed look-up leaves the serial empty and the body unconfirmed.
    withdrawBody();
    CowFacts cow;
    if (!cowdialog::lookUpBody(this, m_body,
                               [&](Enrolments& unit, const QString& body) { return unit.checkCow(body, &cow); }))
        return;
    m_cowLine->setText(QStringLiteral(" سريال ") + cow.serial + QStringLiteral(" شكم ") + cow.parity +
                       QStringLiteral(" جنسيت ") + cow.sex + (cow.parity == QLatin1String("0") ? kHeiferNote : QString()));
    ShowEMsg(QString(), m_body);
    // A non-empty serial is the body's confirmation that Button1Click checks first.
    m_serial = cow.serial;
    m_protocol->setFocus(Qt::OtherFocusReason);
}

void TSel1CowForm::DbLEditKeyPress()
{
    withdrawLevel();
    Enrolments* unit = cowdialog::enrolments();
    if (!unit)
        return;
    QString action;
    // The level is looked up against the protocol text now in the box. On any status that is not
    // ok, the level line stays empty, so OK keeps refusing.
    const Enrolments::Result result = unit->levelAction(m_protocol->currentText(), m_level->text(), &action);
    if (!result.ok()) {
        if (result.status == Enrolments::Status::Failed)
            TTools::instance()->ShowExceptMsg(cowdialog::lookupFailed(), result.reason);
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
    // The checks stop at the first that fails. Only the two missing confirmations show a message;
    // a blank or invalid field only takes the focus.
    if (m_serial.isEmpty()) {
        ShowEMsg(cowdialog::bodyNotConfirmed(), m_body);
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
    // The date is completed in its field before accept, so inDate() then returns the completed
    // form.
    m_date->setText(tools->CompleateDate(m_date->text()));
    if (TTools::IsBlank(m_doctor->currentText())) {
        m_doctor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing is written here: accept only returns Accepted to the caller of execEntry, which does
    // the storing.
    accept();
}

void TSel1CowForm::Button2Click() { reject(); }

/*
 * Adds the current and next actions and a transfer-date row to the open-enrolment dialog. On OK it
 * advances the found enrolment one level through the enrolment unit, after the date checks and an
 * optional question about when the next level falls due. instance() returns the dialog most
 * recently constructed.
 */
#include "cowops/NextLevelUnit.h"

#include "cowops/CowDialog.h"
#include "ui/FieldKeys.h"
#include "ui/Dialogs.h"
#include "ui/ToolsUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Each constructor overwrites this; a destructor clears it only while it still points at itself,
// so destroying an older dialog does not lose a newer one.
TNextLevlForm* g_instance = nullptr;
}

TNextLevlForm::TNextLevlForm(QWidget* parent)
    : OpenEnrolmentForm(QStringLiteral("NextLevlForm"), parent)
{
    g_instance = this;
    m_lastAction = cowdialog::valueText(QStringLiteral("DBText2"), this);
    m_nextAction = cowdialog::valueText(QStringLiteral("DBText3"), this);
    m_date = cowdialog::lineEdit(QStringLiteral("Edit2"), this);
    addRow(QStringLiteral("مرحله قبلي"), m_lastAction);
    addRow(QStringLiteral("مرحله بعدي"), m_nextAction);
    addRow(QStringLiteral("تاريخ انتقال"), m_date);
    setFields({m_date});
    keys()->onEnter(m_date, [this] { Edit2KeyPress(); });
    keys()->onDoubleClick(m_date, [this] { Edit2DblClick(); });
}

TNextLevlForm::~TNextLevlForm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TNextLevlForm* TNextLevlForm::instance() { return g_instance; }

void TNextLevlForm::showFound(const Enrolment& enrolment)
{
    m_lastAction->setText(enrolment.lastAction);
    m_nextAction->setText(enrolment.nextAction);
}

// Only the two actions are cleared and the date is left alone, which is why the transfer date
// carries over from one cow to the next.
void TNextLevlForm::clearFound()
{
    m_lastAction->clear();
    m_nextAction->clear();
}

void TNextLevlForm::Edit2KeyPress()
{
    m_date->setText(TTools::instance()->CompleateDate(m_date->text()));
    Button1()->setFocus(Qt::TabFocusReason);
}

void TNextLevlForm::Edit2DblClick() { TTools::instance()->PickDateFromDate(m_date); }

void TNextLevlForm::Button1Click()
{
    QString date;
    if (!checkBodyAndDate(m_date, &date) || !startDateHolds(m_date, date, Enrolments::Change::Advance))
        return;
    const QString question = Enrolments::dueQuestion(found(), date);
    // An empty question means the date needs no confirmation. Otherwise any answer but Yes leaves
    // the focus in the date and changes nothing.
    if (!question.isEmpty() && TTools::instance()->AskYesNo(question) != Dialogs::Yes) {
        m_date->setFocus(Qt::OtherFocusReason);
        return;
    }
    Enrolments* unit = cowdialog::enrolments();
    if (!unit)
        return;
    // The lookup of the next level and the change happen in the unit, against the enrolment as
    // it was found.
    finishChange(unit->advance(found().proId, date, &found()));
}

/*
 * Adds an exit date and a reason to the open-enrolment dialog. On OK it closes the found enrolment
 * through the enrolment unit. Both fields are emptied whenever a cow is found or withdrawn, so
 * nothing typed for one cow reaches another.
 */
#include "cowops/OutUnit.h"

#include "cowops/CowDialog.h"
#include "ui/FieldKeys.h"
#include "ui/ToolsUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
TOutform* g_instance = nullptr;
}

TOutform::TOutform(QWidget* parent)
    : OpenEnrolmentForm(QStringLiteral("Outform"), parent)
{
    g_instance = this;
    m_date = cowdialog::lineEdit(QStringLiteral("DBEdit1"), this);
    m_reason = cowdialog::editableBox(QStringLiteral("DbDCombo"), this);
    // Must come after editableBox, because the limit is set on the box's edit line; the reason is
    // then cut to the POutResone column's width.
    cowdialog::limitToColumn(m_reason, QStringLiteral("POutResone"));
    addRow(QStringLiteral("تاريخ خروج"), m_date);
    addRow(QStringLiteral("دليل خروج"), m_reason);
    setFields({m_date, m_reason});
    keys()->onEnter(m_date, [this] { DBEdit1KeyPress(); });
    keys()->onEnter(m_reason, [this] { DbDComboKeyPress(); });
    keys()->onDoubleClick(m_date, [this] { DBEdit1DblClick(); });
}

TOutform::~TOutform()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TOutform* TOutform::instance() { return g_instance; }

void TOutform::setReasons(const QStringList& reasons) { cowdialog::fillChoices(m_reason, reasons); }

void TOutform::showFound(const Enrolment&)
{
    // The found enrolment is open: its exit date and reason are empty.
    clearFound();
}

void TOutform::clearFound()
{
    m_date->clear();
    // An index of -1 together with empty edit text leaves neither a listed nor a typed reason.
    m_reason->setCurrentIndex(-1);
    m_reason->setEditText(QString());
}

void TOutform::DBEdit1KeyPress()
{
    m_date->setText(TTools::instance()->CompleateDate(m_date->text()));
    // Enter in the date completes it and moves on to the reason.
    m_reason->setFocus(Qt::TabFocusReason);
}

void TOutform::DbDComboKeyPress() { Button1()->setFocus(Qt::TabFocusReason); }

void TOutform::DBEdit1DblClick() { TTools::instance()->PickDateFromDate(m_date); }

void TOutform::Button1Click()
{
    QString date;
    if (!checkBodyAndDate(m_date, &date) || !startDateHolds(m_date, date, Enrolments::Change::Exit))
        return;
    // An editable box's currentText is what stands in its edit line, so a typed reason passes as
    // well as a listed one. A blank reason only takes the focus.
    if (TTools::IsBlank(m_reason->currentText())) {
        m_reason->setFocus(Qt::OtherFocusReason);
        return;
    }
    Enrolments* unit = cowdialog::enrolments();
    if (!unit)
        return;
    // The reason text is passed as it stands, already cut to the column width by limitToColumn.
    finishChange(unit->takeOut(found().proId, date, m_reason->currentText(), &found()));
}

/*
 * Builds and runs the dialog that corrects one enrolment, then hands the fields to the enrolment
 * unit. correct() fills the fields from the enrolment, keeps that enrolment in m_seen and runs the
 * dialog modally through boxstack. OK runs okClicked, which reads each date through readDate and,
 * for a closed enrolment only, the exit date and reason. It then sends the correction together
 * with m_seen to the unit. The result status decides what happens next: accept on success, an
 * error message on failure, a message line at the start date on refusal, or a message and reject
 * when the enrolment is gone or changed.
 */
#include "cowops/CorrectForm.h"

#include "cowops/CowDialog.h"
#include "ui/BoxStack.h"
#include "ui/ToolsUnit.h"
#include "ui/WindowLook.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TCorrectForm::TCorrectForm(QWidget* parent)
    : QDialog(parent)
{
    cowdialog::setUpWindow(this, QStringLiteral("CorrectForm"));
    m_about = cowdialog::informationLine(QStringLiteral("About"), this);
    m_inDate = cowdialog::lineEdit(QStringLiteral("InDate"), this);
    m_startDate = cowdialog::lineEdit(QStringLiteral("StartDate"), this);
    m_doctor = cowdialog::editableBox(QStringLiteral("Doctor"), this);
    cowdialog::limitToColumn(m_doctor, QStringLiteral("PDoc"));
    m_outDate = cowdialog::lineEdit(QStringLiteral("OutDate"), this);
    m_outReason = cowdialog::editableBox(QStringLiteral("OutReason"), this);
    cowdialog::limitToColumn(m_outReason, QStringLiteral("POutResone"));
    m_ok = cowdialog::okButton(this);
    m_cancel = cowdialog::cancelButton(this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_about, 0, 0, 1, 2);
    const QList<QPair<QString, QWidget*>> rows = {{QStringLiteral("تاريخ ورود"), m_inDate},
                                                   {QStringLiteral("تاريخ شروع مرحله"), m_startDate},
                                                   {QStringLiteral("پزشك"), m_doctor},
                                                   {QStringLiteral("تاريخ خروج"), m_outDate},
                                                   {QStringLiteral("دليل خروج"), m_outReason}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(cowdialog::caption(rows.at(i).first, rows.at(i).second, this), i + 1, 0);
        grid->addWidget(rows.at(i).second, i + 1, 1, Qt::AlignLeading);
    }
    grid->setColumnStretch(1, 1);
    ui::layOutDialog(this, grid, m_ok, m_cancel);
    cowdialog::setTabChain({m_inDate, m_startDate, m_doctor, m_outDate, m_outReason, m_ok, m_cancel});
    // Each date field is rewritten in its completed form as soon as editing ends, so a short typed
    // date like "5/9/3" is replaced before OK reads it.
    for (QLineEdit* date : {m_inDate, m_startDate, m_outDate})
        connect(date, &QLineEdit::editingFinished, date,
                [date] { date->setText(TTools::instance()->CompleateDate(date->text())); });
    connect(m_ok, &QPushButton::clicked, this, &TCorrectForm::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TCorrectForm::~TCorrectForm() = default;

int TCorrectForm::correct(const Enrolment& enrolment, const QString& body, const QStringList& doctors,
                          const QStringList& reasons)
{
    m_seen = enrolment;
    setWindowTitle(QString());
    m_about->setText(QStringLiteral("اصلاح ثبت شماره %1 - دام %2 - %3 مرحله %4")
                         .arg(enrolment.proId)
                         .arg(body, enrolment.proName)
                         .arg(enrolment.level));
    m_inDate->setText(enrolment.inDate);
    m_startDate->setText(enrolment.startCurActDate);
    cowdialog::fillChoices(m_doctor, doctors);
    m_doctor->setEditText(enrolment.doctor);
    cowdialog::fillChoices(m_outReason, reasons);
    m_outDate->setText(enrolment.outDate);
    m_outReason->setEditText(enrolment.outReason);
    // The exit belongs to a closed enrolment only.
    m_outDate->setEnabled(!enrolment.isOpen());
    m_outReason->setEnabled(!enrolment.isOpen());
    // Focus starts on the entry date with its text selected, so typing replaces the whole date.
    m_inDate->setFocus(Qt::OtherFocusReason);
    m_inDate->selectAll();
    return boxstack::exec(*this);
}

bool TCorrectForm::readDate(QLineEdit* field, QString* date)
{
    TTools* tools = TTools::instance();
    // An invalid date stops the read with the field focused; the caller returns and the dialog
    // stays open.
    if (!tools->IsValidDate(field->text())) {
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The completed text is written back into the field first, so the value stored is the same one
    // the user now sees.
    field->setText(tools->CompleateDate(field->text()));
    *date = field->text();
    return true;
}

void TCorrectForm::okClicked()
{
    Enrolments::Correction correction;
    if (!readDate(m_inDate, &correction.inDate) || !readDate(m_startDate, &correction.startDate))
        return;
    correction.doctor = m_doctor->currentText();
    // The exit fields are read only for a closed enrolment. For an open one, outDate and outReason
    // keep their default values in the correction.
    if (!m_seen.isOpen()) {
        if (!readDate(m_outDate, &correction.outDate))
            return;
        // A closed enrolment needs an exit reason; a blank one keeps the dialog open with the
        // reason box focused.
        if (TTools::IsBlank(m_outReason->currentText())) {
            m_outReason->setFocus(Qt::OtherFocusReason);
            return;
        }
        correction.outReason = m_outReason->currentText();
    }
    Enrolments* unit = cowdialog::enrolments();
    // Without an enrolment unit nothing is stored, and the dialog simply stays open.
    if (!unit)
        return;
    // The enrolment as it was read goes with the correction, so the unit can tell whether it
    // changed since the dialog opened.
    const Enrolments::Result result = unit->correct(m_seen.proId, correction, m_seen);
    switch (result.status) {
    case Enrolments::Status::Done:
        accept();
        return;
    case Enrolments::Status::Failed:
        TTools::instance()->ShowExceptMsg(cowdialog::storeFailed(), result.reason);
        return;
    case Enrolments::Status::Refused:
        // On a refusal the reason is shown at the start date field and the dialog stays open for
        // another try.
        cowdialog::showEMsg(this, result.reason, m_startDate);
        return;
    case Enrolments::Status::NotFound:
    case Enrolments::Status::Changed:
        // When the enrolment is gone or changed, the values shown are stale, so the message is
        // shown and the dialog is rejected.
        TTools::instance()->ShowMsg(result.reason);
        reject();
        return;
    }
}

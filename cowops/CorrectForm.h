#pragma once

#include "data/Enrolments.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The correction of one enrolment: its entry date, its current level's start date and doctor
// and, once it is closed, its exit date and reason. The dates are read as every date field reads
// them; OK hands the correction to the enrolment unit, which checks the date rules against the
// enrolment as it is then, writes it with its history row and runs the day counts. A refusal is
// told on the message line and the dialog stays; an enrolment changed since it was read is told
// and the dialog closes.
//
// Controls (objectName): InDate, StartDate, Doctor, OutDate, OutReason, Button1 (OK), Button2.
class TCorrectForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCorrectForm)

public:
    explicit TCorrectForm(QWidget* parent = nullptr);
    ~TCorrectForm() override;

    // Shows the enrolment's values and waits; Accepted once the correction is stored.
    int correct(const Enrolment& enrolment, const QString& body, const QStringList& doctors,
                const QStringList& reasons);

    QLineEdit* inDate() const { return m_inDate; }
    QLineEdit* startDate() const { return m_startDate; }
    QComboBox* doctor() const { return m_doctor; }
    QLineEdit* outDate() const { return m_outDate; }
    QComboBox* outReason() const { return m_outReason; }
    QPushButton* okButton() const { return m_ok; }

private:
    void okClicked();
    // The field's date completed; false (told, the field focused) when it is not a date.
    bool readDate(QLineEdit* field, QString* date);

    QLabel* m_about = nullptr;
    QLineEdit* m_inDate = nullptr;
    QLineEdit* m_startDate = nullptr;
    QComboBox* m_doctor = nullptr;
    QLineEdit* m_outDate = nullptr;
    QComboBox* m_outReason = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    Enrolment m_seen;
};

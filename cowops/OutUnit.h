#pragma once

#include "cowops/OpenEnrolmentForm.h"

class QComboBox;
class QLineEdit;

// Taking one cow out of its protocol: the body number finds the cow's open enrolment; the exit
// date (not before the current level's start) and the reason are typed anew for every cow; OK
// closes the enrolment through the enrolment unit (which runs the day counts and has the work
// list read anew). What was typed for a cow is dropped by a new look-up, an edited body and
// cancel: only OK stores it.
//
// Controls (objectName), besides those of OpenEnrolmentForm: DBEdit1 (exit date), DbDCombo
// (reason, a list of the usual reasons that takes any typed text).
class TOutform final : public OpenEnrolmentForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOutform)

public:
    explicit TOutform(QWidget* parent = nullptr);
    ~TOutform() override;
    static TOutform* instance();

    // The reasons offered in the reason box.
    void setReasons(const QStringList& reasons);

    QLineEdit* DBEdit1() const { return m_date; }
    QComboBox* DbDCombo() const { return m_reason; }

    // Handlers.
    void DBEdit1KeyPress(); // Enter in the exit date: completed, and on to the reason
    void DBEdit1DblClick(); // the calendar for the date
    void DbDComboKeyPress(); // Enter in the reason: on to OK
    void Button1Click() override;

protected:
    void showFound(const Enrolment& enrolment) override;
    void clearFound() override;

private:
    QLineEdit* m_date = nullptr;
    QComboBox* m_reason = nullptr;
};

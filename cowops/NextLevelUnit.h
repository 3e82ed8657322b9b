#pragma once

#include "cowops/OpenEnrolmentForm.h"

class QLabel;
class QLineEdit;

// Advancing one cow to its next level: the body number finds the cow's open enrolment, whose
// current and next actions are shown; the transfer date is checked against the current level's
// start and, with a question, against the day the next level falls due; OK moves the enrolment
// on one level through the enrolment unit (which runs the day counts and has the work list read
// anew). The transfer date stays from one cow to the next.
//
// Controls (objectName), besides those of OpenEnrolmentForm: DBText2 (current action, "مرحله
// قبلي"), DBText3 (next action), Edit2 (transfer date).
class TNextLevlForm final : public OpenEnrolmentForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNextLevlForm)

public:
    explicit TNextLevlForm(QWidget* parent = nullptr);
    ~TNextLevlForm() override;
    static TNextLevlForm* instance();

    QLabel* DBText2() const { return m_lastAction; }
    QLabel* DBText3() const { return m_nextAction; }
    QLineEdit* Edit2() const { return m_date; }

    // Handlers.
    void Edit2KeyPress();  // Enter in the date: completed, and on to the next control
    void Edit2DblClick();  // the calendar for the date
    void Button1Click() override;

protected:
    void showFound(const Enrolment& enrolment) override;
    void clearFound() override;

private:
    QLabel* m_lastAction = nullptr;
    QLabel* m_nextAction = nullptr;
    QLineEdit* m_date = nullptr;
};

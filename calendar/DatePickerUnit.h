#pragma once

#include "services/DatePicking.h"

#include <QDialog>

class QPushButton;
class SolarCalendar;

// The solar calendar picker for date fields. Created once at start and reused, so the calendar
// keeps its last date between picks. It has no close box, and Escape does not close it. From the
// keyboard: Enter takes the highlighted day (on the grid and wherever the focus is but on the
// cancel and today buttons); Enter on cancel leaves it unchanged.
//
// Controls (objectName): TCCalendar1 (the month grid), dxButton1 (OK), TodayButton (selects today),
// dxButton2 (cancel).
class TDatePickerForm final : public QDialog, public DatePicking
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDatePickerForm)

public:
    explicit TDatePickerForm(QWidget* parent = nullptr);
    ~TDatePickerForm() override;
    static TDatePickerForm* instance();

    // The date accepted last, for the whole run; empty until the first accepted pick.
    static QString PickedDate;

    SolarCalendar* TCCalendar1() const { return m_calendar; }

    // Handlers.
    void dxButton1Click(); // OK: the calendar's date becomes PickedDate
    void dxButton2Click(); // cancel

    // DatePicking
    void setDateText(const QString& text) override;
    bool pick() override;
    QString pickedDate() const override { return PickedDate; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SolarCalendar* m_calendar = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_today = nullptr;
    QPushButton* m_cancel = nullptr;
};

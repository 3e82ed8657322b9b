#pragma once

#include "data/Enrolments.h"

#include <QDialog>

class FieldKeys;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSqlRecord;

// A single-cow dialog that finds a cow's open enrolment by its body number and changes it: the
// body field, the found enrolment's protocol and its details in the work list's column order, the
// dialog's own fields, OK and cancel. Created once at start and reused; its title bar is its
// message line (ShowEMsg). The change itself is written by the enrolment unit when OK passes.
//
// Enter in the body field looks the cow's open enrolment up, by its key ProID then, whatever the
// work list's filter; the body is then confirmed (bodyConfirmed()). Editing the body withdraws
// the confirmation, so that OK never acts on a cow other than the one whose number is on screen.
// The enrolment as it was found is handed to the unit with the change: one closed, removed or
// moved on from elsewhere since is left as it is, and the dialog says so.
//
// Controls (objectName): Edit1 (body), DBText1 (protocol), ListBox1 (details, three columns),
// Button1 (OK), Button2 (cancel), and the fields of the dialog.
class OpenEnrolmentForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenEnrolmentForm)

public:
    ~OpenEnrolmentForm() override;

    // Shows the dialog modally; its result.
    int execDialog();
    // Shows the dialog again each time it closes with OK, until it does not; the key of the last
    // enrolment changed, 0 when none was.
    qint64 runUntilCancelled();

    QLineEdit* Edit1() const { return m_body; }
    QLabel* DBText1() const { return m_protocol; }
    QListWidget* ListBox1() const { return m_details; }
    QPushButton* Button1() const { return m_ok; }
    QPushButton* Button2() const { return m_cancel; }

    bool bodyConfirmed() const { return m_bodyConfirmed; }
    // The enrolment found by the last successful look-up; its key is 0 while none is confirmed.
    const Enrolment& found() const { return m_found; }

    // Handlers.
    void FormShow();
    void Edit1KeyPress(); // Enter in the body field: the look-up
    virtual void Button1Click() = 0;
    void Button2Click(); // cancel: nothing is written
    void ShowEMsg(const QString& message, QLineEdit* field);

    // The lines of the details list for a row of the work list's view: for every grid column
    // from the fifth to the fourth from the end, its title, " : " and the row's value.
    static QStringList detailLines(const QSqlRecord& row);

protected:
    OpenEnrolmentForm(const QString& objectName, QWidget* parent);

    // The subclass's rows, below the details.
    void addRow(const QString& caption, QWidget* field);
    // The tab order: the body, the fields, OK and cancel; the first field takes the focus after a
    // look-up.
    void setFields(const QList<QWidget*>& fields);
    FieldKeys* keys() const { return m_keys; }

    // What the subclass shows of the found enrolment, and drops when none is confirmed (a new
    // look-up, an edited body, a new showing, cancel): typed values not yet stored go with it.
    virtual void showFound(const Enrolment& enrolment) = 0;
    virtual void clearFound() = 0;

    // The first checks of OK: a body that is there and confirmed, a date that is there and valid;
    // the date completed in its field and in *date.
    bool checkBodyAndDate(QLineEdit* dateField, QString* date);
    // A date before the current level's start is told with a box, the focus back in the date.
    bool startDateHolds(QLineEdit* dateField, const QString& date, Enrolments::Change change);
    // OK's end: the change stored closes the dialog; a refusal or a failure is told and the
    // dialog stays. An enrolment changed from elsewhere since it was found is told with a box and
    // is no longer confirmed.
    void finishChange(const Enrolments::Result& result);

    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void withdraw();
    void showDetails(const QSqlRecord& row);

    QLineEdit* m_body = nullptr;
    QLabel* m_protocol = nullptr;
    QListWidget* m_details = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_firstField = nullptr;
    FieldKeys* m_keys = nullptr;
    bool m_bodyConfirmed = false;
    Enrolment m_found;
};

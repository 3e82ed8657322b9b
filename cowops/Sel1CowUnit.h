#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Entering one cow into a protocol: the body number, protocol, level, entry date and doctor of a
// new enrolment, each checked as it is typed. Created once at start and reused; the caller
// prepares it for every cow and stores the enrolment after OK (the dialog writes nothing). Its
// title bar is its message line (ShowEMsg).
//
// The body is confirmed by Enter in the body field (the cow found, female, without an open
// enrolment), the level by Enter in the level field (the level found in the protocol). Editing
// the body withdraws the body's confirmation, and editing the protocol or the level withdraws
// the level's, so that OK never enters another cow, protocol or level than the one confirmed.
//
// Controls (objectName): Edit1 (body), Label7 (the cow's line), DBComboBox1 (protocol), DbLEdit
// (level), Label8 (the level's action), DbTEdit (entry date), DbDCombo (doctor), Button1 (OK),
// Button2 (cancel).
class TSel1CowForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSel1CowForm)

public:
    explicit TSel1CowForm(QWidget* parent = nullptr);
    ~TSel1CowForm() override;
    static TSel1CowForm* instance();

    // A new enrolment of the protocol (which may be empty), the doctors to choose from, the body
    // field preset (the suggested list presets it) or empty, the protocols the box offers (none
    // unless given), no confirmation, no message.
    void prepare(const QString& proName, const QStringList& doctors, const QString& body = QString(),
                 const QStringList& protocols = QStringList());
    // Presets the fields that the enrolment's values fill (remembered defaults): protocol, level,
    // entry date and doctor. Nothing is confirmed by it.
    void presetFields(const QString& proName, const QString& level, const QString& inDate, const QString& doctor);
    // Shows the dialog modally; its result.
    int execEntry();

    // The new enrolment as the dialog holds it. After OK: a confirmed cow, a confirmed level,
    // a complete valid date, and no blank field.
    QString proName() const;
    QString serial() const { return m_serial; }
    QString level() const;
    QString inDate() const;
    QString doctor() const;

    QLineEdit* Edit1() const { return m_body; }
    QLabel* Label7() const { return m_cowLine; }
    QComboBox* DBComboBox1() const { return m_protocol; }
    QLineEdit* DbLEdit() const { return m_level; }
    QLabel* Label8() const { return m_levelLine; }
    QLineEdit* DbTEdit() const { return m_date; }
    QComboBox* DbDCombo() const { return m_doctor; }
    QPushButton* Button1() const { return m_ok; }
    QPushButton* Button2() const { return m_cancel; }

    // Handlers.
    void FormShow();
    void Edit1KeyPress();   // Enter in the body field: the body look-up
    void DbLEditKeyPress(); // Enter in the level field: the level look-up
    void DbTEditDblClick(); // the calendar for the date
    void Button1Click();    // OK
    void Button2Click();    // cancel
    // The message line: the field takes the focus with its text selected; a message that is not
    // blank becomes the title with the field's text after it, with a beep; otherwise the title
    // is emptied.
    void ShowEMsg(const QString& message, QLineEdit* field);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void withdrawBody();
    void withdrawLevel();

    QLineEdit* m_body = nullptr;
    QLabel* m_cowLine = nullptr;
    QComboBox* m_protocol = nullptr;
    QLineEdit* m_level = nullptr;
    QLabel* m_levelLine = nullptr;
    QLineEdit* m_date = nullptr;
    QComboBox* m_doctor = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_serial; // the confirmed cow; empty while no body is confirmed
};

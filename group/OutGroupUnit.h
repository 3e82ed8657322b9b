#pragma once

#include <QDialog>

class FieldKeys;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The date (and, for a group exit, the reason) of a group run. Created once at start and reused:
// what was typed stays for the next run unless the caller empties it. OK closes only with a
// valid date, completed in the field, and, in exit mode, a reason.
//
// Controls (objectName): Label2 / Edit1 (date; a double click opens the calendar), Panel1 (the
// reason row, shown in exit mode only) with Label6 / ComboBox1, Button1 (OK), Button2 (cancel).
class TOutGroupForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOutGroupForm)

public:
    explicit TOutGroupForm(QWidget* parent = nullptr);
    ~TOutGroupForm() override;
    static TOutGroupForm* instance();

    QLineEdit* Edit1() const { return m_date; }
    QWidget* Panel1() const { return m_reasonRow; }
    QComboBox* ComboBox1() const { return m_reason; }
    QPushButton* Button1() const { return m_ok; }
    QPushButton* Button2() const { return m_cancel; }

    // True for a group exit, false for a group advance; set before the dialog shows.
    bool ExitMode = false;

    // Empties the date and the reason.
    void clearFields();
    // The reasons offered in the reason box.
    void setReasons(const QStringList& reasons);
    // Shows the dialog modally; its result.
    int execDialog();
    QString date() const;
    QString reason() const;

    // Handlers.
    void FormShow();
    void Button1Click();
    void Edit1DblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_date = nullptr;
    QWidget* m_reasonRow = nullptr;
    QComboBox* m_reason = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    FieldKeys* m_keys = nullptr;
};

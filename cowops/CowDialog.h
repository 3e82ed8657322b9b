#pragma once

#include "data/Enrolments.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSqlRecord;
class QWidget;

// The pieces the single-cow dialogs share: their window, fields and buttons, their title-bar
// message line, and the enrolment unit they read and write through.
namespace cowdialog {

inline constexpr int kFieldWidth = 200;

// The messages the dialogs share.
QString bodyNotConfirmed(); // OK before the body was confirmed with Enter
QString lookupFailed();     // a look-up the database refused; its reason follows
QString storeFailed();      // a change the database refused; its reason follows

// A fixed-size, modal, right-to-left window without a close box, in the windows' font; its
// title is empty and serves as the message line.
void setUpWindow(QDialog* dialog, const QString& objectName);
QLineEdit* lineEdit(const QString& name, QWidget* parent, int width = kFieldWidth);
// A box whose list offers the usual texts and whose edit line takes any other.
QComboBox* editableBox(const QString& name, QWidget* parent);
// Lets the box hold no more characters than the enrolments' column takes, where the farm's
// schema gives it a width: a longer paste is cut in the field, where the user sees it, instead of
// being refused by the server or stored longer than the server would take it.
void limitToColumn(QComboBox* box, const QString& column);
// A read-only line across the dialog in light yellow, empty at first.
QLabel* informationLine(const QString& name, QWidget* parent);
// A read-only text that shows a value of the enrolment.
QLabel* valueText(const QString& name, QWidget* parent);
// The label before a field.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent);
// OK ("قبول", Button1) and cancel ("انصراف", Button2).
QPushButton* okButton(QWidget* parent);
QPushButton* cancelButton(QWidget* parent);

// The tab order, control after control.
void setTabChain(const QList<QWidget*>& controls);

// The box's list holds the items, none of them chosen and nothing typed.
void fillChoices(QComboBox* box, const QStringList& items);

// The message line: the field takes the focus with its whole text selected; a message that is
// not blank becomes the title with " : " and the field's text after it, with a beep, and the same
// text is shown wrapped in a line inside the dialog until the field is edited; a blank one
// empties the title and the line. The window is repainted at once.
void showEMsg(QDialog* dialog, const QString& message, QLineEdit* field);
// No message: the title and the line inside empty.
void clearMessage(QDialog* dialog);

// The data module's enrolment unit; null before the data module exists.
Enrolments* enrolments();

// The body look-up's common course: the body number zero-filled in its field, the look-up run on
// it through the enrolment unit, a failure told with the engine's reason and a refusal on the
// message line. True when the look-up found the cow; the caller then shows it.
using BodyLookUp = std::function<Enrolments::Result(Enrolments& unit, const QString& body)>;
bool lookUpBody(QDialog* dialog, QLineEdit* body, const BodyLookUp& lookUp);

} // namespace cowdialog

/*
 * Builds the controls that the single-cow dialogs share and carries their messages. The factory
 * functions set each control's object name, width and look, and leave the placing to the caller;
 * setTabChain and fillChoices set order and content afterwards. A message goes through showEMsg to
 * two places: the window title, and a wrapped line inside the dialog that is made when first
 * needed. Editing the named field empties that line. lookUpBody runs a caller's look-up against
 * the data module's enrolment unit and reports a failure or a refusal through that same message
 * path.
 */
#include "cowops/CowDialog.h"

#include "data/DataUnit.h"
#include "data/Engine.h"
#include "platform/Platform.h"
#include "ui/ToolsUnit.h"
#include "ui/WindowLook.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace cowdialog {

namespace {
const QColor kLineColour(255, 255, 225); // the light yellow of the information lines
}

QString bodyNotConfirmed() { return QStringLiteral("پس از ورود بدن اينتر را بزنيد تا بدن تاييد شود"); }
QString lookupFailed() { return QStringLiteral("خطا در اجراي دستور"); }
QString storeFailed() { return QStringLiteral("خطا در ذخيره سازي"); }

void setUpWindow(QDialog* dialog, const QString& objectName)
{
    // CustomizeWindowHint with only WindowTitleHint leaves a title bar without close, minimise or
    // maximise buttons.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setObjectName(objectName);
    dialog->setModal(true);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setFont(ui::windowFont(dialog->font()));
}

QLineEdit* lineEdit(const QString& name, QWidget* parent, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    return edit;
}

void limitToColumn(QComboBox* box, const QString& column)
{
    const TDm* dm = TDm::instance();
    // The limit needs the data module, its engine and the box's edit line; if any is missing, the
    // box keeps no limit. The box must therefore already be editable.
    if (!dm || !dm->engine() || !box->lineEdit())
        return;
    // A width of 0 or below means the schema gives none, so the edit line keeps its default
    // maximum length.
    if (const int width = dm->engine()->textWidth(dm->OstreloPasturaCon(), QStringLiteral("P_Work"), column); width > 0)
        box->lineEdit()->setMaxLength(width);
}

QComboBox* editableBox(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert); // a typed text is the field's value, not a new item
    box->setFixedWidth(kFieldWidth);
    return box;
}

QLabel* informationLine(const QString& name, QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::Panel);
    line->setFrameShadow(QFrame::Sunken);
    line->setMinimumHeight(22);
    ui::fillBackground(line, kLineColour);
    return line;
}

QLabel* valueText(const QString& name, QWidget* parent)
{
    auto* text = new QLabel(parent);
    text->setObjectName(name);
    text->setMinimumWidth(kFieldWidth);
    text->setTextFormat(Qt::PlainText);
    return text;
}

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QPushButton* okButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("قبول"), parent);
    button->setObjectName(QStringLiteral("Button1"));
    return button;
}

QPushButton* cancelButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("انصراف"), parent);
    button->setObjectName(QStringLiteral("Button2"));
    return button;
}

void setTabChain(const QList<QWidget*>& controls)
{
    // Each control is chained to the one before it, so n controls make n−1 links. For example,
    // seven controls make six calls; one control or none makes no change.
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

void fillChoices(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    // The edit text is emptied separately from the index, so the box ends with nothing typed as
    // well as nothing chosen.
    box->setEditText(QString());
}

namespace {

const char kMessageLine[] = "MessageLine";
const char kClearsLine[] = "clearsMessageLine";

// The line inside the dialog that repeats the title's message, below the fields: the title is
// cut by a narrow window's frame and not shown at all without a window manager. Made at the
// first message, as wide as the dialog then is.
QLabel* messageLine(QDialog* dialog)
{
    // Found by object name among direct children only, so each dialog has one such line, made at
    // the first message and reused after.
    if (auto* line = dialog->findChild<QLabel*>(QLatin1String(kMessageLine), Qt::FindDirectChildrenOnly))
        return line;
    auto* layout = qobject_cast<QBoxLayout*>(dialog->layout());
    if (!layout)
        return nullptr;
    const QMargins margins = layout->contentsMargins();
    auto* line = new QLabel(dialog);
    line->setObjectName(QLatin1String(kMessageLine));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // The fixed content width makes word wrap break long messages instead of widening the dialog.
    // For example, a size hint 460 wide with margins of 11 and 11 gives a 438-pixel line.
    line->setFixedWidth(layout->sizeHint().width() - margins.left() - margins.right());
    line->setStyleSheet(QStringLiteral("color: #b00000;"));
    line->hide();
    layout->insertWidget(1, line); // after the fields, before the buttons
    return line;
}

void setMessageLine(QDialog* dialog, const QString& text)
{
    QLabel* line = messageLine(dialog);
    if (!line)
        return;
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

} // namespace

void showEMsg(QDialog* dialog, const QString& message, QLineEdit* field)
{
    if (field->isVisible()) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    if (!TTools::IsBlank(message)) {
        const QString shown = message + QStringLiteral(" : ") + field->text();
        dialog->setWindowTitle(shown);
        setMessageLine(dialog, shown);
        // Editing the field clears the line; the title stays until the next message.
        if (!field->property(kClearsLine).toBool()) {
            field->setProperty(kClearsLine, true);
            QObject::connect(field, &QLineEdit::textEdited, dialog, [dialog] { setMessageLine(dialog, QString()); });
        }
        platform::beep();
    } else {
        // Callers pass a blank message after a good step to drop an earlier one from both the
        // title and the line.
        clearMessage(dialog);
    }
    dialog->repaint();
}

void clearMessage(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    setMessageLine(dialog, QString());
}

Enrolments* enrolments() { return TDm::instance() ? TDm::instance()->TP_Work() : nullptr; }

bool lookUpBody(QDialog* dialog, QLineEdit* body, const BodyLookUp& lookUp)
{
    // setText does not emit textEdited, so the dialogs' withdrawals connected to that signal do
    // not fire for the zero-filling; the look-up then runs on the padded text.
    body->setText(Enrolments::paddedBody(body->text()));
    Enrolments* unit = enrolments();
    if (!unit)
        return false;
    const Enrolments::Result result = lookUp(*unit, body->text());
    // A Failed status sends its reason to the exception box. The blank showEMsg then clears any
    // old message and leaves the focus in the body with its text selected.
    if (result.status == Enrolments::Status::Failed) {
        TTools::instance()->ShowExceptMsg(lookupFailed(), result.reason);
        showEMsg(dialog, QString(), body);
        return false;
    }
    if (!result.ok()) {
        // Any other status that is not ok is a refusal. It is shown with the body number appended
        // after " : ".
        showEMsg(dialog, result.reason, body);
        return false;
    }
    return true;
}

} // namespace cowdialog

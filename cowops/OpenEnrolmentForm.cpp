/*
 * Builds the shared dialog for a change to one open enrolment and keeps the state of the cow
 * found. Enter in the body runs the look-up, which fills m_found, the protocol text, the details
 * list and, through showFound, the subclass's fields. withdraw undoes all of this and runs on a
 * new look-up, an edited body, each showing and reject. A subclass adds rows with addRow and names
 * its fields with setFields. Its Button1Click runs checkBodyAndDate and startDateHolds, then
 * passes the unit's result to finishChange, which closes the dialog, keeps it, or withdraws the
 * cow.
 */
#include "cowops/OpenEnrolmentForm.h"

#include "cowops/CowDialog.h"
#include "ui/FieldKeys.h"
#include "ui/BoxStack.h"
#include "ui/ToolsUnit.h"
#include "ui/WindowLook.h"
#include "worklist/WorkListColumns.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>

namespace {

const QColor kDetailsColour(255, 255, 225); // light yellow, as the information lines
constexpr int kDetailColumns = 3;
constexpr int kDetailColumnWidth = 220;
constexpr int kDetailRows = 7; // the 21 lines of the grid's 28 columns

// The details: three columns of lines, filled top to bottom, then from the right.
QListWidget* detailsList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("ListBox1"));
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rowHeight = list->fontMetrics().height() + 4;
    list->setGridSize(QSize(kDetailColumnWidth, rowHeight));
    // The list is sized to three grid columns of seven rows plus the frames and 4 pixels. For
    // example, with a 1-pixel frame it is 3*220+2+4 = 666 wide. With scroll bars off, any lines
    // past the 21 that fit are not reachable.
    list->setFixedSize(kDetailColumns * kDetailColumnWidth + 2 * list->frameWidth() + 4,
                       kDetailRows * rowHeight + 2 * list->frameWidth() + 4);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, kDetailsColour);
    list->setPalette(palette);
    return list;
}

} // namespace

OpenEnrolmentForm::OpenEnrolmentForm(const QString& objectName, QWidget* parent)
    : QDialog(parent)
{
    cowdialog::setUpWindow(this, objectName);
    m_body = cowdialog::lineEdit(QStringLiteral("Edit1"), this);
    m_protocol = cowdialog::valueText(QStringLiteral("DBText1"), this);
    m_details = detailsList(this);
    m_ok = cowdialog::okButton(this);
    m_cancel = cowdialog::cancelButton(this);

    m_grid = new QGridLayout;
    m_grid->addWidget(cowdialog::caption(QStringLiteral("شماره بدن"), m_body, this), 0, 0);
    m_grid->addWidget(m_body, 0, 1, Qt::AlignLeading);
    m_grid->addWidget(cowdialog::caption(QStringLiteral("نام پروتكل"), m_protocol, this), 1, 0);
    m_grid->addWidget(m_protocol, 1, 1, Qt::AlignLeading);
    m_grid->addWidget(m_details, 2, 0, 1, 2);
    m_grid->setColumnStretch(1, 1);

    ui::layOutDialog(this, m_grid, m_ok, m_cancel);

    // The callback given to FieldKeys goes through Button2Click, so that way of closing also drops
    // the cow.
    m_keys = new FieldKeys(this, [this] { Button2Click(); });
    m_keys->onEnter(m_body, [this] { Edit1KeyPress(); });
    // Typing in the body withdraws its confirmation; the look-up's own zero-filling does not.
    connect(m_body, &QLineEdit::textEdited, this, &OpenEnrolmentForm::withdraw);
    connect(m_ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(m_cancel, &QPushButton::clicked, this, &OpenEnrolmentForm::Button2Click);
}

OpenEnrolmentForm::~OpenEnrolmentForm() = default;

void OpenEnrolmentForm::addRow(const QString& caption, QWidget* field)
{
    // The three fixed rows come first, so the first added row lands at row 3 below the details,
    // and the next at row 4.
    const int row = m_grid->rowCount();
    m_grid->addWidget(cowdialog::caption(caption, field, this), row, 0);
    m_grid->addWidget(field, row, 1, Qt::AlignLeading);
}

void OpenEnrolmentForm::setFields(const QList<QWidget*>& fields)
{
    // With no fields, the OK button takes the focus after a look-up.
    m_firstField = fields.value(0, m_ok);
    cowdialog::setTabChain(QList<QWidget*>{m_body} + fields + QList<QWidget*>{m_ok, m_cancel});
}

int OpenEnrolmentForm::execDialog() { return boxstack::exec(*this); }

qint64 OpenEnrolmentForm::runUntilCancelled()
{
    qint64 last = 0;
    // m_found is read after each accept, because accept does not withdraw; only the next showing's
    // FormShow clears it. For example, two changes and then a cancel return the second enrolment's
    // key.
    while (execDialog() == QDialog::Accepted)
        last = m_found.proId;
    return last;
}

QStringList OpenEnrolmentForm::detailLines(const QSqlRecord& row)
{
    // The first four columns (protocol, level, body, parity) and the last three (exit date,
    // reason, serial) are left out.
    const QList<worklist::Column>& columns = worklist::columns();
    QStringList lines;
    // With 28 columns, i runs from 4 to 24 and gives 21 lines, which fill the list's three columns
    // of seven. With seven columns or fewer, the loop gives no lines.
    for (qsizetype i = 4; i < columns.size() - 3; ++i)
        lines.append(columns.at(i).caption + QStringLiteral(" : ") + row.value(columns.at(i).field).toString());
    return lines;
}

// ---------------------------------------------------------------- the found enrolment

void OpenEnrolmentForm::withdraw()
{
    m_bodyConfirmed = false;
    m_found = Enrolment();
    m_protocol->clear();
    m_details->clear();
    clearFound();
}

void OpenEnrolmentForm::showDetails(const QSqlRecord& row)
{
    m_details->clear();
    m_details->addItems(detailLines(row));
}

// ---------------------------------------------------------------- handlers

void OpenEnrolmentForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every showing of the reused dialog, so the body, the found enrolment and the message
    // start empty each time.
    FormShow();
}

void OpenEnrolmentForm::FormShow()
{
    m_body->clear();
    withdraw();
    cowdialog::clearMessage(this);
    m_body->setFocus(Qt::OtherFocusReason);
}

void OpenEnrolmentForm::ShowEMsg(const QString& message, QLineEdit* field)
{
    cowdialog::showEMsg(this, message, field);
}

void OpenEnrolmentForm::Edit1KeyPress()
{
    // Withdrawn before the look-up, so a failed look-up leaves no earlier cow confirmed.
    withdraw();
    // The enrolment and its row of the list are read by the key: the list's filter may hide it.
    Enrolment enrolment;
    QSqlRecord row;
    // The lambda fills the locals through findOpen; they are taken over only when lookUpBody
    // returns true.
    if (!cowdialog::lookUpBody(this, m_body, [&](Enrolments& unit, const QString& body) {
            return unit.findOpen(body, &enrolment, &row);
        }))
        return;
    m_bodyConfirmed = true;
    m_found = enrolment;
    m_protocol->setText(enrolment.proName);
    showDetails(row);
    showFound(enrolment);
    // A blank message clears any refusal that an earlier try left on the title and the message
    // line.
    ShowEMsg(QString(), m_body);
    if (m_firstField)
        m_firstField->setFocus(Qt::OtherFocusReason);
}

void OpenEnrolmentForm::Button2Click() { reject(); }

void OpenEnrolmentForm::reject()
{
    // Whatever closes the dialog without OK drops what was typed for the cow.
    withdraw();
    QDialog::reject();
}

// ---------------------------------------------------------------- OK

bool OpenEnrolmentForm::checkBodyAndDate(QLineEdit* dateField, QString* date)
{
    TTools* tools = TTools::instance();
    // A blank body only takes the focus. A typed but unconfirmed one gets a message, since the
    // user likely skipped Enter.
    if (TTools::IsBlank(m_body->text())) {
        m_body->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!m_bodyConfirmed) {
        ShowEMsg(cowdialog::bodyNotConfirmed(), m_body);
        return false;
    }
    if (TTools::IsBlank(dateField->text())) {
        dateField->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // An invalid date returns false here without moving the focus and without a message of this
    // method's own.
    if (!tools->IsValidDate(dateField->text()))
        return false;
    // The completed form is written back, so the value passed to the unit and the one on screen
    // agree.
    dateField->setText(tools->CompleateDate(dateField->text()));
    *date = dateField->text();
    return true;
}

bool OpenEnrolmentForm::startDateHolds(QLineEdit* dateField, const QString& date, Enrolments::Change change)
{
    const QString conflict = Enrolments::startConflict(m_found, date, change);
    if (conflict.isEmpty())
        return true;
    TTools::instance()->ShowMsg(conflict);
    dateField->setFocus(Qt::OtherFocusReason);
    return false;
}

void OpenEnrolmentForm::finishChange(const Enrolments::Result& result)
{
    if (result.ok()) {
        accept();
        return;
    }
    if (result.status == Enrolments::Status::Failed) {
        // Nothing of the change stays behind; the dialog stays as it was, for another try.
        TTools::instance()->ShowExceptMsg(cowdialog::storeFailed(), result.reason);
        return;
    }
    // Any status that is neither ok, Failed nor Changed is a refusal, shown on the message line
    // against the body.
    if (result.status != Enrolments::Status::Changed) {
        ShowEMsg(result.reason, m_body);
        return;
    }
    // Changed from elsewhere since it was found: the cow is to be looked up again.
    TTools::instance()->ShowMsg(result.reason);
    // After withdraw, a second OK meets an unconfirmed body and asks for Enter again; the blank
    // message empties the title.
    withdraw();
    ShowEMsg(QString(), m_body);
}

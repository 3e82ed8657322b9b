/*
 * A date dialog for a group run that also asks for a reason when ExitMode is set. The form records
 * itself in a file-level pointer that instance() returns. Each showing runs FormShow, which shows
 * or hides the reason row according to ExitMode and puts the focus on the date. Enter moves
 * through the fields through FieldKeys. Button1Click closes with accept only after TTools finds
 * the date non-blank and valid and has completed it in the field, and, in exit mode, only when a
 * reason is given.
 */
#include "group/OutGroupUnit.h"

#include "cowops/CowDialog.h"
#include "ui/FieldKeys.h"
#include "ui/BoxStack.h"
#include "ui/ToolsUnit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The last form constructed; the destructor clears it only while it still points at that form, so
// destroying an older form leaves a newer one reachable.
TOutGroupForm* g_instance = nullptr;

constexpr int kDateWidth = 121;
constexpr int kReasonWidth = 289;
constexpr int kClientWidth = 347;
} // namespace

TOutGroupForm::TOutGroupForm(QWidget* parent)
    : QDialog(parent)
{
    g_instance = this;
    cowdialog::setUpWindow(this, QStringLiteral("OutGroupForm"));

    m_date = cowdialog::lineEdit(QStringLiteral("Edit1"), this, kDateWidth);
    m_date->setFrame(false);
    auto* dateLabel = cowdialog::caption(QStringLiteral("تاريخ"), m_date, this);
    dateLabel->setObjectName(QStringLiteral("Label2"));

    m_reasonRow = new QWidget(this);
    m_reasonRow->setObjectName(QStringLiteral("Panel1"));
    m_reason = cowdialog::editableBox(QStringLiteral("ComboBox1"), m_reasonRow);
    cowdialog::limitToColumn(m_reason, QStringLiteral("POutResone"));
    m_reason->setFixedWidth(kReasonWidth);
    auto* reasonLabel = cowdialog::caption(QStringLiteral("دليل خروج"), m_reason, m_reasonRow);
    reasonLabel->setObjectName(QStringLiteral("Label6"));
    auto* reasonLayout = new QHBoxLayout(m_reasonRow);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->addWidget(reasonLabel);
    reasonLayout->addWidget(m_reason);
    reasonLayout->addStretch(1);

    m_ok = cowdialog::okButton(this);
    m_cancel = cowdialog::cancelButton(this);
    connect(m_ok, &QPushButton::clicked, this, &TOutGroupForm::Button1Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(m_date);
    dateRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dateRow);
    layout->addWidget(m_reasonRow);
    layout->addLayout(buttons);
    // Sized to its contents: the reason row's height goes with it in advance mode.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(kClientWidth);
    cowdialog::setTabChain({m_date, m_reason, m_ok, m_cancel});

    // Enter completes the date and moves on; in the reason box it moves on to OK; Esc cancels.
    m_keys = new FieldKeys(this, [this] { reject(); });
    // The date is completed before the focus moves on; the reason box gets the focus only while
    // its row is visible, which FormShow ties to ExitMode.
    m_keys->onEnter(m_date, [this] {
        m_date->setText(TTools::instance()->CompleateDate(m_date->text()));
        (m_reasonRow->isVisible() ? static_cast<QWidget*>(m_reason) : m_ok)->setFocus(Qt::TabFocusReason);
    });
    m_keys->onEnter(m_reason, [this] { m_ok->setFocus(Qt::TabFocusReason); });
    m_keys->onDoubleClick(m_date, [this] { Edit1DblClick(); });
}

TOutGroupForm::~TOutGroupForm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TOutGroupForm* TOutGroupForm::instance() { return g_instance; }

void TOutGroupForm::clearFields()
{
    m_date->clear();
    // Index -1 only drops the selected entry, and the editable box would keep its typed text, so
    // the edit text is emptied as well.
    m_reason->setCurrentIndex(-1);
    m_reason->setEditText(QString());
}

void TOutGroupForm::setReasons(const QStringList& reasons) { cowdialog::fillChoices(m_reason, reasons); }

int TOutGroupForm::execDialog() { return boxstack::exec(*this); }

QString TOutGroupForm::date() const { return m_date->text(); }

QString TOutGroupForm::reason() const { return m_reason->currentText(); }

void TOutGroupForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TOutGroupForm::FormShow()
{
    // ExitMode is read at each showing, so a caller must set it before execDialog for the reason
    // row to match.
    m_reasonRow->setVisible(ExitMode);
    m_date->setFocus(Qt::OtherFocusReason);
}

void TOutGroupForm::Button1Click()
{
    TTools* tools = TTools::instance();
    // A blank date keeps the dialog open with the focus back on the date. An invalid one returns
    // at once, leaving any message to IsValidDate.
    if (TTools::IsBlank(m_date->text())) {
        m_date->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!tools->IsValidDate(m_date->text()))
        return;
    m_date->setText(tools->CompleateDate(m_date->text()));
    // In advance mode the reason is never looked at. In exit mode a blank reason moves the focus
    // to the reason box instead of closing.
    if (!ExitMode || !TTools::IsBlank(m_reason->currentText())) {
        accept();
        return;
    }
    m_reason->setFocus(Qt::OtherFocusReason);
}

void TOutGroupForm::Edit1DblClick() { TTools::instance()->PickDateFromDate(m_date); }

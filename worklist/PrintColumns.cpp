/*
 * Builds the dialog that picks which work-list columns are printed, and stores that choice in the
 * farm's settings through TTools. The dialog lists the offered columns in order, each with a check
 * box. chosen() walks the list's rows and maps each checked row back to m_offered by its index, so
 * the list and m_offered must stay in the same order. remembered() and remember() read and write
 * the same group and key as one comma-joined string.
 */
#include "worklist/PrintColumns.h"

#include "services/InfoSettings.h"
#include "ui/ToolsUnit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// remembered() and remember() share this group and key, so renaming either makes choices already
// stored unreachable.
const QString kGroup = QStringLiteral("WorkListPrint");
const QString kKey = QStringLiteral("Columns");
} // namespace

PrintColumnsDialog::PrintColumnsDialog(const QList<worklist::Column>& offered, const QStringList& ticked,
                                       QWidget* parent)
    : QDialog(parent), m_offered(offered)
{
    setObjectName(QStringLiteral("PrintColumns"));
    setWindowTitle(QStringLiteral("ستونهاي چاپ"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ستونهايي كه چاپ مي شوند:"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("PrintColumnList"));
    for (const worklist::Column& column : offered) {
        auto* item = new QListWidgetItem(column.caption, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // An empty ticked list checks every column, so a first print offers them all. Field names
        // are matched without regard to case.
        item->setCheckState(ticked.isEmpty() || ticked.contains(column.field, Qt::CaseInsensitive) ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    }
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("تاييد"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("PrintColumnsOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("PrintColumnsCancel"));
    // OK with nothing ticked does nothing and the dialog stays open, so the dialog only accepts
    // with at least one column ticked.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!chosen().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(260, 420);
}

QStringList PrintColumnsDialog::chosen() const
{
    QStringList fields;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            fields.append(m_offered.at(i).field);
    return fields;
}

namespace printcolumns {

QStringList remembered()
{
    TTools* tools = TTools::instance();
    if (!tools)
        return {};
    const QString value = tools->ReadInformation(kGroup, kKey);
    // A missing entry comes back as the settings' no-answer value, which is turned into an empty
    // list.
    if (value == infosettings::noAnswer())
        return {};
    // Empty parts are skipped, so a stored empty string also gives an empty list.
    return value.split(u',', Qt::SkipEmptyParts);
}

void remember(const QStringList& fields)
{
    if (TTools* tools = TTools::instance())
        tools->WriteInformation(kGroup, kKey, fields.join(u','), QStringLiteral("ستونهاي چاپ ليست كار"));
}

} // namespace printcolumns

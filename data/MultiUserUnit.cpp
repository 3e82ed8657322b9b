/*
 * A dialog that lists names in three columns so the user can pick one. setNames fills the list and
 * sizes its cells, and showEvent sizes them again once the window has its final layout. The enter
 * button and a double-click both accept only while a row is selected, and selectedName then
 * returns that row's text. A file-level pointer makes the most recently constructed form reachable
 * through instance().
 */
#include "data/MultiUserUnit.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The constructor sets this, so instance() returns the form built last.
TMultiUserForm* g_instance = nullptr;
}

TMultiUserForm::TMultiUserForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    g_instance = this;
    setObjectName(QStringLiteral("MultiUserForm"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* side = new QVBoxLayout;
    m_enter = new QPushButton(QStringLiteral("ورود"), this);
    m_enter->setObjectName(QStringLiteral("dxButton1"));
    m_enter->setDefault(true);
    side->addWidget(m_enter);
    side->addStretch(1);

    auto* main = new QVBoxLayout;
    auto* caption = new QLabel(QStringLiteral("انتخاب مشتري جهت ورود ...."), this);
    caption->setObjectName(QStringLiteral("Caption"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("RadioGroup1"));
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true); // names run down and over into further columns
    m_list->setResizeMode(QListView::Adjust);
    main->addWidget(caption);
    main->addWidget(m_list, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addLayout(main, 1);
    setFixedSize(520, 320);

    connect(m_enter, &QPushButton::clicked, this, &TMultiUserForm::dxButton1Click);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TMultiUserForm::RadioGroup1DblClick);
}

TMultiUserForm* TMultiUserForm::instance() { return g_instance; }

void TMultiUserForm::setNames(const QStringList& names)
{
    m_list->clear();
    m_list->addItems(names);
    fitColumns();
}

void TMultiUserForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Sizes are fitted again here because the list's final width is known only once the dialog is
    // shown.
    fitColumns();
}

void TMultiUserForm::fitColumns()
{
    // The list's width is known only once the window is laid out: before the first showing the
    // layout is set to the window's fixed size first.
    if (QLayout* l = layout())
        l->activate();
    // This gives three columns per row. For example, a contents width of 400 gives cells of (400 -
    // 4) / 3 = 132 pixels. qMax keeps the cell width at least 1 on a list narrower than 5 pixels,
    // and the height is one text line plus 6.
    const int width = (m_list->contentsRect().width() - 4) / 3;
    m_list->setGridSize(QSize(qMax(width, 1), m_list->fontMetrics().height() + 6));
}

QString TMultiUserForm::selectedName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current item can exist without being selected; in that case the result is an empty string.
    return item && item->isSelected() ? item->text() : QString();
}

void TMultiUserForm::dxButton1Click()
{
    // The same selection test keeps an unselected current row from closing the dialog.
    if (m_list->currentRow() >= 0 && m_list->currentItem()->isSelected())
        accept();
}

// A double-click goes through the same selection check as the button.
void TMultiUserForm::RadioGroup1DblClick() { dxButton1Click(); }

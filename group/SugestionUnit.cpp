/*
 * Shows a maximised dialog for building a list of cows to enter into a protocol. The user runs a
 * query read from a file under the program folder, and the data module opens it as QAskCh;
 * m_columns shows it in the grid. A double click or Enter on a row adds that row's body number to
 * the chosen list on the left, and a double click there removes it. CountIt keeps the EnterChosen
 * side-bar item's caption and enabled state in step with the list's size, and that item hands the
 * bodies to groupentry::run. Leaving by either the back button or reject unbinds the grid and
 * empties the list.
 */
#include "group/SugestionUnit.h"

#include "cowops/Sel1CowUnit.h"
#include "data/DataUnit.h"
#include "group/GroupEntry.h"
#include "group/SuggestionColumns.h"
#include "ui/Dialogs.h"
#include "services/Paths.h"
#include "ui/SideBar.h"
#include "services/TextFile.h"
#include "ui/ToolsUnit.h"
#include "ui/WindowLook.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Same pattern as the other forms: the destructor clears this only while it still points at the
// form being destroyed.
TSugestionForm* g_instance = nullptr;

const QString kSuggestionFile = QStringLiteral("PRep/Sug.CPro");
const QString kNoItem = QStringLiteral("-------");
const QString kNoFile = QStringLiteral("فايل برنامه وجود ندارد \r");
const QString kQueryFailed = QStringLiteral("خطا در اجراي دستور");
const QString kStartQuestion = QStringLiteral("آيا براي شروع ورود اطمينان داريد ؟");
// Choosing finds no body number: the suggestion has not run (or found no cow), or its query has no
// Body column, or the row's body is blank.
const QString kNoRow = QStringLiteral("ابتدا ليست پيشنهادي را اجرا و دامي را انتخاب نماييد");
const QString kNoBodyColumn = QStringLiteral("دستور فايل زير ستون Body ندارد و شماره بدن دام پيدا نشد \r");
const QString kBlankBody = QStringLiteral("شماره بدن اين دام خالي است");

constexpr int kSidePanelWidth = 185;
constexpr int kChosenPanelWidth = 121;
const QColor kPanelColour(0xD6, 0xDF, 0xF7);

// The two parts are joined as they are, with no separator added between them.
QString suggestionPath() { return paths::programFolder() + kSuggestionFile; }

} // namespace

TSugestionForm::TSugestionForm(QWidget* parent)
    : QDialog(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("SugestionForm"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("ليست پيشنهادي ورود"));
    setFont(ui::windowFont(font()));

    // The side bar along the right edge.
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("SidePanel"));
    side->setFixedWidth(kSidePanelWidth);
    ui::fillBackground(side, kPanelColour);
    m_bar = new SideBar(side);
    m_bar->setObjectName(QStringLiteral("dxWinXPBar1"));
    m_bar->addItem(QStringLiteral("ليست پيشنهادي"));
    m_bar->addItem(QStringLiteral("ورود ليست به پروتكل"));
    m_hint = new QLabel(QStringLiteral("با 2 بار كليلك انتخاب و عدم انتخاب نماييد"), side);
    m_hint->setObjectName(QStringLiteral("Label1"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_back = new QPushButton(QStringLiteral("برگشت"), side);
    m_back->setObjectName(QStringLiteral("dxButton1"));
    m_back->setAutoDefault(false);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(m_bar);
    sideLayout->addStretch(1);
    sideLayout->addWidget(m_hint);
    sideLayout->addSpacing(6);
    sideLayout->addWidget(m_back);

    // The suggested cows in the middle.
    m_columns = new SuggestionColumns(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("CRDBGrid1"));
    m_grid->setModel(m_columns);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSortingEnabled(false);
    m_grid->setCornerButtonEnabled(false);
    m_grid->verticalHeader()->hide();
    const int rowHeight = m_grid->fontMetrics().height() + 6;
    m_grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView* header = m_grid->horizontalHeader();
    // Long titles wrap between their words, up to three lines.
    header->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    header->setTextElideMode(Qt::ElideNone);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultSectionSize(SuggestionColumns::kWidth);
    // Room for three lines of title text plus 8 pixels, to match the header's word wrap.
    header->setMinimumHeight(3 * header->fontMetrics().height() + 8);
    // SuggestionColumns::columns() needs an entry for every column the model reports. Each width
    // is computed from both the header font and the cell font.
    for (int column = 0; column < m_columns->columnCount(); ++column)
        m_grid->setColumnWidth(column, SuggestionColumns::widthFor(SuggestionColumns::columns().at(column),
                                                                    header->fontMetrics(), m_grid->fontMetrics()));
    // The filter sees Enter on the grid before the view's own key handling does, so Enter chooses
    // the row and moves down.
    m_grid->installEventFilter(this);

    // The chosen list along the left edge.
    auto* chosenPanel = new QWidget(this);
    chosenPanel->setObjectName(QStringLiteral("ChosenPanel"));
    chosenPanel->setFixedWidth(kChosenPanelWidth);
    auto* caption = new QLabel(QStringLiteral("ليست انتخابي"), chosenPanel);
    caption->setObjectName(QStringLiteral("Label2"));
    caption->setAlignment(Qt::AlignCenter);
    m_chosenList = new QListWidget(chosenPanel);
    m_chosenList->setObjectName(QStringLiteral("ListBox1"));
    auto* chosenLayout = new QVBoxLayout(chosenPanel);
    chosenLayout->setContentsMargins(0, 0, 0, 0);
    chosenLayout->addWidget(caption);
    chosenLayout->addWidget(m_chosenList, 1);

    // Right to left: the side bar first, along the right edge.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(side);
    layout->addWidget(m_grid, 1);
    layout->addWidget(chosenPanel);

    // Only the two known item indices act; a click on any other item is ignored.
    connect(m_bar, &SideBar::itemClicked, this, [this](int item) {
        if (item == RunSuggestion)
            dxWinXPBar1Items0Click();
        else if (item == EnterChosen)
            dxWinXPBar1Items1Click();
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { CRDBGrid1DblClick(); });
    connect(m_chosenList, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    connect(m_back, &QPushButton::clicked, this, &TSugestionForm::dxButton1Click);
}

TSugestionForm::~TSugestionForm()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TSugestionForm* TSugestionForm::instance() { return g_instance; }

void TSugestionForm::showModal()
{
    // Maximising is the window manager's work; the screen's working area is given first, so that
    // the window fills it either way.
    if (const QScreen* screen = this->screen())
        setGeometry(screen->availableGeometry());
    // exec blocks until dxButton1Click calls accept, which reject also leads to.
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

// Returns the bodies in the order they were added, with no repeats, because chooseCurrent adds a
// body only when the list lacks it.
QStringList TSugestionForm::chosen() const
{
    QStringList bodies;
    for (int i = 0; i < m_chosenList->count(); ++i)
        bodies.append(m_chosenList->item(i)->text());
    return bodies;
}

void TSugestionForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the window's own showing: the system's (a window coming back) leaves the list as it is.
    if (!event->spontaneous())
        FormShow();
}

void TSugestionForm::FormShow()
{
    // Without a TDm the grid keeps whatever source it had. Either way, PreparIt then empties the
    // chosen list at every showing that the form itself starts.
    if (TDm* dm = TDm::instance()) {
        m_columns->setSource(dm->QAskCh());
        dm->closeQAskCh();
    }
    PreparIt();
    m_grid->setFocus(Qt::OtherFocusReason);
}

// This is the state for an empty chosen list: the enter item reads kNoItem and cannot be clicked.
void TSugestionForm::PreparIt()
{
    m_bar->setCaption(EnterChosen, kNoItem);
    m_bar->setItemEnabled(EnterChosen, false);
    m_chosenList->clear();
}

// For example, with 3 bodies chosen the caption becomes "ورود 3 به پروتكل " and the item is
// enabled. Removing the last body falls back to PreparIt.
void TSugestionForm::CountIt()
{
    const int n = m_chosenList->count();
    if (n <= 0) {
        PreparIt();
        return;
    }
    m_bar->setCaption(EnterChosen, QStringLiteral("ورود ") + QString::number(n) + QStringLiteral(" به پروتكل "));
    m_bar->setItemEnabled(EnterChosen, true);
}

void TSugestionForm::dxWinXPBar1Items0Click()
{
    TTools* tools = TTools::instance();
    TDm* dm = TDm::instance();
    const QString path = suggestionPath();
    // The checks run in order: the file exists, it reads, the data module exists, and the query
    // opens. Each failure stops the run; a missing data module stops it without a message.
    if (!QFileInfo(path).isFile()) {
        tools->ShowMsg(kNoFile + QDir::toNativeSeparators(path));
        return;
    }
    QString text;
    QString error;
    if (!textfile::readText(path, &text, &error)) {
        tools->ShowExceptMsg(QDir::toNativeSeparators(path), error);
        return;
    }
    if (!dm)
        return;
    if (!dm->openQAskCh(text, &error)) {
        tools->ShowBoxClose();
        tools->ShowExceptMsg(kQueryFailed, error);
        return;
    }
    // Selecting the first row gives Enter and the double click a row to act on right away. When
    // the query returns no rows, no row is selected.
    if (m_columns->rowCount() > 0)
        m_grid->setCurrentIndex(m_columns->index(0, 0));
}

void TSugestionForm::chooseCurrent()
{
    TTools* tools = TTools::instance();
    const int row = m_grid->currentIndex().row();
    QString body;
    // A missing Body column is reported only when a bound source has rows. The other cases of no
    // query, no rows or no current row (row -1) reach the bodyAt failure and kNoRow instead.
    if (m_columns->source() && m_columns->rowCount() > 0 && !m_columns->hasBodyColumn()) {
        tools->ShowMsg(kNoBodyColumn + QDir::toNativeSeparators(suggestionPath()));
        return;
    }
    if (!m_columns->bodyAt(row, &body)) {
        tools->ShowMsg(kNoRow);
        return;
    }
    if (body.trimmed().isEmpty()) {
        tools->ShowMsg(kBlankBody);
        return;
    }
    // A body already in the list is skipped without a message, but CountIt still runs.
    if (m_chosenList->findItems(body, Qt::MatchExactly).isEmpty())
        m_chosenList->addItem(body);
    CountIt();
}

void TSugestionForm::CRDBGrid1DblClick() { chooseCurrent(); }

// Enter chooses the current row and moves down one row. For example, on row 9 of 10 loaded rows,
// next is 10, so more rows are fetched; if the model then has 20, the cursor moves to row 10. On
// the very last row it stays.
void TSugestionForm::CRDBGrid1KeyPress()
{
    chooseCurrent();
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const int next = current.row() + 1;
    if (next >= m_columns->rowCount() && m_columns->canFetchMore(QModelIndex()))
        m_columns->fetchMore(QModelIndex());
    if (next < m_columns->rowCount())
        m_grid->setCurrentIndex(m_columns->index(next, current.column()));
}

void TSugestionForm::ListBox1DblClick()
{
    // With no current row, takeItem returns null and nothing is removed.
    delete m_chosenList->takeItem(m_chosenList->currentRow());
    CountIt();
}

void TSugestionForm::dxWinXPBar1Items1Click()
{
    TTools* tools = TTools::instance();
    // Only a Yes answer goes on. A missing data module, TP_Work or cow dialog then ends it
    // silently. The record passed is the field layout of table P_Work on that connection, with the
    // bodies in their chosen order.
    if (tools->AskYesNo(kStartQuestion) != Dialogs::Yes)
        return;
    TDm* dm = TDm::instance();
    TSel1CowForm* dialog = TSel1CowForm::instance();
    if (!dm || !dm->TP_Work() || !dialog)
        return;
    groupentry::run(*dialog, *dm->TP_Work(), *tools, dm->OstreloPasturaCon().record(QStringLiteral("P_Work")),
                    chosen());
}

void TSugestionForm::unbindGrid() { m_columns->setSource(nullptr); }

// The dialog closes with accept, so exec reports Accepted however the user leaves.
void TSugestionForm::dxButton1Click()
{
    m_bar->setItemEnabled(EnterChosen, false);
    unbindGrid();
    PreparIt();
    accept();
}

// Esc and the window's close go through the back path, so the grid is always unbound and the list
// emptied on leaving.
void TSugestionForm::reject() { dxButton1Click(); }

bool TSugestionForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter and Return on the grid are taken; every other key and event goes on to the grid
    // as usual.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CRDBGrid1KeyPress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

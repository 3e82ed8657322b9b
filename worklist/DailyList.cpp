#include "worklist/DailyList.h"

#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkListModel.h"
#include "services/BoxStack.h"
#include "services/Dialogs.h"
#include "services/SideBar.h"
#include "services/ToolsUnit.h"
#include "worklist/DueChart.h"
#include "worklist/MainUnit.h"
#include "worklist/WorkListColumns.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>

namespace {

using duemarks::Mark;

// While a group run goes on, the counts look again this often whether it is over.
constexpr int kRunRecheckMs = 100;

// Beyond this many rows the printed list is asked for first.
constexpr int kManyPrintedRows = 2000;

const QKeySequence kPrintKeys(Qt::CTRL | Qt::Key_P);
const QKeySequence kPdfKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
const QKeySequence kCsvKeys(Qt::CTRL | Qt::Key_E);
const QKeySequence kChartKeys(Qt::CTRL | Qt::Key_G);

QString countCaption(Mark mark, int count)
{
    return duemarks::symbol(mark) + u' ' + duemarks::caption(mark) + QStringLiteral(": ") +
           (count < 0 ? QStringLiteral("?") : QString::number(count));
}

QString legendText()
{
    QString html;
    for (const Mark mark : {Mark::Overdue, Mark::Due, Mark::Soon, Mark::Closed}) {
        html += QStringLiteral("<div><span style=\"background-color:%1\">&nbsp;%2&nbsp;</span> %3</div>")
                    .arg(duemarks::colour(mark).name(), duemarks::symbol(mark),
                         duemarks::caption(mark).toHtmlEscaped());
    }
    return html;
}

} // namespace

// ---------------------------------------------------------------- the row header

DueMarkHeader::DueMarkHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("DueMarks"));
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize DueMarkHeader::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("▲")) + 10, defaultSectionSize());
}

QSize DueMarkHeader::sectionSizeFromContents(int) const
{
    return sizeHint();
}

void DueMarkHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    painter->save();
    const QVariant colour = model()->headerData(logicalIndex, Qt::Vertical, Qt::BackgroundRole);
    painter->fillRect(rect, colour.canConvert<QColor>() ? colour.value<QColor>() : palette().color(QPalette::Base));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignCenter, model()->headerData(logicalIndex, Qt::Vertical).toString());
    painter->restore();
}

// ---------------------------------------------------------------- the daily list

DailyList::DailyList(TMainForm* form) : QObject(form), m_form(form)
{
    QTableView* grid = form->CRDBGrid1();
    auto* header = new DueMarkHeader(grid);
    header->setMinimumSectionSize(grid->verticalHeader()->minimumSectionSize());
    header->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    grid->setVerticalHeader(header);
    header->show();

    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &DailyList::sortByColumn);
    buildSideBar();

    // The same entries on the grid's context menu and on keys of their own.
    const QList<std::pair<QString, QKeySequence>> entries = {
        {form->dxWinXPBar1()->caption(m_printItem), kPrintKeys},
        {form->dxWinXPBar1()->caption(m_pdfItem), kPdfKeys},
        {form->dxWinXPBar1()->caption(m_csvItem), kCsvKeys},
        {form->dxWinXPBar1()->caption(m_chartItem), kChartKeys},
    };
    const std::function<void()> runs[] = {[this] { printPreview(); }, [this] { savePdf(); }, [this] { saveCsv(); },
                                          [this] { openChart(); }};
    auto* menu = new QMenu(grid);
    menu->setObjectName(QStringLiteral("GridMenu"));
    for (int i = 0; i < entries.size(); ++i) {
        QAction* action = menu->addAction(entries.at(i).first);
        action->setShortcut(entries.at(i).second);
        connect(action, &QAction::triggered, this, runs[i]);
        auto* shortcut = new QShortcut(entries.at(i).second, form);
        connect(shortcut, &QShortcut::activated, this, runs[i]);
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, menu,
            [menu, grid](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

void DailyList::buildSideBar()
{
    SideBar* bar = m_form->dxWinXPBar1();
    for (const Mark mark : duemarks::kCounted) {
        m_countItems.append(bar->addItem(countCaption(mark, -1)));
        m_counts.append(-1);
    }
    m_printItem = bar->addItem(QStringLiteral("چاپ ليست"));
    m_pdfItem = bar->addItem(QStringLiteral("ذخيره PDF"));
    m_csvItem = bar->addItem(QStringLiteral("ذخيره CSV"));
    m_chartItem = bar->addItem(QStringLiteral("نمودار روزهاي آينده"));
    connect(bar, &SideBar::itemClicked, this, [this](int item) {
        for (int i = 0; i < m_countItems.size(); ++i)
            if (item == m_countItems.at(i))
                showMarked(duemarks::kCounted[i]);
        if (item == m_printItem)
            printPreview();
        else if (item == m_pdfItem)
            savePdf();
        else if (item == m_csvItem)
            saveCsv();
        else if (item == m_chartItem)
            openChart();
    });

    m_legend = new QLabel(legendText(), bar->parentWidget());
    m_legend->setObjectName(QStringLiteral("DueLegend"));
    m_legend->setTextFormat(Qt::RichText);
    if (auto* layout = qobject_cast<QBoxLayout*>(bar->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(bar) + 1, m_legend);
}

void DailyList::bind(WorkListModel* list, WorkListGridModel* grid)
{
    if (!list || m_list == list)
        return;
    m_list = list;
    m_grid = grid;
    grid->setDueDays(days());
    connect(list, &QAbstractItemModel::modelReset, this, [this] {
        m_grid->setDueDays(days());
        scheduleCount();
    });
    // Rows read again in place during a group run are counted with the run's closing reading: a
    // count of the whole list after every batch would cost the run more than its writes.
    scheduleCount();
}

duemarks::Days DailyList::days() const
{
    return duemarks::daysFrom(TTools::instance()->FarsiToday());
}

int DailyList::countItem(Mark mark) const
{
    for (int i = 0; i < m_countItems.size(); ++i)
        if (duemarks::kCounted[i] == mark)
            return m_countItems.at(i);
    return -1;
}

int DailyList::count(Mark mark) const
{
    for (int i = 0; i < m_counts.size(); ++i)
        if (duemarks::kCounted[i] == mark)
            return m_counts.at(i);
    return -1;
}

// ---------------------------------------------------------------- counts

void DailyList::scheduleCount()
{
    // The list shows first; its marked rows are counted when the event loop next runs, once for
    // any number of readings in between.
    if (m_countPending)
        return;
    m_countPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_countPending)
            countNow();
    });
}

void DailyList::countNow()
{
    // A group run reads the list again as it goes; its rows are counted once it is over.
    const TDm* dm = TDm::instance();
    if (dm && dm->TP_Work() && dm->TP_Work()->inRun()) {
        QTimer::singleShot(kRunRecheckMs, this, [this] {
            if (m_countPending)
                countNow();
        });
        return;
    }
    m_countPending = false;
    if (!m_list)
        return;
    const duemarks::Days today = days();
    const auto literals = TTools::instance()->textLiterals();
    QList<QVariantList> rows;
    QString error;
    const bool ok = today.isValid() && m_list->summarize(duemarks::countColumns(today, literals), duemarks::countedRows(today, literals),
                                          QString(), &rows, &error) && !rows.isEmpty();
    for (int i = 0; i < m_counts.size(); ++i)
        m_counts[i] = ok ? rows.first().value(i).toInt() : -1;
    showCounts();
}

void DailyList::showCounts()
{
    SideBar* bar = m_form->dxWinXPBar1();
    for (int i = 0; i < m_countItems.size(); ++i)
        bar->setCaption(m_countItems.at(i), countCaption(duemarks::kCounted[i], m_counts.at(i)));
}

void DailyList::showAmongShown(const QString& condition, const QString& name)
{
    if (!m_list || condition.isEmpty())
        return;
    const QString shown = m_list->filtered() ? m_list->filterText() : QString();
    const QString text = shown.isEmpty() ? condition : u'(' + shown + QStringLiteral("\n) And ") + condition;
    m_ownFilter = text;
    m_ownFilterName = name;
    m_form->showCondition(text);
}

void DailyList::showMarked(Mark mark)
{
    showAmongShown(duemarks::condition(mark, days(), TTools::instance()->textLiterals()), duemarks::caption(mark));
}

// ---------------------------------------------------------------- sorting

void DailyList::sortByColumn(int gridColumn)
{
    const QList<worklist::Column>& columns = worklist::columns();
    if (!m_list || gridColumn < 0 || gridColumn >= columns.size())
        return;
    const QString& field = columns.at(gridColumn).field;
    const bool again = m_list->sortColumn().compare(field, Qt::CaseInsensitive) == 0;
    const Qt::SortOrder order =
        again && m_list->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    QHeaderView* header = m_form->CRDBGrid1()->horizontalHeader();
    if (!m_list->setSort(field, order)) {
        TTools::instance()->ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), m_list->lastError().text());
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(gridColumn, order);
}

// ---------------------------------------------------------------- printing and files

QList<listexport::Column> DailyList::visibleColumns() const
{
    QList<listexport::Column> visible;
    const QList<worklist::Column>& columns = worklist::columns();
    for (int i = 0; i < columns.size(); ++i)
        if (!m_form->CRDBGrid1()->isColumnHidden(i))
            visible.append({columns.at(i).field, columns.at(i).caption, columns.at(i).width});
    return visible;
}

listexport::Heading DailyList::heading() const
{
    listexport::Heading heading;
    heading.farm = TDm::instance() ? listexport::farmName(TDm::instance()->OstreloPasturaCon()) : QString();
    auto chosen = [](QTabBar* tabs) { return tabs->tabText(tabs->currentIndex()); };
    heading.protocol = chosen(m_form->PrNamesTab());
    heading.level = chosen(m_form->LevelTab());
    heading.filter = chosen(m_form->ProgTab());
    if (m_list && m_list->filtered() && m_list->filterText() == m_ownFilter)
        heading.filter = m_ownFilterName;
    heading.today = TTools::instance()->FarsiToday();
    if (m_list && !m_list->sortColumn().isEmpty()) {
        for (const worklist::Column& column : worklist::columns())
            if (column.field.compare(m_list->sortColumn(), Qt::CaseInsensitive) == 0)
                heading.order = column.caption + (m_list->sortOrder() == Qt::DescendingOrder
                                                      ? QStringLiteral(" (نزولي)")
                                                      : QStringLiteral(" (صعودي)"));
    }
    return heading;
}

void DailyList::reportWriteError(const QString& path, const QString& error)
{
    TTools::instance()->ShowWriteError(QDir::toNativeSeparators(path), error);
}

QString DailyList::askFileName(const QString& caption, const QString& suffix, const QString& filter)
{
    const QString proposed = QDir(m_form->programFolder()).filePath(
        QStringLiteral("WorkList-") + TTools::instance()->FarsiToday().replace(u'/', u'-') + suffix);
    QString path = Dialogs::saveFileName(m_form, caption, proposed, filter);
    if (!path.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

std::unique_ptr<QTextDocument> DailyList::printedList()
{
    if (!m_list)
        return nullptr;
    // Laying out a whole herd's history takes long: asked first.
    const int rows = m_list->totalCount();
    if (rows > kManyPrintedRows &&
        TTools::instance()->AskYesNo(
            QStringLiteral("ليست %1 رديف دارد و آماده كردن آن طول مي كشد. ادامه مي دهيد؟").arg(rows)) != Dialogs::Yes)
        return nullptr;
    QString error;
    auto doc = listexport::document(*m_list, visibleColumns(), heading(), days(), &error);
    if (!doc)
        TTools::instance()->ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), error);
    return doc;
}

void DailyList::printPreview()
{
    const auto doc = printedList();
    if (doc)
        listexport::showPreview(m_form, doc.get());
}

bool DailyList::savePdf()
{
    if (!m_list)
        return false;
    const QString path = askFileName(m_form->dxWinXPBar1()->caption(m_pdfItem), QStringLiteral(".pdf"),
                                     QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    const auto doc = printedList();
    if (!doc)
        return false;
    QString error;
    if (!listexport::writePdf(doc.get(), path, &error)) {
        reportWriteError(path, error);
        return false;
    }
    return true;
}

bool DailyList::saveCsv()
{
    if (!m_list)
        return false;
    const QString path = askFileName(m_form->dxWinXPBar1()->caption(m_csvItem), QStringLiteral(".csv"),
                                     QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return false;
    QString error;
    if (!listexport::writeCsv(*m_list, visibleColumns(), path, &error)) {
        reportWriteError(path, error);
        return false;
    }
    return true;
}

void DailyList::openChart()
{
    if (!m_list)
        return;
    const duemarks::Days today = days();
    const auto literals = TTools::instance()->textLiterals();
    QList<duechart::Bar> bars;
    QString error;
    if (!duechart::load(*m_list, today, literals, &bars, &error)) {
        TTools::instance()->ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), error);
        return;
    }
    const listexport::Heading shown = heading();
    DueChartDialog chart(bars, shown.farm + QStringLiteral(" - ") + shown.today, m_form);
    if (boxstack::exec(chart) != QDialog::Accepted || chart.chosen() < 0 || chart.chosen() >= bars.size())
        return;
    const duechart::Bar& bar = bars.at(chart.chosen());
    showAmongShown(bar.condition, bar.day.isEmpty() ? duemarks::caption(duemarks::Mark::Overdue) : bar.day);
}

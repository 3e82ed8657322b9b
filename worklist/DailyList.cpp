/*
 * Adds the daily-list features to a ListWindow: a row header that paints each row's due mark,
 * count items and a legend in the side bar, a filter line, a grid menu and keys for print, PDF,
 * CSV, chart and worksheet, and sorting by column title. The constructor and buildSideBar build
 * the widgets. bind attaches the models, and after that each model reset sets the due days again,
 * schedules a count and refreshes the filter line. Counts run later on a zero timer guarded by
 * m_countPending, and they wait while a group run is going on. A count click or a chart bar
 * narrows what the strips or the saved filter show, through m_baseFilter and m_ownFilter, and it
 * replaces any earlier narrowing.
 */
#include "worklist/DailyList.h"

#include "worklist/MarkColour.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkListModel.h"
#include "ui/BoxStack.h"
#include "ui/Dialogs.h"
#include "services/InfoSettings.h"
#include "ui/SavedFiles.h"
#include "ui/SideBar.h"
#include "ui/ToolsUnit.h"
#include "worklist/DueChart.h"
#include "worklist/FilterLine.h"
#include "worklist/ListWindow.h"
#include "worklist/LongWork.h"
#include "worklist/PrintColumns.h"
#include "worklist/WorkListColumns.h"
#include "worklist/Worksheet.h"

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
#include <QTimer>

namespace {

using duemarks::Mark;

// While a group run goes on, the counts look again this often whether it is over.
constexpr int kRunRecheckMs = 100;

// Beyond this many rows the printed list is asked for first.
constexpr int kManyPrintedRows = 2000;

// Each key is used twice in the constructor: on the grid menu's action, and as a separate
// QShortcut on the list form.
const QKeySequence kPrintKeys(Qt::CTRL | Qt::Key_P);
const QKeySequence kPdfKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
const QKeySequence kCsvKeys(Qt::CTRL | Qt::Key_E);
const QKeySequence kChartKeys(Qt::CTRL | Qt::Key_G);
const QKeySequence kWorksheetKeys(Qt::CTRL | Qt::Key_W);

// The suffix is appended by askFileName when the chosen path lacks it, and the filter string goes
// to the save dialog.
const DailyList::FileKind kPdf{QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)")};
const DailyList::FileKind kCsv{QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)")};

// A count below zero means not counted yet or the count failed, and it shows as "?". For example,
// a count of 5 reads as symbol, space, caption, ": 5".
QString countCaption(Mark mark, int count)
{
    return duemarks::symbol(mark) + u' ' + duemarks::caption(mark) + QStringLiteral(": ") +
           (count < 0 ? QStringLiteral("?") : QString::number(count));
}

// Builds one HTML line per mark in the order Overdue, Due, Soon, Closed: a swatch in the mark's
// colour holding its symbol, then its caption escaped so that markup characters show as text.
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

// The width is the advance of the ▲ glyph plus 10 pixels, and it is never measured from rows. The
// height is the default section size.
QSize DueMarkHeader::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("▲")) + 10, defaultSectionSize());
}

// Every section takes the sizeHint size, so no row's header data is read just to size it.
QSize DueMarkHeader::sectionSizeFromContents(int) const
{
    return sizeHint();
}

// The save and restore calls keep the pen changes here from leaking into the caller's painter.
void DueMarkHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    painter->save();
    // The background comes from the model's vertical-header BackgroundRole. When that is not a
    // colour, the palette's Base is used instead.
    const QVariant colour = model()->headerData(logicalIndex, Qt::Vertical, Qt::BackgroundRole);
    painter->fillRect(rect, colour.canConvert<QColor>() ? colour.value<QColor>() : palette().color(QPalette::Base));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignCenter, model()->headerData(logicalIndex, Qt::Vertical).toString());
    painter->restore();
}

// ---------------------------------------------------------------- the daily list

DailyList::DailyList(ListWindow& window) : QObject(window.listWidget()), m_window(window)
{
    QWidget* form = window.listWidget();
    QTableView* grid = window.listGrid();
    auto* header = new DueMarkHeader(grid);
    // The replacement header copies the old header's section sizes, so row heights stay as the
    // grid had them.
    header->setMinimumSectionSize(grid->verticalHeader()->minimumSectionSize());
    header->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    grid->setVerticalHeader(header);
    header->show();

    grid->horizontalHeader()->setSectionsClickable(true);
    // Column-title clicks go to sortByColumn, which sorts through the list model, not the view's
    // own sorting.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &DailyList::sortByColumn);
    // This must run before the menu below, because the menu reads the captions of the items that
    // buildSideBar creates.
    buildSideBar();

    m_filterLine = new FilterLine(form);
    window.placeAboveGrid(m_filterLine);
    // m_ownFilter is emptied first, so ownFilterShown is false by the time the window shows the
    // whole list.
    connect(m_filterLine, &FilterLine::clearClicked, this, [this] {
        m_ownFilter.clear();
        m_window.showWholeList();
    });

    // The same entries on the grid's context menu and on keys of their own.
    SideBar* bar = window.listSideBar();
    // entries and runs are paired by index, so both must keep the same order: print, PDF, CSV,
    // chart, worksheet.
    const QList<std::pair<QString, QKeySequence>> entries = {
        {bar->caption(m_printItem), kPrintKeys},         {bar->caption(m_pdfItem), kPdfKeys},
        {bar->caption(m_csvItem), kCsvKeys},             {bar->caption(m_chartItem), kChartKeys},
        {bar->caption(m_worksheetItem), kWorksheetKeys},
    };
    const std::function<void()> runs[] = {[this] { printPreview(); }, [this] { savePdf(); }, [this] { saveCsv(); },
                                          [this] { openChart(); }, [this] { openWorksheet(); }};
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
    // customContextMenuRequested gives a position in the viewport, so the position is mapped from
    // the viewport to global before the menu pops up.
    connect(grid, &QWidget::customContextMenuRequested, menu,
            [menu, grid](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

void DailyList::buildSideBar()
{
    SideBar* bar = m_window.listSideBar();
    // Count items are added in kCounted order, so index i of m_countItems, m_counts and kCounted
    // names the same mark. Every count starts at -1, which shows as "?".
    for (const Mark mark : duemarks::kCounted) {
        m_countItems.append(bar->addItem(countCaption(mark, -1)));
        m_counts.append(-1);
    }
    m_printItem = bar->addItem(QStringLiteral("چاپ ليست"));
    m_pdfItem = bar->addItem(QStringLiteral("ذخيره PDF"));
    m_csvItem = bar->addItem(QStringLiteral("ذخيره CSV"));
    m_chartItem = bar->addItem(QStringLiteral("نمودار روزهاي آينده"));
    m_worksheetItem = bar->addItem(QStringLiteral("برگه كار روزانه"));
    // Count items are matched by their position in m_countItems. The chained comparisons after
    // that handle the five action items.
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
        else if (item == m_worksheetItem)
            openWorksheet();
    });

    // The legend goes into the bar's parent's box layout, just after the bar. If that layout is
    // not a QBoxLayout, the label stays parented but is not placed.
    m_legend = new QLabel(legendText(), bar->parentWidget());
    m_legend->setObjectName(QStringLiteral("DueLegend"));
    m_legend->setTextFormat(Qt::RichText);
    if (auto* layout = qobject_cast<QBoxLayout*>(bar->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(bar) + 1, m_legend);
}

void DailyList::bind(WorkListModel* list, WorkListGridModel* grid)
{
    // A null list, or the list already bound, returns early, so the same list is never connected
    // to modelReset twice.
    if (!list || m_list == list)
        return;
    m_list = list;
    m_grid = grid;
    // The grid model gets the due days before the first paint and again after each reset, so the
    // marks follow the current date whenever the list is read again.
    grid->setDueDays(days());
    connect(list, &QAbstractItemModel::modelReset, this, [this] {
        m_grid->setDueDays(days());
        scheduleCount();
        showFilterLine();
    });
    showFilterLine();
    // Rows read again in place during a group run are counted with the run's closing reading: a
    // count of the whole list after every batch would cost the run more than its writes.
    scheduleCount();
}

duemarks::Days DailyList::days() const
{
    // Today's date string from TTools is turned by daysFrom into the Days that the marks, counts,
    // chart and file names use.
    return duemarks::daysFrom(TTools::instance()->FarsiToday());
}

int DailyList::countItem(Mark mark) const
{
    for (int i = 0; i < m_countItems.size(); ++i)
        if (duemarks::kCounted[i] == mark)
            return m_countItems.at(i);
    return -1;
}

// Position in m_counts matches position in kCounted. The result is -1 for a mark that has no count
// item, for one not counted yet, and for one whose count failed.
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
    // The flag is set before the timer, so further calls in the same event-loop pass return early.
    // The timer checks the flag again because countNow, if called directly in between, clears it
    // and makes this run unnecessary.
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
    // While the run lasts, the count is tried again every kRunRecheckMs (100 ms). m_countPending
    // stays true the whole time, so calls to scheduleCount meanwhile add no more timers.
    if (dm && dm->TP_Work() && dm->TP_Work()->inRun()) {
        QTimer::singleShot(kRunRecheckMs, this, [this] {
            if (m_countPending)
                countNow();
        });
        return;
    }
    // Clearing the flag here means a zero timer that is still pending finds nothing left to do.
    m_countPending = false;
    if (!m_list)
        return;
    const duemarks::Days today = days();
    const auto literals = TTools::instance()->textLiterals();
    QList<QVariantList> rows;
    QString error;
    // A count shows what its click would show: while a count's own rows are shown, the counts
    // are of the rows under it (the strips' or the saved filter's), which its click goes on.
    const QString under = ownFilterShown() ? m_baseFilter : (m_list->filtered() ? m_list->filterText() : QString());
    // A count is good only when today is valid, the summary succeeds and at least one row comes
    // back. Only the first row is read, and its i-th value is the count for kCounted[i]. Any
    // failure sets every count to -1.
    const bool ok = today.isValid() &&
                    m_list->summarizeUnder(under, duemarks::countColumns(today, literals),
                                           duemarks::countedRows(today, literals), QString(), &rows, &error) &&
                    !rows.isEmpty();
    for (int i = 0; i < m_counts.size(); ++i)
        m_counts[i] = ok ? rows.first().value(i).toInt() : -1;
    showCounts();
}

void DailyList::showCounts()
{
    SideBar* bar = m_window.listSideBar();
    for (int i = 0; i < m_countItems.size(); ++i)
        bar->setCaption(m_countItems.at(i), countCaption(duemarks::kCounted[i], m_counts.at(i)));
}

bool DailyList::ownFilterShown() const
{
    // This is true only while the count's or bar's text is still the model's filter. Once the
    // window shows another filter, m_ownFilter no longer matches, and the next narrowing takes its
    // base afresh.
    return m_list && !m_ownFilter.isEmpty() && m_list->filtered() && m_list->filterText() == m_ownFilter;
}

void DailyList::showAmongShown(const QString& condition, const QString& word)
{
    if (!m_list || condition.isEmpty())
        return;
    // A count or a bar chosen before gives way: the new one goes on what the strips or the saved
    // filter show, never on top of the earlier choice (which would leave no row).
    if (!ownFilterShown()) {
        // The base is taken only when no narrowing of our own is in force. That way a second count
        // click reuses the first one's base instead of stacking on the first one's filter.
        m_baseFilter = m_list->filtered() ? m_list->filterText() : QString();
        m_baseWords = m_window.filterWords();
    }
    // Example: base A and condition B give "(A\n) And B". With no base, the condition stands
    // alone.
    const QString text =
        m_baseFilter.isEmpty() ? condition : u'(' + m_baseFilter + QStringLiteral("\n) And ") + condition;
    m_ownFilter = text;
    m_ownWord = word;
    // When the window refuses the text, m_ownFilter is emptied, so filterWords falls back to the
    // window's own words.
    if (!m_window.showCondition(text))
        m_ownFilter.clear();
    showFilterLine();
}

QStringList DailyList::filterWords() const
{
    // For example, the strips' words plus a count's caption give the strips' words followed by
    // that caption.
    if (ownFilterShown())
        return m_baseWords + QStringList{m_ownWord};
    return m_window.filterWords();
}

void DailyList::showFilterLine()
{
    if (m_filterLine)
        m_filterLine->setWords(filterWords());
}

void DailyList::showEnrolments(const QString& condition, const QString& word)
{
    if (!m_list || condition.isEmpty())
        return;
    // Unlike showAmongShown, the base is cleared, so the condition applies to the whole list and
    // the filter line names only the word.
    m_baseFilter.clear();
    m_baseWords.clear();
    m_ownFilter = condition;
    m_ownWord = word;
    if (!m_window.showCondition(condition))
        m_ownFilter.clear();
    showFilterLine();
}

void DailyList::showMarked(Mark mark)
{
    showAmongShown(duemarks::condition(mark, days(), TTools::instance()->textLiterals()), duemarks::caption(mark));
}

// ---------------------------------------------------------------- sorting

void DailyList::sortByColumn(int gridColumn)
{
    const QList<worklist::Column>& columns = worklist::columns();
    // The grid's column index is used directly as an index into worklist::columns(), so it must
    // fall inside that list.
    if (!m_list || gridColumn < 0 || gridColumn >= columns.size())
        return;
    const QString& field = columns.at(gridColumn).field;
    // Fields are compared case-insensitively. A click on the column already sorted ascending sorts
    // it descending, and every other click sorts ascending, so a third click on one column returns
    // it to ascending.
    const bool again = m_list->sortColumn().compare(field, Qt::CaseInsensitive) == 0;
    const Qt::SortOrder order =
        again && m_list->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    QHeaderView* header = m_window.listGrid()->horizontalHeader();
    // On failure, the indicator is hidden rather than left pointing at an order the list does not
    // have.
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
    // The grid's column i is worklist::columns()[i]. Hidden columns are skipped, and the rest keep
    // the grid's order.
    for (int i = 0; i < columns.size(); ++i)
        if (!m_window.listGrid()->isColumnHidden(i))
            visible.append({columns.at(i).field, columns.at(i).caption, columns.at(i).width});
    return visible;
}

listexport::Heading DailyList::heading() const
{
    listexport::Heading heading;
    heading.farm = farmName();
    const QStringList words = filterWords();
    // With no filter words, a fixed word stands for the whole list. Otherwise the words are joined
    // with a separator.
    heading.filter = words.isEmpty() ? QStringLiteral("همه") : words.join(QStringLiteral(" ، "));
    heading.today = TTools::instance()->FarsiToday();
    // The order is named only when the sort field matches a column. The column's caption then gets
    // a descending or ascending suffix.
    if (m_list && !m_list->sortColumn().isEmpty()) {
        for (const worklist::Column& column : worklist::columns())
            if (column.field.compare(m_list->sortColumn(), Qt::CaseInsensitive) == 0)
                heading.order = column.caption + (m_list->sortOrder() == Qt::DescendingOrder
                                                      ? QStringLiteral(" (نزولي)")
                                                      : QStringLiteral(" (صعودي)"));
    }
    return heading;
}

QString DailyList::farmName() const
{
    const TDm* dm = TDm::instance();
    if (!dm)
        return QString();
    if (!dm->customerName().isEmpty())
        return dm->customerName();
    // The setting is trimmed and ignored when it is empty or equals infosettings::noAnswer().
    // After that, the name comes from the database connection through listexport::farmName.
    const QString setting = TTools::instance()->ReadInformation(QString(), QStringLiteral("FarmName")).trimmed();
    if (!setting.isEmpty() && setting != infosettings::noAnswer())
        return setting;
    return listexport::farmName(dm->OstreloPasturaCon());
}

void DailyList::reportWriteError(const QString& path, const QString& error)
{
    TTools::instance()->ShowWriteError(QDir::toNativeSeparators(path), error);
}

QString DailyList::askFileName(const QString& caption, const QString& name, QString day, const FileKind& kind)
{
    // Slashes in the day become dashes, so a date does not form folders. For example, name
    // WorkList, day a/b/c and .pdf propose WorkList-a-b-c.pdf in the list folder. day is taken by
    // value, so the caller's string is unchanged.
    const QString proposed =
        QDir(m_window.listFolder()).filePath(name + u'-' + day.replace(u'/', u'-') + kind.suffix);
    QString path = Dialogs::saveFileName(m_window.listWidget(), caption, proposed, kind.filter);
    // An empty path means the dialog was cancelled. The suffix check ignores case, so a typed
    // NAME.PDF gets no second suffix.
    if (!path.isEmpty() && !path.endsWith(kind.suffix, Qt::CaseInsensitive))
        path += kind.suffix;
    return path;
}

QList<listexport::Column> DailyList::printedColumns()
{
    const QList<listexport::Column> visible = visibleColumns();
    QList<worklist::Column> offered;
    for (const listexport::Column& column : visible)
        offered.append({column.field, column.caption, column.width});
    // The dialog offers only the visible columns, with the remembered choice preselected. A choice
    // is remembered only when the dialog is accepted.
    PrintColumnsDialog dialog(offered, printcolumns::remembered(), m_window.listWidget());
    if (boxstack::exec(dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.chosen();
    printcolumns::remember(chosen);
    QList<listexport::Column> columns;
    // The printed columns keep the grid's order, not the order of the chosen list.
    for (const listexport::Column& column : visible)
        if (chosen.contains(column.field, Qt::CaseInsensitive))
            columns.append(column);
    return columns;
}

std::unique_ptr<printsheet::Printout> DailyList::printedList(const QString& caption)
{
    if (!m_list)
        return nullptr;
    // Laying out a whole herd's history takes long: asked first.
    const int rows = m_list->totalCount();
    // For example, 2500 rows asks first, and 2000 or fewer go on without asking. Any answer other
    // than Yes returns null.
    if (rows > kManyPrintedRows &&
        TTools::instance()->AskYesNo(
            QStringLiteral("ليست %1 رديف دارد و آماده كردن آن طول مي كشد. ادامه مي دهيد؟").arg(rows)) != Dialogs::Yes)
        return nullptr;
    const QList<listexport::Column> columns = printedColumns();
    if (columns.isEmpty())
        return nullptr;
    // The same LongWork shows progress for reading the rows, counted against the total rows, and
    // then for the layout, counted against the layout's own total.
    LongWork work(m_window.listWidget(), caption, rows);
    printsheet::Sheet sheet;
    QString error;
    if (!listexport::sheet(*m_list, columns, heading(), days(), &sheet, &error,
                           [&](int done) { return work.step(done, rows); })) {
        // An empty error means the read stopped without a fault, so nothing is shown.
        if (!error.isEmpty())
            TTools::instance()->ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), error);
        return nullptr;
    }
    auto printout = std::make_unique<printsheet::Printout>(std::move(sheet));
    if (!printout->layOut([&](int done, int total) { return work.step(done, total); }))
        return nullptr;
    return printout;
}

void DailyList::preview(printsheet::Printout& printout, const QString& caption)
{
    printsheet::preview(m_window.listWidget(), printout, [&](QWidget* preview) {
        // A fresh LongWork is made for each call, held by a shared_ptr that the returned progress
        // function captures, so it lives as long as that function.
        const auto work = std::make_shared<LongWork>(preview, caption, printout.rowCount());
        return printsheet::Progress([work](int done, int total) { return work->step(done, total); });
    });
}

bool DailyList::writePdf(printsheet::Printout& printout, const QString& path, const QString& caption)
{
    LongWork work(m_window.listWidget(), caption, printout.rowCount());
    QString error;
    // The write's result and error go to told, which records a saved path or reports a non-empty
    // error.
    return told(printsheet::writePdf(printout, path, [&](int done, int total) { return work.step(done, total); },
                                     &error),
                path, error);
}

bool DailyList::told(bool written, const QString& path, const QString& error)
{
    if (written) {
        savedfiles::saved(path);
        return true;
    }
    // A cancel leaves no file and needs no word.
    if (!error.isEmpty())
        reportWriteError(path, error);
    return false;
}

void DailyList::printPreview()
{
    const QString caption = m_window.listSideBar()->caption(m_printItem);
    if (const auto printout = printedList(caption))
        preview(*printout, caption);
}

bool DailyList::savePdf()
{
    if (!m_list)
        return false;
    const QString caption = m_window.listSideBar()->caption(m_pdfItem);
    // The file name is asked for before the list is built, so cancelling the save dialog costs no
    // reading.
    const QString path = askFileName(caption, QStringLiteral("WorkList"), days().today, kPdf);
    if (path.isEmpty())
        return false;
    const auto printout = printedList(caption);
    return printout && writePdf(*printout, path, caption);
}

bool DailyList::saveCsv()
{
    if (!m_list)
        return false;
    const QString caption = m_window.listSideBar()->caption(m_csvItem);
    const QString path = askFileName(caption, QStringLiteral("WorkList"), days().today, kCsv);
    if (path.isEmpty())
        return false;
    // CSV writes the visible columns directly, without the print-columns dialog. Progress is
    // counted against the list's total rows.
    const int rows = m_list->totalCount();
    LongWork work(m_window.listWidget(), caption, rows);
    QString error;
    return told(listexport::writeCsv(*m_list, visibleColumns(), path, &error,
                                     [&](int done) { return work.step(done, rows); }),
                path, error);
}

void DailyList::openWorksheet()
{
    WorksheetDialog dialog(days().today, m_window.listWidget());
    if (boxstack::exec(dialog) != QDialog::Accepted)
        return;
    // A PDF choice goes to saveWorksheetPdf, which asks for the file name before reading the
    // sheet.
    if (dialog.choice() == WorksheetDialog::Pdf) {
        saveWorksheetPdf(dialog.day());
        return;
    }
    printsheet::Sheet sheet;
    if (!readWorksheet(dialog.day(), &sheet))
        return;
    const QString caption = m_window.listSideBar()->caption(m_worksheetItem);
    printsheet::Printout printout(std::move(sheet));
    LongWork work(m_window.listWidget(), caption, printout.rowCount());
    // The preview opens only when the layout finished. A failed or stopped layout shows nothing.
    if (printout.layOut([&](int done, int total) { return work.step(done, total); }))
        preview(printout, caption);
}

bool DailyList::readWorksheet(const QString& day, printsheet::Sheet* sheet)
{
    const TDm* dm = TDm::instance();
    if (!dm)
        return false;
    QString error;
    if (worksheet::sheet(dm->OstreloPasturaCon(), day, TTools::instance()->textLiterals(), farmName(), sheet, &error))
        return true;
    TTools::instance()->ShowExceptMsg(QStringLiteral("خطا در اجراي دستور"), error);
    return false;
}

bool DailyList::saveWorksheetPdf(const QString& day)
{
    const QString caption = m_window.listSideBar()->caption(m_worksheetItem);
    const QString path = askFileName(caption, QStringLiteral("WorkSheet"), day, kPdf);
    if (path.isEmpty())
        return false;
    printsheet::Sheet sheet;
    if (!readWorksheet(day, &sheet))
        return false;
    printsheet::Printout printout(std::move(sheet));
    return writePdf(printout, path, caption);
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
    DueChartDialog chart(bars, shown.farm + QStringLiteral(" - ") + shown.today, m_window.listWidget());
    // Nothing is narrowed unless the chart was accepted with a bar index inside bars.
    if (boxstack::exec(chart) != QDialog::Accepted || chart.chosen() < 0 || chart.chosen() >= bars.size())
        return;
    const duechart::Bar& bar = bars.at(chart.chosen());
    // A bar with an empty day is named on the filter line with the Overdue caption.
    showAmongShown(bar.condition, bar.day.isEmpty() ? duemarks::caption(duemarks::Mark::Overdue) : bar.day);
}

/*
 * A dialog that reads the protocols' scorecard for a chosen period, protocol, person and number of
 * conception days, then shows it as three grids, a rule label and a bar chart. load does the main
 * work: it checks the dates, builds the Query, keeps the conception days in the farm settings when
 * they change, reads the Card, and turns it into sections with scorecard::sections. The grids,
 * chart, print sheet and CSV table are all built from m_card and m_sections, so they show the last
 * successful load. showCard runs prepare first, which fills the choices and the default period. A
 * cell carrying enrolment keys is a link: clicking it accepts the dialog and passes a condition
 * over those keys to the m_show callback.
 */
#include "report/ScorecardForm.h"

#include "calendar/SolarDate.h"
#include "ui/FieldKeys.h"
#include "services/InfoSettings.h"
#include "ui/BoxStack.h"
#include "ui/ToolsUnit.h"
#include "worklist/DueChart.h"
#include "worklist/TableFiles.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>


namespace {

const QString kTitle = QStringLiteral("كارنامه پروتكل ها");
const QString kAll = QStringLiteral("همه");
const QString kSettingGroup = QStringLiteral("Scorecard");
const QString kSettingKey = QStringLiteral("ConceptionDays");
const QString kLinkWord = QStringLiteral("كارنامه: ");
// prepare sets the period's start this many days before today.
constexpr int kPeriodDays = 90;
// These item data roles carry a link cell's ProIDs and its word; cellEntered and openCell read
// them back.
constexpr int kKeysRole = Qt::UserRole + 1;
constexpr int kWordRole = Qt::UserRole + 2;

// QTableWidgetItem::setData takes a QVariant, so the keys are stored as a QVariantList; openCell
// turns each one back with toLongLong.
QVariantList variantKeys(const QList<qint64>& keys)
{
    QVariantList list;
    list.reserve(keys.size());
    for (const qint64 key : keys)
        list.append(key);
    return list;
}

} // namespace

TScorecardForm::TScorecardForm(const QSqlDatabase& db, TTools& tools, ShowEnrolments show, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_tools(tools)
    , m_show(std::move(show))
{
    setObjectName(QStringLiteral("ScorecardForm"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    m_keys = new FieldKeys(this, [this] { reject(); });

    auto* choices = new QGridLayout;
    // Each date field takes three grid columns (label, field, picker), so the from field uses 0 to
    // 2, the to field uses 3 to 5, and the protocol label comes at 6.
    m_from = dateField(QStringLiteral("ScorecardFrom"), QStringLiteral("از"), choices, 0);
    m_to = dateField(QStringLiteral("ScorecardTo"), QStringLiteral("تا"), choices, 3);
    choices->addWidget(new QLabel(QStringLiteral("پروتكل"), this), 0, 6);
    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("ScorecardProtocol"));
    m_protocol->setMinimumContentsLength(14);
    choices->addWidget(m_protocol, 0, 7);
    choices->addWidget(new QLabel(QStringLiteral("كاربر"), this), 0, 8);
    m_person = new QComboBox(this);
    m_person->setObjectName(QStringLiteral("ScorecardPerson"));
    m_person->setMinimumContentsLength(12);
    choices->addWidget(m_person, 0, 9);
    choices->addWidget(new QLabel(QStringLiteral("روزهاي پس از خروج"), this), 0, 10);
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("ScorecardDays"));
    m_days->setRange(0, 365);
    // prepare replaces this default with the value kept in the farm settings, if one is kept.
    m_days->setValue(scorecard::kConceptionDays);
    choices->addWidget(m_days, 0, 11);
    auto* read = new QPushButton(QStringLiteral("نمايش"), this);
    read->setObjectName(QStringLiteral("ScorecardShow"));
    // Turning off auto-default keeps this button from becoming the dialog's default, so Enter in a
    // date field runs load through m_keys and is not handled a second time by the button.
    read->setAutoDefault(false);
    connect(read, &QPushButton::clicked, this, [this] { load(); });
    choices->addWidget(read, 0, 12);
    choices->setColumnStretch(13, 1);

    // The order fixes the grid indexes: 0 is the steps, 1 the people, 2 the outcomes. openCell
    // gets the index, fillGrid bolds only in grid 0, and load pairs grids with sections by this
    // index.
    const QList<std::pair<QString, QString>> grids = {{QStringLiteral("StepsGrid"), QString()},
                                                      {QStringLiteral("PeopleGrid"), QString()},
                                                      {QStringLiteral("OutcomeGrid"), QString()}};
    for (int i = 0; i < grids.size(); ++i) {
        auto* grid = new QTableWidget(this);
        grid->setObjectName(grids.at(i).first);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->verticalHeader()->hide();
        grid->setAlternatingRowColors(true);
        // Mouse tracking lets cellEntered fire while no button is held, so the cursor below
        // follows the pointer.
        grid->setMouseTracking(true);
        grid->horizontalHeader()->setStretchLastSection(true);
        connect(grid, &QTableWidget::cellClicked, this, [this, i](int row, int column) { openCell(i, row, column); });
        // The pointing hand appears only over items that have keys, which fillGrid sets only on
        // link cells whose count is not empty.
        connect(grid, &QTableWidget::cellEntered, grid, [grid](int row, int column) {
            const QTableWidgetItem* item = grid->item(row, column);
            grid->viewport()->setCursor(item && item->data(kKeysRole).toList().size() ? Qt::PointingHandCursor
                                                                                        : Qt::ArrowCursor);
        });
        m_grids.append(grid);
    }
    m_rule = new QLabel(this);
    m_rule->setObjectName(QStringLiteral("ScorecardRule"));
    m_rule->setWordWrap(true);
    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("ScorecardChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    // The chart is laid out left to right so the dialog's right-to-left direction does not mirror
    // its axes and bars.
    m_chart->setLayoutDirection(Qt::LeftToRight);
    m_chart->setMinimumWidth(360);

    // The steps beside the chart above; the people and the outcomes with the rule below.
    auto* top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(m_grids.at(0));
    top->addWidget(m_chart);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);
    auto* bottom = new QSplitter(Qt::Horizontal, this);
    bottom->addWidget(m_grids.at(1));
    auto* outcome = new QWidget(this);
    auto* outcomeLayout = new QVBoxLayout(outcome);
    outcomeLayout->setContentsMargins(0, 0, 0, 0);
    outcomeLayout->addWidget(m_grids.at(2), 1);
    outcomeLayout->addWidget(m_rule);
    bottom->addWidget(outcome);
    bottom->setStretchFactor(0, 2);
    bottom->setStretchFactor(1, 3);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    QHBoxLayout* buttons = tablefiles::buttonRow(this, {
        {QStringLiteral("PrintButton"), QStringLiteral("چاپ"), [this] { printPreview(); }},
        {QStringLiteral("PdfButton"), QStringLiteral("ذخيره PDF"), [this] { savePdf(); }},
        {QStringLiteral("CsvButton"), QStringLiteral("ذخيره CSV"), [this] { saveCsv(); }},
        {QStringLiteral("CloseButton"), QStringLiteral("بستن"), [this] { reject(); }},
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(1200, 760);
}

TScorecardForm::~TScorecardForm() = default;

QLineEdit* TScorecardForm::dateField(const QString& name, const QString& caption, QGridLayout* layout, int column)
{
    layout->addWidget(new QLabel(caption, this), 0, column);
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setMaxLength(10);
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
    layout->addWidget(field, 0, column + 1);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(name + QStringLiteral("Pick"));
    pick->setAutoDefault(false);
    pick->setMaximumWidth(28);
    layout->addWidget(pick, 0, column + 2);
    const auto picker = [this, field] { m_tools.PickDateFromDate(field); };
    connect(pick, &QPushButton::clicked, this, picker);
    m_keys->onDoubleClick(field, picker);
    m_keys->onEnter(field, [this] { load(); });
    return field;
}

// On a failed read this shows the engine's reason and returns false, so showCard does not open the
// dialog. Each combo gets kAll at index 0, which load maps to an empty filter (all).
bool TScorecardForm::prepare()
{
    QStringList protocols, people;
    QString error;
    if (!scorecard::choices(m_db, &protocols, &people, &error)) {
        m_tools.ShowExceptMsg(QStringLiteral("كارنامه پروتكل ها خوانده نشد"), error);
        return false;
    }
    m_protocol->clear();
    m_protocol->addItem(kAll);
    m_protocol->addItems(protocols);
    m_person->clear();
    m_person->addItem(kAll);
    m_person->addItems(people);
    const QString today = m_tools.FarsiToday();
    m_to->setText(today);
    // The period runs from 90 days before today to today; if addDays gives no date, the start
    // falls back to today, which makes a one-day period.
    m_from->setText(solar::addDays(today, -kPeriodDays).value_or(today));
    bool known = false;
    const int days = m_tools.ReadInformation(kSettingGroup, kSettingKey).toInt(&known);
    // A kept value that is not a number, or is negative, falls back to kConceptionDays (10).
    m_days->setValue(known && days >= 0 ? days : scorecard::kConceptionDays);
    return load();
}

void TScorecardForm::showCard()
{
    // The dialog opens only when the choices and the first load both succeed.
    if (prepare())
        boxstack::exec(*this);
}

bool TScorecardForm::load()
{
    // Dates are read as every date field reads them; one that is no date is told and keeps the focus.
    for (QLineEdit* field : {m_from, m_to}) {
        if (!m_tools.IsValidDate(field->text())) {
            field->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // The order check below compares text, so both dates are first put into their complete
        // form.
        field->setText(m_tools.CompleateDate(field->text()));
    }
    if (m_from->text() > m_to->text()) {
        m_tools.ShowMsg(QStringLiteral("شروع دوره پس از پايان آن است"));
        m_from->setFocus(Qt::OtherFocusReason);
        return false;
    }
    scorecard::Query query;
    query.from = m_from->text();
    query.to = m_to->text();
    // Index 0 is kAll, so it becomes an empty string, which Query reads as every protocol or every
    // person.
    query.protocol = m_protocol->currentIndex() > 0 ? m_protocol->currentText() : QString();
    query.person = m_person->currentIndex() > 0 ? m_person->currentText() : QString();
    // Today is read again on each load, so a dialog left open past midnight counts open steps
    // against the new day.
    query.today = m_tools.FarsiToday();
    query.conceptionDays = m_days->value();
    // The farm keeps the rule's days once they are changed here.
    bool known = false;
    const int kept = m_tools.ReadInformation(kSettingGroup, kSettingKey).toInt(&known);
    // The value is written only when it differs from what counts now. Unset and 10 leaves the
    // setting unset, unset and 14 writes 14, and a kept 14 with 10 chosen writes 10.
    if ((!known && query.conceptionDays != scorecard::kConceptionDays) || (known && kept != query.conceptionDays))
        m_tools.WriteInformation(kSettingGroup, kSettingKey, QString::number(query.conceptionDays),
                                 QStringLiteral("روزهاي پس از خروج پروتكل كه تلقيح آبستني در آن به حساب پروتكل است"));

    // The wait cursor covers only the read, and it is restored before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    scorecard::Card card;
    QString error;
    const bool read = scorecard::read(m_db, query, &card, &error);
    QApplication::restoreOverrideCursor();
    if (!read) {
        m_tools.ShowExceptMsg(QStringLiteral("كارنامه پروتكل ها خوانده نشد"), error);
        return false;
    }
    // The card and sections are replaced only after a successful read, so after a failure the
    // grids, chart and exports keep the previous card.
    m_card = card;
    m_sections = scorecard::sections(m_card);
    // Sections are paired with grids by index; a section past the third is not shown in a grid,
    // though sheet and table still print it.
    for (int i = 0; i < m_grids.size() && i < m_sections.size(); ++i)
        fillGrid(m_grids.at(i), m_sections.at(i));
    // The rule label takes the third section's notes; value(2) gives an empty section when fewer
    // exist, which leaves the label empty.
    m_rule->setText(m_sections.value(2).notes.join(u'\n'));
    fillChart();
    return true;
}

void TScorecardForm::fillGrid(QTableWidget* grid, const scorecard::Section& section)
{
    // clear drops the earlier items and header labels before the new shape is set.
    grid->clear();
    grid->setColumnCount(int(section.captions.size()));
    grid->setHorizontalHeaderLabels(section.captions);
    grid->setRowCount(int(section.rows.size()));
    grid->setToolTip(section.title);
    const QColor linkColour(20, 70, 170);
    for (int r = 0; r < section.rows.size(); ++r) {
        const scorecard::CellRow& row = section.rows.at(r);
        // A protocol's own line and the total stand out from their levels.
        const bool whole = !row.isEmpty() && !row.first().text.isEmpty() && grid == m_grids.value(0);
        for (int c = 0; c < row.size(); ++c) {
            const scorecard::Cell& cell = row.at(c);
            auto* item = new QTableWidgetItem(cell.text);
            QFont font = item->font();
            font.setBold(whole);
            // A link with no enrolments stays plain text with no keys role, so it gets neither the
            // hand cursor nor a click action.
            if (cell.link && !cell.keys.isEmpty()) {
                item->setData(kKeysRole, variantKeys(cell.keys));
                item->setData(kWordRole, cell.word);
                item->setForeground(linkColour);
                font.setUnderline(true);
                item->setToolTip(QStringLiteral("نمايش اين دام ها در ليست"));
            }
            item->setFont(font);
            // From the second column on, numbers and links are centred; the first column keeps the
            // layout direction's alignment.
            if (c > 0 && !cell.text.isEmpty() && (cell.link || cell.text.front().isDigit()))
                item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(r, c, item);
        }
    }
    grid->resizeColumnsToContents();
}

void TScorecardForm::fillChart()
{
    QStringList labels;
    m_onTime = new QBarSet(QStringLiteral("سهم به موقع"));
    m_pregnant = new QBarSet(QStringLiteral("سهم آبستني"));
    m_onTime->setColor(QColor(120, 160, 210));
    m_pregnant->setColor(QColor(120, 190, 130));
    // One category is made per protocol in the card, with one bar from each set.
    for (const QString& protocol : m_card.protocols()) {
        double onTime = 0;
        double pregnant = 0;
        for (const scorecard::LevelLine& line : m_card.levels)
            if (line.protocol == protocol && line.level == 0)
                onTime = std::max(0.0, line.timing.onTimeShare());
        for (const scorecard::OutcomeLine& line : m_card.outcomes)
            if (line.protocol == protocol && line.insemination)
                pregnant = std::max(0.0, line.pregnantShare());
        labels.append(protocol);
        *m_onTime << onTime;
        *m_pregnant << pregnant;
    }
    auto* series = new QBarSeries;
    series->append(m_onTime);
    series->append(m_pregnant);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value%"));
    // Labels show at most three significant digits: a share of 66.6667 reads as 66.7%.
    series->setLabelsPrecision(3);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    m_onTime->setLabelColor(Qt::black);
    m_pregnant->setLabelColor(Qt::black);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(labels);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%d%"));
    // Whole steps of 20 percent.
    axisY->setRange(0, 100);
    axisY->setTickType(QValueAxis::TicksFixed);
    axisY->setTickCount(6);
    axisY->setMinorTickCount(0);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    // setChart gives up ownership of the previous chart without deleting it. The old chart is
    // deleted only after the view points at the new one, so the view never holds a deleted chart.
    QChart* old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
}

void TScorecardForm::openCell(int grid, int row, int column)
{
    // value returns null for an index outside the list, and the item is looked up only on an
    // existing table.
    const QTableWidget* table = m_grids.value(grid);
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    if (!item || !m_show)
        return;
    const QVariantList keys = item->data(kKeysRole).toList();
    if (keys.isEmpty())
        return;
    QList<qint64> numbers;
    for (const QVariant& key : keys)
        numbers.append(key.toLongLong());
    const QString word = kLinkWord + item->data(kWordRole).toString();
    // The dialog is accepted before the callback runs, so it is closed when the work list shows
    // the enrolments.
    accept();
    m_show(scorecard::keysCondition(numbers), word);
}

QString TScorecardForm::title() const
{
    return kTitle;
}

QString TScorecardForm::fileName() const
{
    // The query's end date is copied before slashes become dashes, so a name can be made from it:
    // an end of 1402/10/01 gives Scorecard-1402-10-01.
    return QStringLiteral("Scorecard-") + QString(m_card.query.to).replace(u'/', u'-');
}

// The sheet takes the first section's captions as its columns. Every row is padded to that width,
// and each section starts with a group row carrying its title.
printsheet::Sheet TScorecardForm::sheet() const
{
    printsheet::Sheet sheet;
    sheet.title = title();
    sheet.heading = scorecard::headingLines(m_card.query);
    sheet.marks = false;
    const QStringList captions = m_sections.value(0).captions;
    for (const QString& caption : captions)
        sheet.columns.append({caption, 0, printsheet::Cell::Text});
    // A section's values in the shared columns.
    const auto padded = [&](const QStringList& values, const QList<int>& columns = {}) {
        QStringList row(captions.size());
        for (int i = 0; i < values.size(); ++i)
            if (const int at = columns.isEmpty() ? i : columns.value(i, -1); at >= 0 && at < row.size())
                row[at] = values.at(i);
        return row;
    };
    for (int s = 0; s < m_sections.size(); ++s) {
        const scorecard::Section& section = m_sections.at(s);
        printsheet::Row title;
        title.group = section.title;
        title.values = padded({});
        sheet.rows.append(title);
        // The first table's titles are the sheet's own; the others name their columns in a row.
        if (s > 0) {
            printsheet::Row names;
            names.values = padded(section.captions, section.sharedColumns);
            sheet.rows.append(names);
        }
        for (const scorecard::CellRow& cells : section.rows) {
            printsheet::Row row;
            for (const scorecard::Cell& cell : cells)
                row.values.append(cell.text);
            row.values = padded(row.values, section.sharedColumns);
            sheet.rows.append(row);
        }
        // The notes say how the numbers are counted, under the card's heading.
        sheet.heading += section.notes;
    }
    return sheet;
}

// Unlike the sheet, CSV rows are not padded to shared columns: each keeps its own width, and a
// section's notes follow it as one-cell rows, not in the heading.
listexport::Table TScorecardForm::table() const
{
    listexport::Table table;
    table.title = title();
    table.lines = scorecard::headingLines(m_card.query);
    table.captions = m_sections.value(0).captions;
    for (int s = 0; s < m_sections.size(); ++s) {
        const scorecard::Section& section = m_sections.at(s);
        table.rows.append({section.title});
        if (s > 0)
            table.rows.append(section.captions);
        for (const scorecard::CellRow& cells : section.rows) {
            QStringList values;
            for (const scorecard::Cell& cell : cells)
                values.append(cell.text);
            table.rows.append(values);
        }
        for (const QString& note : section.notes)
            table.rows.append({note});
    }
    return table;
}

void TScorecardForm::printPreview()
{
    printsheet::Printout printout(sheet());
    printsheet::preview(this, printout);
}

bool TScorecardForm::savePdf()
{
    // Both exports build their content from the last loaded card at the moment of saving.
    return tablefiles::savePdf(this, m_tools, fileName(), sheet());
}

bool TScorecardForm::saveCsv()
{
    return tablefiles::saveCsv(this, m_tools, fileName(), table());
}

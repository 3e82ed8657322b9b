/*
 * Shows one cow's enrolment history in a read-only grid, with one row per history step, grouped by
 * enrolment key in ascending order. load reads the cow's present enrolments and its steps through
 * the enrolment unit and builds the grid rows. At the same time it fills m_rowKeys, a parallel
 * list with the enrolment key of each grid row, which correctChosen uses to find the enrolment to
 * correct. table() reads the grid back cell by cell, so the print preview, PDF and CSV carry
 * exactly what the grid shows. After a correction the whole history is loaded again.
 */
#include "group/CowHistoryForm.h"

#include "calendar/SolarDate.h"
#include "cowops/CorrectForm.h"
#include "cowops/CowDialog.h"
#include "cowops/EntryLoop.h"
#include "data/Enrolments.h"
#include "data/WorkHistory.h"
#include "ui/BoxStack.h"
#include "ui/ToolsUnit.h"
#include "worklist/TableFiles.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kBeforeHistory = QStringLiteral("ثبت پيش از تاريخچه");
const QString kTitle = QStringLiteral("تاريخچه دام شماره ");
const QString kExitReasons = QStringLiteral("علت خروج پروتكل");

// The row of a step or of an enrolment's present values: the enrolment, then the step and who.
QStringList rowOf(const Enrolment& e, const QString& step, const QString& when, const QString& who, qint64 run)
{
    // Thirteen values, in the same order as captions(). A run number of 0 or less leaves the last
    // cell empty.
    return {QString::number(e.proId), e.proName, step, QString::number(e.level), e.startCurActDate, e.lastAction,
            e.inDate, e.doctor, e.outDate, e.outReason, when, who, run > 0 ? QString::number(run) : QString()};
}


} // namespace

// The grid's header and every exported table take their captions from here, so any change must
// keep the order rowOf fills.
QStringList TCowHistoryForm::captions()
{
    return {QStringLiteral("ثبت"),        QStringLiteral("پروتكل"),    QStringLiteral("عمليات"),
            QStringLiteral("مرحله"),      QStringLiteral("شروع مرحله"), QStringLiteral("اقدام"),
            QStringLiteral("تاريخ ورود"), QStringLiteral("پزشك"),      QStringLiteral("تاريخ خروج"),
            QStringLiteral("دليل خروج"),  QStringLiteral("زمان"),      QStringLiteral("كاربر"),
            QStringLiteral("عمليات شماره")};
}

TCowHistoryForm::TCowHistoryForm(Enrolments& unit, TTools& tools, QWidget* parent)
    : QDialog(parent)
    , m_unit(unit)
    , m_tools(tools)
{
    setObjectName(QStringLiteral("CowHistoryForm"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("تاريخچه دام"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("HistoryTitle"));
    QFont big = m_title->font();
    big.setBold(true);
    m_title->setFont(big);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("HistoryGrid"));
    m_grid->setColumnCount(int(captions().size()));
    m_grid->setHorizontalHeaderLabels(captions());
    // Read-only, with single whole-row selection: correctChosen acts on currentRow, so a
    // correction always targets one row.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setAlternatingRowColors(true);

    QHBoxLayout* buttons = tablefiles::buttonRow(this, {
        {QStringLiteral("CorrectButton"), QStringLiteral("اصلاح ثبت"), [this] { correctChosen(); }},
        {QStringLiteral("PrintButton"), QStringLiteral("چاپ"), [this] { printPreview(); }},
        {QStringLiteral("PdfButton"), QStringLiteral("ذخيره PDF"), [this] { savePdf(); }},
        {QStringLiteral("CsvButton"), QStringLiteral("ذخيره CSV"), [this] { saveCsv(); }},
        {QStringLiteral("CloseButton"), QStringLiteral("بستن"), [this] { accept(); }},
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(1100, 420);
}

TCowHistoryForm::~TCowHistoryForm() = default;

bool TCowHistoryForm::load(const QString& serial, const QString& body)
{
    m_serial = serial;
    m_body = body;
    m_title->setText(kTitle + body + QStringLiteral("   (") + serial + u')');
    QList<Enrolment> present;
    QList<workhistory::Step> steps;
    QString error;
    // Either failed read stops the load before the grid is touched, so the grid keeps its previous
    // rows. If cowEnrolments fails, cowHistory is not called, and the message carries that read's
    // error.
    if (!m_unit.cowEnrolments(serial, &present, &error) || !m_unit.cowHistory(serial, &steps, &error)) {
        m_tools.ShowExceptMsg(cowdialog::lookupFailed(), error);
        return false;
    }
    // By enrolment, oldest first; each enrolment's steps in the order they were made.
    QMap<qint64, QList<QStringList>> rows;
    // A step that has an after-image shows the enrolment's values after the change; one without it
    // shows them as they were before.
    for (const workhistory::Step& step : std::as_const(steps))
        rows[step.proId].append(rowOf(step.hasAfter ? step.after : step.before, workhistory::caption(step.kind),
                                      workhistory::moment(step.changedAt),
                                      step.user + QStringLiteral(" (") + step.machine + u')', step.runId));
    // An enrolment with no steps gets one row with its present values and no time, user or run. An
    // enrolment that has steps gets no such row.
    for (const Enrolment& enrolment : std::as_const(present))
        if (!rows.contains(enrolment.proId))
            rows[enrolment.proId].append(rowOf(enrolment, kBeforeHistory, QString(), QString(), 0));
    // The grid rows and m_rowKeys are rebuilt together in the same order and length, because
    // correctChosen indexes the keys by grid row.
    m_grid->setRowCount(0);
    m_rowKeys.clear();
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        for (const QStringList& values : it.value()) {
            const int row = m_grid->rowCount();
            m_grid->insertRow(row);
            for (int c = 0; c < values.size(); ++c)
                m_grid->setItem(row, c, new QTableWidgetItem(values.at(c)));
            m_rowKeys.append(it.key());
        }
    }
    // The current cell moves to the last row. With no rows there is no current row, and
    // correctChosen then does nothing.
    m_grid->resizeColumnsToContents();
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(m_grid->rowCount() - 1, 0);
    return true;
}

void TCowHistoryForm::showCow(const QString& serial, const QString& body)
{
    // The dialog opens only after a successful load; on failure load has already shown the error.
    if (load(serial, body))
        boxstack::exec(*this);
}

listexport::Table TCowHistoryForm::table() const
{
    listexport::Table table;
    table.title = kTitle + m_body;
    // A header line above the rows holds the serial and today's date as m_tools gives it.
    table.lines = {QStringLiteral("سريال: ") + m_serial + QStringLiteral("    تاريخ: ") + m_tools.FarsiToday()};
    table.captions = captions();
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < m_grid->columnCount(); ++c)
            values.append(m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString());
        table.rows.append(values);
    }
    return table;
}

void TCowHistoryForm::printPreview()
{
    printsheet::Printout printout(listexport::sheet(table()));
    printsheet::preview(this, printout);
}

bool TCowHistoryForm::savePdf()
{
    // The suggested file name is built from the body, not the serial.
    return tablefiles::savePdf(this, m_tools, QStringLiteral("CowHistory-") + m_body, listexport::sheet(table()));
}

bool TCowHistoryForm::saveCsv()
{
    return tablefiles::saveCsv(this, m_tools, QStringLiteral("CowHistory-") + m_body, table());
}

void TCowHistoryForm::correctChosen()
{
    const int row = m_grid->currentRow();
    // Returns without action when there is no current row (-1) or the row has no key.
    if (row < 0 || row >= m_rowKeys.size())
        return;
    Enrolment enrolment;
    QString error;
    // The enrolment is read again by key, so the correction starts from its stored values rather
    // than the row's text. An empty error means the enrolment no longer exists, which is shown as
    // a plain message; a non-empty error is a lookup failure.
    if (!m_unit.read(m_rowKeys.at(row), &enrolment, &error)) {
        if (error.isEmpty())
            m_tools.ShowMsg(QStringLiteral("اين ثبت ديگر وجود ندارد و اصلاح نمي شود"));
        else
            m_tools.ShowExceptMsg(cowdialog::lookupFailed(), error);
        return;
    }
    QStringList doctors;
    QStringList reasons;
    // The doctor and exit-reason lists are fetched for each correction. If either cannot be read,
    // the correction is dropped and the grid is not reloaded.
    if (!entryloop::doctors(m_tools, &doctors) || !m_tools.Cow_FillWithFirstComments(kExitReasons, reasons))
        return;
    TCorrectForm form(this);
    form.correct(enrolment, m_body, doctors, reasons);
    // Reloads whatever the dialog's result, so a stored correction appears as a new step. The
    // selection returns to the last row.
    load(m_serial, m_body);
}

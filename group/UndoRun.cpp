/*
 * Takes back recorded runs and lists recent runs to choose from. offerLast reads the newest run,
 * checks undoable, asks, and calls undo. undo reads the run's changes, starts board recording and
 * progress, calls beginRun, and sends the changes to undoEach in slices of kBatch, posting one
 * board line per change; it checks for a stop between slices and closes with endRun and
 * StopRecording. m_running blocks a second undo while one is under way. TRecentRunsForm shows up
 * to kShown runs; its button only asks and records a row, and the undo runs after the dialog
 * closes.
 */
#include "group/UndoRun.h"

#include "calendar/SolarDate.h"
#include "cowops/CowDialog.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "group/GroupRun.h"
#include "group/MessageBoardUnit.h"
#include "ui/BoxStack.h"
#include "ui/Dialogs.h"
#include "ui/ToolsUnit.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kError = QStringLiteral("خطا");
const QString kUndone = QStringLiteral("برگشت داده شد");
const QString kStopped = QStringLiteral("توقف");
const QString kNoRun = QStringLiteral("عملياتي براي برگشت ثبت نشده است");
// The enrolments of a design change follow levels that the undo would not bring back.
const QString kDesignRun = QStringLiteral(
    "عمليات شماره %1 تغيير مراحل پروتكل است و برگشت داده نمي شود : مراحل پروتكل را در پنجره تعريف پروتكل "
    "دوباره تغيير دهيد تا دامهاي آن با آنها جابجا شوند");


} // namespace

UndoRun::UndoRun(TMessageBoardForm& board, TTools& tools, TDm& dm)
    : m_board(board)
    , m_tools(tools)
    , m_dm(dm)
{
}

QString UndoRun::title(const workhistory::Run& run)
{
    // This heading opens the board's recording of the undo.
    return QStringLiteral("برگشت عمليات شماره %1 : ").arg(run.runId) + workhistory::describe(run);
}

QString UndoRun::question(const workhistory::Run& run)
{
    // The last arg call fills both %4 and %5, with the moment and then the user.
    return QStringLiteral("عمليات شماره %1 «%2» روي %3 دام در %4 توسط %5 . آيا اين عمليات برگشت داده شود؟")
        .arg(run.runId)
        .arg(workhistory::describe(run))
        .arg(run.cows)
        .arg(workhistory::moment(run.changedAt), run.user);
}

void UndoRun::offerLast()
{
    // With no data unit, or while an undo is running, this does nothing and shows no message.
    Enrolments* unit = m_dm.TP_Work();
    if (!unit || m_running)
        return;
    QList<workhistory::Run> runs;
    QString error;
    // A limit of 1 reads only the newest run.
    if (!unit->recentRuns(1, &runs, &error)) {
        m_tools.ShowExceptMsg(cowdialog::lookupFailed(), error);
        return;
    }
    if (runs.isEmpty()) {
        m_tools.ShowMsg(kNoRun);
        return;
    }
    // undoable has already told the user why it refused.
    if (!undoable(runs.first()))
        return;
    if (m_tools.AskYesNo(question(runs.first())) == Dialogs::Yes)
        undo(runs.first());
}

bool UndoRun::undoable(const workhistory::Run& run)
{
    // Only the Design kind is refused.
    if (run.kind != workhistory::Kind::Design)
        return true;
    m_tools.ShowMsg(kDesignRun.arg(run.runId));
    return false;
}

void UndoRun::undo(const workhistory::Run& run)
{
    Enrolments* unit = m_dm.TP_Work();
    // These checks are repeated because showRuns calls undo directly, without offerLast.
    if (!unit || m_running || !undoable(run))
        return;
    QList<workhistory::RunChange> changes;
    QString error;
    if (!unit->runChanges(run.runId, &changes, &error)) {
        m_tools.ShowExceptMsg(cowdialog::lookupFailed(), error);
        return;
    }
    // The flag is set only after the changes are read, so a failed lookup leaves it clear.
    m_running = true;
    m_board.StartRecording(true, title(run));
    const int total = int(changes.size());
    m_board.startProgress(total);
    int done = 0;
    int undone = 0;
    bool stopped = false;
    unit->beginRun();
    // With 4500 changes, first takes the values 0, 2000 and 4000, giving slices of 2000, 2000 and
    // 500.
    for (qsizetype first = 0; first < changes.size(); first += kBatch) {
        // The board's stop ends the undo between batches: what is taken back stays so.
        if (m_board.stopRequested()) {
            stopped = true;
            break;
        }
        const QList<workhistory::RunChange> slice = changes.mid(first, kBatch);
        // Each result pairs with the change at the same position; the inner loop stops at the
        // shorter list, and done counts only paired entries.
        const QList<Enrolments::Result> results = unit->undoEach(run.runId, slice);
        // The board serves events only after the batch's transaction has ended.
        for (qsizetype i = 0; i < slice.size() && i < results.size(); ++i) {
            const workhistory::RunChange& change = slice.at(i);
            const Enrolments::Result& result = results.at(i);
            // A cow is named by its body, or by its serial when the body is empty.
            const QString cow = change.body.isEmpty() ? change.serial : change.body;
            m_board.setProgress(++done);
            if (result.ok()) {
                ++undone;
                m_board.PostThisMessage(cow, kUndone);
                continue;
            }
            // A Failed status gets the store-failure text and any other failure gets the generic
            // error; the reason follows on its own line with an empty cow column.
            m_board.PostThisMessage(cow, result.status == Enrolments::Status::Failed ? cowdialog::storeFailed() : kError);
            m_board.PostThisMessage(QString(), result.reason);
        }
    }
    // If the stop comes after a first slice of 2000 with 1990 taken back, this posts 1990, 10 and
    // the total of 4500.
    if (stopped)
        m_board.PostThisMessage(kStopped, GroupRun::stoppedLine(undone, done - undone, total));
    // endRun is reached even after a stop, closing the run that beginRun opened.
    Enrolments::Result finished = unit->endRun();
    if (!finished.ok()) {
        m_board.PostThisMessage(kError, cowdialog::lookupFailed());
        m_board.PostThisMessage(QString(), finished.reason);
    }
    m_board.StopRecording();
    m_running = false;
}

// ---------------------------------------------------------------- the recent runs

TRecentRunsForm::TRecentRunsForm(UndoRun& undo, TTools& tools, TDm& dm, QWidget* parent)
    : QDialog(parent)
    , m_undo(undo)
    , m_tools(tools)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("RecentRunsForm"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("عمليات اخير"));
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("RunsGrid"));
    const QStringList captions = {QStringLiteral("شماره"), QStringLiteral("زمان"), QStringLiteral("عمليات"),
                                  QStringLiteral("تعداد دام"), QStringLiteral("كاربر"), QStringLiteral("رايانه")};
    m_grid->setColumnCount(int(captions.size()));
    m_grid->setHorizontalHeaderLabels(captions);
    // Cells cannot be edited and a single whole-row selection is allowed, so currentRow names one
    // run.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_undoButton = new QPushButton(QStringLiteral("برگشت عمليات انتخاب شده"), this);
    m_undoButton->setObjectName(QStringLiteral("UndoButton"));
    auto* close = new QPushButton(QStringLiteral("بستن"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(m_undoButton, &QPushButton::clicked, this, &TRecentRunsForm::undoClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_undoButton);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(760, 400);
}

TRecentRunsForm::~TRecentRunsForm() = default;

bool TRecentRunsForm::load()
{
    // Clearing the choice stops a previous showing's row from being undone.
    m_chosen = -1;
    QString error;
    // A missing unit is reported with an empty error text.
    if (!m_dm.TP_Work() || !m_dm.TP_Work()->recentRuns(kShown, &m_runs, &error)) {
        m_tools.ShowExceptMsg(cowdialog::lookupFailed(), error);
        return false;
    }
    m_grid->setRowCount(int(m_runs.size()));
    for (int r = 0; r < m_runs.size(); ++r) {
        const workhistory::Run& run = m_runs.at(r);
        const QStringList values = {QString::number(run.runId), workhistory::moment(run.changedAt), workhistory::describe(run),
                                    QString::number(run.cows), run.user, run.machine};
        for (int c = 0; c < values.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(values.at(c)));
    }
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The first row is preselected so the button acts without a click.
    if (!m_runs.isEmpty())
        m_grid->setCurrentCell(0, 0);
    // The button is off when there is no run to undo.
    m_undoButton->setEnabled(!m_runs.isEmpty());
    return true;
}

void TRecentRunsForm::showRuns()
{
    if (!load())
        return;
    // The undo logs on the board: it runs once this window is closed.
    if (boxstack::exec(*this) == QDialog::Accepted && m_chosen >= 0 && m_chosen < m_runs.size())
        m_undo.undo(m_runs.at(m_chosen));
}

void TRecentRunsForm::undoClicked()
{
    const int row = m_grid->currentRow();
    // No current row gives -1; if undoable refuses, it tells why and the dialog stays open.
    if (row < 0 || row >= m_runs.size() || !m_undo.undoable(m_runs.at(row)))
        return;
    if (m_tools.AskYesNo(UndoRun::question(m_runs.at(row))) != Dialogs::Yes)
        return;
    // The row is only recorded here; showRuns does the undo after exec returns.
    m_chosen = row;
    accept();
}

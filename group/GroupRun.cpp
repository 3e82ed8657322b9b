#include "group/GroupRun.h"

#include "cowops/CowDialog.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "group/MessageBoardUnit.h"
#include "group/OutGroupUnit.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "ui/ToolsUnit.h"
#include "worklist/DailyList.h"
#include "worklist/MainUnit.h"

#include <QCheckBox>
#include <QTabBar>

namespace {

const QString kYouChose = QStringLiteral(" شما ");
const QString kAskAdvance = QStringLiteral(" را براي انتقال به مرحله بعد انتخاب كرده ايد . آيا عمليات شروع شود؟");
const QString kAskExit = QStringLiteral(" را براي خروج از پروتكهاي خود انتخاب كرده ايد . آيا عمليات شروع شود؟");
const QString kAdvanceTitle = QStringLiteral("انتقال دام به مرحله بعدي");
const QString kExitTitle = QStringLiteral("خروج دام از پروتكل");
const QString kExitReasons = QStringLiteral("علت خروج پروتكل");
const QString kLevelTo = QStringLiteral(" به ");
const QString kExitHeader = QStringLiteral("_________________");
const QString kError = QStringLiteral("خطا");
const QString kSerialMissing = QStringLiteral("سريال پيدا نشد");
const QString kViewRowMissing = QStringLiteral("در ويو سريال پيدا نشد ");
const QString kDone = QStringLiteral("انجام شد");
const QString kExitFailed = QStringLiteral("خطا در خروج");
const QString kCows = QStringLiteral(" دام");
const QString kChosenCows = QStringLiteral(" دام انتخاب شده");
const QString kStopped = QStringLiteral("توقف");

struct Row
{
    QString key;
    QString value;
};

// One collected enrolment on its way through a run: what is to be logged for it, and whether it
// is to be written.
struct Entry
{
    Enrolment seen;
    QList<Row> rows;
    qsizetype posted = 0; // rows already on the board
    bool write = false;
};

// The cows of a run waiting for their batch: written together, then logged in their order.
class Batch
{
public:
    using Write = std::function<QList<Enrolments::Result>(const QList<Enrolment>&)>;
    using Outcome = std::function<void(Entry&, const Enrolments::Result&)>;

    Batch(TMessageBoardForm& board, Write write, Outcome outcome)
        : m_board(board)
        , m_write(std::move(write))
        , m_outcome(std::move(outcome))
    {
    }

    void add(Entry entry) { m_entries.append(std::move(entry)); }

    // Posts the entry's rows not yet on the board.
    void post(Entry& entry)
    {
        for (; entry.posted < entry.rows.size(); ++entry.posted)
            m_board.PostThisMessage(entry.rows.at(entry.posted).key, entry.rows.at(entry.posted).value);
    }

    // Cows passed over without being written or logged one by one (a part of the list that could
    // not be read): they count as gone through.
    void skip(int cows) { progress(cows); }

    // Forgets the waiting cows unwritten: a stopped run leaves them as they are.
    void drop() { m_entries.clear(); }

    // Writes the waiting changes in one go and logs every waiting cow. The board serves events
    // only after the transaction has ended.
    void flush()
    {
        QList<Enrolment> changes;
        for (const Entry& entry : std::as_const(m_entries))
            if (entry.write)
                changes.append(entry.seen);
        const QList<Enrolments::Result> results = changes.isEmpty() ? QList<Enrolments::Result>() : m_write(changes);
        qsizetype next = 0;
        for (Entry& entry : m_entries) {
            if (entry.write && next < results.size()) {
                const Enrolments::Result& result = results.at(next++);
                if (result.ok())
                    ++m_written;
                m_outcome(entry, result);
            }
            progress(1);
            post(entry);
        }
        m_entries.clear();
    }

    int written() const { return m_written; }
    // The cows gone through: written or refused, and logged.
    int done() const { return m_done; }

private:
    void progress(int cows)
    {
        m_done += cows;
        m_board.setProgress(m_done);
    }

    TMessageBoardForm& m_board;
    Write m_write;
    Outcome m_outcome;
    QList<Entry> m_entries;
    int m_written = 0;
    int m_done = 0;
};

} // namespace

GroupRun::GroupRun(TMainForm& main, TOutGroupForm& dialog, TMessageBoardForm& board, TTools& tools, TDm& dm)
    : m_main(main)
    , m_dialog(dialog)
    , m_board(board)
    , m_tools(tools)
    , m_dm(dm)
{
}

QString GroupRun::advanceCaption(const QString& rows, bool chosen)
{
    return QStringLiteral("انتقال ") + rows + (chosen ? kChosenCows : kCows) + QStringLiteral(" به مرحله بعد ");
}

QString GroupRun::exitCaption(const QString& rows, bool chosen)
{
    return QStringLiteral("خروج ") + rows + (chosen ? kChosenCows : kCows) + QStringLiteral(" از پروتكل ");
}

QString GroupRun::stoppedLine(int changed, int passed, int total)
{
    // One row of the board: within its width for any run.
    return QStringLiteral("از %1 دام : %2 تغيير كرد ، %3 رد شد ، %4 باقي ماند")
        .arg(total)
        .arg(changed)
        .arg(passed)
        .arg(total - changed - passed);
}

QString GroupRun::leftFromHere()
{
    return QStringLiteral("اين دام و دامهاي بعدي بدون تغيير ماند");
}

GroupRun::Shown GroupRun::shown(bool countNow) const
{
    const QList<int> chosen = m_main.chosenRows();
    if (!chosen.isEmpty())
        return {int(chosen.size()), true};
    WorkListModel* list = m_dm.TP_VWork();
    if (!list || (!countNow && !list->isCounted()))
        return {-1, false};
    return {list->totalCount(), false};
}

void GroupRun::showCaptions(const Shown& rows)
{
    // Blank without the group mode: the captions keep the two blanks around the missing number.
    const bool on = m_main.dxCheckbox2()->isChecked();
    const QString number = on ? QString::number(rows.count) : QString();
    m_main.dxWinXPBar1()->setCaption(TMainForm::NextLevel, advanceCaption(number, on && rows.chosen));
    m_main.dxWinXPBar1()->setCaption(TMainForm::ExitProtocol, exitCaption(number, on && rows.chosen));
}

void GroupRun::dxCheckbox2Click()
{
    // A list still to be counted gets its number when the count comes.
    const Shown rows = shown(false);
    if (rows.count >= 0 || !m_main.dxCheckbox2()->isChecked())
        showCaptions(rows);
}

void GroupRun::advanceAll() { run(Mode::Advance); }

void GroupRun::takeOutAll() { run(Mode::Exit); }

bool GroupRun::collect(QList<qint64>* keys)
{
    keys->clear();
    const QList<int> chosen = m_main.chosenRows();
    if (!chosen.isEmpty()) {
        WorkListModel* list = m_dm.TP_VWork();
        keys->reserve(chosen.size());
        for (const int row : chosen) {
            const QVariant key = list->keyAt(row);
            if (key.isNull()) {
                m_tools.ShowExceptMsg(cowdialog::lookupFailed(), list->lastError().text());
                return false;
            }
            keys->append(key.toLongLong());
        }
        return true;
    }
    QSqlError error;
    const QVariantList values = m_dm.TP_VWork()->columnValues(QStringLiteral("ProID"), &error);
    if (error.isValid()) {
        m_tools.ShowExceptMsg(cowdialog::lookupFailed(), error.text());
        return false;
    }
    keys->reserve(values.size());
    for (const QVariant& value : values)
        keys->append(value.toLongLong());
    return true;
}

void GroupRun::showEveryRow()
{
    TMainForm::selectTab(m_main.LevelTab(), 0);
    TMainForm::selectTab(m_main.PrNamesTab(), 0);
    TMainForm::selectTab(m_main.ProgTab(), 0);
    m_main.FilterIt();
}

void GroupRun::run(Mode mode)
{
    WorkListModel* list = m_dm.TP_VWork();
    Enrolments* unit = m_dm.TP_Work();
    if (m_running || !list || !unit)
        return;
    const bool exit = mode == Mode::Exit;
    // The question names the rows the captions name: both are brought up to date first.
    const Shown rows = shown(true);
    showCaptions(rows);
    if (m_tools.AskYesNo(kYouChose + QString::number(rows.count) + (rows.chosen ? kChosenCows : kCows) +
                         (exit ? kAskExit : kAskAdvance)) != Dialogs::Yes)
        return;

    // The advance collects the rows before its dialog, the exit after it; the advance's dialog
    // keeps the date of its previous use, the exit's starts empty.
    QList<qint64> keys;
    if (exit) {
        QStringList reasons;
        if (!m_tools.Cow_FillWithFirstComments(kExitReasons, reasons))
            return;
        m_dialog.clearFields();
        m_dialog.setReasons(reasons);
    } else if (!collect(&keys)) {
        return;
    }
    m_dialog.ExitMode = exit;
    if (m_dialog.execDialog() != QDialog::Accepted)
        return;
    if (exit && !collect(&keys))
        return;
    const QString date = m_dialog.date();
    const QString reason = m_dialog.reason();

    m_running = true;
    if (exit) {
        showEveryRow();
        m_board.StartRecording(true, kExitTitle);
    } else {
        m_board.StartRecording(true, kAdvanceTitle);
        showEveryRow();
    }
    const int total = int(keys.size());
    m_board.startProgress(total);
    // The counts follow the rows shown from the start: while the run writes, they wait for its end.
    if (DailyList* daily = m_main.dailyList())
        daily->countNow();

    unit->beginRun();
    Batch batch(
        m_board,
        [&](const QList<Enrolment>& seen) {
            return exit ? unit->takeOutEach(seen, date, reason) : unit->advanceEach(seen, date);
        },
        [&](Entry& entry, const Enrolments::Result& result) {
            switch (result.status) {
            case Enrolments::Status::Done:
                if (exit)
                    entry.rows.append({QString(), kDone});
                break;
            case Enrolments::Status::NotFound:
                entry.rows.append({QString(), kSerialMissing});
                break;
            case Enrolments::Status::Refused:
            case Enrolments::Status::Changed:
                entry.rows.append({kError, result.reason});
                break;
            case Enrolments::Status::Failed:
                entry.rows.append(exit ? Row{QString(), kExitFailed} : Row{kError, cowdialog::storeFailed()});
                entry.rows.append({QString(), result.reason});
                break;
            }
        });

    // The due-date question's answer for every later cow, once given.
    enum class Due { Ask, Yes, No } due = Due::Ask;
    // Stopped from the board (seen between cows: the board serves its clicks while it logs) or
    // from the question: the cows not gone through stay as they are.
    bool stopped = false;
    for (qsizetype first = 0; first < keys.size() && !stopped; first += kBatch) {
        const QList<qint64> slice = keys.mid(first, kBatch);
        QHash<qint64, ListedEnrolment> listed;
        QString error;
        if (!unit->readEach(slice, &listed, &error)) {
            m_board.PostThisMessage(kError, cowdialog::lookupFailed());
            m_board.PostThisMessage(QString(), error);
            batch.skip(int(slice.size()));
            stopped = m_board.stopRequested();
            continue;
        }
        for (const qint64 key : slice) {
            if (m_board.stopRequested()) {
                stopped = true;
                break;
            }
            Entry entry;
            const auto found = listed.constFind(key);
            if (found == listed.constEnd()) {
                // Gone from the view; from the table too, unless it can still be read there.
                Enrolment stored;
                if (!unit->read(key, &stored))
                    entry.rows.append({QString(), kSerialMissing});
                entry.rows.append({QString(), kViewRowMissing});
                batch.add(std::move(entry));
                continue;
            }
            entry.seen = found->enrolment;
            const Enrolment& seen = entry.seen;
            entry.rows.append({found->body, exit ? kExitHeader
                                                 : QString::number(seen.level) + kLevelTo +
                                                       QString::number(seen.level + 1)});
            if (!seen.isOpen()) {
                entry.rows.append({kError, Enrolments::alreadyClosed()});
                batch.add(std::move(entry));
                continue;
            }
            if (!exit) {
                const QString conflict = Enrolments::startConflict(seen, date, Enrolments::Change::Advance);
                if (!conflict.isEmpty()) {
                    entry.rows.append({kError, conflict});
                    batch.add(std::move(entry));
                    continue;
                }
                const QString question = Enrolments::dueQuestion(seen, date);
                bool declined = !question.isEmpty() && due == Due::No;
                if (!question.isEmpty() && due == Due::Ask) {
                    // Asked with every earlier cow written and logged, and no transaction open.
                    batch.flush();
                    if (m_board.stopRequested()) {
                        stopped = true;
                        break;
                    }
                    batch.post(entry);
                    const int answer = m_tools.AskYesNoForAll(question);
                    if (answer == Dialogs::Stop) {
                        m_board.PostThisMessage(QString(), leftFromHere());
                        stopped = true;
                        break;
                    }
                    if (answer == Dialogs::YesToAll)
                        due = Due::Yes;
                    else if (answer == Dialogs::NoToAll)
                        due = Due::No;
                    declined = answer != Dialogs::Yes && answer != Dialogs::YesToAll;
                }
                if (declined) {
                    entry.rows.append({kError, Enrolments::dueDeclined(seen, date)});
                    batch.add(std::move(entry));
                    continue;
                }
            }
            entry.write = true;
            batch.add(std::move(entry));
        }
        if (stopped)
            batch.drop();
        else
            batch.flush();
    }

    // The day counts and the list's new reading, once, whether or not a cow was changed.
    Enrolments::Result finished = unit->endRun();
    if (finished.ok() && batch.written() == 0)
        finished = unit->recompute();
    if (!finished.ok()) {
        m_board.PostThisMessage(kError, cowdialog::lookupFailed());
        m_board.PostThisMessage(QString(), finished.reason);
    }
    if (stopped)
        m_board.PostThisMessage(kStopped, stoppedLine(batch.written(), batch.done() - batch.written(), total));
    m_board.StopRecording();
    m_running = false;
}

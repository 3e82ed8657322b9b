#include "group/GroupRun.h"

#include "cowops/CowDialog.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "group/MessageBoardUnit.h"
#include "group/OutGroupUnit.h"
#include "services/Dialogs.h"
#include "services/SideBar.h"
#include "services/ToolsUnit.h"
#include "worklist/MainUnit.h"

#include <QCheckBox>
#include <QTabBar>

namespace {

const QString kYouChose = QStringLiteral(" شما ");
const QString kAskAdvance = QStringLiteral(" دام را براي انتقال به مرحله بعد انتخاب كرده ايد . آيا عمليات شروع شود؟");
const QString kAskExit = QStringLiteral(" دام را براي خروج از پروتكهاي خود انتخاب كرده ايد . آيا عمليات شروع شود؟");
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
            post(entry);
        }
        m_entries.clear();
    }

    int written() const { return m_written; }

private:
    TMessageBoardForm& m_board;
    Write m_write;
    Outcome m_outcome;
    QList<Entry> m_entries;
    int m_written = 0;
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

QString GroupRun::advanceCaption(const QString& rows)
{
    return QStringLiteral("انتقال ") + rows + QStringLiteral(" دام به مرحله بعد ");
}

QString GroupRun::exitCaption(const QString& rows)
{
    return QStringLiteral("خروج ") + rows + QStringLiteral(" دام از پروتكل ");
}

void GroupRun::dxCheckbox2Click()
{
    // Blank without the group mode: the captions keep the two blanks around the missing number.
    WorkListModel* list = m_dm.TP_VWork();
    const QString rows =
        m_main.dxCheckbox2()->isChecked() && list ? QString::number(list->totalCount()) : QString();
    m_main.dxWinXPBar1()->setCaption(TMainForm::NextLevel, advanceCaption(rows));
    m_main.dxWinXPBar1()->setCaption(TMainForm::ExitProtocol, exitCaption(rows));
}

void GroupRun::advanceAll() { run(Mode::Advance); }

void GroupRun::takeOutAll() { run(Mode::Exit); }

bool GroupRun::collect(QList<qint64>* keys)
{
    QSqlError error;
    const QVariantList values = m_dm.TP_VWork()->columnValues(QStringLiteral("ProID"), &error);
    if (error.isValid()) {
        m_tools.ShowExceptMsg(cowdialog::lookupFailed(), error.text());
        return false;
    }
    keys->clear();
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
    const QString count = QString::number(list->totalCount());
    if (m_tools.AskYesNo(kYouChose + count + (exit ? kAskExit : kAskAdvance)) != Dialogs::Yes)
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

    for (qsizetype first = 0; first < keys.size(); first += kBatch) {
        const QList<qint64> slice = keys.mid(first, kBatch);
        QHash<qint64, ListedEnrolment> listed;
        QString error;
        if (!unit->readEach(slice, &listed, &error)) {
            m_board.PostThisMessage(kError, cowdialog::lookupFailed());
            m_board.PostThisMessage(QString(), error);
            continue;
        }
        for (const qint64 key : slice) {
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
                if (!question.isEmpty()) {
                    // Asked with every earlier cow written and logged, and no transaction open.
                    batch.flush();
                    batch.post(entry);
                    if (m_tools.AskYesNo(question) != Dialogs::Yes) {
                        entry.rows.append({kError, Enrolments::dueDeclined(seen, date)});
                        batch.post(entry);
                        continue;
                    }
                }
            }
            entry.write = true;
            batch.add(std::move(entry));
        }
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
    m_board.StopRecording();
    m_running = false;
}

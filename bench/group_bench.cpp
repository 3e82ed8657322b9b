// The group runs on a large farm (20,000 cows, 100,000 enrolments), on copies of the farm file:
//
//   group.advance10000   10,000 open enrolments shown in the work list, advanced by the group
//                        advance from the side bar (the question, the group dialog, the re-filtered
//                        list, every cow logged on the board, the day counts and the list's new
//                        reading); beside the engine writing the same 10,000 rows and their
//                        history rows in one transaction
//   group.exit10000      the same enrolments taken out by the group exit; beside the engine
//                        writing their exit date and reason and their history rows in one
//                        transaction
//
// The date lies on or after every start and due date of those enrolments, so no question is
// asked about a cow.
//
//   bench_group FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "data/DataUnit.h"
#include "data/WorkHistory.h"
#include "data/WorkListModel.h"
#include "group/MessageBoardUnit.h"
#include "group/OutGroupUnit.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "worklist/MainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Clicks the side-bar item with the group dialog answered; the milliseconds it took.
double groupRun(Program& program, int item, const QString& date, const QString& reason)
{
    Dialogs::queueButton(Dialogs::Yes);
    TOutGroupForm* dialog = program.outGroup();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != dialog)
            return;
        poll.stop();
        dialog->Edit1()->setText(date);
        dialog->ComboBox1()->setEditText(reason);
        dialog->Button1()->click();
    });
    poll.start(0);
    QElapsedTimer timer;
    timer.start();
    program.mainForm()->dxWinXPBar1()->click(item);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr int kCows = 10000;
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    const bench::ProgramOnCopy run(argc, argv, QStringLiteral("bench_group"));
    if (run.failure())
        return run.failure();
    Program& program = run.program();

    // Open enrolments with two levels still ahead, and a date that none of them refuses or asks
    // about.
    const QString open = QStringLiteral("(w.POutDate IS NULL OR trim(w.POutDate) = '')");
    const QString chosen = QStringLiteral("SELECT w.ProID FROM P_Work w WHERE %1 AND EXISTS (SELECT 1 FROM "
                                          "P_ProtocolDesign d WHERE d.ProName = w.ProName AND d.PLevel = w.PCurLevel + 2) "
                                          "ORDER BY w.ProID LIMIT %2")
                               .arg(open)
                               .arg(kCows);
    const QStringList keys = bench::texts(run.db(), chosen);
    const QStringList latest = bench::texts(
        run.db(), QStringLiteral("SELECT MAX(MAX(IFNULL(StartCurActDate, '')), MAX(IFNULL(NextLvlDate, ''))) FROM P_Work "
                                 "WHERE ProID IN (%1)")
                      .arg(chosen));
    if (keys.size() < kCows || latest.isEmpty()) {
        QTextStream(stderr) << "the farm has too few open enrolments\n";
        return 1;
    }
    const QString date = latest.first();
    const QString reason = QStringLiteral("فروش");
    const QString keyList = keys.join(u',');

    WorkListModel* list = program.dm()->TP_VWork();
    program.mainForm()->dxCheckbox2()->click();
    int failures = 0;
    auto ours = [&](int item) {
        if (!list->applyFilter(QStringLiteral("ProID IN (%1)").arg(keyList)) || list->totalCount() != kCows) {
            QTextStream(stderr) << "the work list does not show the chosen enrolments\n";
            ++failures;
        }
        const double ms = groupRun(program, item, date, reason);
        // The board logs a cow only when something went wrong, or an exit's two rows.
        const int rows = int(program.board()->lines().size());
        if (rows != (item == TMainForm::NextLevel ? kCows : 2 * kCows)) {
            QTextStream(stderr) << "the run logged " << rows << " rows\n";
            ++failures;
        }
        return ms;
    };

    bench::Raw raw(run.engineFile(), true);
    auto engine = [&](const QString& update, const std::function<QVariantList(qint64)>& values) {
        QElapsedTimer timer;
        timer.start();
        raw.run(QStringLiteral("BEGIN"));
        const QString history = workhistory::insertStatement();
        for (const QString& key : keys) {
            raw.run(update, values(key.toLongLong()));
            // Each change's history row: the run, the enrolment, who and when, before and after.
            QVariantList row{1000000, QVariant(), key.toLongLong(), key, QStringLiteral("Advance"),
                             QStringLiteral("2026-12-11 00:00:00"), QStringLiteral("bench"), QStringLiteral("bench")};
            for (int side = 0; side < 2; ++side)
                row << QStringLiteral("T") << 1 << date << QString() << date << QStringLiteral("a") << QStringLiteral("b")
                    << QStringLiteral("7") << QString() << QString();
            raw.run(history, row);
        }
        raw.run(QStringLiteral("COMMIT"));
        return double(timer.nsecsElapsed()) / 1e6;
    };

    QTextStream out(stdout);
    const double advanceOurs = ours(TMainForm::NextLevel);
    const double advanceEngine = engine(
        QStringLiteral("UPDATE P_Work SET PLastAct = ?, PNextAct = ?, NextLvlDays = ?, PCurLevel = PCurLevel + 1, "
                       "StartCurActDate = ? WHERE ProID = ?"),
        [&](qint64 key) {
            return QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("7"), date, key};
        });
    bench::print(out, QStringLiteral("group.advance10000"), advanceOurs, advanceEngine);

    const double exitOurs = ours(TMainForm::ExitProtocol);
    const double exitEngine = engine(QStringLiteral("UPDATE P_Work SET POutDate = ?, POutResone = ? WHERE ProID = ?"),
                                     [&](qint64 key) { return QVariantList{date, reason, key}; });
    bench::print(out, QStringLiteral("group.exit10000"), exitOurs, exitEngine);
    return failures == 0 && !raw.failed() ? 0 : 1;
}

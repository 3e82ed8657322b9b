// Entering a cow on a large farm (20,000 cows, 100,000 enrolments), and the day-count procedure.
// Both run on copies of the farm file, so the farm stays as it was made.
//
//   enter.one            one enrolment stored with the day-count procedure, and the work list's
//                        first screen read again; beside the engine inserting the same row and
//                        reading the same first page
//   procedure.computeDis the procedure over every enrolment on a new day (the open enrolments'
//                        days in treatment move on by one); beside one UPDATE that writes the
//                        same values
//   procedure.design     the procedure after a change of the protocol design, when it computes
//                        every enrolment again (no engine figure)
//
//   bench_entry FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "calendar/SolarDate.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "ui/ToolsUnit.h"
#include "worklist/MainUnit.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

namespace {

constexpr int kRuns = 15;

const QString kOpen = QStringLiteral("(POutDate IS NULL OR trim(POutDate) = '')");

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bench::ProgramOnCopy run(argc, argv, QStringLiteral("bench_entry"));
    if (run.failure())
        return run.failure();
    Program& program = run.program();
    QTableView* grid = run.grid();
    const QSqlDatabase db = run.db();
    Enrolments* enrolments = run.enrolments();
    const QString today = program.tools()->FarsiToday();

    // Cows that may be entered: present, female, without an open enrolment.
    const QStringList cows = bench::texts(
        db, QStringLiteral("SELECT Serial FROM Main WHERE Existcode < 2 AND Sex = 'ماده' AND Serial NOT IN "
                           "(SELECT Serial FROM P_Work WHERE %1) ORDER BY Serial LIMIT %2")
                .arg(kOpen)
                .arg(kRuns));
    const QStringList protocols = bench::texts(db, QStringLiteral("Select DisTinct ProName From [P_ProtocolDesign]"));
    if (cows.size() < kRuns || protocols.isEmpty()) {
        QTextStream(stderr) << "the farm has too few cows to enter or no protocol\n";
        return 1;
    }

    const QString firstPage = bench::firstPage(program.dm()->TP_VWork());
    const QString doctor = QStringLiteral("دكتر مرادي");

    bench::Raw raw(run.engineFile(), true);
    int entered = 0;
    int failures = 0;
    const double enterOurs = bench::medianMs(
        [&] {
            const Enrolments::Result result =
                enrolments->enter(protocols.first(), cows.at(entered++), QStringLiteral("1"), today, doctor);
            if (!result.ok()) {
                ++failures;
                QTextStream(stderr) << "enter: " << result.reason << "\n";
            }
            bench::readScreen(grid);
        },
        kRuns);
    int inserted = 0;
    const double enterEngine = bench::medianMs(
        [&] {
            raw.run(QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, "
                                   "PLastAct, PNextAct, NextLvlDays, POutDate, POutResone) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {protocols.first(), cows.at(inserted++), 1, today, doctor, today, QStringLiteral("a"),
                     QStringLiteral("b"), QStringLiteral("0"), QString(), QString()});
            raw.run(firstPage);
        },
        kRuns);
    bench::print(out, QStringLiteral("enter.one"), enterOurs, enterEngine);

    // A new day for every run: the open enrolments count one day more.
    const qint64 day = solar::dayNumber(today).value_or(0);
    int next = 0;
    const double procedureOurs = bench::medianMs(
        [&] {
            QString error;
            if (!program.dm()->Sp1(solar::fromDayNumber(day + ++next), &error)) {
                ++failures;
                QTextStream(stderr) << "procedure: " << error << "\n";
            }
        },
        kRuns);
    const double procedureEngine = bench::medianMs(
        [&] { raw.run(QStringLiteral("UPDATE P_Work SET DisIn = DisIn + 1 WHERE ") + kOpen); }, kRuns);
    bench::print(out, QStringLiteral("procedure.computeDis"), procedureOurs, procedureEngine);

    // After a change of the design every enrolment is computed again.
    const QString lastDay = solar::fromDayNumber(day + next);
    const double design = bench::medianMs(
        [&] {
            QSqlQuery forget(db);
            QString error;
            if (!forget.exec(QStringLiteral("DELETE FROM P_ComputeState")) ||
                !program.dm()->Sp1(lastDay, &error)) {
                ++failures;
                QTextStream(stderr) << "procedure: " << forget.lastError().text() << error << "\n";
            }
        },
        5);
    out << "procedure.design: " << QString::number(design, 'f', 2)
        << " ms (every enrolment computed again after a change of the design)\n";
    return failures == 0 && !raw.failed() ? 0 : 1;
}

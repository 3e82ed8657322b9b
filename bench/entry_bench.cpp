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
#include "services/ToolsUnit.h"
#include "worklist/MainUnit.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int kRuns = 15;

const QString kOpen = QStringLiteral("(POutDate IS NULL OR trim(POutDate) = '')");

QStringList texts(const QSqlDatabase& db, const QString& sql)
{
    QStringList values;
    QSqlQuery query(db);
    if (!query.exec(sql))
        QTextStream(stderr) << sql << ": " << query.lastError().text() << "\n";
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString farm = bench::farmArgument(argc, argv, QStringLiteral("bench_entry"));
    if (farm.isEmpty())
        return 2;
    QTemporaryDir copies;
    const QString ours = copies.filePath(QStringLiteral("ours.db"));
    const QString engine = copies.filePath(QStringLiteral("engine.db"));
    if (!QFile::copy(farm, ours) || !QFile::copy(farm, engine)) {
        QTextStream(stderr) << "the farm could not be copied\n";
        return 1;
    }

    bench::ProgramOnFarm run(ours);
    if (!run.isOpen()) {
        QTextStream(stderr) << "the farm did not open\n";
        return 1;
    }
    Program& program = *run.program();
    program.showMainWindow();
    QApplication::processEvents();
    QTableView* grid = program.mainForm()->CRDBGrid1();
    bench::readScreen(grid);
    const QSqlDatabase db = program.dm()->OstreloPasturaCon();
    Enrolments* enrolments = program.dm()->TP_Work();
    const QString today = program.tools()->FarsiToday();

    // Cows that may be entered: present, female, without an open enrolment.
    const QStringList cows = texts(
        db, QStringLiteral("SELECT Serial FROM Main WHERE Existcode < 2 AND Sex = 'ماده' AND Serial NOT IN "
                           "(SELECT Serial FROM P_Work WHERE %1) ORDER BY Serial LIMIT %2")
                .arg(kOpen)
                .arg(kRuns));
    const QStringList protocols = texts(db, QStringLiteral("Select DisTinct ProName From [P_ProtocolDesign]"));
    if (cows.size() < kRuns || protocols.isEmpty()) {
        QTextStream(stderr) << "the farm has too few cows to enter or no protocol\n";
        return 1;
    }
    // The day's first run has been made, as it is by the first change of the day.
    if (!enrolments->recompute().ok()) {
        QTextStream(stderr) << "the day-count procedure failed\n";
        return 1;
    }

    const QString firstPage = bench::firstPage(program.dm()->TP_VWork());
    const QString doctor = QStringLiteral("دكتر مرادي");

    bench::Raw raw(engine, true);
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

// Advancing a cow one level and taking a cow out on a large farm (20,000 cows, 100,000
// enrolments), on copies of the farm file, so the farm stays as it was made.
//
//   advance.one   one open enrolment moved to its next level through the enrolment unit (read in
//                 the change's transaction, the next-level lookup, the row written, the day-count
//                 procedure) and the work list's first screen read again; beside the engine
//                 updating the same row and reading the same first page
//   exit.one      one open enrolment closed the same way; beside the engine writing the exit
//                 date and reason into the row and reading the first page
//
//   bench_advance FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"

#include <QApplication>

int main(int argc, char** argv)
{
    constexpr int kRuns = 15;
    const QString open = QStringLiteral("(w.POutDate IS NULL OR trim(w.POutDate) = '')");
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    const bench::ProgramOnCopy run(argc, argv, QStringLiteral("bench_advance"));
    if (run.failure())
        return run.failure();
    Enrolments* enrolments = run.enrolments();

    // Open enrolments with two levels still ahead of them (those an advance moves on), and the
    // latest level start among them, a date none of them refuses.
    const QStringList keys = bench::texts(
        run.db(), QStringLiteral("SELECT w.ProID FROM P_Work w WHERE %1 AND EXISTS (SELECT 1 FROM P_ProtocolDesign d "
                           "WHERE d.ProName = w.ProName AND d.PLevel = w.PCurLevel + 2) ORDER BY w.ProID LIMIT %2")
                .arg(open)
                .arg(2 * kRuns));
    const QStringList latest =
        bench::texts(run.db(), QStringLiteral("SELECT MAX(StartCurActDate) FROM P_Work w WHERE ") + open);
    if (keys.size() < 2 * kRuns || latest.isEmpty()) {
        QTextStream(stderr) << "the farm has too few open enrolments\n";
        return 1;
    }
    const QString date = latest.first();
    const QString firstPage = bench::firstPage(run.program().dm()->TP_VWork());
    const QString reason = QStringLiteral("فروش");

    bench::Raw raw(run.engineFile(), true);
    int failures = 0;
    // Each figure changes its own enrolments, from the first one given.
    auto ours = [&](int first, const std::function<Enrolments::Result(qint64)>& change) {
        int next = first;
        return bench::medianMs(
            [&] {
                const Enrolments::Result result = change(keys.at(next++).toLongLong());
                if (!result.ok()) {
                    ++failures;
                    QTextStream(stderr) << "change refused: " << result.reason << "\n";
                }
                bench::readScreen(run.grid());
            },
            kRuns);
    };
    auto engine = [&](int first, const QString& update, const std::function<QVariantList(qint64)>& values) {
        int next = first;
        return bench::medianMs(
            [&] {
                raw.run(update, values(keys.at(next++).toLongLong()));
                raw.run(firstPage);
            },
            kRuns);
    };

    // The first half of the enrolments is advanced, the second half taken out.
    const double advanceOurs = ours(0, [&](qint64 key) { return enrolments->advance(key, date); });
    const double advanceEngine = engine(
        0,
        QStringLiteral("UPDATE P_Work SET PLastAct = ?, PNextAct = ?, NextLvlDays = ?, PCurLevel = PCurLevel + 1, "
                       "StartCurActDate = ? WHERE ProID = ?"),
        [&](qint64 key) {
            return QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("7"), date, key};
        });
    QTextStream out(stdout);
    bench::print(out, QStringLiteral("advance.one"), advanceOurs, advanceEngine);

    const double exitOurs = ours(kRuns, [&](qint64 key) { return enrolments->takeOut(key, date, reason); });
    const double exitEngine =
        engine(kRuns, QStringLiteral("UPDATE P_Work SET POutDate = ?, POutResone = ? WHERE ProID = ?"),
               [&](qint64 key) { return QVariantList{date, reason, key}; });
    bench::print(out, QStringLiteral("exit.one"), exitOurs, exitEngine);
    return failures == 0 && !raw.failed() ? 0 : 1;
}

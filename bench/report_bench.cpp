// The protocols' scorecard on the benchmark farm (20,000 cows, 100,000 enrolments and a year of
// history from makefarm --history-days 365):
//
//   report.scorecard   every number of the scorecard window for the last 90 days, every protocol
//                      and person (compliance by level and by person, the outcomes, each number
//                      with the enrolments it counts), as the window reads it on the program's
//                      connection; beside the raw engine (C API, with the same solar functions)
//                      running the equivalent aggregate queries (the steps and their delays
//                      computed once into a temporary table, then grouped by level, protocol and
//                      person), the enrolments of each line gathered by group_concat
//
//   bench_report FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/DataUnit.h"
#include "data/SqliteProcedures.h"
#include "report/Scorecard.h"
#include "report/ScorecardTable.h"

#include <QApplication>
#include <QTextStream>

namespace {

// The steps done whose level started near the period (?1, ?2) and fell due in it (?3, ?4), with
// the days they were late (from the day done as corrected since).
const QString kSteps = QStringLiteral(
    "WITH s AS (SELECT h.ProID AS k, h.OldProName AS p, h.OldPCurLevel + 1 AS l, h.UserName AS who, "
    "solar_add_days(h.OldStartCurActDate, n.PDays - c.PDays) AS due, "
    "COALESCE((SELECT k.NewStartCurActDate FROM P_WorkHistory k WHERE k.HistID = (SELECT MAX(x.HistID) FROM "
    "P_WorkHistory x WHERE x.ProID = h.ProID AND x.Kind = 'Correct' AND x.HistID > h.HistID AND "
    "x.NewPCurLevel = h.NewPCurLevel)), h.NewStartCurActDate) AS done "
    "FROM P_WorkHistory h JOIN P_ProtocolDesign c ON c.ProName = h.OldProName AND c.PLevel = h.OldPCurLevel "
    "JOIN P_ProtocolDesign n ON n.ProName = h.OldProName AND n.PLevel = h.OldPCurLevel + 1 "
    "WHERE h.Kind IN ('Advance', 'Change') AND h.NewPCurLevel = h.OldPCurLevel + 1 "
    "AND h.OldStartCurActDate >= ?1 AND h.OldStartCurActDate <= ?2 "
    "AND NOT EXISTS (SELECT 1 FROM P_WorkHistory u WHERE u.ProID = h.ProID AND u.UndoOf = h.RunID "
    "AND NOT EXISTS (SELECT 1 FROM P_WorkHistory r WHERE r.ProID = u.ProID AND r.UndoOf = u.RunID))), "
    "d AS (SELECT k, p, l, who, solar_days_between(due, done) AS late FROM s WHERE due >= ?3 AND due <= ?4) ");
const QString kTiming = QStringLiteral(
    "COUNT(*), SUM(late = 0), SUM(late < 0), SUM(late > 0), AVG(CASE WHEN late > 0 THEN late END), MAX(late), "
    "group_concat(k)");

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    int failure = 0;
    const auto run = bench::startOnFarmArgument(argc, argv, QStringLiteral("bench_report"), &failure);
    if (!run)
        return failure;
    appclock::setToday(QDate(2026, 12, 11)); // the day the farm was made for
    const QString today = solar::fromDate(appclock::today());
    scorecard::Query query;
    query.today = today;
    query.to = today;
    query.from = *solar::addDays(today, -90);
    const QSqlDatabase db = run->program()->dm()->OstreloPasturaCon();

    int failures = 0;
    scorecard::Card card;
    const double ours = bench::medianMs(
        [&] {
            QString error;
            if (!scorecard::read(db, query, &card, &error)) {
                QTextStream(stderr) << error << '\n';
                ++failures;
            }
            if (scorecard::sections(card).size() != 3)
                ++failures;
        },
        9);
    if (card.total.due.n < 1000) {
        QTextStream(stderr) << "the farm has too little history: " << card.total.due.n << " steps\n";
        ++failures;
    }

    bench::Raw raw(bench::farmArgument(argc, argv, QStringLiteral("bench_report")));
    QString error;
    if (!sqliteproc::registerSolarFunctions(raw.handle(), &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    const QVariantList period{*solar::addDays(query.from, -40), query.to, query.from, query.to};
    const QVariantList ended{query.from, query.to};
    const double engine = bench::medianMs(
        [&] {
            // The steps computed once, then counted three ways.
            raw.run(QStringLiteral("DROP TABLE IF EXISTS temp.steps"));
            raw.run(QStringLiteral("CREATE TEMP TABLE steps AS ") + kSteps + QStringLiteral("SELECT * FROM d"), period);
            raw.run(QStringLiteral("SELECT p, l, ") + kTiming + QStringLiteral(" FROM temp.steps GROUP BY p, l"));
            raw.run(QStringLiteral("SELECT p, ") + kTiming + QStringLiteral(" FROM temp.steps GROUP BY p"));
            raw.run(QStringLiteral("SELECT who, ") + kTiming + QStringLiteral(" FROM temp.steps GROUP BY who"));
            raw.run(QStringLiteral("SELECT ProName, PCurLevel + 1, COUNT(*), group_concat(ProID) FROM P_Work "
                                   "WHERE (POutDate IS NULL OR LTrim(RTrim(POutDate)) = '') AND NextLvlDate >= ? "
                                   "AND NextLvlDate < ? GROUP BY ProName, PCurLevel"),
                    {query.from, query.to});
            raw.run(QStringLiteral("SELECT ProName, COUNT(*), group_concat(ProID), SUM(DateTalghih >= PInDate AND "
                                   "DateTalghih <= solar_add_days(POutDate, 10)) FROM P_vWork "
                                   "WHERE POutDate >= ? AND POutDate <= ? GROUP BY ProName"),
                    ended);
            raw.run(QStringLiteral("SELECT ProName, POutResone, COUNT(*), group_concat(ProID) FROM P_vWork "
                                   "WHERE POutDate >= ? AND POutDate <= ? GROUP BY ProName, POutResone"),
                    ended);
            // The median's days, in order.
            raw.run(QStringLiteral("SELECT ProName, DisIn FROM P_Work WHERE POutDate >= ? AND POutDate <= ? "
                                   "ORDER BY ProName, DisIn"),
                    ended);
            raw.run(QStringLiteral("SELECT h.NewProName, COUNT(*) FROM P_WorkHistory h WHERE h.Kind IN ('Exit', "
                                   "'Change') AND h.NewPOutDate >= ? AND h.NewPOutDate <= ? AND EXISTS (SELECT 1 FROM "
                                   "P_WorkHistory u WHERE u.ProID = h.ProID AND u.UndoOf = h.RunID) GROUP BY 1"),
                    ended);
        },
        9);
    // Both count the same steps.
    QVariant done, open;
    raw.run(QStringLiteral("SELECT COUNT(*) FROM temp.steps"), {}, &done);
    raw.run(QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE (POutDate IS NULL OR LTrim(RTrim(POutDate)) = '') "
                           "AND NextLvlDate >= ? AND NextLvlDate < ?"),
            {query.from, query.to}, &open);
    if (done.toInt() + open.toInt() != card.total.due.n || open.toInt() != card.total.notDone.n) {
        QTextStream(stderr) << "the engine counts " << done.toInt() << " steps done and " << open.toInt()
                            << " not done\n";
        ++failures;
    }
    QTextStream out(stdout);
    out << "report.scorecard steps: " << card.total.due.n << " (" << card.total.notDone.n << " not done), "
        << card.outcomes.size() << " protocols ended\n";
    bench::print(out, QStringLiteral("report.scorecard"), ours, engine);
    return failures == 0 && !raw.failed() ? 0 : 1;
}

// The history of the enrolments on the large farm (20,000 cows, 100,000 enrolments), on copies
// of the farm file:
//
//   history.undo10000   the undo of a 10,000-cow group advance (every enrolment restored, with
//                       its history row, in batches, each cow logged on the board, the day counts
//                       and the list's new reading); beside the engine restoring the same rows
//                       from the history table (and writing their history rows) in one
//                       transaction
//   history.cow         the reading of one cow's history (its history rows and its enrolments)
//                       as the history window reads it; beside the engine's queries for the same
//                       rows. history.cowWindow: the whole window filled, in ms, for reference
//
//   bench_history FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkHistory.h"
#include "group/CowHistoryForm.h"
#include "group/UndoRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

int main(int argc, char** argv)
{
    constexpr int kCows = 10000;
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    const bench::ProgramOnCopy run(argc, argv, QStringLiteral("bench_history"));
    if (run.failure())
        return run.failure();
    Program& program = run.program();
    Enrolments* unit = run.enrolments();

    // A group advance of 10,000 open enrolments with two levels still ahead, as the group run
    // writes it.
    const QStringList keys = bench::texts(
        run.db(), QStringLiteral("SELECT w.ProID FROM P_Work w WHERE (w.POutDate IS NULL OR trim(w.POutDate) = '') AND "
                                 "EXISTS (SELECT 1 FROM P_ProtocolDesign d WHERE d.ProName = w.ProName AND "
                                 "d.PLevel = w.PCurLevel + 2) ORDER BY w.ProID LIMIT %1")
                      .arg(kCows));
    QList<qint64> ids;
    for (const QString& key : keys)
        ids.append(key.toLongLong());
    QHash<qint64, ListedEnrolment> listed;
    QString error;
    if (keys.size() < kCows || !unit->readEach(ids, &listed, &error)) {
        QTextStream(stderr) << "the farm has too few open enrolments " << error << "\n";
        return 1;
    }
    QList<Enrolment> seen;
    QString date;
    for (const qint64 id : ids) {
        seen.append(listed.value(id).enrolment);
        date = std::max({date, seen.last().startCurActDate, seen.last().nextLevelDate});
    }
    auto lastRun = [&] { return bench::texts(run.db(), QStringLiteral("SELECT MAX(RunID) FROM P_WorkHistory")).value(0).toLongLong(); };
    unit->beginRun();
    for (qsizetype first = 0; first < seen.size(); first += UndoRun::kBatch)
        unit->advanceEach(seen.mid(first, UndoRun::kBatch), date);
    unit->endRun();
    const qint64 advance = lastRun();
    int failures = 0;

    workhistory::Run chosen;
    chosen.runId = advance;
    chosen.kind = workhistory::Kind::Advance;
    QElapsedTimer timer;
    timer.start();
    program.undoRun()->undo(chosen);
    const double undoOurs = double(timer.nsecsElapsed()) / 1e6;
    const qint64 undo = lastRun();
    if (bench::texts(run.db(), QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE RunID = %1").arg(undo)).value(0).toInt() != kCows) {
        QTextStream(stderr) << "the undo did not restore every enrolment\n";
        ++failures;
    }
    // Advanced again (the undo of the undo), and copied whole for the engine.
    chosen.runId = undo;
    chosen.undoOf = advance;
    program.undoRun()->undo(chosen);
    QFile::remove(run.engineFile());
    QSqlQuery copy(run.db());
    if (!copy.exec(QStringLiteral("VACUUM INTO '%1'").arg(run.engineFile()))) {
        QTextStream(stderr) << copy.lastError().text() << '\n';
        return 1;
    }

    // The engine restores the advance's rows from the history table in one transaction.
    bench::Raw raw(run.engineFile(), true);
    const QStringList columns = workhistory::columns();
    QStringList olds, assignments;
    for (const QString& column : columns) {
        olds.append(QStringLiteral("Old") + column);
        assignments.append(column + QStringLiteral(" = ?"));
    }
    const QString update = QStringLiteral("UPDATE P_Work SET ") + assignments.join(QStringLiteral(", ")) +
                           QStringLiteral(" WHERE ProID = ?");
    const QString insert = workhistory::insertStatement();
    timer.restart();
    raw.run(QStringLiteral("BEGIN IMMEDIATE"));
    // Every history row of the run read (each column as the driver would read it); the values
    // written are the same ones, kept from before the advance.
    raw.run(QStringLiteral("SELECT ProID, Serial, ") + olds.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM P_WorkHistory WHERE RunID = ? ORDER BY HistID"),
            {advance});
    for (const Enrolment& before : seen) {
        QVariantList values = workhistory::valuesOf(before);
        values.append(before.proId);
        raw.run(update, values);
        QVariantList row{undo + 10, advance, before.proId, before.serial, QStringLiteral("Restore"),
                         QStringLiteral("2026-12-11 00:00:00"), QStringLiteral("bench"), QStringLiteral("bench")};
        row << workhistory::valuesOf(before) << workhistory::valuesOf(before);
        raw.run(insert, row);
    }
    raw.run(QStringLiteral("COMMIT"));
    const double undoEngine = double(timer.nsecsElapsed()) / 1e6;
    QTextStream out(stdout);
    bench::print(out, QStringLiteral("history.undo10000"), undoOurs, undoEngine);

    // One advanced cow's history.
    const Enrolment& cow = seen.at(kCows / 2);
    const double cowOurs = bench::medianMs([&] {
        QList<workhistory::Step> steps;
        QList<Enrolment> present;
        QString failure;
        if (!unit->cowHistory(cow.serial, &steps, &failure) || !unit->cowEnrolments(cow.serial, &present, &failure) ||
            steps.size() < 3)
            ++failures;
    });
    QString history = workhistory::cowStatement();
    QString enrolments = Enrolments::readStatement();
    enrolments.replace(QStringLiteral("ProID = ?"), QStringLiteral("Serial = ? ORDER BY ProID"));
    const double cowEngine = bench::medianMs([&] {
        raw.run(history, {cow.serial});
        raw.run(enrolments, {cow.serial});
    });
    bench::print(out, QStringLiteral("history.cow"), cowOurs, cowEngine);
    TCowHistoryForm form(*unit, *program.tools());
    const double window = bench::medianMs([&] { form.load(cow.serial, QStringLiteral("00001")); });
    out << "history.cowWindow: " << window << " ms\n";
    return failures == 0 && !raw.failed() ? 0 : 1;
}

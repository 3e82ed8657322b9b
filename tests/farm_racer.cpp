// One of two programs on one farm file: opens the farm as the program does, waits until the file
// named by the test appears (so that both start together), then enters, advances or takes out
// the cows or enrolments it is given, one request each, as the dialogs do (an advance or exit
// with the enrolment as it read it before the start). Prints one line per request: the key or serial,
// the outcome and its message. With "read" it is the backup or shell that reads the farm: prints
// the query's first value, checkpoints the write-ahead log into the database and ends (the last
// program on a farm deletes the log as it closes). With undo, the one item is a run of the
// history: its changes are taken back in batches of five, one line per enrolment.
//   farm_racer FARMFILE STARTFILE enter|advance|exit|undo KEY_OR_SERIAL...|RUN
//   farm_racer FARMFILE STARTFILE read QUERY
#include "data/ConnectionSettings.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "data/WorkHistory.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const QString farmFile = args.at(1), startFile = args.at(2), operation = args.at(3);
    const QString date = QStringLiteral("1405/09/15");

    const std::unique_ptr<Engine> engine = Engine::forServer(QStringLiteral("sqlite"));
    QString error;
    const QString name = QStringLiteral("racer");
    if (!engine->open(name, ConnectionValues::sqliteFile(farmFile), &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    engine->shareWithOtherPrograms(db);
    QTextStream out(stdout);
    if (operation == QLatin1String("read")) {
        QSqlQuery query(db);
        if (!query.exec(args.at(4)) || !query.next()) {
            QTextStream(stderr) << query.lastError().text() << '\n';
            return 1;
        }
        out << query.value(0).toString() << '\n';
        query.finish();
        if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
            QTextStream(stderr) << query.lastError().text() << '\n';
            return 1;
        }
        query = QSqlQuery();
        QSqlDatabase(db).close();
        return 0;
    }
    Enrolments unit(db, engine.get(), [] { return QStringLiteral("1405/09/20"); });

    // Every enrolment is read before the start, as a dialog shows it before its OK: both
    // programs ask to change what they saw, and only one of them can.
    QList<Enrolment> seen;
    const QStringList items = args.mid(4);
    QList<workhistory::RunChange> changes;
    if (operation == QLatin1String("undo")) {
        if (!unit.runChanges(items.first().toLongLong(), &changes, &error)) {
            QTextStream(stderr) << error << '\n';
            return 1;
        }
    } else if (operation != QLatin1String("enter"))
        for (const QString& item : items) {
            seen.append(Enrolment());
            if (!unit.read(item.toLongLong(), &seen.last(), &error)) {
                QTextStream(stderr) << item << ": " << error << '\n';
                return 1;
            }
        }
    while (!QFile::exists(startFile))
        QThread::usleep(200);
    if (operation == QLatin1String("undo")) {
        unit.beginRun();
        for (qsizetype first = 0; first < changes.size(); first += 5) {
            const QList<workhistory::RunChange> batch = changes.mid(first, 5);
            const QList<Enrolments::Result> results = unit.undoEach(items.first().toLongLong(), batch);
            for (qsizetype i = 0; i < batch.size(); ++i)
                out << batch.at(i).proId << '\t' << int(results.at(i).status) << '\t' << results.at(i).reason << '\n';
        }
        return unit.endRun().ok() ? 0 : 1;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        Enrolments::Result result;
        if (operation == QLatin1String("enter"))
            result = unit.enter(QStringLiteral("T"), items.at(i), QStringLiteral("1"), date, QString());
        else if (operation == QLatin1String("advance"))
            result = unit.advance(seen.at(i).proId, date, &seen.at(i));
        else
            result = unit.takeOut(seen.at(i).proId, date, QStringLiteral("sold"), &seen.at(i));
        out << items.at(i) << '\t' << int(result.status) << '\t' << result.reason << '\n';
    }
    return 0;
}

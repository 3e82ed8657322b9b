// Builds an SQLite farm database: the suite's objects with a generated herd, optionally the
// tool's objects from setup scripts, generated enrolments, and their due dates and days in
// treatment.
//
//   makefarm --out FILE --cows N [--seed S] [--today YYYY-MM-DD]
//            [--install SCRIPT [--extra SCRIPT2]] [--enrolments M [--history-days D]]
//
// With --history-days, the enrolments get the history the tool would have written over the last
// D days: an entry, one advance per level passed and an exit, each on its day, most steps on the
// day they fell due and some a day early or a few days late, by a few people (the desktop's and
// the barn's).
//
// The scripts are the UTF-8 files of the repository, run with the generator's own splitter.

#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/DemoHerd.h"
#include "data/FarmSchema.h"
#include "data/SqliteProcedures.h"
#include "data/Transaction.h"
#include "data/WorkHistory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "makefarm: %s\n", qPrintable(message));
    return 1;
}

bool wholeNumber(const QString& text, int min, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= min;
}

// One line per step on standard output, with the time it took.
void report(const char* step, QElapsedTimer& timer)
{
    std::printf("makefarm: %s: %.3f s\n", step, timer.restart() / 1000.0);
}

struct Level
{
    int level = 0;
    int days = 0;
    QString action;
};

// A small deterministic generator, apart from the herd's.
class Dice
{
public:
    explicit Dice(quint32 seed) : m_state(seed * 2654435761u + 1) {}
    int below(int n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % quint32(n));
    }

private:
    quint32 m_state;
};

bool failed(const QSqlQuery& query, QString* error)
{
    *error = query.lastError().text();
    return false;
}

// The enrolments' history over the last `days` days, as the tool writes it. The dates of the
// levels passed are laid back from the level the enrolment stands on, so that each step falls
// on its day or a little off it; the entry date is moved to match. One transaction.
bool generateHistory(QSqlDatabase db, int days, quint32 seed, QString* error)
{
    const std::optional<qint64> today = solar::dayNumber(solar::fromDate(appclock::today()));
    if (!today) {
        *error = QStringLiteral("no solar date for today");
        return false;
    }
    QSqlQuery query(db);
    QHash<QString, QList<Level>> design;
    if (!query.exec(QStringLiteral("SELECT ProName, PLevel, PDays, PAct FROM P_ProtocolDesign ORDER BY ProName, PLevel")))
        return failed(query, error);
    while (query.next())
        design[query.value(0).toString()].append({query.value(1).toInt(), query.value(2).toInt(), query.value(3).toString()});
    struct Row
    {
        qint64 proId;
        QString proName, serial, inDate, doctor, start, outDate, reason;
        int level;
    };
    QList<Row> rows;
    if (!query.exec(QStringLiteral("SELECT ProID, ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, POutDate, "
                                   "POutResone FROM P_Work ORDER BY ProID")))
        return failed(query, error);
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                     query.value(4).toString(), query.value(5).toString(), query.value(6).toString(),
                     query.value(7).toString().trimmed(), query.value(8).toString(), query.value(3).toInt()});
    query.finish();

    const QStringList people = {QStringLiteral("دكتر رحيمي"),
                                QStringLiteral("herdsman"), QStringLiteral("office"),
                                QStringLiteral("مهمان")};
    Dice dice(seed);
    Transaction transaction(db);
    if (!transaction.isOpen()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery insert(db);
    QSqlQuery entry(db);
    if (!insert.prepare(workhistory::insertStatement()))
        return failed(insert, error);
    if (!entry.prepare(QStringLiteral("UPDATE P_Work SET PInDate = ? WHERE ProID = ?")))
        return failed(entry, error);
    const qint64 first = *today - days;
    qint64 run = 0;
    int written = 0;
    // The enrolment's columns standing on level k of its protocol from a day on.
    const auto columns = [](const Row& row, const QList<Level>& levels, int k, const QString& inDate,
                            const QString& start, const QString& outDate) -> QVariantList {
        const bool last = k + 1 >= levels.size();
        return {row.proName, levels.at(k).level, inDate, row.doctor, start, levels.at(k).action,
                last ? QString() : levels.at(k + 1).action, last ? QString() : QString::number(levels.at(k + 1).days),
                outDate, outDate.isEmpty() ? QString() : row.reason};
    };
    const QVariantList none(workhistory::columns().size());
    const auto write = [&](const Row& row, qint64 day, const QString& kind, const QVariantList& before,
                           const QVariantList& after) {
        if (day < first || day > *today)
            return true;
        const QDateTime at(appclock::today().addDays(day - *today), QTime(7 + int(day % 10), int(row.proId % 60)));
        QVariantList values = {++run, QVariant(), row.proId, row.serial, kind,
                               at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), people.at(dice.below(int(people.size()))),
                               QStringLiteral("barn-pc")};
        values += before;
        values += after;
        for (const QVariant& value : values)
            insert.addBindValue(value);
        ++written;
        return insert.exec();
    };
    for (const Row& row : std::as_const(rows)) {
        const QList<Level>& levels = design.value(row.proName);
        int at = -1;
        for (int k = 0; k < levels.size(); ++k)
            if (levels.at(k).level == row.level)
                at = k;
        const std::optional<qint64> startDay = solar::dayNumber(row.start);
        if (at < 0 || !startDay)
            continue;
        // Entered at the level it stands on, or at the first one and moved on level by level.
        const bool moved = row.inDate != row.start && at > 0;
        QList<qint64> starts(at + 1);
        starts[at] = *startDay;
        for (int k = at - 1; k >= 0 && moved; --k) {
            const int roll = dice.below(100);
            const int off = roll < 70 ? 0 : roll < 80 ? -1 : 1 + dice.below(4);
            starts[k] = starts[k + 1] - (levels.at(k + 1).days - levels.at(k).days) - off;
        }
        const int from = moved ? 0 : at;
        const QString inDate = moved ? solar::fromDayNumber(starts[0]) : row.inDate;
        if (moved) {
            entry.addBindValue(inDate);
            entry.addBindValue(row.proId);
            if (!entry.exec())
                return failed(entry, error);
        }
        if (!write(row, starts[from], QStringLiteral("Enter"), none,
                   columns(row, levels, from, inDate, solar::fromDayNumber(starts[from]), QString())))
            return failed(insert, error);
        for (int k = from; k < at; ++k)
            if (!write(row, starts[k + 1], QStringLiteral("Advance"),
                       columns(row, levels, k, inDate, solar::fromDayNumber(starts[k]), QString()),
                       columns(row, levels, k + 1, inDate, solar::fromDayNumber(starts[k + 1]), QString())))
                return failed(insert, error);
        const std::optional<qint64> outDay = solar::dayNumber(row.outDate);
        if (outDay && !write(row, *outDay, QStringLiteral("Exit"), columns(row, levels, at, inDate, row.start, QString()),
                             columns(row, levels, at, inDate, row.start, row.outDate)))
            return failed(insert, error);
    }
    insert.finish();
    if (!transaction.commit()) {
        *error = db.lastError().text();
        return false;
    }
    std::printf("makefarm: %d history rows\n", written);
    return true;
}

int build(const QCommandLineParser& parser)
{
    int cows = 0;
    int enrolments = 0;
    int seedValue = 1;
    if (!wholeNumber(parser.value(QStringLiteral("cows")), 1, &cows))
        return fail(QStringLiteral("--cows needs a number above 0"));
    if (parser.isSet(QStringLiteral("seed")) &&
        !wholeNumber(parser.value(QStringLiteral("seed")), 0, &seedValue))
        return fail(QStringLiteral("--seed needs a whole number"));
    if (parser.isSet(QStringLiteral("enrolments")) &&
        !wholeNumber(parser.value(QStringLiteral("enrolments")), 0, &enrolments))
        return fail(QStringLiteral("--enrolments needs a whole number"));
    int historyDays = 0;
    if (parser.isSet(QStringLiteral("history-days")) &&
        !wholeNumber(parser.value(QStringLiteral("history-days")), 1, &historyDays))
        return fail(QStringLiteral("--history-days needs a number above 0"));
    const bool install = parser.isSet(QStringLiteral("install"));
    if (!install && (parser.isSet(QStringLiteral("extra")) || enrolments > 0))
        return fail(QStringLiteral("--extra and --enrolments need the tool's objects from --install"));
    if (parser.isSet(QStringLiteral("today"))) {
        const QDate today = QDate::fromString(parser.value(QStringLiteral("today")), Qt::ISODate);
        if (!today.isValid())
            return fail(QStringLiteral("--today needs a date YYYY-MM-DD"));
        appclock::setToday(today);
    }
    const auto seed = quint32(seedValue);

    const QString file = parser.value(QStringLiteral("out"));
    if (QFile::exists(file) && !QFile::remove(file))
        return fail(QStringLiteral("cannot replace ") + file);

    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("makefarm"));
    db.setDatabaseName(file);
    if (!db.open())
        return fail(db.lastError().text());
    // A generated file is made again rather than recovered: no waiting for the disk.
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA synchronous = OFF")))
        return fail(pragma.lastError().text());

    QString error;
    farm::HerdOptions herd;
    herd.cows = cows;
    herd.seed = seed;
    if (!farm::createSuiteObjects(db, &error) || !farm::generateHerd(db, herd, &error))
        return fail(error);
    report("herd", timer);
    // The sample scripts use the solar functions, as the tool's connection provides them.
    if (!sqliteproc::registerSolarFunctions(db, &error))
        return fail(error);
    if (install) {
        QStringList scripts = {parser.value(QStringLiteral("install"))};
        if (parser.isSet(QStringLiteral("extra")))
            scripts.append(parser.value(QStringLiteral("extra")));
        for (const QString& script : scripts)
            if (!farm::runScriptFile(db, script, &error))
                return fail(error);
        report("scripts", timer);
        if (enrolments > 0 && !farm::generateEnrolments(db, enrolments, seed, &error))
            return fail(error);
        report("enrolments", timer);
        if (historyDays > 0 && enrolments > 0) {
            if (!generateHistory(db, historyDays, seed, &error))
                return fail(error);
            report("history", timer);
        }
        if (!sqliteproc::computeDis(db, solar::fromDate(appclock::today()), &error))
            return fail(error);
        report("due dates and days in treatment", timer);
    }
    db.close();
    std::printf("makefarm: %s: %d cows, %d enrolments in %.2f s\n", qPrintable(file), cows, enrolments,
                total.elapsed() / 1000.0);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds an SQLite farm database with a generated herd."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("out"), QStringLiteral("The farm file to write (replaced)."), QStringLiteral("file")},
        {QStringLiteral("cows"), QStringLiteral("Number of cows."), QStringLiteral("n")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the generator (default 1)."), QStringLiteral("s")},
        {QStringLiteral("today"), QStringLiteral("The day counted to (default: the clock's)."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("install"), QStringLiteral("Setup script with the tool's objects (UTF-8)."),
         QStringLiteral("script")},
        {QStringLiteral("extra"), QStringLiteral("A second script run after it, e.g. the sample protocols."),
         QStringLiteral("script")},
        {QStringLiteral("enrolments"), QStringLiteral("Number of enrolments to generate."),
         QStringLiteral("m")},
        {QStringLiteral("history-days"), QStringLiteral("The enrolments' history over this many days up to today."),
         QStringLiteral("d")},
    });
    parser.process(app);
    if (!parser.isSet(QStringLiteral("out")) || !parser.isSet(QStringLiteral("cows")))
        parser.showHelp(2);
    const int result = build(parser);
    QSqlDatabase::removeDatabase(QStringLiteral("makefarm"));
    return result;
}

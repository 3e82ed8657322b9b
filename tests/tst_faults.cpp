/*
 * Drives the enrolment unit against a SQLite farm file under faults and races, and checks that
 * each failed change is classified by sqlfailure::faultOf and leaves the file sound. Each test's
 * init builds a fresh farm folder, prepares the enrolment farm and switches the file to
 * write-ahead sharing before the test opens its own Farm connection. writeFaults harms the file
 * between opening the connection and running one operation, then compares rows read on the live
 * connection and on a fresh one against a snapshot taken by stateOf. twoPrograms and
 * undoRacesAdvance start two FARM_RACER processes that wait for a start file, then read their
 * tab-separated output and check the file item by item.
 */
#include "data/ConnectionSettings.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "services/SqlFailure.h"
#include "services/TextFile.h"
#include "ui/ToolsUnit.h"
#include "tests/EnrolmentFarm.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using sqlfailure::Fault;

namespace {

// The date every operation writes; after a winning exit twoPrograms expects it in POutDate.
const QString kDate = QStringLiteral("1405/09/15");
// The reasons a racing program may report for an outcome other than Done; twoPrograms compares
// them exactly, so kAlreadyOpen's trailing space must match too.
const QString kAlreadyOpen = QStringLiteral("اين دام در چرخه پروتكل قرار دارد و هنوز از پروتكل قبلي خارج نشده است ");
const QString kChangedMeanwhile = QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر تغيير كرده است و چيزي ذخيره نشد . بدن را دوباره جستجو كنيد");
const QString kClosedMeanwhile = QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر بسته شده است و چيزي ذخيره نشد");

// A connection of its own on a farm file, as the program opens one.
class Farm
{
public:
    // The Enrolments unit is made only when the open succeeds, so unit() is null after a failed
    // open and callers check isOpen() first; the unit's date callable always returns the same
    // string.
    Farm(const QString& file, const QString& name)
        : m_engine(Engine::forServer(QStringLiteral("sqlite")))
        , m_name(name)
    {
        m_open = m_engine->open(m_name, ConnectionValues::sqliteFile(file), &m_error);
        if (m_open)
            m_unit = std::make_unique<Enrolments>(db(), m_engine.get(), [] { return QStringLiteral("1405/09/20"); });
    }
    ~Farm() { close(); }
    // The unit goes first because it was given this connection's handle; contains() makes a second
    // close, or a close after a failed open, do nothing.
    void close()
    {
        m_unit.reset();
        if (!QSqlDatabase::contains(m_name))
            return;
        // Passing false fetches the handle without opening the connection again.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    Engine* engine() const { return m_engine.get(); }
    Enrolments* unit() const { return m_unit.get(); }

private:
    // Owned by the Farm; the unit keeps a raw pointer to it, so the engine must outlive m_unit,
    // which close() resets first.
    std::unique_ptr<Engine> m_engine;
    QString m_name;
    // Set once in the constructor; false leaves m_unit empty and m_error holding the engine's
    // text.
    bool m_open = false;
    QString m_error;
    std::unique_ptr<Enrolments> m_unit;
};

// Every enrolment, one text per row in key order: what "as before" is compared on. Without the
// day counts, the columns are those the program writes (the counts follow the day of the run).
QStringList enrolmentRows(const QSqlDatabase& db, bool withDayCounts = true)
{
    QStringList rows;
    QSqlQuery query(db);
    // Without the counts the twelve named columns are read, so a snapshot and a later read compare
    // equal even when the day differs.
    const QString columns = withDayCounts ? QStringLiteral("*")
                                          : QStringLiteral("ProID, ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, "
                                                           "PLastAct, PNextAct, NextLvlDays, POutDate, POutResone");
    // A failed read gives one marker row, so comparing it with a real snapshot fails instead of
    // matching an empty list.
    if (!query.exec(QStringLiteral("SELECT %1 FROM P_Work ORDER BY ProID").arg(columns)))
        return {QStringLiteral("<unread>")};
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.value(i).toString());
        // The first field is ProID, which twoPrograms takes back with section() to tell raced rows
        // from the rest.
        rows.append(values.join(u'|'));
    }
    return rows;
}

QString integrity(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() ? query.value(0).toString()
                                                                                 : QStringLiteral("<unread>");
}

// The state of a farm file read by a fresh connection.
struct FileState
{
    QString integrity;
    QStringList rows;
};
// Uses a connection named apart from the program's; when it cannot open, the error goes into
// integrity, so the caller's compare with "ok" fails and shows why.
FileState stateOf(const QString& file)
{
    Farm farm(file, QStringLiteral("faults-check"));
    if (!farm.isOpen())
        return {farm.error(), {}};
    return {integrity(farm.db()), enrolmentRows(farm.db())};
}

// Lowest ProID whose POutDate is null or empty; 0 when there is none or the query fails, which
// writeFaults rejects with key > 0.
qint64 firstOpenKey(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT MIN(ProID) FROM P_Work WHERE (POutDate IS NULL OR POutDate = '')")) && query.next()
               ? query.value(0).toLongLong()
               : 0;
}

enum class Operation { Enter, Advance, Exit };

// One call on the unit per operation: Enter ignores key, Advance and Exit ignore serial; the last
// return is only reached for a value outside the enum.
Enrolments::Result run(Enrolments* unit, Operation operation, const QString& serial, qint64 key)
{
    switch (operation) {
    case Operation::Enter:
        return unit->enter(QStringLiteral("T"), serial, QStringLiteral("1"), kDate, QStringLiteral("doctor"));
    case Operation::Advance:
        return unit->advance(key, kDate);
    case Operation::Exit:
        return unit->takeOut(key, kDate, QStringLiteral("sold"));
    }
    return {};
}

// How the file is harmed after the program has opened it; writeFaults_data pairs each with the
// Fault its failure text must map to.
enum class Inflicted { ReadOnly, Locked, FileRemoved, FileMoved, FolderMoved };

} // namespace

// Registered so QFETCH can carry these enums as data columns.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Inflicted)

// The farm file in trouble while the program writes it, and two programs writing one farm: every
// failed change is told in the program's words, leaves the file sound and the enrolments as they
// were; of two programs racing for one enrolment or cow, one wins and the other is told why.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initGuiTest(); }
    void init();
    void cleanup();

    void faultTexts_data();
    void faultTexts();
    void faultMessages();
    void writeFaults_data();
    void writeFaults();
    void diskFull();
    void twoPrograms_data();
    void twoPrograms();
    void undoRacesAdvance();

private:
    // Made afresh in init and dropped in cleanup; its path() ends in a separator.
    std::unique_ptr<testsupport::FarmFolder> m_folder;
    // Filled by prepareEnrolmentFarm; the tests pick cows from its serials by index.
    testsupport::EnrolmentFarm m_cows;
};

void TestFaults::init()
{
    testsupport::resetSession();
    testsupport::FarmOptions options;
    options.demoProtocols = false;
    m_folder = std::make_unique<testsupport::FarmFolder>(options);
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->error()));
    QString error;
    // Fills m_cows for this test's farm and reports its error text on failure.
    QVERIFY2(testsupport::prepareEnrolmentFarm(m_folder->farmFile(), &m_cows, &error), qPrintable(error));
    // The farm as the program leaves it after its first start: shared by write-ahead logging.
    Farm farm(m_folder->farmFile(), QStringLiteral("faults-setup"));
    QVERIFY2(farm.isOpen(), qPrintable(farm.error()));
    farm.engine()->shareWithOtherPrograms(farm.db());
    QVERIFY(farm.unit()->recompute().ok()); // the due dates as a program that used it left them
}

void TestFaults::cleanup()
{
    // The folder goes before the modal check; a dialog still open at this point fails the test.
    m_folder.reset();
    QVERIFY(!testsupport::closeLeftoverModals());
}

void TestFaults::faultTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Fault>("fault");
    // SQLite's own texts, as Qt's driver passes them on.
    QTest::newRow("read-only") << "attempt to write a readonly database Unable to fetch row" << Fault::Refused;
    QTest::newRow("locked") << "database is locked Unable to begin transaction" << Fault::Busy;
    QTest::newRow("full") << "database or disk is full Unable to fetch row" << Fault::Full;
    QTest::newRow("cannot open") << "unable to open database file Error opening database" << Fault::Gone;
    QTest::newRow("I/O") << "disk I/O error Unable to fetch row" << Fault::Gone;
    QTest::newRow("malformed") << "database disk image is malformed" << Fault::Damaged;
    QTest::newRow("not a database") << "file is not a database" << Fault::Damaged;
    // An ordinary SQL error is no fault: faultOf must not take it for trouble with the file.
    QTest::newRow("no such column") << "no such column: Foo Unable to execute statement" << Fault::None;
    // The SQL Server driver's texts for the same cases.
    QTest::newRow("login refused")
        << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for user 'sa'. QODBC: Unable to connect"
        << Fault::Refused;
    QTest::newRow("database refused")
        << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Cannot open database \"OstreloPasturaF\" requested by the login. The login failed."
        << Fault::Refused;
    QTest::newRow("permission") << "[SQL Server]The UPDATE permission was denied on the object 'P_Work'" << Fault::Refused;
    QTest::newRow("deadlock victim")
        << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Transaction (Process ID 57) was deadlocked on lock resources with another process and has been chosen as the deadlock victim. Rerun the transaction."
        << Fault::Busy;
    QTest::newRow("lock time-out") << "[SQL Server]Lock request time out period exceeded." << Fault::Busy;
    QTest::newRow("server gone")
        << "[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: An existing connection was forcibly closed by the remote host."
        << Fault::Gone;
    QTest::newRow("link lost") << "[Microsoft][ODBC Driver 18 for SQL Server]Communication link failure" << Fault::Gone;
    QTest::newRow("server not found")
        << "[Microsoft][ODBC Driver 18 for SQL Server]Login timeout expired" << Fault::Gone;
    QTest::newRow("log full")
        << "[SQL Server]The transaction log for database 'OstreloPasturaF' is full due to 'LOG_BACKUP'." << Fault::Full;
    QTest::newRow("no space")
        << "[SQL Server]Could not allocate space for object 'dbo.P_Work' in database 'OstreloPasturaF' because the 'PRIMARY' filegroup is full."
        << Fault::Full;
    // As with the SQLite row above, a plain server syntax error must map to None.
    QTest::newRow("syntax") << "[SQL Server]Incorrect syntax near 'P_Work'." << Fault::None;
}

void TestFaults::faultTexts()
{
    QFETCH(QString, text);
    QFETCH(Fault, fault);
    // Only the mapping from driver text to Fault is checked here, one data row at a time.
    QCOMPARE(sqlfailure::faultOf(text), fault);
}

void TestFaults::faultMessages()
{
    // Every fault but None needs a message, and it must come back unchanged through the files'
    // encoding.
    for (const Fault fault : {Fault::Refused, Fault::Busy, Fault::Gone, Fault::Full, Fault::Damaged}) {
        const QString message = sqlfailure::faultMessage(fault);
        QVERIFY(!message.isEmpty());
        QCOMPARE(textfile::decode(textfile::encode(message)), message); // the files' code page holds it
    }
    // The error box says it under the program's message, above the engine's own text.
    const QString shown = TTools::exceptMessageText(QStringLiteral("خطا در ذخيره سازي"), QStringLiteral("database is locked"));
    // The engine text "database is locked" maps to Busy, so that explanation sits between the
    // program's message and the engine text, each followed by CR.
    QVERIFY(shown.startsWith(QStringLiteral("خطا در ذخيره سازي") + u'\r' + sqlfailure::faultMessage(Fault::Busy) + u'\r'));
    QVERIFY(shown.endsWith(QStringLiteral("database is locked")));
    // A text with no fault leaves the message as given, with nothing added.
    QCOMPARE(sqlfailure::explained(QStringLiteral("x"), QStringLiteral("no such table: Y")), QStringLiteral("x"));
}

// Crosses each of the five harms with each of the three operations, fifteen rows named "harm:
// operation".
void TestFaults::writeFaults_data()
{
    QTest::addColumn<Inflicted>("inflicted");
    QTest::addColumn<Fault>("fault");
    const struct
    {
        const char* name;
        Inflicted inflicted;
        Fault fault;
    } faults[] = {
        {"read-only file", Inflicted::ReadOnly, Fault::Refused},
        {"locked by another program", Inflicted::Locked, Fault::Busy},
        {"file removed", Inflicted::FileRemoved, Fault::Gone},
        {"file moved", Inflicted::FileMoved, Fault::Gone},
        {"folder moved", Inflicted::FolderMoved, Fault::Gone},
    };
    QTest::addColumn<Operation>("operation");
    const struct
    {
        const char* name;
        Operation operation;
    } operations[] = {{"enter", Operation::Enter}, {"advance", Operation::Advance}, {"exit", Operation::Exit}};
    for (const auto& f : faults)
        for (const auto& o : operations)
            QTest::addRow("%s: %s", f.name, o.name) << f.inflicted << f.fault << o.operation;
}

void TestFaults::writeFaults()
{
    QFETCH(Inflicted, inflicted);
    QFETCH(Fault, fault);
    QFETCH(Operation, operation);
    QString farmFile = m_folder->farmFile();
    // Snapshot through a fresh connection, taken before anything is opened or harmed.
    const FileState before = stateOf(farmFile);
    QCOMPARE(before.integrity, QStringLiteral("ok"));

    std::unique_ptr<Farm> farm;
    if (inflicted == Inflicted::ReadOnly) {
        // The program starts on a file it may only read (root may write any file, so the farm is
        // opened as nobody).
        QVERIFY(QFile::setPermissions(farmFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The folder is opened to other users for reading and entry, since the effective user may
        // change below.
        QVERIFY(::chmod(QFile::encodeName(m_folder->path()).constData(), 0755) == 0);
        // The effective user changes only when running as root, and is restored right after the
        // open, so the rest of the test runs as before.
        const uid_t user = ::geteuid();
        if (user == 0)
            QVERIFY(::seteuid(65534) == 0);
        farm = std::make_unique<Farm>(farmFile, QStringLiteral("faults-program"));
        if (user == 0)
            QVERIFY(::seteuid(0) == 0);
    } else {
        farm = std::make_unique<Farm>(farmFile, QStringLiteral("faults-program"));
    }
    QVERIFY2(farm->isOpen(), qPrintable(farm->error()));
    const qint64 key = firstOpenKey(farm->db());
    QVERIFY(key > 0);
    QCOMPARE(enrolmentRows(farm->db()), before.rows); // the program reads the farm

    std::unique_ptr<Farm> locker;
    // path() loses its last character, the trailing separator, so the moved folder is a sibling
    // name and not a child.
    const QString movedFolder = m_folder->path().chopped(1) + QStringLiteral("-moved");
    switch (inflicted) {
    case Inflicted::ReadOnly:
        break;
    case Inflicted::Locked:
        locker = std::make_unique<Farm>(farmFile, QStringLiteral("faults-locker"));
        // BEGIN IMMEDIATE takes SQLite's write lock and holds it until locker is reset, so the
        // program's write meets a locked file.
        QVERIFY(QSqlQuery(locker->db()).exec(QStringLiteral("BEGIN IMMEDIATE")));
        break;
    case Inflicted::FileRemoved:
        QVERIFY(QFile::remove(farmFile));
        break;
    case Inflicted::FileMoved:
        QVERIFY(QFile::rename(farmFile, farmFile + QStringLiteral(".moved")));
        break;
    case Inflicted::FolderMoved:
        QVERIFY(QDir().rename(m_folder->path(), movedFolder));
        break;
    }

    // Enter uses serial index 3; Advance and Exit use the open key found above.
    const Enrolments::Result result = run(farm->unit(), operation, m_cows.serials.at(3), key);
    QCOMPARE(result.status, Enrolments::Status::Failed);
    // The reason is classified, not compared, so the engine's wording may vary as long as it maps
    // to the expected fault.
    QVERIFY2(sqlfailure::faultOf(result.reason) == fault, qPrintable(result.reason));
    // Nothing half-done is left on the program's connection: it still reads the enrolments as
    // they were (for a removed file, through the handle that still holds it).
    QCOMPARE(enrolmentRows(farm->db()), before.rows);

    // Both connections close before the fresh read, so the lock is released and the moved file or
    // folder can be opened again.
    locker.reset();
    farm.reset();
    // A removed file leaves nothing on disk to check.
    if (inflicted == Inflicted::FileRemoved)
        return;
    // The fresh read goes to the file where it now lies.
    if (inflicted == Inflicted::FileMoved)
        farmFile += QStringLiteral(".moved");
    if (inflicted == Inflicted::FolderMoved) {
        // The folder is moved back so the fixture's teardown finds it where it made it.
        QVERIFY(QDir().rename(movedFolder, m_folder->path()));
    }
    const FileState after = stateOf(farmFile);
    QCOMPARE(after.integrity, QStringLiteral("ok"));
    QCOMPARE(after.rows, before.rows);
}

void TestFaults::diskFull()
{
    // The engine's page limit stands for a full disk: cows are entered until one finds no room.
    Farm farm(m_folder->farmFile(), QStringLiteral("faults-program"));
    QVERIFY2(farm.isOpen(), qPrintable(farm.error()));
    QSqlQuery query(farm.db());
    QVERIFY(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
    // The cap is the present page count, so the first write that needs a new page fails as a full
    // disk would.
    QVERIFY(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(query.value(0).toLongLong())));
    query.finish();
    // A cow entered and taken out again, over and over, until a write finds no room.
    Enrolments::Result result;
    QStringList before;
    int written = 0;
    // Stops at the first failure or after 20000 steps; the loop only starts if a default Result
    // counts as ok.
    for (int i = 0; i < 20000 && result.ok(); ++i) {
        // Taken before each step, so after the failing step it holds the rows that step must have
        // left untouched.
        before = enrolmentRows(farm.db());
        // Even steps enter cow 0 and odd steps take out the enrolment whose proId the last enter
        // returned, so the cow goes in and out repeatedly.
        result = i % 2 == 0 ? run(farm.unit(), Operation::Enter, m_cows.serials.at(0), 0)
                            : run(farm.unit(), Operation::Exit, m_cows.serials.at(0), result.proId);
        // A bool adds 0 or 1, so written counts the successful steps.
        written += result.ok();
    }
    QCOMPARE(result.status, Enrolments::Status::Failed);
    QVERIFY2(sqlfailure::faultOf(result.reason) == Fault::Full, qPrintable(result.reason));
    QCOMPARE(enrolmentRows(farm.db()), before);
    QCOMPARE(integrity(farm.db()), QStringLiteral("ok"));
    qInfo("%d changes written before the file was full", written);
}

void TestFaults::twoPrograms_data()
{
    // Each row names the operations the two racing programs run on the same thirty items.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("both advance") << "advance" << "advance";
    QTest::newRow("both take out") << "exit" << "exit";
    QTest::newRow("both enter") << "enter" << "enter";
    QTest::newRow("one advances, one takes out") << "advance" << "exit";
}

void TestFaults::twoPrograms()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString farmFile = m_folder->farmFile();
    QStringList items;
    // Entering races on cow serials, the other cases on the ProIDs of open enrolments; either way
    // there must be thirty.
    if (first == QLatin1String("enter")) {
        items = m_cows.serials.mid(0, 30); // cows with closed enrolments only
    } else {
        Farm farm(farmFile, QStringLiteral("faults-keys"));
        QSqlQuery query(farm.db());
        QVERIFY(query.exec(QStringLiteral("SELECT ProID FROM P_Work WHERE (POutDate IS NULL OR POutDate = '') ORDER BY ProID")));
        while (query.next())
            items.append(query.value(0).toString());
    }
    QCOMPARE(items.size(), 30);
    QStringList before;
    {
        Farm farm(farmFile, QStringLiteral("faults-before"));
        // Read without day counts, since the racers and this check need not run on the same day.
        before = enrolmentRows(farm.db(), false);
    }

    const QString startFile = m_folder->filePath(QStringLiteral("start"));
    QProcess programs[2];
    const QString operations[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // Each racer gets the farm file, the start file, its operation and every item, and prints
        // one line per item: item, status number and reason, separated by tabs.
        programs[i].start(QStringLiteral(FARM_RACER), QStringList{farmFile, startFile, operations[i]} + items);
        QVERIFY(programs[i].waitForStarted());
    }
    QTest::qWait(300); // both have opened the farm and wait for the start
    // Creating the start file releases both programs together.
    QVERIFY(textfile::writeBytes(startFile, QByteArray()));
    QHash<QString, QList<QPair<QString, QStringList>>> outcomes; // item -> (operation, status and reason)
    for (int i = 0; i < 2; ++i) {
        // Each program has up to two minutes to finish.
        QVERIFY(programs[i].waitForFinished(120000));
        QCOMPARE(programs[i].exitCode(), 0);
        const QStringList lines = QString::fromUtf8(programs[i].readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), items.size());
        for (const QString& line : lines) {
            const QStringList parts = line.split(u'\t');
            QCOMPARE(parts.size(), 3);
            outcomes[parts.at(0)].append({operations[i], parts.mid(1)});
        }
    }

    Farm farm(farmFile, QStringLiteral("faults-after"));
    QCOMPARE(integrity(farm.db()), QStringLiteral("ok"));
    // Statuses arrive as numbers, so enum values are compared as text.
    const auto done = QString::number(int(Enrolments::Status::Done));
    for (const QString& item : std::as_const(items)) {
        const auto& pair = outcomes.value(item);
        // Every item must have one outcome from each program.
        QCOMPARE(pair.size(), 2);
        int advanced = 0, exited = 0, entered = 0;
        for (const auto& [operation, outcome] : pair) {
            // Each request either went through or was told, in the program's words, why not;
            // none failed on the other program's lock.
            QVERIFY2(outcome.at(0) == done || outcome.at(0) == QString::number(int(Enrolments::Status::Changed)) ||
                         outcome.at(0) == QString::number(int(Enrolments::Status::Refused)),
                     qPrintable(item + u' ' + outcome.join(u' ')));
            // A request that was not Done must carry one of the three known reasons and counts
            // toward no operation.
            if (outcome.at(0) != done) {
                QVERIFY2(outcome.at(1) == kChangedMeanwhile || outcome.at(1) == kClosedMeanwhile ||
                             outcome.at(1) == kAlreadyOpen,
                         qPrintable(outcome.at(1)));
                continue;
            }
            // Only Done outcomes are counted, by the operation of the program that reported them.
            advanced += operation == QLatin1String("advance");
            exited += operation == QLatin1String("exit");
            entered += operation == QLatin1String("enter");
        }
        QSqlQuery query(farm.db());
        // For entries one must win and exactly one open enrolment must exist for that serial.
        if (first == QLatin1String("enter")) {
            // One of the two entries won; the cow is in one open enrolment.
            QCOMPARE(entered, 1);
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE Serial = ? AND (POutDate IS NULL OR POutDate = '')"));
            query.addBindValue(item);
            QVERIFY(query.exec() && query.next());
            QCOMPARE(query.value(0).toInt(), 1);
            continue;
        }
        // Both asked to change the enrolment as they saw it: one of them did, once, and what it
        // wrote is in the row.
        QCOMPARE(advanced + exited, 1);
        query.prepare(QStringLiteral("SELECT PCurLevel, POutDate FROM P_Work WHERE ProID = ?"));
        query.addBindValue(item.toLongLong());
        QVERIFY(query.exec() && query.next());
        // The level starts at 1: a winning advance makes it 2, while a winning exit keeps 1 and
        // writes kDate as out date.
        QCOMPARE(query.value(0).toInt(), 1 + advanced);
        QCOMPARE(query.value(1).toString(), exited ? kDate : QString());
    }
    // Nothing else changed: every enrolment that was not raced for is as it was.
    const QStringList rows = enrolmentRows(farm.db(), false);
    // Entering adds one row per item; the other cases add none.
    QCOMPARE(rows.size(), before.size() + (first == QLatin1String("enter") ? items.size() : 0));
    // Rows are matched by index, which relies on key order keeping old enrolments in place; raced
    // ProIDs are passed over.
    for (int i = 0; i < before.size(); ++i)
        if (!items.contains(before.at(i).section(u'|', 0, 0)))
            QCOMPARE(rows.at(i), before.at(i));
}

void TestFaults::undoRacesAdvance()
{
    // A group advance of the open enrolments, then one program takes the run back while the
    // other advances the same enrolments as it saw them after the run.
    const QString farmFile = m_folder->farmFile();
    QStringList keys;
    qint64 run = 0;
    {
        Farm farm(farmFile, QStringLiteral("faults-run"));
        QSqlQuery query(farm.db());
        QVERIFY(query.exec(QStringLiteral("SELECT ProID FROM P_Work WHERE (POutDate IS NULL OR POutDate = '') ORDER BY ProID")));
        QList<Enrolment> seen;
        while (query.next()) {
            keys.append(query.value(0).toString());
            seen.append(Enrolment());
            // Each Enrolment is read as it stands before the run, and advanceEach is given these
            // as the state it changes.
            QVERIFY(farm.unit()->read(query.value(0).toLongLong(), &seen.last()));
        }
        query.finish();
        // The group advance runs between beginRun and endRun; afterwards its RunID is read back as
        // the largest in P_WorkHistory and handed to the undo program.
        farm.unit()->beginRun();
        for (const Enrolments::Result& result : farm.unit()->advanceEach(seen, QStringLiteral("1405/09/10")))
            QVERIFY2(result.ok(), qPrintable(result.reason));
        QVERIFY(farm.unit()->endRun().ok());
        QVERIFY(query.exec(QStringLiteral("SELECT MAX(RunID) FROM P_WorkHistory")) && query.next());
        run = query.value(0).toLongLong();
    }
    QCOMPARE(keys.size(), 30);
    const QString startFile = m_folder->filePath(QStringLiteral("start"));
    QProcess undo, advance;
    // The undo program gets only the run, the advancing one every key; both wait for the same
    // start file.
    undo.start(QStringLiteral(FARM_RACER), {farmFile, startFile, QStringLiteral("undo"), QString::number(run)});
    advance.start(QStringLiteral(FARM_RACER), QStringList{farmFile, startFile, QStringLiteral("advance")} + keys);
    QVERIFY(undo.waitForStarted() && advance.waitForStarted());
    QTest::qWait(300);
    QVERIFY(textfile::writeBytes(startFile, QByteArray()));
    QHash<QString, int> wins;
    const auto done = QString::number(int(Enrolments::Status::Done));
    QHash<QString, bool> undone;
    // A Done line counts as a win for its key and records whether the undo program made it.
    for (QProcess* program : {&undo, &advance}) {
        QVERIFY(program->waitForFinished(120000));
        QCOMPARE(program->exitCode(), 0);
        const QStringList lines = QString::fromUtf8(program->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), keys.size());
        for (const QString& line : lines) {
            const QStringList parts = line.split(u'\t');
            if (parts.at(1) == done) {
                ++wins[parts.at(0)];
                undone[parts.at(0)] = program == &undo;
            }
        }
    }
    Farm farm(farmFile, QStringLiteral("faults-after"));
    QCOMPARE(integrity(farm.db()), QStringLiteral("ok"));
    int undoWins = 0;
    for (const QString& key : std::as_const(keys)) {
        // Exactly one of the two changed the enrolment, whole, and recorded it once.
        QCOMPARE(wins.value(key), 1);
        Enrolment now;
        QVERIFY(farm.unit()->read(key.toLongLong(), &now));
        // The undo brings the level back to 1; a winning second advance leaves it at 3.
        QCOMPARE(now.level, undone.value(key) ? 1 : 3);
        QSqlQuery query(farm.db());
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE ProID = %1").arg(key)) && query.next());
        // Two history rows per enrolment, whichever side won.
        QCOMPARE(query.value(0).toInt(), 2);
        undoWins += undone.value(key);
    }
    // Reports how the race split; the test passes with any split.
    qInfo("the undo won %d of %lld enrolments", undoWins, qlonglong(keys.size()));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"

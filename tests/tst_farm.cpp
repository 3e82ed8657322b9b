/*
 * Exercises the farm database layer end to end on SQLite files. Each test builds a fresh farm
 * through Farm, which owns one named Qt SQL connection per file. It fills the farm with a seeded
 * herd and, when asked, the tool's setup script and sample protocols, then checks the result with
 * plain SQL. Data-driven tests cover the script batch splitter, the code page 1256 conversion, the
 * solar date functions registered into SQLite, and computeDis, which fills due dates and days in
 * treatment. The program clock is pinned once before all tests. init gives every test function and
 * data row its own temporary directory, so no database outlives a single run.
 */
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/DemoHerd.h"
#include "data/FarmSchema.h"
#include "data/SqliteProcedures.h"
#include "services/ScriptText.h"
#include "services/SqlText.h"
#include "services/TextFile.h"

#include <QCalendar>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every script path hangs off the SQL directory the build passes in as VETRILO_SQL_DIR. The SQLite
// setup and the sample protocols are run into farms, while the server setup is only split and
// converted in scriptsSplitAsTheToolSplitsThem.
const QString kSqlDir = QStringLiteral(VETRILO_SQL_DIR);
const QString kToolSetup = kSqlDir + QStringLiteral("/sqlite/ProSetup.Cmd");
const QString kDemoProtocols = kSqlDir + QStringLiteral("/sqlite/DemoProtocols.sql");
const QString kServerSetup = kSqlDir + QStringLiteral("/sqlserver/ProSetup.Cmd");

// Stored texts the checks match against: kEnd is the action every protocol's last level must
// carry, kFemale and kFreemartin are Sex values, and kPregnant is a LastBriding value.
const QString kEnd = QStringLiteral("خاتمه");
const QString kFemale = QStringLiteral("ماده");
const QString kFreemartin = QStringLiteral("فري مارتين ماده");
const QString kPregnant = QStringLiteral("آبستن");
// The open-enrolment tests of the entry (by serial) and of the advance and exit (by body).
const QString kOpenBySerial =
    QStringLiteral("Select * From P_Work Where ( Ltrim(RTrim(POutDate))='' Or PoutDate Is Null )and Serial=");
// kOpenByBody and kOpenByBodyTail are joined around a quoted body number. Unlike kOpenBySerial,
// they compare POutDate with '' without trimming, so blankOutDateCountsAsOpen is what shows that
// blank-only exit dates still count as open through the view.
const QString kOpenByBody = QStringLiteral("Select ProId from P_VWork Where Body=");
const QString kOpenByBodyTail = QStringLiteral(" And (POutDate ='' Or POutDate Is Null)");
// The suggested-entry list's default query, its three lines as the data module holds them.
const QStringList kDefaultQuery = {
    QStringLiteral("Select * From "), QStringLiteral("cowStatusView Where Existcode<2"),
    QStringLiteral("and Sex Like '%ماده%' And LastBriding<>'آبستن' And DisZ>40")};

// Wraps a value as an SQL text literal in sqltext's Plain style, so queries can embed the Persian
// values and body numbers without hand-written quotes.
QString quoted(const QString& text)
{
    return sqltext::quoted(text, sqltext::TextLiterals::Plain);
}

// One SQLite farm file with its own named connection.
class Farm
{
public:
    // Each instance takes the next number from s_count for its connection name, so several farms,
    // such as the three in herdIsDeterministic, can be open at once without sharing a connection.
    explicit Farm(const QString& path) : m_name(QStringLiteral("farm-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    // Closes before removing so the named connection leaves Qt's registry; passing false keeps
    // database() from reopening the file just to close it.
    ~Farm()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Looks the connection up by name on each call without opening it, so every helper below
    // queries the file given to the constructor.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // The suite's objects with a herd, and optionally the tool's objects and sample protocols.
    bool build(int cows, quint32 seed, bool tool, bool demo, QString* error) const
    {
        // The steps run in order and && stops at the first one that returns false: suite objects,
        // the seeded herd, the solar SQL functions, then the tool setup and the sample protocols
        // only when asked. In this file demo is only requested together with tool.
        farm::HerdOptions options;
        options.cows = cows;
        options.seed = seed;
        return farm::createSuiteObjects(db(), error) && farm::generateHerd(db(), options, error) &&
               sqliteproc::registerSolarFunctions(db(), error) &&
               (!tool || farm::runScriptFile(db(), kToolSetup, error)) &&
               (!demo || farm::runScriptFile(db(), kDemoProtocols, error));
    }

    QVariant value(const QString& sql) const
    {
        // Returns the first column of the first row. A failed statement or an empty result logs
        // the SQL with its error and gives an invalid QVariant, which callers then read as 0 from
        // toInt or "" from toString.
        QSqlQuery query(db());
        if (!query.exec(sql) || !query.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return {};
        }
        return query.value(0);
    }

    // Every row as its values joined by '|', NULL shown as "<null>".
    QStringList rows(const QString& sql) const
    {
        // A failed statement yields the single row "<failed>" rather than an empty list. Checks
        // that expect no rows, such as the duplicate-body and wrong-day queries, therefore fail
        // instead of passing when the SQL itself is broken. "<null>" keeps NULL apart from an
        // empty text in the joined rows.
        QStringList result;
        QSqlQuery query(db());
        if (!query.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return {QStringLiteral("<failed>")};
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
            result.append(values.join(u'|'));
        }
        return result;
    }

    bool exec(const QString& sql) const
    {
        // Reports success as a bool for QVERIFY and logs failures. Tests that expect a statement
        // to fail run it on their own QSqlQuery, so nothing is logged for them.
        QSqlQuery query(db());
        if (query.exec(sql))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }

private:
    // Shared by all farms for the life of the process and only ever incremented, so connection
    // names never repeat, even after a farm is destroyed.
    static inline int s_count = 0;
    QString m_name;
};

} // namespace

// QtTest fixture: each private slot is a test function, each *_data slot feeds rows to the slot of
// the same name, initTestCase runs once first and init runs before every function and every data
// row.
class TestFarm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void herdIsDeterministic();
    void herdLooksLikeAHerd();
    void textsSurviveTheCodePage();
    void splitBatches_data();
    void splitBatches();
    void scriptsSplitAsTheToolSplitsThem_data();
    void scriptsSplitAsTheToolSplitsThem();
    void setupCreatesTheToolObjects();
    void tableTestFindsTheTableInAnyCase_data();
    void tableTestFindsTheTableInAnyCase();
    void levelNumbersAreUnique();
    void workListEditsReachTheEnrolment();
    void blankOutDateCountsAsOpen_data();
    void blankOutDateCountsAsOpen();
    void computeDis_data();
    void computeDis();
    void computeDisFollowsToday();
    void computeDisAfterAChange_data();
    void computeDisAfterAChange();
    void solarFunctions_data();
    void solarFunctions();
    void solarArithmeticFollowsTheCalendar();
    void demoProtocolsAreConsistent();
    void generatedEnrolments();
    void scriptInCodePage1256_data();
    void scriptInCodePage1256();

private:
    // Resolves a file name inside the current test's temporary directory; valid only after init
    // has created m_dir.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Replaced in every init, which deletes the previous directory with its databases, so fixed
    // names like dis.db start empty on each data row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs once before the first init; pins the program clock so solar_today returns the day that the
// checks below hard-code as today.
void TestFarm::initTestCase()
{
    // 11 December 2026 is 1405/09/20.
    appclock::setToday(QDate(2026, 12, 11));
}

void TestFarm::init()
{
    // Runs before every test function and every data row, so each Farm opens a new file even when
    // rows reuse a name. QVERIFY aborts the test if no directory could be made.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFarm::herdIsDeterministic()
{
    // Rows are ordered by Serial or rowid so equal data always dumps in the same order; splitting
    // on ';' gives the four statements.
    const QString dump =
        QStringLiteral("SELECT * FROM Main ORDER BY Serial;SELECT * FROM CowStatus ORDER BY Serial;"
                       "SELECT * FROM FrComments ORDER BY rowid;SELECT * FROM Info ORDER BY rowid");
    QList<QStringList> dumps;
    // Seeds 7, 7 and 8: the two seed-7 dumps must be identical and the seed-8 dump must differ.
    for (const quint32 seed : {7u, 7u, 8u}) {
        // The name also carries the dump count 0, 1 or 2, so the two seed-7 farms do not share a
        // file.
        Farm farm(path(QStringLiteral("herd-%1-%2.db").arg(seed).arg(dumps.size())));
        QString error;
        QVERIFY2(farm.build(250, seed, false, false, &error), qPrintable(error));
        QStringList all;
        for (const QString& statement : dump.split(u';'))
            all += farm.rows(statement);
        dumps.append(all);
    }
    QCOMPARE(dumps.at(0), dumps.at(1));
    QVERIFY(dumps.at(0) != dumps.at(2));
}

void TestFarm::herdLooksLikeAHerd()
{
    Farm farm(path(QStringLiteral("herd.db")));
    QString error;
    QVERIFY2(farm.build(600, 3, false, false, &error), qPrintable(error));

    // cowStatusView must have one row per cow in Main, here 600.
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM Main")).toInt(), 600);
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM cowStatusView")).toInt(), 600);
    for (const QString& sex : {kFemale, kFreemartin, QStringLiteral("نر")})
        QVERIFY2(farm.value(QStringLiteral("SELECT count(*) FROM Main WHERE Sex = ") + quoted(sex)).toInt() >
                     0,
                 qPrintable(sex));
    // More than 400 cows have Existcode below 2, the value that kDefaultQuery treats as present,
    // and some cows have left.
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM Main WHERE Existcode < 2")).toInt() > 400);
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM Main WHERE Existcode >= 2")).toInt() > 0);
    // Body must be exactly five characters, and GLOB '*[^0-9]*' matches any text holding a
    // non-digit, so a count of 0 means every body is five digits.
    QCOMPARE(farm.value(QStringLiteral(
                            "SELECT count(*) FROM Main WHERE length(Body) <> 5 OR Body GLOB '*[^0-9]*'"))
                 .toInt(),
             0);
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM Main WHERE BodyRepeate > 0")).toInt() > 0);
    // The entry looks a body up among the present cows and takes the first row: one cow each.
    QVERIFY(farm.rows(QStringLiteral(
                          "SELECT Body FROM Main WHERE Existcode < 2 GROUP BY Body HAVING count(*) > 1"))
                .isEmpty());
    // Milk periods span exactly 0 to 7 across the herd, and the next check requires any period
    // above 0 to belong to a cow whose Sex is exactly kFemale.
    QCOMPARE(
        farm.value(QStringLiteral("SELECT min(MilkPeriod) || '-' || max(MilkPeriod) FROM Main")).toString(),
        QStringLiteral("0-7"));
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM Main WHERE Sex <> ")
                            .append(quoted(kFemale))
                            .append(QStringLiteral(" AND MilkPeriod > 0")))
                 .toInt(),
             0);
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM cowStatusView WHERE LastBriding = ") +
                       quoted(kPregnant))
                .toInt() > 0);
    // Dates are complete solar texts not after today.
    for (const QString& column : {QStringLiteral("ZDate"), QStringLiteral("LastTDate"),
                                  QStringLiteral("MilkAmountSumDate"), QStringLiteral("DryStartDate")}) {
        // Each column must hold at least one date. A text comparison with today works as a date
        // comparison because the texts are zero-padded to one width.
        QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM CowStatus WHERE %1 IS NOT NULL").arg(column))
                    .toInt() > 0);
        QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM CowStatus WHERE %1 NOT GLOB "
                                           "'1[34][0-9][0-9]/[01][0-9]/[0-3][0-9]' OR %1 > '1405/09/20'")
                                .arg(column))
                     .toInt(),
                 0);
    }
    // The suggested-entry list's default query finds candidates.
    QVERIFY(farm.rows(kDefaultQuery.join(u'\n')).size() > 20);
    // FrComments must hold exactly five active rows in the first group named here and at least
    // four in the second; both are matched by their stored Persian group names.
    QCOMPARE(
        farm.value(QStringLiteral("SELECT count(*) FROM FrComments WHERE GroupSec = 'دكتر' AND IsActive = 1"))
            .toInt(),
        5);
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM FrComments WHERE GroupSec = 'علت خروج پروتكل' "
                                      "AND IsActive = 1"))
                .toInt() >= 4);
}

void TestFarm::textsSurviveTheCodePage()
{
    Farm farm(path(QStringLiteral("texts.db")));
    QString error;
    QVERIFY2(farm.build(400, 5, true, true, &error), qPrintable(error));
    // UNION collects the distinct texts of every Persian-bearing column, including protocol names
    // and actions from the sample script. Requiring more than 30 keeps the loop from passing on a
    // nearly empty farm.
    const QStringList texts = farm.rows(QStringLiteral(
        "SELECT Sex FROM Main UNION SELECT CowKind FROM CowStatus UNION SELECT LastBriding FROM CowStatus "
        "UNION SELECT TalghihStatus FROM CowStatus UNION SELECT ZSittuation FROM CowStatus "
        "UNION SELECT Comment FROM FrComments UNION SELECT GroupSec FROM FrComments UNION SELECT KeyValue "
        "FROM Info "
        "UNION SELECT ProName FROM P_ProtocolDesign UNION SELECT PAct FROM P_ProtocolDesign"));
    QVERIFY(texts.size() > 30);
    for (const QString& text : texts) {
        // No stored text may contain U+06CC or U+06A9, the letters that scriptInCodePage1256 shows
        // writeScriptCp1256 refusing. Each text must also come back unchanged through textfile's
        // encode and decode.
        QVERIFY2(!text.contains(QChar(0x06CC)) && !text.contains(QChar(0x06A9)), qPrintable(text));
        QCOMPARE(textfile::decode(textfile::encode(text)), text);
    }
}

void TestFarm::splitBatches_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("batches");
    // "  Go  " and "go" both end a batch, so a GO line is matched after trimming and without
    // regard to case; a statement's lines are joined with newlines.
    QTest::newRow("batches end at GO in any case with blanks around")
        << QStringList{"SELECT 1", "go", "SELECT 2", "FROM t", "  Go  ", "SELECT 3", "GO"}
        << QStringList{"SELECT 1", "SELECT 2\nFROM t", "SELECT 3"};
    // Lines starting with -- or // and empty lines are dropped. An indented -- line is kept inside
    // the batch, so only comments at the very start of a line count.
    QTest::newRow("comment and empty lines go, indented comments stay")
        << QStringList{"-- head", "SELECT 1", "", "// note", "  -- kept", "FROM t", "GO"}
        << QStringList{"SELECT 1\n  -- kept\nFROM t"};
    // Consecutive GO lines and blank-only text produce no batch at all.
    QTest::newRow("blank batches are not run")
        << QStringList{"GO", "   ", "GO", "SELECT 1", "GO", "GO"} << QStringList{"SELECT 1"};
    // "GO 2" does not end a batch and becomes part of the batch text.
    QTest::newRow("GO with more on its line is a statement line")
        << QStringList{"SELECT 1", "GO 2", "GO"} << QStringList{"SELECT 1\nGO 2"};
    // A trailing statement without a final GO is discarded, which is why
    // scriptsSplitAsTheToolSplitsThem requires each real script to end with a GO line.
    QTest::newRow("lines after the last GO are not run")
        << QStringList{"SELECT 1", "GO", "SELECT 2"} << QStringList{"SELECT 1"};
}

void TestFarm::splitBatches()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, batches);
    // Each row's lines must split into exactly the expected batch texts, in order.
    QCOMPARE(farm::splitBatches(lines), batches);
}

void TestFarm::scriptsSplitAsTheToolSplitsThem_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("sqlite setup") << kToolSetup;
    QTest::newRow("sample protocols") << kDemoProtocols;
    QTest::newRow("server setup") << kServerSetup;
}

// The generator runs the scripts with its own splitter; the tool's installation must see the
// same batches, read from the script in code page 1256.
void TestFarm::scriptsSplitAsTheToolSplitsThem()
{
    QFETCH(QString, script);
    QStringList lines;
    QString error;
    QVERIFY2(farm::readUtf8Lines(script, &lines, &error), qPrintable(error));
    // A script whose last line is not GO would lose its tail silently, since lines after the last
    // GO are never run.
    QVERIFY(scripttext::isGoLine(lines.last()));
    QStringList tool;
    // The tool's path removes comment lines first, then batches and skips blank batches; the
    // generator's splitBatches must give the same list from the untouched lines.
    scripttext::removeCommentLines(lines);
    for (const scripttext::Batch& batch : scripttext::batches(lines))
        if (!batch.isBlank())
            tool.append(batch.text());
    // A fresh copy is read so that splitBatches sees the lines before any comment removal.
    QStringList all;
    QVERIFY2(farm::readUtf8Lines(script, &all, &error), qPrintable(error));
    QCOMPARE(farm::splitBatches(all), tool);

    // The converted copy, named like the tool's setup script, must read back through
    // textfile::readLines as the same lines as the UTF-8 source.
    const QString converted = path(QStringLiteral("ProSetup.Cmd"));
    QVERIFY2(farm::writeScriptCp1256(script, converted, &error), qPrintable(error));
    QStringList read;
    QVERIFY(textfile::readLines(converted, &read));
    QCOMPARE(read, all);
}

void TestFarm::setupCreatesTheToolObjects()
{
    Farm farm(path(QStringLiteral("setup.db")));
    QString error;
    QVERIFY2(farm.build(50, 1, true, false, &error), qPrintable(error));
    // sysobjects lists each tool object with its XType, which is U for the tables, V for the view
    // and TR for the triggers here. The escape makes the underscore literal. The expected order
    // puts P_vWork before P_Work and P_Work_Changed before P_WorkHistory, which holds only if
    // names compare without regard to case.
    QCOMPARE(
        farm.rows(QStringLiteral("SELECT name, XType FROM sysobjects WHERE name LIKE 'p\\_%' ESCAPE '\\' "
                                 "ORDER BY name")),
        (QStringList{"P_ComputeDirty|U", "P_ComputeState|U", "P_ProtocolDesign|U", "P_ProtocolDesign_Added|TR",
                     "P_ProtocolDesign_Changed|TR", "P_ProtocolDesign_Removed|TR", "P_vWork|V",
                     "P_vWork_Update|TR", "P_Work|U", "P_Work_Added|TR", "P_Work_Changed|TR", "P_WorkHistory|U",
                     "P_WorkHistory_Kept|TR", "P_WorkHistory_NotRemoved|TR"}));
    QSqlQuery query(farm.db());
    QVERIFY(query.exec(QStringLiteral("SELECT * FROM P_vWork")));
    // Names are read from the record of a SELECT * on the view, so they come in the view's own
    // column order.
    QStringList columns;
    for (int i = 0; i < query.record().count(); ++i)
        columns.append(query.record().fieldName(i));
    // The work list's grid order, then the key and the next level's day.
    QCOMPARE(columns, (QStringList{"ProName",
                                   "PCurLevel",
                                   "Body",
                                   "MilkPeriod",
                                   "PInDate",
                                   "StartCurActDate",
                                   "PLastAct",
                                   "PDoc",
                                   "NextLvlDate",
                                   "PNextAct",
                                   "DisIn",
                                   "CowKind",
                                   "LastBriding",
                                   "DateLastBriding",
                                   "TalghihStatus",
                                   "DateTalghih",
                                   "LastTDate",
                                   "TNum",
                                   "DryStartDate",
                                   "ZDate",
                                   "ZSDate",
                                   "ZSittuation",
                                   "MilkAmountSumDate",
                                   "MilkAmountSum",
                                   "BCode",
                                   "POutDate",
                                   "POutResone",
                                   "Serial",
                                   "ProID",
                                   "NextLvlDays"}));
}

void TestFarm::tableTestFindsTheTableInAnyCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    // Rows that differ only in letter case must all find the table. P_vWork exists but has XType
    // V, so the 'U' filter gives 0.
    QTest::newRow("as the tool writes it") << "P_ProtocolDesign" << 1;
    QTest::newRow("small letters") << "p_protocoldesign" << 1;
    QTest::newRow("capitals") << "P_PROTOCOLDESIGN" << 1;
    QTest::newRow("enrolments") << "p_work" << 1;
    QTest::newRow("a view is no table") << "P_vWork" << 0;
    QTest::newRow("unknown") << "P_Nothing" << 0;
}

void TestFarm::tableTestFindsTheTableInAnyCase()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    Farm farm(path(QStringLiteral("catalogue.db")));
    QString error;
    QVERIFY2(farm.build(10, 1, true, false, &error), qPrintable(error));
    // The table test's statement after its rewrite into a count.
    const QString statement = QStringLiteral("Select Count( * ) As Res  FROM sysobjects WHERE (name = ") +
                              quoted(name) + QStringLiteral(") And XType='U'");
    QCOMPARE(farm.value(statement).toInt(), count);
}

void TestFarm::levelNumbersAreUnique()
{
    Farm farm(path(QStringLiteral("levels.db")));
    QString error;
    QVERIFY2(farm.build(10, 1, true, false, &error), qPrintable(error));
    // Levels are unique per protocol, not overall: Y may reuse level 1 of X.
    QVERIFY(farm.exec(QStringLiteral(
        "INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES ('X', 1, 0, 'a')")));
    QVERIFY(farm.exec(QStringLiteral(
        "INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES ('Y', 1, 0, 'a')")));
    QVERIFY(farm.exec(QStringLiteral(
        "INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES ('X', 2, 3, 'b')")));
    QSqlQuery query(farm.db());
    // A second level 2 for X is refused, and so is an update moving X's level 2 onto its existing
    // level 1.
    QVERIFY(!query.exec(QStringLiteral(
        "INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES ('X', 2, 5, 'c')")));
    QVERIFY(!query.exec(
        QStringLiteral("UPDATE P_ProtocolDesign SET PLevel = 1 WHERE ProName = 'X' AND PLevel = 2")));
    // The refused statements left no row behind: still only the three accepted inserts.
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_ProtocolDesign")).toInt(), 3);
}

void TestFarm::workListEditsReachTheEnrolment()
{
    Farm farm(path(QStringLiteral("edit.db")));
    QString error;
    QVERIFY2(farm.build(20, 1, true, false, &error), qPrintable(error));
    const QString insert = QStringLiteral(
        "INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, PLastAct, PNextAct, "
        "NextLvlDays, POutDate, POutResone) VALUES ('A', '%1', 1, '1405/09/01', 'd', '1405/09/01', 'a1', "
        "'a2', '0', "
        "'', '')");
    // ProIDs follow insert order, 1 to 3, which the expected rows below rely on.
    QVERIFY(farm.exec(insert.arg(QStringLiteral("100001"))));
    QVERIFY(farm.exec(insert.arg(QStringLiteral("100002"))));
    // A cow the herd does not know still has its row in the work list.
    QVERIFY(farm.exec(insert.arg(QStringLiteral("999999"))));
    // The herd serials get a body (0) while 999999 gets NULL (1), so the view keeps enrolments
    // whose serial is missing from Main.
    QCOMPARE(farm.rows(QStringLiteral("SELECT Serial, Body IS NULL FROM P_vWork ORDER BY ProID")),
             (QStringList{"100001|0", "100002|0", "999999|1"}));

    // What a group advance and a group exit post through the view.
    QVERIFY(farm.exec(QStringLiteral(
        "UPDATE P_vWork SET PLastAct = 'a2', PNextAct = 'a3', NextLvlDays = '9', PCurLevel = 2, "
        "StartCurActDate = '1405/09/08' WHERE ProID = 2")));
    QVERIFY(farm.exec(
        QStringLiteral("UPDATE P_vWork SET POutDate = '1405/09/10', POutResone = 'r' WHERE ProID = 3")));
    // Row 1 stays as inserted, row 2 carries the advanced level and actions, row 3 the exit date
    // and reason: the view's update trigger writes each changed column back to P_Work.
    QCOMPARE(
        farm.rows(QStringLiteral("SELECT ProID, PCurLevel, StartCurActDate, PLastAct, PNextAct, NextLvlDays, "
                                 "POutDate, POutResone FROM P_Work ORDER BY ProID")),
        (QStringList{"1|1|1405/09/01|a1|a2|0||", "2|2|1405/09/08|a2|a3|9||",
                     "3|1|1405/09/01|a1|a2|0|1405/09/10|r"}));
}

void TestFarm::blankOutDateCountsAsOpen_data()
{
    QTest::addColumn<QVariant>("outDate");
    QTest::addColumn<bool>("open");
    // NULL, empty and blank-only exit dates must all read as open; a date, even after leading
    // blanks, must read as closed.
    QTest::newRow("NULL") << QVariant() << true;
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << true;
    QTest::newRow("blanks only") << QVariant(QStringLiteral("    ")) << true;
    QTest::newRow("a date") << QVariant(QStringLiteral("1405/09/10")) << false;
    QTest::newRow("a date after blanks") << QVariant(QStringLiteral(" 1405/09/10")) << false;
}

void TestFarm::blankOutDateCountsAsOpen()
{
    QFETCH(QVariant, outDate);
    QFETCH(bool, open);
    Farm farm(path(QStringLiteral("open.db")));
    QString error;
    QVERIFY2(farm.build(10, 1, true, false, &error), qPrintable(error));
    QSqlQuery query(farm.db());
    // Binding the value keeps a real NULL distinct from an empty string, which a text literal
    // could not do.
    QVERIFY(query.prepare(QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, POutDate) "
                                         "VALUES ('A', '100003', 1, ?)")));
    query.addBindValue(outDate);
    QVERIFY(query.exec());
    // The by-body test needs the body of serial 100003, taken from the herd.
    const QString body =
        farm.value(QStringLiteral("SELECT Body FROM Main WHERE Serial = '100003'")).toString();

    // All three forms of the open test must agree: the entry's trimmed test on P_Work, the by-body
    // test through P_VWork, and a plain '' or NULL comparison on P_Work.
    QCOMPARE(!farm.rows(kOpenBySerial + quoted(QStringLiteral("100003"))).isEmpty(), open);
    QCOMPARE(!farm.rows(kOpenByBody + quoted(body) + kOpenByBodyTail).isEmpty(), open);
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_Work WHERE POutDate = '' OR POutDate IS NULL"))
                 .toInt(),
             open ? 1 : 0);
}

void TestFarm::computeDis_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("inDate");
    QTest::addColumn<QString>("startDate");
    QTest::addColumn<QVariant>("outDate");
    QTest::addColumn<QString>("nextDate");
    QTest::addColumn<QVariant>("daysIn");

    // Protocol A has levels 1, 2 and 4 (days 0, 7, 10); B has 1, 2, 3 (days 0, 3, 33). Today is 1405/09/20.
    const QVariant open;
    // The next date is the start date plus the next level's PDays minus the current level's. For
    // A, level 1 to 2 is 7 − 0, so 1405/09/01 + 7 = 1405/09/08. DisIn counts from PInDate to
    // today: 1405/09/01 to 1405/09/20 is 19.
    QTest::newRow("next level") << "A" << 1 << "1405/09/01"
                                << "1405/09/01" << open << "1405/09/08" << QVariant(19);
    // Level 3 of A is missing, so level 2 gets no next date even though level 4 exists: only the
    // current level plus 1 is looked up.
    QTest::newRow("a gap makes level 2 the last") << "A" << 2 << "1405/09/01"
                                                  << "1405/09/08" << open << "" << QVariant(19);
    QTest::newRow("level after the gap") << "A" << 4 << "1405/09/01"
                                         << "1405/09/11" << open << "" << QVariant(19);
    QTest::newRow("level missing from the design") << "A" << 3 << "1405/09/01"
                                                   << "1405/09/10" << open << "" << QVariant(19);
    QTest::newRow("unknown protocol") << "Z" << 1 << "1405/09/01"
                                      << "1405/09/01" << open << "" << QVariant(19);
    // For B, level 2 to 3 is 33 − 3 = 30 days. 1405/06/20 + 11 reaches 06/31, and 19 more gives
    // 07/19. DisIn from 1405/06/17 is 15 + 30 + 30 + 19 = 94.
    QTest::newRow("across the end of a 31-day month") << "B" << 2 << "1405/06/17"
                                                      << "1405/06/20" << open << "1405/07/19" << QVariant(94);
    // Month 12 of 1403 has 30 days, so 12/28 + 3 runs 12/29, 12/30, 01/01. The exit date closes
    // the enrolment, so DisIn counts to it: 2 days to 12/30 plus 5 to 01/05 is 7.
    QTest::newRow("into the new year after a leap year")
        << "B" << 1 << "1403/12/28"
        << "1403/12/28" << QVariant(QStringLiteral("1404/01/05")) << "1404/01/01" << QVariant(7);
    // Month 12 of 1404 has 29 days, so 12/28 + 3 is 01/02, and DisIn is 1 day to 12/29 plus 5 to
    // 01/05, giving 6.
    QTest::newRow("into the new year after a common year")
        << "B" << 1 << "1404/12/28"
        << "1404/12/28" << QVariant(QStringLiteral("1405/01/05")) << "1405/01/02" << QVariant(6);
    // An empty or blank-only exit date counts as open, so DisIn counts to today: 1405/09/15 to
    // 09/20 is 5.
    QTest::newRow("open with an empty exit date")
        << "B" << 1 << "1405/09/15"
        << "1405/09/15" << QVariant(QStringLiteral("")) << "1405/09/18" << QVariant(5);
    QTest::newRow("open with blanks for the exit date")
        << "B" << 1 << "1405/09/15"
        << "1405/09/15" << QVariant(QStringLiteral("  ")) << "1405/09/18" << QVariant(5);
    // Level 3 is B's last, so there is no next date. DisIn runs from 1405/01/01 to the exit
    // 1405/02/10: 31 + 9 = 40.
    QTest::newRow("closed counts to the exit")
        << "B" << 3 << "1405/01/01"
        << "1405/02/03" << QVariant(QStringLiteral("1405/02/10")) << "" << QVariant(40);
    // Without a start date no next date is written, yet DisIn still comes from the entry date.
    // Without an entry date DisIn is NULL, while the next date still follows the start date.
    QTest::newRow("no start date") << "B" << 1 << "1405/09/15"
                                   << "" << open << "" << QVariant(5);
    QTest::newRow("no entry date") << "B" << 1 << ""
                                   << "1405/09/15" << open << "1405/09/18" << QVariant();
    // Whitespace around a start date is ignored. The short form 1405/9/18 plus 30 days of a 30-day
    // month gives 1405/10/18.
    QTest::newRow("a start date between a tab and a line break")
        << "B" << 1 << "1405/09/15"
        << "\t1405/09/15\r\n" << open << "1405/09/18" << QVariant(5);
    QTest::newRow("a start date in the short form")
        << "B" << 2 << "1405/09/15"
        << "1405/9/18" << open << "1405/10/18" << QVariant(5);
    // A next date past year 9999 is left empty rather than failing the run.
    QTest::newRow("a next date beyond the year 9999")
        << "B" << 2 << "1405/09/15"
        << "9999/12/01" << open << "" << QVariant(5);
    // An exit date that is no date makes DisIn NULL but leaves the next date computed from the
    // start.
    QTest::newRow("an exit date that is no date")
        << "B" << 1 << "1405/09/15"
        << "1405/09/15" << QVariant(QStringLiteral("x")) << "1405/09/18" << QVariant();
}

void TestFarm::computeDis()
{
    QFETCH(QString, protocol);
    QFETCH(int, level);
    QFETCH(QString, inDate);
    QFETCH(QString, startDate);
    QFETCH(QVariant, outDate);
    QFETCH(QString, nextDate);
    QFETCH(QVariant, daysIn);

    Farm farm(path(QStringLiteral("dis.db")));
    QString error;
    QVERIFY2(farm.build(10, 1, true, false, &error), qPrintable(error));
    // Design A skips level 3, which the gap rows rely on; B has three levels in a row.
    QVERIFY(farm.exec(QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES "
                                     "('A', 1, 0, 'a1'), ('A', 2, 7, 'a2'), ('A', 4, 10, 'a4'), "
                                     "('B', 1, 0, 'b1'), ('B', 2, 3, 'b2'), ('B', 3, 33, 'b3')")));
    QSqlQuery query(farm.db());
    // NextLvlDate 'old' and DisIn -1 are stored first, so every expected value, including an empty
    // date or NULL, must have been written by computeDis.
    QVERIFY(query.prepare(
        QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, StartCurActDate, "
                       "POutDate, NextLvlDate, DisIn) VALUES (?, '100001', ?, ?, ?, ?, 'old', -1)")));
    for (const QVariant& value :
         {QVariant(protocol), QVariant(level), QVariant(inDate), QVariant(startDate), outDate})
        query.addBindValue(value);
    QVERIFY(query.exec());

    // computeDis takes today as an argument; 1405/09/20 is the day the expected DisIn values count
    // to.
    QVERIFY2(sqliteproc::computeDis(farm.db(), QStringLiteral("1405/09/20"), &error), qPrintable(error));
    QCOMPARE(farm.value(QStringLiteral("SELECT NextLvlDate FROM P_Work")).toString(), nextDate);
    const QVariant dis = farm.value(QStringLiteral("SELECT DisIn FROM P_Work"));
    // NULL is compared apart from the number because toInt would read NULL as 0.
    QCOMPARE(dis.isNull(), daysIn.isNull());
    if (!daysIn.isNull())
        QCOMPARE(dis.toInt(), daysIn.toInt());
    // The work list shows the same.
    QCOMPARE(farm.value(QStringLiteral("SELECT NextLvlDate FROM P_vWork")).toString(), nextDate);
}

void TestFarm::computeDisFollowsToday()
{
    Farm farm(path(QStringLiteral("today.db")));
    QString error;
    QVERIFY2(farm.build(300, 2, true, true, &error), qPrintable(error));
    // Adds 300 generated enrolments with seed 4 on top of those from the sample script.
    QVERIFY2(farm::generateEnrolments(farm.db(), 300, 4, &error), qPrintable(error));
    const QString isOpen = QStringLiteral("(POutDate IS NULL OR trim(POutDate) = '')");
    const QString dueDates = QStringLiteral("SELECT ProID, NextLvlDate FROM P_Work ORDER BY ProID");
    const QString closed =
        QStringLiteral("SELECT ProID, DisIn FROM P_Work WHERE NOT %1 ORDER BY ProID").arg(isOpen);
    const QString all = QStringLiteral("SELECT ProID, NextLvlDate, DisIn FROM P_Work ORDER BY ProID");
    // The first run fills every figure. Over 50 open and over 50 closed enrolments make the later
    // comparisons meaningful.
    QVERIFY2(sqliteproc::computeDis(farm.db(), QStringLiteral("1405/09/20"), &error), qPrintable(error));
    const QStringList before = farm.rows(all);
    const QStringList dueBefore = farm.rows(dueDates);
    const QStringList closedBefore = farm.rows(closed);
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM P_Work WHERE ") + isOpen).toInt() > 50);
    QVERIFY(closedBefore.size() > 50);

    // A second run for the same day must change nothing.
    QVERIFY2(sqliteproc::computeDis(farm.db(), QStringLiteral("1405/09/20"), &error), qPrintable(error));
    QCOMPARE(farm.rows(all), before);

    // A later day moves the open enrolments' days in treatment only.
    QVERIFY2(sqliteproc::computeDis(farm.db(), QStringLiteral("1405/10/05"), &error), qPrintable(error));
    // IS NOT treats NULL as a value, so an open row with a NULL DisIn where the day count is not
    // NULL also counts as a mismatch.
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_Work WHERE %1 AND DisIn IS NOT "
                                       "solar_days_between(PInDate, '1405/10/05')")
                            .arg(isOpen))
                 .toInt(),
             0);
    // Closed rows count to their exit date, and due dates come only from the design and start
    // dates, so neither may move with today.
    QCOMPARE(farm.rows(closed), closedBefore);
    QCOMPARE(farm.rows(dueDates), dueBefore);
}

void TestFarm::computeDisAfterAChange_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("today");
    // Each change, made behind the tool's back, moves some due date or day count.
    QTest::newRow("a level's days in the design")
        << QStringList{QStringLiteral("UPDATE P_ProtocolDesign SET PDays = PDays + 3 WHERE PLevel = 2")}
        << "1405/09/20";
    QTest::newRow("a level removed from the design")
        << QStringList{QStringLiteral("DELETE FROM P_ProtocolDesign WHERE PLevel = 3")} << "1405/09/20";
    QTest::newRow("a level added to the design")
        << QStringList{QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) SELECT ProName, "
                                      "MAX(PLevel) + 1, MAX(PDays) + 4, 'x' FROM P_ProtocolDesign GROUP BY ProName")}
        << "1405/09/20";
    QTest::newRow("start dates and levels of some enrolments")
        << QStringList{QStringLiteral("UPDATE P_Work SET StartCurActDate = '1405/09/01' WHERE ProID % 7 = 0"),
                       QStringLiteral("UPDATE P_Work SET PCurLevel = PCurLevel + 1 WHERE ProID % 11 = 0")}
        << "1405/09/20";
    // Closes every fifth enrolment, reopens the lowest closed one through the view with a new
    // entry date, and inserts an open enrolment for serial 100001 in the protocol of the first
    // design row returned.
    QTest::newRow("enrolments closed, one reopened, one added, through the view")
        << QStringList{QStringLiteral("UPDATE P_Work SET POutDate = '1405/09/19' WHERE ProID % 5 = 0"),
                       QStringLiteral("UPDATE P_vWork SET POutDate = NULL, PInDate = '1405/08/01' WHERE ProID IN "
                                      "(SELECT MIN(ProID) FROM P_Work WHERE POutDate <> '')"),
                       QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, StartCurActDate, "
                                      "POutDate) SELECT ProName, '100001', 1, '1405/09/02', '1405/09/02', '' FROM "
                                      "P_ProtocolDesign LIMIT 1")}
        << "1405/09/20";
    // Also moves today to 1405/09/23, so the DisIn of open rows changes along with the edited
    // rows.
    QTest::newRow("a new day and a changed enrolment")
        << QStringList{QStringLiteral("UPDATE P_Work SET StartCurActDate = '1405/09/01' WHERE ProID % 7 = 0")}
        << "1405/09/23";
}

// The run after a change computes what a run over every enrolment computes.
void TestFarm::computeDisAfterAChange()
{
    QFETCH(QStringList, change);
    QFETCH(QString, today);
    Farm farm(path(QStringLiteral("change.db")));
    QString error;
    QVERIFY2(farm.build(300, 2, true, true, &error), qPrintable(error));
    QVERIFY2(farm::generateEnrolments(farm.db(), 300, 4, &error), qPrintable(error));
    // After the full first run P_ComputeDirty must be empty; the same check after the change shows
    // that run leaves it empty too.
    QVERIFY2(sqliteproc::computeDis(farm.db(), QStringLiteral("1405/09/20"), &error), qPrintable(error));
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_ComputeDirty")).toInt(), 0);
    const QString figures = QStringLiteral("SELECT ProID, NextLvlDate, DisIn FROM P_Work ORDER BY ProID");
    const QStringList before = farm.rows(figures);

    for (const QString& statement : change)
        QVERIFY(farm.exec(statement));
    QVERIFY2(sqliteproc::computeDis(farm.db(), today, &error), qPrintable(error));
    const QStringList after = farm.rows(figures);
    // Requiring a difference ensures each change really moved a figure, so the full-recompute
    // comparisons below are not trivially equal.
    QVERIFY(after != before);
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_ComputeDirty")).toInt(), 0);
    // P_ComputeState keeps the day passed to the last run.
    QCOMPARE(farm.value(QStringLiteral("SELECT Today FROM P_ComputeState")).toString(), today);

    // Forgetting the last run makes the next one compute every enrolment: nothing moves.
    QVERIFY(farm.exec(QStringLiteral("DELETE FROM P_ComputeState")));
    QVERIFY2(sqliteproc::computeDis(farm.db(), today, &error), qPrintable(error));
    QCOMPARE(farm.rows(figures), after);

    // A farm set up without the records computes every enrolment every time.
    for (const QString& statement : {QStringLiteral("DROP TABLE P_ComputeState"),
                                     QStringLiteral("DROP TRIGGER P_Work_Changed"),
                                     QStringLiteral("UPDATE P_Work SET NextLvlDate = 'old', DisIn = -1")})
        QVERIFY(farm.exec(statement));
    QVERIFY2(sqliteproc::computeDis(farm.db(), today, &error), qPrintable(error));
    QCOMPARE(farm.rows(figures), after);
}

void TestFarm::solarFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("result");
    const QVariant null;
    // 1405/06/31 is a valid last day; adding 1 crosses into month 7.
    QTest::newRow("add across a month end")
        << "solar_add_days('1405/06/31', 1)" << QVariant(QStringLiteral("1405/07/01"));
    QTest::newRow("add backwards over a year")
        << "solar_add_days('1405/01/01', -1)" << QVariant(QStringLiteral("1404/12/29"));
    // Day 31 is accepted in any month and counts on past the month's end: month 7 has 30 days, so
    // 07/31 gives 08/01, and in 29-day month 12 of 1404, 12/31 gives 1405/01/02. Day 32 is
    // refused.
    QTest::newRow("a day beyond the month counts on")
        << "solar_add_days('1405/07/31', 0)" << QVariant(QStringLiteral("1405/08/01"));
    // Day counts given as text are converted; non-numeric or NULL counts give NULL, as does month
    // 13 or a NULL date.
    QTest::newRow("days as text") << "solar_add_days('1405/09/20', '10')"
                                  << QVariant(QStringLiteral("1405/09/30"));
    QTest::newRow("days that are no number") << "solar_add_days('1405/09/20', 'x')" << null;
    QTest::newRow("NULL days") << "solar_add_days('1405/09/20', NULL)" << null;
    QTest::newRow("no date") << "solar_add_days('1405/13/01', 1)" << null;
    QTest::newRow("NULL date") << "solar_add_days(NULL, 1)" << null;
    // Between counts from the first argument to the second: 1404/12/29 is the last day of a common
    // year, so 1405/01/02 is 2 days later, and reversed arguments give -2.
    QTest::newRow("between across a year end")
        << "solar_days_between('1404/12/29', '1405/01/02')" << QVariant(2);
    QTest::newRow("between backwards") << "solar_days_between('1405/01/02', '1404/12/29')" << QVariant(-2);
    QTest::newRow("between with NULL") << "solar_days_between(NULL, '1405/01/02')" << null;
    QTest::newRow("between with no date") << "solar_days_between('1405/01/02', '')" << null;
    // How a date text is read, as the server's P_SolarDay reads it.
    QTest::newRow("short form") << "solar_add_days('1405/9/1', 0)" << QVariant(QStringLiteral("1405/09/01"));
    // A one-digit year 5 is read as 1305.
    QTest::newRow("year completed from 1300")
        << "solar_add_days('5/1/1', 0)" << QVariant(QStringLiteral("1305/01/01"));
    QTest::newRow("blanks, tabs and line breaks around")
        << "solar_add_days(' ' || char(9) || '1405/09/20' || char(13, 10), 1)"
        << QVariant(QStringLiteral("1405/09/21"));
    // Inner blanks, an extra slash, an empty part, and Persian or superscript digits are refused.
    // Only ASCII digits between single slashes are read, and whitespace is trimmed only at the
    // ends.
    QTest::newRow("a blank inside") << "solar_add_days('1405/ 09/20', 0)" << null;
    QTest::newRow("three slashes") << "solar_add_days('1405/09/20/', 0)" << null;
    QTest::newRow("an empty part") << "solar_add_days('1405//20', 0)" << null;
    QTest::newRow("Persian digits") << "solar_add_days('۱۴۰۵/۰۹/۲۰', 0)" << null;
    QTest::newRow("superscript digit") << "solar_add_days('1405/09/2²', 0)" << null;
    // Leading zeros are accepted up to nine digits in a part; ten digits give NULL.
    QTest::newRow("nine digits in a part")
        << "solar_add_days('1405/000000009/20', 0)" << QVariant(QStringLiteral("1405/09/20"));
    QTest::newRow("ten digits in a part") << "solar_add_days('1405/0000000009/20', 0)" << null;
    QTest::newRow("day 32") << "solar_add_days('1405/01/32', 0)" << null;
    // 1403 is a leap year, so 12/30 is its own day; in the common year 1404 the 30th counts on to
    // 1405/01/01.
    QTest::newRow("the 30th of the last month of a leap year")
        << "solar_add_days('1403/12/30', 0)" << QVariant(QStringLiteral("1403/12/30"));
    QTest::newRow("the 30th of the last month of a common year")
        << "solar_add_days('1404/12/30', 0)" << QVariant(QStringLiteral("1405/01/01"));
    QTest::newRow("the 31st of the last month")
        << "solar_add_days('1404/12/31', 0)" << QVariant(QStringLiteral("1405/01/02"));
    // Years 1 to 9999 only.
    QTest::newRow("year 0") << "solar_add_days('0000/01/01', 0)" << null;
    QTest::newRow("before the year 1") << "solar_add_days('0001/01/01', -1)" << null;
    QTest::newRow("year of five digits") << "solar_add_days('10000/01/01', 0)" << null;
    QTest::newRow("beyond the year 9999") << "solar_add_days('9999/12/01', 40)" << null;
    QTest::newRow("between with a year 0") << "solar_days_between('0000/01/01', '1405/01/02')" << null;
    // solar_today reads the clock pinned in initTestCase.
    QTest::newRow("today from the program clock")
        << "solar_today()" << QVariant(QStringLiteral("1405/09/20"));
}

void TestFarm::solarFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, result);
    Farm farm(path(QStringLiteral("functions.db")));
    QString error;
    // Only the solar functions are registered; a bare SELECT needs no suite objects.
    QVERIFY2(sqliteproc::registerSolarFunctions(farm.db(), &error), qPrintable(error));
    const QVariant value = farm.value(QStringLiteral("SELECT ") + expression);
    QCOMPARE(value.isNull(), result.isNull());
    if (!result.isNull())
        QCOMPARE(value.toString(), result.toString());
}

// The server's arithmetic, evaluated on SQLite, against Qt's Jalali calendar: every day of the
// years 1390 to 1420, the first and the last day of every year from 1 to 9999, and every 97th
// day between.
void TestFarm::solarArithmeticFollowsTheCalendar()
{
    // dayOf pads the year to four digits and hands the text to solar::dayNumber, taking value() on
    // the assumption that every such date parses.
    const auto dayOf = [](int year, const char* monthDay) {
        return solar::dayNumber(QString::number(year).rightJustified(4, u'0') + QLatin1String(monthDay)).value();
    };
    // The year's length comes from Qt's Jalali calendar, so the server arithmetic is checked
    // against Qt's own leap-year rule.
    const auto lastDayOf = [&](int year) {
        return dayOf(year, "/01/01") + QCalendar(QCalendar::System::Jalali).daysInYear(year) - 1;
    };
    const qint64 first = dayOf(1, "/01/01");
    // A set drops days collected twice, such as the first days of 1390 to 1420, which two loops
    // add.
    QSet<qint64> days;
    for (qint64 day = dayOf(1390, "/01/01"); day < dayOf(1421, "/01/01"); ++day)
        days << day;
    for (int year = 1; year <= 9999; ++year)
        days << dayOf(year, "/01/01") << lastDayOf(year);
    for (qint64 day = first; day <= lastDayOf(9999); day += 97)
        days << day;

    Farm farm(path(QStringLiteral("calendar.db")));
    QString error;
    QVERIFY2(sqliteproc::registerSolarFunctions(farm.db(), &error), qPrintable(error));
    QVERIFY(farm.exec(QStringLiteral("CREATE TABLE Days (N INTEGER, Solar TEXT)")));
    // All the inserts run in one transaction.
    QVERIFY(farm.db().transaction());
    QSqlQuery insert(farm.db());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO Days (N, Solar) VALUES (?, ?)")));
    // N is stored relative to 0001/01/01, so solar_add_days('0001/01/01', N) must reproduce Solar,
    // and solar_days_between must give N back.
    for (const qint64 day : std::as_const(days)) {
        insert.addBindValue(day - first);
        insert.addBindValue(solar::fromDayNumber(day));
        QVERIFY(insert.exec());
    }
    QVERIFY(farm.db().commit());

    // IS NOT also flags NULL results, and LIMIT 5 keeps a failure's printed list short; an empty
    // list means every day matched.
    const QString wrong = QStringLiteral("SELECT N, Solar FROM Days WHERE %1 LIMIT 5");
    QCOMPARE(farm.rows(wrong.arg(QLatin1String("solar_add_days('0001/01/01', N) IS NOT Solar"))), QStringList());
    QCOMPARE(farm.rows(wrong.arg(QLatin1String("solar_days_between('0001/01/01', Solar) IS NOT N"))),
             QStringList());
}

void TestFarm::demoProtocolsAreConsistent()
{
    Farm farm(path(QStringLiteral("demo.db")));
    QString error;
    QVERIFY2(farm.build(400, 1, true, true, &error), qPrintable(error));

    // Levels run from 1 without a gap and the last one is the end.
    const QStringList protocols =
        farm.rows(QStringLiteral("SELECT DisTinct ProName From [P_ProtocolDesign]"));
    // At least two protocols must come from the sample script.
    QVERIFY(protocols.size() >= 2);
    for (const QString& name : protocols) {
        const QString where = QStringLiteral(" FROM P_ProtocolDesign WHERE ProName = ") + quoted(name);
        // min(PLevel) and max − count + 1 are both 1 only when levels run 1..n without gaps, given
        // the per-protocol uniqueness shown in levelNumbersAreUnique. Levels 1, 2, 3 give "1-1",
        // while 1, 2, 4 give "1-2".
        QCOMPARE(
            farm.value(QStringLiteral("SELECT min(PLevel) || '-' || (max(PLevel) - count(*) + 1)") + where)
                .toString(),
            QStringLiteral("1-1"));
        // The highest level's action must be kEnd, and kEnd may appear only once in the protocol.
        QCOMPARE(farm.value(QStringLiteral("SELECT PAct") + where +
                            QStringLiteral(" ORDER BY PLevel DESC LIMIT 1"))
                     .toString(),
                 kEnd);
        QCOMPARE(farm.value(QStringLiteral("SELECT count(*)") + where + QStringLiteral(" AND PAct = ") +
                            quoted(kEnd))
                     .toInt(),
                 1);
    }

    // Enrolments of known cows, at most one open each, with actions from the design.
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM P_Work")).toInt() >= 24);
    // Some sample enrolments are closed, and every enrolment's serial finds a body through the
    // view.
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM P_Work WHERE POutDate <> ''")).toInt() > 0);
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_vWork WHERE Body IS NULL")).toInt(), 0);
    // No serial may have two open enrolments.
    QVERIFY(farm.rows(QStringLiteral("SELECT Serial FROM P_Work WHERE POutDate = '' OR POutDate IS NULL "
                                     "GROUP BY Serial HAVING count(*) > 1"))
                .isEmpty());
    // Each enrolment must match its design. The last action is its level's action, and the next
    // action is the following level's, or '' at the end. Dates run entry ≤ start ≤ today, and a
    // closed one needs an exit not before its start and a reason. Matches equal to all rows means
    // none fails.
    QCOMPARE(
        farm
            .value(QStringLiteral(
                "SELECT count(*) FROM P_Work w JOIN P_ProtocolDesign d ON d.ProName = w.ProName AND "
                "d.PLevel = w.PCurLevel LEFT JOIN P_ProtocolDesign n ON n.ProName = w.ProName AND "
                "n.PLevel = w.PCurLevel + 1 WHERE w.PLastAct = d.PAct AND w.PNextAct = COALESCE(n.PAct, '') "
                "AND w.PInDate <= w.StartCurActDate AND w.StartCurActDate <= '1405/09/20' "
                "AND (w.POutDate = '' OR (w.POutDate >= w.StartCurActDate AND w.POutResone <> ''))"))
            .toInt(),
        farm.value(QStringLiteral("SELECT count(*) FROM P_Work")).toInt());
    // Open enrolments belong only to present females, using the same Existcode and Sex LIKE tests
    // as the suggested-entry query.
    QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_Work w JOIN Main m ON m.Serial = w.Serial "
                                       "WHERE w.POutDate = '' AND (m.Existcode >= 2 OR m.Sex NOT LIKE '%") +
                        kFemale + QStringLiteral("%')"))
                 .toInt(),
             0);

    // The script's own due dates are those the tool computes.
    const QString figures = QStringLiteral("SELECT ProID, NextLvlDate, DisIn FROM P_Work ORDER BY ProID");
    // The sample script stores its own NextLvlDate and DisIn. With more than ten due dates filled,
    // computeDis for the pinned day must leave every figure unchanged.
    const QStringList scripted = farm.rows(figures);
    QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM P_Work WHERE NextLvlDate <> ''")).toInt() > 10);
    QVERIFY2(sqliteproc::computeDis(farm.db(), QStringLiteral("1405/09/20"), &error), qPrintable(error));
    QCOMPARE(farm.rows(figures), scripted);
}

void TestFarm::generatedEnrolments()
{
    QList<QStringList> dumps;
    for (int i = 0; i < 2; ++i) {
        Farm farm(path(QStringLiteral("enrol-%1.db").arg(i)));
        QString error;
        QVERIFY2(farm.build(300, 9, true, true, &error), qPrintable(error));
        // The sample script's count is the base, so exactly 1000 generated rows must be added on
        // top.
        const int demo = farm.value(QStringLiteral("SELECT count(*) FROM P_Work")).toInt();
        QVERIFY2(farm::generateEnrolments(farm.db(), 1000, 11, &error), qPrintable(error));
        QCOMPARE(farm.value(QStringLiteral("SELECT count(*) FROM P_Work")).toInt(), demo + 1000);
        const QString isOpen = QStringLiteral("(POutDate IS NULL OR POutDate = '')");
        QVERIFY(farm.value(QStringLiteral("SELECT count(*) FROM P_Work WHERE ") + isOpen).toInt() > 100);
        QVERIFY(
            farm.rows(QStringLiteral("SELECT Serial FROM P_Work WHERE %1 GROUP BY Serial HAVING count(*) > 1")
                          .arg(isOpen))
                .isEmpty());
        // The same design check as in demoProtocolsAreConsistent, with the exit date also not
        // after 1405/09/20, counted over sample and generated rows together.
        QCOMPARE(
            farm.value(
                    QStringLiteral(
                        "SELECT count(*) FROM P_Work w JOIN P_ProtocolDesign d ON d.ProName = w.ProName AND "
                        "d.PLevel = w.PCurLevel LEFT JOIN P_ProtocolDesign n ON n.ProName = w.ProName AND "
                        "n.PLevel = w.PCurLevel + 1 WHERE w.PLastAct = d.PAct "
                        "AND w.PNextAct = COALESCE(n.PAct, '') AND w.PInDate <= w.StartCurActDate "
                        "AND w.StartCurActDate <= '1405/09/20' AND (%1 OR (w.POutDate >= w.StartCurActDate "
                        "AND w.POutDate <= '1405/09/20' AND w.POutResone <> ''))")
                        .arg(isOpen))
                .toInt(),
            demo + 1000);
        // Two fresh farms from the same seeds must give the same P_Work dump, row for row.
        dumps.append(farm.rows(QStringLiteral("SELECT * FROM P_Work ORDER BY ProID")));
    }
    QCOMPARE(dumps.at(0), dumps.at(1));
}

void TestFarm::scriptInCodePage1256_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");
    // The text with Arabic Yeh and Kaf is written. The same text with U+06A9 and U+06CC instead
    // makes writeScriptCp1256 return false.
    QTest::newRow("Arabic Yeh and Kaf") << QStringLiteral("SELECT 'دكتر علي'\nGO\n") << true;
    const QString keheh(QChar(0x06A9));
    const QString farsiYeh(QChar(0x06CC));
    QTest::newRow("Persian look-alike letters")
        << QStringLiteral("SELECT 'د") + keheh + QStringLiteral("تر عل") + farsiYeh +
               QStringLiteral("'\nGO\n")
        << false;
}

void TestFarm::scriptInCodePage1256()
{
    QFETCH(QString, text);
    QFETCH(bool, written);
    const QString source = path(QStringLiteral("source.sql"));
    const QString target = path(QStringLiteral("ProSetup.Cmd"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The source is written as UTF-8, the form that readUtf8Lines reads the real scripts in.
    file.write(text.toUtf8());
    file.close();

    QString error;
    // On refusal no target file may exist. On success its bytes are the text encoded by
    // textfile::encode, with every \n widened to \r\n.
    QCOMPARE(farm::writeScriptCp1256(source, target, &error), written);
    QCOMPARE(QFile::exists(target), written);
    if (written) {
        QFile result(target);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), textfile::encode(text).replace("\n", "\r\n"));
    }
}

// Runs the fixture without a GUI application object; the moc include supplies the meta-object code
// for TestFarm's slots.
QTEST_GUILESS_MAIN(TestFarm)
#include "tst_farm.moc"

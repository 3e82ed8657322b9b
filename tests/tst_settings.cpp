/*
 * Tests TTools' settings store and comment-group recording on a fresh demo farm with five cows and
 * no demo protocols. init gives every test its own farm folder and Program, and cleanup drops
 * both, so rows written by one test never reach the next. Rows are seeded and inspected with raw
 * SQL on the program's own connection. The calls under test are ReadInformation, WriteInformation
 * and Cow_FillWithFirstComments. Each test also checks the recorded dialogs, which init clears
 * once the program has started.
 */
#include "app/Program.h"
#include "data/DataUnit.h"
#include "ui/Dialogs.h"
#include "ui/ToolsUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
// Captions of two comment groups on the demo farm; kVets has five active comments there, as
// firstRecordingOfGroups checks.
const QString kVets = QStringLiteral("دكتر");
const QString kReasons = QStringLiteral("علت خروج پروتكل");
// What ReadInformation returns when no row matches both the group and the key exactly.
const QString kNoAnswer = QStringLiteral("NOTANSWER");
} // namespace

// The suite's settings and comment lists through the services, on the demo herd's farm (whose
// settings table starts empty), reached under the suite's owner-qualified name.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void read_data();
    void read();
    void write();
    void firstRecordingOfGroups();
    void counterThatIsNoNumber();

private:
    TTools* tools() const { return m_program->tools(); }
    // The program's own connection, so raw SQL sees the same farm file the services write to.
    QSqlDatabase db() const { return m_program->dm()->OstreloPasturaCon(); }
    // Runs one statement on the program's connection and returns whether it succeeded; the tests
    // seed and alter Info with it.
    bool exec(const QString& statement) const;
    // Every row of Info as "group|key|value|description", in the table's order.
    QStringList info() const;
    // Only rows with IsActive = 1, in insertion order, so the result is what a filled comment list
    // should hold.
    QStringList activeComments(const QString& caption) const;

    // Rebuilt in init for every test and destroyed after the program in cleanup.
    std::unique_ptr<testsupport::FarmFolder> m_farm;
    std::unique_ptr<Program> m_program;
};

void TestSettings::initTestCase() { testsupport::initGuiTest(); }

void TestSettings::init()
{
    // Clears session state left by the previous test before a new farm is built.
    testsupport::resetSession();
    testsupport::FarmOptions options;
    options.cows = 5;
    options.demoProtocols = false;
    // A folder that fails to build stops the test here with the fixture's reason, rather than
    // later on a missing table.
    m_farm = std::make_unique<testsupport::FarmFolder>(options);
    QVERIFY2(m_farm->isValid(), qPrintable(m_farm->error()));
    m_program = std::make_unique<Program>();
    QVERIFY(m_program->dm()->isOpen());
    // Boxes shown while the program started are dropped, so each test's dialog checks count only
    // its own boxes.
    Dialogs::clearShown();
}

void TestSettings::cleanup()
{
    // The program goes first, so its connection to the farm file is closed before the folder
    // object is destroyed.
    m_program.reset();
    m_farm.reset();
}

bool TestSettings::exec(const QString& statement) const
{
    QSqlQuery query(db());
    return query.exec(statement);
}

QStringList TestSettings::info() const
{
    QStringList rows;
    QSqlQuery query(db());
    // COALESCE turns a null description into the text <null>, so a missing description and an
    // empty one compare differently; rowid order follows the order rows were added, since no test
    // deletes any.
    query.exec(QStringLiteral("SELECT GroupSec, KeyName, KeyValue, COALESCE(Discription, '<null>') FROM Info "
                              "ORDER BY rowid"));
    while (query.next())
        rows.append(QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                query.value(3).toString()}
                        .join(u'|'));
    return rows;
}

QStringList TestSettings::activeComments(const QString& caption) const
{
    QStringList comments;
    QSqlQuery query(db());
    query.prepare(QStringLiteral("SELECT Comment FROM FrComments WHERE GroupSec = ? AND IsActive = 1 ORDER BY rowid"));
    query.addBindValue(caption);
    query.exec();
    while (query.next())
        comments.append(query.value(0).toString());
    return comments;
}

void TestSettings::read_data()
{
    // Rows: an empty or blank group reads as DEFAULT, group and key must match case exactly, and
    // any miss gives NOTANSWER.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("group and key") << "DEFAULT"
                                   << "Farm" << "north";
    QTest::newRow("empty group is the default one") << ""
                                                    << "Farm" << "north";
    QTest::newRow("blank group is the default one") << "   "
                                                    << "Farm" << "north";
    QTest::newRow("another group") << "Print"
                                   << "Farm" << "south";
    QTest::newRow("group in another case") << "default"
                                           << "Farm" << "NOTANSWER";
    QTest::newRow("key in another case") << "DEFAULT"
                                         << "farm" << "NOTANSWER";
    QTest::newRow("missing key") << "DEFAULT"
                                 << "Missing" << "NOTANSWER";
    // The key holding a quote is found as stored; in the seed below, the doubled quote in SQL
    // stands for that one quote.
    QTest::newRow("key with a quote") << "DEFAULT"
                                      << "it's" << "quoted";
}

void TestSettings::read()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Farm appears in DEFAULT and in Print with different values, so the group alone decides which
    // value is read.
    QVERIFY(exec(QStringLiteral("INSERT INTO Info (GroupSec, KeyName, KeyValue) VALUES ('DEFAULT', 'Farm', 'north'), "
                                "('Print', 'Farm', 'south'), ('DEFAULT', 'it''s', 'quoted')")));
    // Reading must change no row and show no box; the snapshot is compared after the call.
    const QStringList before = info();
    QCOMPARE(tools()->ReadInformation(group, key), value);
    QCOMPARE(info(), before);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestSettings::write()
{
    // One existing row whose description must survive the update below.
    QVERIFY(exec(QStringLiteral(
        "INSERT INTO Info (GroupSec, KeyName, KeyValue, Discription) VALUES ('DEFAULT', 'Farm', 'north', 'kept')")));
    // An existing setting: only its value changes, also when a description is given.
    QVERIFY(tools()->WriteInformation(QString(), QStringLiteral("Farm"), QStringLiteral("east"),
                                      QStringLiteral("ignored")));
    // Missing settings are added, with a description only when there is one.
    QVERIFY(tools()->WriteInformation(QStringLiteral("Print"), QStringLiteral("Copies"), QStringLiteral("2"),
                                      QString()));
    // A blank group is stored as DEFAULT, as the third expected row shows.
    QVERIFY(tools()->WriteInformation(QStringLiteral(" "), QStringLiteral("Paper"), QStringLiteral("A4"),
                                      QStringLiteral("size")));
    // Texts with quotes and Persian letters are stored as given.
    QVERIFY(tools()->WriteInformation(QStringLiteral("Print"), QStringLiteral("x'); DELETE FROM Info; --"),
                                      kVets, QString()));
    // Expected table: Farm keeps its row and its description 'kept' with the new value, the three
    // new settings follow in the order written, rows written without a description hold <null>,
    // and the key with a quote and SQL text left every other row in place.
    QCOMPARE(info(), (QStringList{QStringLiteral("DEFAULT|Farm|east|kept"), QStringLiteral("Print|Copies|2|<null>"),
                                  QStringLiteral("DEFAULT|Paper|A4|size"),
                                  QStringLiteral("Print|x'); DELETE FROM Info; --|") + kVets +
                                      QStringLiteral("|<null>")}));
    // The new row reads back through the service.
    QCOMPARE(tools()->ReadInformation(QStringLiteral("Print"), QStringLiteral("Copies")), QStringLiteral("2"));
}

void TestSettings::firstRecordingOfGroups()
{
    // The demo farm's settings table starts empty, so no group counter exists yet.
    QVERIFY(info().isEmpty());
    // A stale entry shows that the call replaces the list's contents instead of appending to them.
    QStringList list{QStringLiteral("left over")};
    QVERIFY(tools()->Cow_FillWithFirstComments(kVets, list));
    QCOMPARE(list, activeComments(kVets));
    QCOMPARE(list.size(), 5);
    // With no counter, the first group is numbered 21 and the counter is stored as 21, the last
    // number used; neither row has a description.
    const QStringList afterVets{QStringLiteral("DEFAULT|NextGroupNumber|21|<null>"),
                                QStringLiteral("FrGroups|Group21|") + kVets + QStringLiteral("|<null>")};
    QCOMPARE(info(), afterVets);

    // The same caption again records nothing.
    QVERIFY(tools()->Cow_FillWithFirstComments(kVets, list));
    QCOMPARE(info(), afterVets);
    QCOMPARE(list.size(), 5);

    // The reasons' list ends with a blank comment, listed as "-".
    QVERIFY(tools()->Cow_FillWithFirstComments(kReasons, list));
    // The sizes match, so the blank comment is shown as '-' in place, not added as an extra entry.
    QCOMPARE(list.size(), activeComments(kReasons).size());
    QCOMPARE(list.last(), QStringLiteral("-"));
    QCOMPARE(list.first(), activeComments(kReasons).first());
    // Each new caption takes the counter plus one, 21 + 1 = 22, and the counter is updated to it.
    QCOMPARE(tools()->ReadInformation(QStringLiteral("FrGroups"), QStringLiteral("Group22")), kReasons);
    QCOMPARE(tools()->ReadInformation(QString(), QStringLiteral("NextGroupNumber")), QStringLiteral("22"));

    // A caption with no comments: recorded, and an empty list.
    const QString unknown = QStringLiteral("it's new");
    QVERIFY(tools()->Cow_FillWithFirstComments(unknown, list));
    QVERIFY(list.isEmpty());
    // The third group takes 23; the quote in its caption is stored as given.
    QCOMPARE(tools()->ReadInformation(QStringLiteral("FrGroups"), QStringLiteral("Group23")), unknown);
    QCOMPARE(info().size(), 4); // the counter and three groups
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestSettings::counterThatIsNoNumber()
{
    // Even after its blanks are removed, '2 1x' becomes '21x', which is not a number.
    QVERIFY(exec(QStringLiteral(
        "INSERT INTO Info (GroupSec, KeyName, KeyValue) VALUES ('DEFAULT', 'NextGroupNumber', '2 1x')")));
    const QStringList before = info();
    QStringList list{QStringLiteral("left over")};
    // The call fails, empties the list, writes nothing and shows exactly one error box quoting the
    // stored value.
    QVERIFY(!tools()->Cow_FillWithFirstComments(kVets, list));
    QVERIFY(list.isEmpty());
    QCOMPARE(info(), before);
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
    QVERIFY(Dialogs::shown().first().text.contains(QStringLiteral("'2 1x'")));

    // Blanks inside a number are removed before it is read.
    QVERIFY(exec(QStringLiteral("UPDATE Info SET KeyValue = ' 3 0 ' WHERE KeyName = 'NextGroupNumber'")));
    QVERIFY(tools()->Cow_FillWithFirstComments(kVets, list));
    // ' 3 0 ' reads as 30, so kVets is recorded as group 31 and the counter becomes 31.
    QCOMPARE(tools()->ReadInformation(QStringLiteral("FrGroups"), QStringLiteral("Group31")), kVets);
    QCOMPARE(tools()->ReadInformation(QString(), QStringLiteral("NextGroupNumber")), QStringLiteral("31"));
}

// QTEST_MAIN creates the application object that the program's dialogs and forms need.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"

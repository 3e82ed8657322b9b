/*
 * Exercises the Enrolments unit and the read-only WorkListModel on a freshly built SQLite farm,
 * rebuilt before every test run, data rows included. init fills the farm through
 * prepareEnrolmentFarm and opens a Program on it; the tests then reach the unit, the list and the
 * connection through the program's data unit, and read results back with direct SELECTs through
 * column. Cows are addressed by index into the serials and bodies the fixture returns, and every
 * change is made by ProID. A second connection named enrolments-other changes the farm behind the
 * unit's back or opens it differently, and cleanup removes it after the program and farm are gone.
 */
#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "data/SqliteProcedures.h"
#include "data/WorkListModel.h"
#include "services/Paths.h"
#include "services/TextFile.h"
#include "tests/EnrolmentFarm.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QtTest>

#include <memory>
#include <type_traits>

// The enrolment unit and the work list on a real SQLite farm: every change goes through one call
// keyed by ProID, is checked against the database as it is, is written whole or not at all, and
// leaves the list showing the database, never rows read before the change.
class TestEnrolments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listCannotBeWritten();
    void advance_data();
    void advance();
    void takeOut();
    void dateRules_data();
    void dateRules();
    void changedSinceSeen_data();
    void changedSinceSeen();
    void enter_data();
    void enter();
    void checkCow_data();
    void checkCow();
    void levelAction_data();
    void levelAction();
    void changeAfterFilteredChangeReachesItsCow();
    void rowsReadBeforeAChangeAreDropped();
    void runRecomputesOnce();
    void failureWritesNothing_data();
    void failureWritesNothing();

private:
    // Builds the farm and the program and returns false on the first step that fails, which init
    // turns into a failed check.
    bool start();
    Enrolments* enrolments() const { return m_program->dm()->TP_Work(); }
    WorkListModel* list() const { return m_program->dm()->TP_VWork(); }
    QSqlDatabase db() const { return m_program->dm()->OstreloPasturaCon(); }
    // One enrolment's column, read straight from the table.
    QVariant column(qint64 proId, const QString& name) const;
    // Gives 0 when the cow has no open enrolment, since toLongLong turns the null result into 0.
    qint64 openKeyOf(int cow) const;

    std::unique_ptr<testsupport::FarmFolder> m_farm;
    std::unique_ptr<Program> m_program;
    // Serial and body of each fixture cow, indexed alike, as prepareEnrolmentFarm reports them.
    QStringList m_serials;
    QStringList m_bodies;
};

namespace {
// The enrolment farm's four-level protocol.
const QString kProtocol = QStringLiteral("T");
} // namespace

void TestEnrolments::initTestCase()
{
    testsupport::initGuiTest();
    // A fixed today keeps every value derived from the clock the same on each run.
    appclock::setToday(QDate(2026, 12, 11));
}

void TestEnrolments::init()
{
    testsupport::resetSession();
    // A farm that cannot be built fails the test before its body runs.
    QVERIFY(start());
}

void TestEnrolments::cleanup()
{
    // The check on leftover dialogs comes last, so the program, farm and second connection are
    // released even when it fails.
    const bool leftover = testsupport::closeLeftoverModals();
    // The program goes before the farm folder whose file it has open.
    m_program.reset();
    m_farm.reset();
    // Removed only after the test's own handles on this connection have gone out of scope with the
    // test function.
    QSqlDatabase::removeDatabase(QStringLiteral("enrolments-other"));
    QVERIFY(!leftover);
}

bool TestEnrolments::start()
{
    testsupport::FarmOptions options;
    // No demo protocols, so only what prepareEnrolmentFarm adds is there to find.
    options.demoProtocols = false;
    m_farm = std::make_unique<testsupport::FarmFolder>(options);
    if (!m_farm->isValid())
        return false;
    testsupport::EnrolmentFarm farm;
    QString error;
    // On failure the reason is printed, since init sees only false.
    if (!testsupport::prepareEnrolmentFarm(m_farm->farmFile(), &farm, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    m_serials = farm.serials;
    m_bodies = farm.bodies;
    // Created after the farm is written, so it opens with the prepared data in place.
    m_program = std::make_unique<Program>();
    return m_program->dm()->isOpen();
}

QVariant TestEnrolments::column(qint64 proId, const QString& name) const
{
    QSqlQuery query(db());
    // The column name is pasted into the statement, so only fixed names from the tests are passed.
    query.exec(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM P_Work WHERE ProID = ") +
               QString::number(proId));
    // An invalid QVariant when no row has that key, as after the delete in changedSinceSeen.
    return query.next() ? query.value(0) : QVariant();
}

qint64 TestEnrolments::openKeyOf(int cow) const
{
    // Goes through the unit's own look-up by body, not the list, so it sees the table as it is
    // now.
    return enrolments()->openEnrolmentOf(m_bodies.at(cow)).toLongLong();
}

// ---------------------------------------------------------------- the list only reads

void TestEnrolments::listCannotBeWritten()
{
    // Checked at compile time: the list has no inherited table-model path for writing back.
    static_assert(!std::is_base_of_v<QSqlTableModel, WorkListModel>,
                  "the work list must not inherit a writable model");
    // Used through the base interface, the way a view would reach it.
    QAbstractItemModel* model = list();
    QVERIFY(model->rowCount() > 0);
    const QModelIndex cell = model->index(0, list()->fieldIndex(QStringLiteral("PCurLevel")));
    QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(cell, 3));
    QVERIFY(!model->insertRows(0, 1));
    QVERIFY(!model->removeRows(0, 1));
    // The first row's level in the table is still 1 after the refused writes.
    QCOMPARE(column(list()->keyAt(0).toLongLong(), QStringLiteral("PCurLevel")).toInt(), 1);
}

// ---------------------------------------------------------------- the changes

void TestEnrolments::advance_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("lastAction");
    QTest::addColumn<QString>("nextAction");
    QTest::addColumn<QString>("nextDays");
    // The level is the enrolment's level before the advance; the other columns are what the table
    // holds after it.
    QTest::newRow("1 to 2") << 1 << true << "a2" << "a3" << "5";
    QTest::newRow("2 to 3, next the end") << 2 << true << "a3" << "end" << "9";
    // Level 4 is the end, so advancing from 3 is refused and the columns keep the values set at
    // entry.
    QTest::newRow("3: only the end is left") << 3 << false << "a1" << "a2" << "0";
    QTest::newRow("4: the end") << 4 << false << "a1" << "a2" << "0";
}

void TestEnrolments::advance()
{
    QFETCH(int, level);
    QFETCH(bool, done);
    QFETCH(QString, lastAction);
    QFETCH(QString, nextAction);
    QFETCH(QString, nextDays);
    // Cow 40 is open; update sets the row's starting level first, so every row starts where it
    // says.
    const qint64 key = openKeyOf(40);
    QVERIFY(key > 0);
    QVERIFY(enrolments()->update(key, {{QStringLiteral("PCurLevel"), level}}).ok());

    // The spy starts after the setup update, so it counts only the advance's signal.
    QSignalSpy changed(enrolments(), &Enrolments::changed);
    const Enrolments::Result result = enrolments()->advance(key, QStringLiteral("1405/09/15"));
    QCOMPARE(result.ok(), done);
    // A refused advance leaves the level where it was.
    QCOMPARE(column(key, QStringLiteral("PCurLevel")).toInt(), done ? level + 1 : level);
    QCOMPARE(column(key, QStringLiteral("PLastAct")).toString(), lastAction);
    QCOMPARE(column(key, QStringLiteral("PNextAct")).toString(), nextAction);
    QCOMPARE(column(key, QStringLiteral("NextLvlDays")).toString(), nextDays);
    // The start of the current level moves to the advance date only when the advance succeeds.
    QCOMPARE(column(key, QStringLiteral("StartCurActDate")).toString(),
             done ? QStringLiteral("1405/09/15") : QStringLiteral("1405/09/01"));
    QCOMPARE(changed.count(), done ? 1 : 0);
    if (!done) {
        QCOMPARE(result.status, Enrolments::Status::Refused);
        // Only the opening of the refusal is fixed, not the whole text.
        QVERIFY(result.reason.startsWith(QStringLiteral("مرحله ديگردي")));
    } else {
        // The day count is recomputed with the change: the next level falls due its days after
        // the new level's start.
        QVERIFY(!column(key, QStringLiteral("NextLvlDate")).toString().isEmpty());
    }
}

void TestEnrolments::takeOut()
{
    const qint64 key = openKeyOf(45);
    // Neither change is dated before the current level's start (1405/09/01).
    for (const Enrolments::Result& early :
         {enrolments()->takeOut(key, QStringLiteral("1405/08/30"), QStringLiteral("sold")),
          enrolments()->advance(key, QStringLiteral("1405/08/30"))}) {
        QCOMPARE(early.status, Enrolments::Status::Refused);
        QVERIFY(early.reason.startsWith(QStringLiteral("تاريخ شروع مرحله قبل 1405/09/01 است")));
    }
    // The refused calls left the level unchanged.
    QCOMPARE(column(key, QStringLiteral("PCurLevel")).toInt(), 1);
    QVERIFY(enrolments()->takeOut(key, QStringLiteral("1405/09/20"), QStringLiteral("sold")).ok());
    QCOMPARE(column(key, QStringLiteral("POutDate")).toString(), QStringLiteral("1405/09/20"));
    QCOMPARE(column(key, QStringLiteral("POutResone")).toString(), QStringLiteral("sold"));
    // Taking a cow out closes its enrolment without changing the level.
    QCOMPARE(column(key, QStringLiteral("PCurLevel")).toInt(), 1);
    QVERIFY(enrolments()->openEnrolmentOf(m_bodies.at(45)).isNull());

    // A closed enrolment is neither taken out again nor advanced; an unknown key is not found.
    for (const Enrolments::Result& again :
         {enrolments()->takeOut(key, QStringLiteral("1405/09/21"), QStringLiteral("x")),
          enrolments()->advance(key, QStringLiteral("1405/09/21"))}) {
        QCOMPARE(again.status, Enrolments::Status::Refused);
        QCOMPARE(again.reason, QStringLiteral("اين دام در پروتكل ها وجود ندارد"));
    }
    // The refused second exit kept the first exit's date and reason.
    QCOMPARE(column(key, QStringLiteral("POutDate")).toString(), QStringLiteral("1405/09/20"));
    // A ProID with no row gives NotFound, where a closed row gives Refused.
    QCOMPARE(enrolments()->advance(999999, QStringLiteral("1405/09/21")).status, Enrolments::Status::NotFound);
    QCOMPARE(enrolments()->takeOut(999999, QStringLiteral("1405/09/21"), QStringLiteral("x")).status,
             Enrolments::Status::NotFound);
}

void TestEnrolments::dateRules_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("question");
    // A date before the start is a conflict; a date before the due day, start day included, raises
    // the question instead.
    QTest::newRow("the start day itself") << "1405/09/10" << "1405/09/12" << "1405/09/10" << false << true;
    QTest::newRow("a day before the start") << "1405/09/10" << "1405/09/12" << "1405/09/09" << true << true;
    QTest::newRow("the due day itself") << "1405/09/10" << "1405/09/12" << "1405/09/12" << false << false;
    QTest::newRow("after the due day") << "1405/09/10" << "1405/09/12" << "1405/10/01" << false << false;
    // With no due day there is nothing to ask about.
    QTest::newRow("no due day") << "1405/09/10" << "" << "1405/09/10" << false << false;
    // With no start there is nothing to conflict with, however early the date.
    QTest::newRow("no start day") << "" << "" << "1300/01/01" << false << false;
    // Short forms are compared in their complete form: as texts, "1405/9/5" would come after
    // "1405/09/10".
    QTest::newRow("a short start before the date") << "1405/9/5" << "" << "1405/09/10" << false << false;
    // Read as texts this date would come after the start; in full form it is earlier, so it
    // conflicts.
    QTest::newRow("a short date before the start") << "1405/09/10" << "" << "1405/9/5" << true << false;
}

void TestEnrolments::dateRules()
{
    QFETCH(QString, start);
    QFETCH(QString, due);
    QFETCH(QString, date);
    QFETCH(bool, conflict);
    QFETCH(bool, question);
    Enrolment enrolment;
    enrolment.startCurActDate = start;
    enrolment.nextLevelDate = due;
    // Both kinds of change use the same conflict rule; only the wording of the answer differs.
    const QString advance = Enrolments::startConflict(enrolment, date, Enrolments::Change::Advance);
    const QString exit = Enrolments::startConflict(enrolment, date, Enrolments::Change::Exit);
    QCOMPARE(!advance.isEmpty(), conflict);
    QCOMPARE(!exit.isEmpty(), conflict);
    // dueQuestion does not depend on the kind of change.
    QCOMPARE(!Enrolments::dueQuestion(enrolment, date).isEmpty(), question);
    if (conflict) {
        QCOMPARE(advance, QStringLiteral("تاريخ شروع مرحله قبل ") + start +
                              QStringLiteral(" است و با تاريخ وارد شده مرحله بعد ") + date +
                              QStringLiteral(" تناقض دارد . لطفا تاريخ را مجددا چك كنيد"));
        // The exit date follows the word before it without a blank.
        QVERIFY(exit.contains(QStringLiteral(" است و با تاريخ وارد شده خروج") + date + QStringLiteral(" تناقض")));
    }
}

void TestEnrolments::changedSinceSeen_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("reason");
    const QString changed = QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر تغيير كرده است و چيزي ذخيره نشد . بدن را دوباره جستجو كنيد");
    // Each statement runs on the second connection after the unit read the enrolment; %1 takes the
    // ProID.
    QTest::newRow("closed") << "UPDATE P_Work SET POutDate = '1405/09/11', POutResone = 'other' WHERE ProID = %1"
                            << QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر بسته شده است و چيزي ذخيره نشد");
    QTest::newRow("removed") << "DELETE FROM P_Work WHERE ProID = %1"
                             << QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر حذف شده است و چيزي ذخيره نشد");
    // Both rows that leave the enrolment open but alter what was seen get the same answer.
    QTest::newRow("moved on") << "UPDATE P_Work SET PCurLevel = 2, StartCurActDate = '1405/09/11' WHERE ProID = %1"
                              << changed;
    QTest::newRow("started anew") << "UPDATE P_Work SET StartCurActDate = '1405/09/11' WHERE ProID = %1"
                                  << changed;
}

void TestEnrolments::changedSinceSeen()
{
    // What a dialog found and checked its dates against has changed before its OK: neither the
    // advance nor the exit writes anything, and the answer says why.
    QFETCH(QString, elsewhere);
    QFETCH(QString, reason);
    const qint64 key = openKeyOf(44);
    Enrolment seen;
    // The snapshot a dialog would hold, read before the other connection changes the row.
    QVERIFY(enrolments()->read(key, &seen));
    // A separate named connection to the same file, so the change comes from outside the unit.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("enrolments-other"));
    other.setDatabaseName(m_farm->farmFile());
    QVERIFY(other.open());
    QSqlQuery change(other);
    QVERIFY2(change.exec(elsewhere.arg(key)), qPrintable(change.lastError().text()));
    // The columns an advance or exit would write, read back through the unit's own connection.
    const QString after = QStringLiteral("SELECT ProName, PCurLevel, StartCurActDate, POutDate, POutResone, PLastAct "
                                         "FROM P_Work WHERE ProID = %1").arg(key);
    // An empty list when the row is gone, so the removed case also compares as unchanged.
    auto row = [&] {
        QSqlQuery query(db());
        QStringList values;
        if (query.exec(after) && query.next())
            for (int i = 0; i < 6; ++i)
                values.append(query.value(i).toString());
        return values;
    };
    // Taken after the outside change, so equality afterwards shows that the unit itself wrote
    // nothing.
    const QStringList before = row();

    QSignalSpy changed(enrolments(), &Enrolments::changed);
    for (const Enrolments::Result& result :
         {enrolments()->advance(key, QStringLiteral("1405/09/15"), &seen),
          enrolments()->takeOut(key, QStringLiteral("1405/09/15"), QStringLiteral("sold"), &seen)}) {
        QCOMPARE(result.status, Enrolments::Status::Changed);
        QCOMPARE(result.reason, reason);
    }
    QCOMPARE(row(), before);
    QCOMPARE(changed.count(), 0);
    other.close();
}

void TestEnrolments::enter_data()
{
    QTest::addColumn<int>("cow");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("refusal");
    // Cow 3's enrolments are all closed, so it may enter again.
    QTest::newRow("a cow whose enrolments are closed, level 1") << 3 << "1" << QString();
    // A cow on the last level would have nothing due and block its later entries.
    QTest::newRow("at the last level") << 4 << " 4 " << Enrolments::lastLevelRefused(QStringLiteral(" 4 "));
    QTest::newRow("a cow with an open enrolment")
        << 31 << "1" << QStringLiteral("اين دام در چرخه پروتكل قرار دارد و هنوز از پروتكل قبلي خارج نشده است ");
    QTest::newRow("a level the protocol lacks") << 5 << "7" << QStringLiteral(" مرحله 7 در اين پروتكل وجود ندارد ");
    // Text that is no number is refused like a missing level and echoed back as typed.
    QTest::newRow("a level that is no number")
        << 5 << "1 or 1=1" << QStringLiteral(" مرحله 1 or 1=1 در اين پروتكل وجود ندارد ");
}

void TestEnrolments::enter()
{
    QFETCH(int, cow);
    QFETCH(QString, level);
    QFETCH(QString, refusal);
    QSqlQuery count(db());
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM P_Work")) && count.next());
    // Row count before the entry, to show a refusal adds nothing.
    const int before = count.value(0).toInt();

    const Enrolments::Result result = enrolments()->enter(kProtocol, m_serials.at(cow), level,
                                                          QStringLiteral("1405/09/10"), QStringLiteral("Dr"));
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM P_Work")) && count.next());
    if (!refusal.isEmpty()) {
        QCOMPARE(result.status, Enrolments::Status::Refused);
        QCOMPARE(result.reason, refusal);
        QCOMPARE(count.value(0).toInt(), before);
        // A refused entry also leaves P_WorkHistory empty.
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory")) && count.next());
        QCOMPARE(count.value(0).toInt(), 0);
        return;
    }
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(count.value(0).toInt(), before + 1);
    QCOMPARE(column(result.proId, QStringLiteral("Serial")).toString(), m_serials.at(cow));
    QCOMPARE(column(result.proId, QStringLiteral("PCurLevel")).toInt(), level.toInt());
    // Entering on level 1 records a1 as the last action and a2 as the next.
    QCOMPARE(column(result.proId, QStringLiteral("PLastAct")).toString(), QStringLiteral("a1"));
    QCOMPARE(column(result.proId, QStringLiteral("PNextAct")).toString(), QStringLiteral("a2"));
    // The entered level's own days.
    QCOMPARE(column(result.proId, QStringLiteral("NextLvlDays")).toString(), QStringLiteral("0"));
    QCOMPARE(column(result.proId, QStringLiteral("StartCurActDate")).toString(), QStringLiteral("1405/09/10"));
    QVERIFY(enrolments()->hasOpenEnrolment(m_serials.at(cow)));
    // The list shows it at once.
    QVERIFY(list()->rowOf(result.proId) >= 0);
}

void TestEnrolments::checkCow_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("facts");
    const QString missing = QStringLiteral("اين دام وجود ندارد و يا مرده است");
    const QString male = QStringLiteral("دام انتخابي نر است");
    // Short bodies are zero-filled before the look-up.
    QTest::newRow("a heifer, zero-filled") << "12" << QString() << QStringLiteral("900001|0|ماده");
    // Persian digits are read as the same body.
    QTest::newRow("Persian digits") << "۱۲" << QString() << QStringLiteral("900001|0|ماده");
    QTest::newRow("six digits unchanged, a freemartin")
        << "123456" << QString() << QStringLiteral("900002|0|فري مارتين ماده");
    // The sex comes back padded, as stored, and the padding does not refuse the cow.
    QTest::newRow("a sex padded with blanks") << "66" << QString() << QStringLiteral("900006|4|ماده  ");
    QTest::newRow("a male") << "77" << male << QString();
    // A cow with no sex stored is refused with the same answer as a male.
    QTest::newRow("no sex counts as male") << "00099" << male << QString();
    QTest::newRow("left the herd") << "88" << missing << QString();
    QTest::newRow("no such body") << "54321x" << missing << QString();
    // Quotes in the body find no cow instead of widening the look-up.
    QTest::newRow("quotes in the body") << "1' OR '1'='1" << missing << QString();
    QTest::newRow("an open enrolment")
        << "open" << QStringLiteral("اين دام در چرخه پروتكل قرار دارد و هنوز از پروتكل قبلي خارج نشده است ")
        << QString();
}

void TestEnrolments::checkCow()
{
    QFETCH(QString, body);
    QFETCH(QString, refusal);
    QFETCH(QString, facts);
    // The open cow's body is known only once the fixture has run.
    if (body == QLatin1String("open"))
        body = m_bodies.at(31);
    CowFacts cow;
    const Enrolments::Result result = enrolments()->checkCow(body, &cow);
    if (!refusal.isEmpty()) {
        QCOMPARE(result.status, Enrolments::Status::Refused);
        QCOMPARE(result.reason, refusal);
        // A refused check leaves the output facts empty.
        QVERIFY(cow.serial.isEmpty());
    } else {
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(QStringList({cow.serial, cow.parity, cow.sex}).join(u'|'), facts);
    }
    // The look-up is traced as the statement that ran, the body zero-filled and quoted.
    QString trace;
    // The unit writes the statement it ran to this trace file; the whole file must be exactly that
    // statement and a CRLF.
    QVERIFY(textfile::readText(paths::traceFile(QStringLiteral("Try Do Sql.Txt")), &trace));
    // The expected text comes from the unit's own cowStatement on the padded body, so the padding
    // and quoting are what is checked.
    QCOMPARE(trace, enrolments()->cowStatement(Enrolments::paddedBody(body)) + QStringLiteral("\r\n"));
    // No check, refused or not, closes cow 31's open enrolment.
    QCOMPARE(column(openKeyOf(31), QStringLiteral("POutDate")).toString(), QString());
}

void TestEnrolments::levelAction_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("action");
    QTest::newRow("first") << "T" << "1" << "a1";
    // Level 4 is the last level and is refused for entry, blanks around it or not.
    QTest::newRow("last, blanks around") << "T" << " 4 " << QString();
    QTest::newRow("the one before the last") << "T" << "3" << "a3";
    // A Persian digit selects level 2.
    QTest::newRow("Persian digit") << "T" << "۲" << "a2";
    QTest::newRow("missing") << "T" << "7" << QString();
    QTest::newRow("empty") << "T" << "" << QString();
    QTest::newRow("a condition") << "T" << "1 or 1=1" << QString();
    // Any level text that is not a whole number is refused before any statement runs.
    QTest::newRow("a statement") << "T" << "1; DELETE FROM P_ProtocolDesign" << QString();
    // A protocol name with quotes matches no protocol.
    QTest::newRow("another protocol's name") << "T' OR '1'='1" << "1" << QString();
}

void TestEnrolments::levelAction()
{
    QFETCH(QString, protocol);
    QFETCH(QString, level);
    QFETCH(QString, action);
    const QString traceFile = paths::traceFile(QStringLiteral("Try Do Sql.Txt"));
    // Removed first, so its existence afterwards shows whether a statement ran.
    QFile::remove(traceFile);
    QString found;
    const Enrolments::Result result = enrolments()->levelAction(protocol, level, &found);
    if (action.isEmpty()) {
        QCOMPARE(result.status, Enrolments::Status::Refused);
        // The last level is there, but no cow enters on it.
        QCOMPARE(result.reason, level.trimmed() == QLatin1String("4")
                                    ? Enrolments::lastLevelRefused(level)
                                    : QStringLiteral(" مرحله ") + level + QStringLiteral(" در اين پروتكل وجود ندارد "));
    } else {
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(found, action);
    }
    // A level that is no whole number reaches no statement at all.
    int number = 0;
    // The file exists exactly when levelNumber accepts the text: level 7 and the quoted protocol
    // name still run a look-up, while non-numbers never do.
    QCOMPARE(QFile::exists(traceFile), Enrolments::levelNumber(level, &number));
    QSqlQuery count(db());
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM P_ProtocolDesign")) && count.next());
    // The design table still holds its four levels, so the statement-like level deleted nothing.
    QCOMPARE(count.value(0).toInt(), 4);
}

// ---------------------------------------------------------------- the list after a change

void TestEnrolments::changeAfterFilteredChangeReachesItsCow()
{
    // The list filtered on level 1, its first open cow advanced (it leaves the list), then another
    // cow found by its body and advanced through the key of the row the search selected.
    QVERIFY(list()->applyFilter(QStringLiteral("PCurLevel=1")));
    // The count under the level-1 filter before the change.
    const int all = list()->totalCount();
    const qint64 first = openKeyOf(30);
    const int firstRow = list()->rowOf(first);
    QVERIFY(firstRow >= 0);
    QCOMPARE(list()->keyAt(firstRow).toLongLong(), first);
    QVERIFY(enrolments()->advance(first, QStringLiteral("1405/09/15")).ok());
    // Cow 30 now stands on level 2, so the filtered list drops it at once.
    QCOMPARE(list()->totalCount(), all - 1);
    QCOMPARE(list()->rowOf(first), -1);

    const QString body = m_bodies.at(50);
    // locate returns the key for the body, which rowOf turns into a row of the updated list.
    const int row = list()->rowOf(list()->locate(QStringLiteral("Body"), body));
    // Cow 50 is twenty cows after cow 30; with cow 30 gone it sits 19 rows below cow 30's old row.
    QCOMPARE(row, firstRow + 19); // the open cows follow each other in key order
    QCOMPARE(list()->value(row, QStringLiteral("Body")).toString(), body);
    const qint64 chosen = list()->keyAt(row).toLongLong();
    QCOMPARE(chosen, openKeyOf(50));
    QVERIFY(enrolments()->advance(chosen, QStringLiteral("1405/09/16")).ok());
    QCOMPARE(column(chosen, QStringLiteral("PCurLevel")).toInt(), 2);
    // Its neighbours stay on level 1, so the key reached the intended cow and not one shifted by
    // the earlier removal.
    QCOMPARE(column(openKeyOf(49), QStringLiteral("PCurLevel")).toInt(), 1);
    QCOMPARE(column(openKeyOf(51), QStringLiteral("PCurLevel")).toInt(), 1);
    // The first cow kept its advance.
    QCOMPARE(column(first, QStringLiteral("PCurLevel")).toInt(), 2);
}

void TestEnrolments::rowsReadBeforeAChangeAreDropped()
{
    const qint64 key = openKeyOf(35);
    const int row = list()->rowOf(key);
    QCOMPARE(list()->value(row, QStringLiteral("PDoc")).toString(), QString());
    // Inside a run the list is not read anew after each change, but no row read before it shows.
    enrolments()->beginRun();
    QVERIFY(enrolments()->update(key, {{QStringLiteral("PDoc"), QStringLiteral("Dr B")}}).ok());
    QCOMPARE(list()->value(row, QStringLiteral("PDoc")).toString(), QStringLiteral("Dr B"));
    // endRun does the deferred work and reports its own result.
    QVERIFY(enrolments()->endRun().ok());

    // Only the table's own columns are written, never the key.
    for (const QString& name : {QStringLiteral("ProID"), QStringLiteral("Body"), QStringLiteral("x; DROP TABLE Main")})
        QCOMPARE(enrolments()->update(key, {{name, 1}}).status, Enrolments::Status::Failed);
    // The row and its key are still there.
    QVERIFY(column(key, QStringLiteral("ProID")).isValid());
}

void TestEnrolments::runRecomputesOnce()
{
    QSignalSpy changed(enrolments(), &Enrolments::changed);
    QSignalSpy reset(list(), &QAbstractItemModel::modelReset);
    enrolments()->beginRun();
    // Cows 36 to 38 are advanced inside one run.
    for (int cow = 36; cow < 39; ++cow)
        QVERIFY(enrolments()->advance(openKeyOf(cow), QStringLiteral("1405/09/15")).ok());
    // Neither the unit's changed signal nor a list reset fires while the run is open.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);
    // The due dates wait for the end of the run.
    QVERIFY(column(openKeyOf(36), QStringLiteral("NextLvlDate")).toString().isEmpty());
    QVERIFY(enrolments()->endRun().ok());
    // Ending the run emits changed once and resets the list once for all three advances.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(reset.count(), 1);
    // The due date is filled in by the recomputation at the end of the run.
    QCOMPARE(column(openKeyOf(36), QStringLiteral("NextLvlDate")).toString(), QStringLiteral("1405/09/18"));
}

// ---------------------------------------------------------------- failures

void TestEnrolments::failureWritesNothing_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("solarFunctions");
    QTest::addColumn<QString>("reason");
    // The write itself fails; the solar functions are registered so nothing else does.
    QTest::newRow("read-only farm") << "QSQLITE_OPEN_READONLY" << true << "readonly";
    // The day-count procedure fails after the row is written: the row goes back too.
    QTest::newRow("procedure fails") << QString() << false << "no such function";
}

void TestEnrolments::failureWritesNothing()
{
    QFETCH(QString, options);
    QFETCH(bool, solarFunctions);
    QFETCH(QString, reason);
    // A connection of its own to the same file, opened with the row's options.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("enrolments-other"));
    other.setDatabaseName(m_farm->farmFile());
    // Empty options open the file writable.
    other.setConnectOptions(options);
    QVERIFY(other.open());
    QString error;
    if (solarFunctions)
        QVERIFY(sqliteproc::registerSolarFunctions(other, &error));
    const std::unique_ptr<Engine> engine = Engine::forServer(QStringLiteral("sqlite"));
    // A unit separate from the program's, on this connection, with a fixed today.
    Enrolments unit(other, engine.get(), [] { return QStringLiteral("1405/09/20"); });
    QSignalSpy changed(&unit, &Enrolments::changed);

    // Looked up through the program's unit and connection, which the failures below do not touch.
    const qint64 key = openKeyOf(42);
    const QList<Enrolments::Result> results = {
        unit.advance(key, QStringLiteral("1405/09/15")),
        unit.takeOut(key, QStringLiteral("1405/09/15"), QStringLiteral("sold")),
        unit.enter(kProtocol, m_serials.at(7), QStringLiteral("1"), QStringLiteral("1405/09/15"), QString()),
    };
    for (const Enrolments::Result& result : results) {
        QCOMPARE(result.status, Enrolments::Status::Failed);
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    }
    // None of the three calls changed anything, as read back through the program's connection.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(column(key, QStringLiteral("PCurLevel")).toInt(), 1);
    QVERIFY(column(key, QStringLiteral("POutDate")).toString().isEmpty());
    QVERIFY(!enrolments()->hasOpenEnrolment(m_serials.at(7)));
    // The connection is left outside any transaction: the next change goes through.
    QVERIFY(!other.rollback());
    other.close();
}

// A full application object, unlike the core application of the engine test.
QTEST_MAIN(TestEnrolments)
#include "tst_enrolments.moc"

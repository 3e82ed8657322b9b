// The scorecard of the protocols on a hand-built history: each enrolment below is one case, and
// every expected number is counted by hand from it.
#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "report/Scorecard.h"
#include "report/ScorecardForm.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "ui/ToolsUnit.h"
#include "worklist/DailyList.h"
#include "worklist/FilterLine.h"
#include "worklist/MainUnit.h"

#include <QBarSet>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPdfWriter>
#include <QTableWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace scorecard;

namespace {

const QString kEnd = QStringLiteral("خاتمه");
const QString kInsemination = QStringLiteral("تلقيح");
const QString kDone = QStringLiteral("پايان پروتكل");
const QString kSold = QStringLiteral("فروش");
const QString kBarnPerson = QStringLiteral("مهمان");

// The protocol T: levels 1 to 5 on days 0, 2, 5, 9 (the insemination) and 12. The protocol M:
// levels 1 and 2 on days 0 and 3, no insemination.
// The period is 1405/08/01 to 1405/08/30, today 1405/09/05.
//
//   key  protocol  what                                                       by
//   1 A  T  level 1 started 08/10, due 08/12, advanced 08/12 (on the day);     ali
//           exited 08/20 (done), entered 08/10, 10 days; conceived 08/25 (in: up to 08/30)
//   2 B  T  level 2 started 08/12, due 08/15, advanced 08/14 (one day early);  ali
//           exited 08/25 (done), entered 08/05, 20 days; conceived 09/10 (out: after 09/05)
//   3 C  T  level 3 started 08/10, due 08/14, advanced 08/17 (three days late); reza
//           exited 08/28 (done), entered 08/01, 27 days; conceived 07/20 (out: before entry)
//   4 D  T  open at level 1 since 08/20, due 08/22, never done (overdue today)
//   5 E  T  level 1 started 08/03, due 08/05, advanced 08/05 by ali, undone: open at level 1,
//           due 08/05, overdue
//   6 F  T  level 2 started 08/20, due 08/23, advanced 08/23 by the barn's person (on the day);
//           exited 08/29 (sold), entered 08/18, 11 days; no insemination
//   7 G  T  exited 08/15, the exit undone: open again at level 5 (no next level)
//   8 H  T  open at level 4 since 09/02, due 09/05: today, not yet overdue (no exit)
//   9 I  T  level 1 started 07/01, advanced 07/03 (before the period)
//  10 J  M  level 1 started 08/05, due 08/08, advanced 08/08 by reza; exited 08/10 (done),
//           5 days; conceived 08/12 (M has no insemination: not counted)
//  11 K  T  level 1 started 08/20, due 08/22, advanced by ali dated 08/24, corrected to 08/22
//           (on the day); exited 08/26 (done), 6 days; no insemination
struct Farm
{
    testsupport::FarmFolder folder{[] {
        testsupport::FarmOptions options;
        options.cows = 20;
        options.demoProtocols = false;
        return options;
    }()};
    QSqlDatabase db;
    QStringList serials;

    Farm()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("scorecard"));
        db.setDatabaseName(folder.farmFile());
        db.open();
    }
    ~Farm()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("scorecard"));
    }

    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(db);
        if (!query.prepare(sql)) {
            qWarning() << query.lastError().text();
            return false;
        }
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            qWarning() << sql << query.lastError().text();
            return false;
        }
        return true;
    }

    bool level(const QString& protocol, int number, int days, const QString& action)
    {
        return exec(QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES (?, ?, ?, ?)"),
                    {protocol, number, days, action});
    }

    // An enrolment as it stands now; the key is also the cow's place among the serials.
    bool enrolment(int key, const QString& protocol, int levelNow, const QString& in, const QString& start,
                   const QString& nextDate, const QString& out, const QString& reason, QVariant days,
                   const QString& conceived)
    {
        const QString serial = serials.at(key);
        return exec(QStringLiteral("INSERT INTO P_Work (ProID, ProName, Serial, PCurLevel, PInDate, PDoc, "
                                   "StartCurActDate, PLastAct, PNextAct, NextLvlDays, NextLvlDate, POutDate, "
                                   "POutResone, DisIn) VALUES (?, ?, ?, ?, ?, '', ?, '', 'next', '', ?, ?, ?, ?)"),
                    {key, protocol, serial, levelNow, in, start, nextDate, out, reason, days}) &&
               exec(QStringLiteral("UPDATE CowStatus SET DateTalghih = ? WHERE Serial = ?"), {conceived, serial});
    }

    // One history row: the run, the run it undid, the key, the kind, who, the level and its start
    // before and after, the exit date before and after.
    bool step(int run, int undoOf, int key, const QString& kind, const QString& user, const QString& protocol,
              int oldLevel, const QString& oldStart, int newLevel, const QString& newStart,
              const QString& oldOut = QString(), const QString& newOut = QString())
    {
        return exec(QStringLiteral("INSERT INTO P_WorkHistory (RunID, UndoOf, ProID, Serial, Kind, ChangedAt, UserName, "
                                   "MachineName, OldProName, OldPCurLevel, OldStartCurActDate, OldPOutDate, "
                                   "NewProName, NewPCurLevel, NewStartCurActDate, NewPOutDate) "
                                   "VALUES (?, ?, ?, ?, ?, '2026-11-01 10:00:00', ?, 'pc', ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {run, undoOf ? QVariant(undoOf) : QVariant(), key, serials.at(key), kind, user, protocol,
                     oldLevel, oldStart, oldOut.isNull() ? QStringLiteral("") : oldOut, protocol, newLevel, newStart,
                     newOut.isNull() ? QStringLiteral("") : newOut});
    }

    bool build()
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT Serial FROM Main ORDER BY Serial")))
            return false;
        while (query.next())
            serials.append(query.value(0).toString());
        const QString T = QStringLiteral("T");
        const QString M = QStringLiteral("M");
        const QString ali = QStringLiteral("ali");
        const QString reza = QStringLiteral("reza");
        const QString advance = QStringLiteral("Advance");
        return serials.size() >= 12 && level(T, 1, 0, QStringLiteral("a1")) && level(T, 2, 2, QStringLiteral("a2")) &&
               level(T, 3, 5, QStringLiteral("a3")) && level(T, 4, 9, kInsemination) && level(T, 5, 12, kEnd) &&
               level(M, 1, 0, QStringLiteral("m1")) && level(M, 2, 3, kEnd) &&
               enrolment(1, T, 2, QStringLiteral("1405/08/10"), QStringLiteral("1405/08/12"), QStringLiteral("1405/08/15"),
                         QStringLiteral("1405/08/20"), kDone, 10, QStringLiteral("1405/08/25")) &&
               step(1, 0, 1, advance, ali, T, 1, QStringLiteral("1405/08/10"), 2, QStringLiteral("1405/08/12")) &&
               enrolment(2, T, 3, QStringLiteral("1405/08/05"), QStringLiteral("1405/08/14"), QStringLiteral("1405/08/18"),
                         QStringLiteral("1405/08/25"), kDone, 20, QStringLiteral("1405/09/10")) &&
               step(2, 0, 2, advance, ali, T, 2, QStringLiteral("1405/08/12"), 3, QStringLiteral("1405/08/14")) &&
               enrolment(3, T, 4, QStringLiteral("1405/08/01"), QStringLiteral("1405/08/17"), QStringLiteral("1405/08/20"),
                         QStringLiteral("1405/08/28"), kDone, 27, QStringLiteral("1405/07/20")) &&
               // The group run's change of the level counts as the advance does.
               step(3, 0, 3, QStringLiteral("Change"), reza, T, 3, QStringLiteral("1405/08/10"), 4,
                    QStringLiteral("1405/08/17")) &&
               enrolment(4, T, 1, QStringLiteral("1405/08/20"), QStringLiteral("1405/08/20"), QStringLiteral("1405/08/22"),
                         QString(), QString(), QVariant(), QString()) &&
               enrolment(5, T, 1, QStringLiteral("1405/08/03"), QStringLiteral("1405/08/03"), QStringLiteral("1405/08/05"),
                         QString(), QString(), QVariant(), QString()) &&
               step(10, 0, 5, advance, ali, T, 1, QStringLiteral("1405/08/03"), 2, QStringLiteral("1405/08/05")) &&
               step(11, 10, 5, QStringLiteral("Restore"), ali, T, 2, QStringLiteral("1405/08/05"), 1,
                    QStringLiteral("1405/08/03")) &&
               enrolment(6, T, 3, QStringLiteral("1405/08/18"), QStringLiteral("1405/08/23"), QStringLiteral("1405/08/27"),
                         QStringLiteral("1405/08/29"), kSold, 11, QString()) &&
               step(4, 0, 6, advance, kBarnPerson, T, 2, QStringLiteral("1405/08/20"), 3, QStringLiteral("1405/08/23")) &&
               enrolment(7, T, 5, QStringLiteral("1405/07/20"), QStringLiteral("1405/08/01"), QString(), QString(),
                         QString(), QVariant(), QString()) &&
               step(20, 0, 7, QStringLiteral("Exit"), ali, T, 5, QStringLiteral("1405/08/01"), 5,
                    QStringLiteral("1405/08/01"), QString(), QStringLiteral("1405/08/15")) &&
               step(21, 20, 7, QStringLiteral("Restore"), ali, T, 5, QStringLiteral("1405/08/01"), 5,
                    QStringLiteral("1405/08/01"), QStringLiteral("1405/08/15"), QString()) &&
               enrolment(8, T, 4, QStringLiteral("1405/08/20"), QStringLiteral("1405/09/02"), QStringLiteral("1405/09/05"),
                         QString(), QString(), QVariant(), QString()) &&
               enrolment(9, T, 2, QStringLiteral("1405/07/01"), QStringLiteral("1405/07/03"), QStringLiteral("1405/07/06"),
                         QStringLiteral("1405/07/10"), kDone, 9, QString()) &&
               step(5, 0, 9, advance, ali, T, 1, QStringLiteral("1405/07/01"), 2, QStringLiteral("1405/07/03")) &&
               enrolment(10, M, 2, QStringLiteral("1405/08/05"), QStringLiteral("1405/08/08"), QString(),
                         QStringLiteral("1405/08/10"), kDone, 5, QStringLiteral("1405/08/12")) &&
               step(6, 0, 10, advance, reza, M, 1, QStringLiteral("1405/08/05"), 2, QStringLiteral("1405/08/08")) &&
               enrolment(11, T, 2, QStringLiteral("1405/08/20"), QStringLiteral("1405/08/22"), QStringLiteral("1405/08/25"),
                         QStringLiteral("1405/08/26"), kDone, 6, QString()) &&
               step(7, 0, 11, advance, ali, T, 1, QStringLiteral("1405/08/20"), 2, QStringLiteral("1405/08/24")) &&
               step(30, 0, 11, QStringLiteral("Correct"), ali, T, 2, QStringLiteral("1405/08/24"), 2,
                    QStringLiteral("1405/08/22"));
    }
};

Query period(const QString& protocol = QString(), const QString& person = QString())
{
    Query query;
    query.from = QStringLiteral("1405/08/01");
    query.to = QStringLiteral("1405/08/30");
    query.today = QStringLiteral("1405/09/05");
    query.protocol = protocol;
    query.person = person;
    return query;
}

const Timing* timingOf(const Card& card, const QString& line)
{
    if (line == QLatin1String("total"))
        return &card.total;
    for (const LevelLine& l : card.levels)
        if (l.protocol + u'/' + QString::number(l.level) == line)
            return &l.timing;
    for (const PersonLine& p : card.people)
        if (QStringLiteral("by ") + p.person == line)
            return &p.timing;
    return nullptr;
}

QList<qint64> sorted(QList<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

class TestScorecard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::initGuiTest();
        // 1405/09/05.
        appclock::setToday(QDate(2026, 11, 26));
        QVERIFY2(m_farm.folder.isValid(), qPrintable(m_farm.folder.error()));
        QVERIFY(m_farm.db.isOpen());
        QVERIFY(m_farm.build());
    }

    void compliance_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("numbers"); // due, on the day, early, late, not done, most days late
        QTest::addColumn<double>("meanLate");
        QTest::addColumn<QList<qint64>>("dueKeys");

        using K = QList<qint64>;
        // A and K (corrected) on the day, B early, C three days late, D and E (undone) not done, F by
        // the barn's person on the day; I fell due before the period, H today.
        QTest::newRow("protocol T") << QString() << QString() << "T/0" << QList<int>{7, 3, 1, 1, 2, 3} << 3.0
                                    << K{1, 2, 3, 4, 5, 6, 11};
        QTest::newRow("T level 2: A and K done, D and the undone E not")
            << QString() << QString() << "T/2" << QList<int>{4, 2, 0, 0, 2, 0} << 0.0 << K{1, 4, 5, 11};
        QTest::newRow("T level 3: B early, F on the day") << QString() << QString() << "T/3"
                                                          << QList<int>{2, 1, 1, 0, 0, 0} << 0.0 << K{2, 6};
        QTest::newRow("T level 4: C by a group run, late") << QString() << QString() << "T/4"
                                                           << QList<int>{1, 0, 0, 1, 0, 3} << 3.0 << K{3};
        QTest::newRow("protocol M") << QString() << QString() << "M/0" << QList<int>{1, 1, 0, 0, 0, 0} << 0.0 << K{10};
        QTest::newRow("the whole card") << QString() << QString() << "total" << QList<int>{8, 4, 1, 1, 2, 3} << 3.0
                                        << K{1, 2, 3, 4, 5, 6, 10, 11};
        QTest::newRow("ali: A, B and K; the undone E is not his") << QString() << QString() << "by ali"
                                                                  << QList<int>{3, 2, 1, 0, 0, 0} << 0.0 << K{1, 2, 11};
        QTest::newRow("reza: C late, J on the day") << QString() << QString() << "by reza"
                                                    << QList<int>{2, 1, 0, 1, 0, 3} << 3.0 << K{3, 10};
        QTest::newRow("the barn's person") << QString() << QString() << QStringLiteral("by ") + kBarnPerson
                                           << QList<int>{1, 1, 0, 0, 0, 0} << 0.0 << K{6};
        QTest::newRow("one person chosen: steps not done are nobody's")
            << QString() << QStringLiteral("ali") << "total" << QList<int>{3, 2, 1, 0, 0, 0} << 0.0 << K{1, 2, 11};
        QTest::newRow("one protocol chosen") << QStringLiteral("M") << QString() << "total"
                                             << QList<int>{1, 1, 0, 0, 0, 0} << 0.0 << K{10};
    }

    void compliance()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, person);
        QFETCH(QString, line);
        QFETCH(QList<int>, numbers);
        QFETCH(double, meanLate);
        QFETCH(QList<qint64>, dueKeys);
        Card card;
        QString error;
        QVERIFY2(read(m_farm.db, period(protocol, person), &card, &error), qPrintable(error));
        const Timing* t = timingOf(card, line);
        QVERIFY2(t, qPrintable(line));
        const QList<int> got{t->due.n, t->onDay.n, t->early.n, t->late.n, t->notDone.n, t->mostLate};
        QCOMPARE(got, numbers);
        QCOMPARE(t->meanLate(), meanLate);
        QCOMPARE(sorted(t->due.keys), dueKeys);
        QCOMPARE(t->onDay.n + t->early.n + t->late.n + t->notDone.n, t->due.n);
    }

    void shareAndLines()
    {
        Card card;
        QString error;
        QVERIFY2(read(m_farm.db, period(), &card, &error), qPrintable(error));
        // T: 3 of 7 on the day.
        QCOMPARE(timingOf(card, QStringLiteral("T/0"))->onTimeShare(), 100.0 * 3 / 7);
        QCOMPARE(sorted(timingOf(card, QStringLiteral("T/0"))->notDone.keys), (QList<qint64>{4, 5}));
        // A level line names the action of the level that fell due.
        QStringList actions;
        for (const LevelLine& l : card.levels)
            if (l.protocol == QLatin1String("T") && l.level > 0)
                actions.append(QString::number(l.level) + u':' + l.action);
        QCOMPARE(actions, (QStringList{QStringLiteral("2:a2"), QStringLiteral("3:a3"), QStringLiteral("4:") + kInsemination}));
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("conceptionDays");
        QTest::addColumn<QList<int>>("numbers"); // ended, undone, pregnant
        QTest::addColumn<double>("median");
        QTest::addColumn<QStringList>("reasons"); // "reason:count", most first
        QTest::addColumn<bool>("insemination");
        QTest::addColumn<QList<qint64>>("pregnantKeys");

        using K = QList<qint64>;
        // A, B, C, F and K ended (10, 20, 27, 11 and 6 days); G's exit was undone; A conceived
        // within 10 days of its exit, B after them, C before its entry.
        QTest::newRow("T") << QStringLiteral("T") << 10 << QList<int>{5, 1, 1} << 11.0
                           << QStringList{kDone + QStringLiteral(":4"), kSold + QStringLiteral(":1")} << true << K{1};
        // B's pregnancy insemination is 16 days after its exit.
        QTest::newRow("T, 16 days after the exit") << QStringLiteral("T") << 16 << QList<int>{5, 1, 2} << 11.0
                                                   << QStringList{kDone + QStringLiteral(":4"), kSold + QStringLiteral(":1")}
                                                   << true << K{1, 2};
        QTest::newRow("M has no insemination") << QStringLiteral("M") << 10 << QList<int>{1, 0, 0} << 5.0
                                               << QStringList{kDone + QStringLiteral(":1")} << false << K{};
    }

    void outcome()
    {
        QFETCH(QString, protocol);
        QFETCH(int, conceptionDays);
        QFETCH(QList<int>, numbers);
        QFETCH(double, median);
        QFETCH(QStringList, reasons);
        QFETCH(bool, insemination);
        QFETCH(QList<qint64>, pregnantKeys);
        Query query = period();
        query.conceptionDays = conceptionDays;
        Card card;
        QString error;
        QVERIFY2(read(m_farm.db, query, &card, &error), qPrintable(error));
        const OutcomeLine* line = nullptr;
        for (const OutcomeLine& l : card.outcomes)
            if (l.protocol == protocol)
                line = &l;
        QVERIFY(line);
        QCOMPARE((QList<int>{line->ended.n, line->undone.n, line->pregnant.n}), numbers);
        QCOMPARE(line->medianDays, median);
        QStringList got;
        for (const Reason& r : line->reasons)
            got.append(r.reason + u':' + QString::number(r.count.n));
        QCOMPARE(got, reasons);
        QCOMPARE(line->insemination, insemination);
        QCOMPARE(sorted(line->pregnant.keys), pregnantKeys);
    }

    void choicesAndLinks()
    {
        QStringList protocols, people;
        QString error;
        QVERIFY2(choices(m_farm.db, &protocols, &people, &error), qPrintable(error));
        QCOMPARE(protocols, (QStringList{QStringLiteral("M"), QStringLiteral("T")}));
        QCOMPARE(people, (QStringList{QStringLiteral("ali"), QStringLiteral("reza"), kBarnPerson}));
        // A count's condition names its enrolments once each, and shows none for an empty count.
        QCOMPARE(keysCondition({5, 4, 5}), QStringLiteral("ProID In (5,4)"));
        QSqlQuery query(m_farm.db);
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM P_vWork WHERE ") + keysCondition({})));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }

    void refusedByTheEngine()
    {
        // A farm without the history table: the engine's reason comes back.
        QVERIFY(m_farm.exec(QStringLiteral("ALTER TABLE P_WorkHistory RENAME TO P_WorkHistoryAway")));
        Card card;
        QString error;
        QVERIFY(!read(m_farm.db, period(), &card, &error));
        QVERIFY2(error.contains(QLatin1String("P_WorkHistory")), qPrintable(error));
        QVERIFY(m_farm.exec(QStringLiteral("ALTER TABLE P_WorkHistoryAway RENAME TO P_WorkHistory")));
    }

    // The window on the program: the numbers of the hand-built farm, a number's link shows its
    // enrolments in the work list, and the card is printed to PDF and saved as CSV.
    void window()
    {
        testsupport::resetSession();
        Program program;
        QVERIFY(program.dm()->isOpen());
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(program.mainForm()));
        TMainForm* main = program.mainForm();
        // The scorecard is the bar's last item.
        SideBar* bar = main->dxWinXPBar1();
        QCOMPARE(bar->caption(bar->count() - 1), QStringLiteral("كارنامه پروتكل ها"));
        // Ctrl+R opens it from the work list (closed here as soon as it shows).
        bool opened = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QWidget* modal = QApplication::activeModalWidget();
                modal && modal->objectName() == QLatin1String("ScorecardForm")) {
                opened = true;
                modal->close();
            }
        });
        watch.start();
        QTest::keyClick(main, Qt::Key_R, Qt::ControlModifier);
        watch.stop();
        QVERIFY(opened);

        QString shownCondition, shownWord;
        TScorecardForm form(program.dm()->OstreloPasturaCon(), *program.tools(),
                            [&](const QString& condition, const QString& word) {
                                shownCondition = condition;
                                shownWord = word;
                                main->dailyList()->showEnrolments(condition, word);
                            },
                            main);
        QVERIFY(form.prepare());
        // The last 90 days up to today by default (Shahrivar has 31 days).
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("ScorecardFrom"))->text(), QStringLiteral("1405/06/06"));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("ScorecardTo"))->text(), QStringLiteral("1405/09/05"));
        form.findChild<QLineEdit*>(QStringLiteral("ScorecardFrom"))->setText(QStringLiteral("1405/8/1"));
        form.findChild<QLineEdit*>(QStringLiteral("ScorecardTo"))->setText(QStringLiteral("1405/08/30"));
        QVERIFY(form.load());
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("ScorecardFrom"))->text(), QStringLiteral("1405/08/01"));

        // Protocol M's line, then T's: the numbers as the table of cases counts them.
        QTableWidget* steps = form.stepsGrid();
        int tRow = -1;
        for (int r = 0; r < steps->rowCount(); ++r)
            if (steps->item(r, 0)->text() == QLatin1String("T"))
                tRow = r;
        QVERIFY(tRow >= 0);
        QStringList tLine;
        for (int c = 3; c < steps->columnCount(); ++c)
            tLine.append(steps->item(tRow, c)->text());
        QCOMPARE(tLine, (QStringList{QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"),
                                     QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("2"),
                                     QStringLiteral("42.9%")}));
        QCOMPARE(form.peopleGrid()->rowCount(), 3);
        QVERIFY(form.findChild<QLabel*>(QStringLiteral("ScorecardRule"))->text().contains(conceptionRule(10)));
        // The chart: T's share on time and its pregnancy share, M's share on time and none.
        QCOMPARE(form.onTimeBars()->count(), 2);
        QCOMPARE(form.onTimeBars()->at(1), 100.0 * 3 / 7);
        QCOMPARE(form.pregnantBars()->at(1), 20.0);
        QCOMPARE(form.pregnantBars()->at(0), 0.0);

        // The card printed and saved.
        Dialogs::queueFile(m_farm.folder.filePath(QStringLiteral("card.pdf")));
        QVERIFY(form.savePdf());
        QFile pdf(m_farm.folder.filePath(QStringLiteral("card.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        Dialogs::queueFile(m_farm.folder.filePath(QStringLiteral("card.csv")));
        QVERIFY(form.saveCsv());
        QFile csv(m_farm.folder.filePath(QStringLiteral("card.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        QVERIFY(text.contains(QStringLiteral("T,همه,,7,3,1,1,3,3,2,42.9%\r\n")));
        QVERIFY(text.contains(kSold + QStringLiteral(",1,20.0%")));

        // A number shows its enrolments: T's steps done on the day, A, F and K.
        form.show();
        form.openCell(0, tRow, 4);
        QVERIFY(!form.isVisible());
        WorkListModel* list = program.dm()->TP_VWork();
        QCOMPARE(list->totalCount(), 3);
        QList<qint64> shown{list->keyAt(0).toLongLong(), list->keyAt(1).toLongLong(), list->keyAt(2).toLongLong()};
        QCOMPARE(sorted(shown), (QList<qint64>{1, 6, 11}));
        QVERIFY(shownCondition.startsWith(QLatin1String("ProID In (")));
        QCOMPARE(main->dailyList()->filterLine()->words(), QStringList{shownWord});
        // A number without enrolments is no link: M's steps done early.
        QCOMPARE(steps->item(0, 0)->text(), QStringLiteral("M"));
        QCOMPARE(steps->item(0, 5)->text(), QStringLiteral("0"));
        form.openCell(0, 0, 5);
        QCOMPARE(list->totalCount(), 3);
        QVERIFY(!testsupport::closeLeftoverModals());
    }

    void badPeriod()
    {
        testsupport::resetSession();
        Program program;
        QVERIFY(program.dm()->isOpen());
        TScorecardForm form(program.dm()->OstreloPasturaCon(), *program.tools(), {}, nullptr);
        QVERIFY(form.prepare());
        // A period that ends before it begins is told, and nothing is read.
        Dialogs::clearShown();
        form.findChild<QLineEdit*>(QStringLiteral("ScorecardFrom"))->setText(QStringLiteral("1405/09/01"));
        form.findChild<QLineEdit*>(QStringLiteral("ScorecardTo"))->setText(QStringLiteral("1405/08/01"));
        QVERIFY(!form.load());
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        // A date that is no date is told as every date field tells it.
        form.findChild<QLineEdit*>(QStringLiteral("ScorecardTo"))->setText(QStringLiteral("1405/13/01"));
        QVERIFY(!form.load());
        QCOMPARE(Dialogs::shownTexts().size(), 2);
    }

private:
    Farm m_farm;
};

QTEST_MAIN(TestScorecard)
#include "tst_scorecard.moc"

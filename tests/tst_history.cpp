/*
 * Tests the enrolment history. Each change to P_Work writes P_WorkHistory rows grouped by RunID,
 * and the cow history window, corrections and the undo of a whole run all read those rows. Before
 * each case, init starts a fresh EnrolmentProgram, which supplies the program, the database and
 * the cow lists. Cases drive Enrolments directly or through the main form's keys, side bar and
 * modal forms, then check stored columns and history rows by SQL. Modal answers must be set up
 * before the call that opens them, because that call returns only once the dialog closes:
 * Dialogs::queueButton answers message boxes and testsupport::onModal runs a callback on the named
 * form. killedUndo starts this same executable with kChildArgument, so main runs undoChild, and
 * kills it while it writes.
 */
#include "app/Program.h"
#include "calendar/Clock.h"
#include "cowops/CorrectForm.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkHistory.h"
#include "data/WorkListModel.h"
#include "group/CowHistoryForm.h"
#include "group/MessageBoardUnit.h"
#include "group/OutGroupUnit.h"
#include "group/GroupRun.h"
#include "group/UndoRun.h"
#include "ui/Dialogs.h"
#include "services/Paths.h"
#include "ui/SideBar.h"
#include "tests/EnrolmentProgram.h"
#include "tests/TestSupport.h"
#include "worklist/MainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
// The date given to every group advance, single advance and take-out here; killedUndo's expected
// after string shows it landing in StartCurActDate.
const QString kDate = QStringLiteral("1405/09/10");
// main runs undoChild instead of the tests only when this is the first of exactly three arguments.
const QString kChildArgument = QStringLiteral("--undo-run");
// The columns a change writes, as EnrolmentProgram::columns lists them.
const QString kWritten = QStringLiteral("PCurLevel, PInDate, PDoc, StartCurActDate, PLastAct, PNextAct, NextLvlDays, POutDate, POutResone");
// The text the board writes after a cow's body for each enrolment an undo restored, as
// groupAdvanceUndone checks with body=text.
const QString kUndone = QStringLiteral("برگشت داده شد");
} // namespace

// The history of the enrolments, its windows, corrections and the undo of whole runs, on the
// enrolment farm (tests/EnrolmentFarm.h: protocol "T" of four levels; keys 301 to 330 are the
// open level-1 enrolments of cows 30 to 59, every other key up to 630 is closed).
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once; init and cleanup run around every case, so each case gets its own
    // fresh farm.
    void initTestCase();
    void init();
    void cleanup();

    void everyChangeRecorded();
    void historyKeepsEveryColumn();
    void exitReasonChangedSince();
    void historyWindow();
    void historyFromTheBodyBox_data();
    void historyFromTheBodyBox();
    void groupAdvanceUndone();
    void undoOfEntryAndItsUndo();
    void lastRunOffered();
    void corrections_data();
    void corrections();
    void correctionDialog();
    void rowsKept_data();
    void rowsKept();
    void wholeRollbackInBatch_data();
    void wholeRollbackInBatch();
    void killedUndo();
    void undoStoppedFromBoard();

private:
    Program* program() const { return m_run.program(); }
    Enrolments* unit() const { return program()->dm()->TP_Work(); }
    TMainForm* mainForm() const { return program()->mainForm(); }
    WorkListModel* list() const { return program()->dm()->TP_VWork(); }
    QString stored(qint64 key) const { return m_run.columns(key, kWritten); }
    QVariant value(const QString& sql) const { return m_run.value(sql); }
    // Runs raw SQL on the farm's database, reporting the driver error with the statement; cases
    // use it to change rows behind the unit's back and to plant triggers.
    void exec(const QString& sql) const
    {
        QSqlQuery query(m_run.db());
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text() + u' ' + sql));
    }
    // Filters the work list to the given comma-separated ProIDs, so the side bar and the
    // current-row keys act on those enrolments only.
    void show(const QString& keys) const { QVERIFY(list()->applyFilter(QStringLiteral("ProID IN (%1)").arg(keys))); }
    // A group advance of the rows shown, from the side bar, dated kDate.
    void groupAdvance()
    {
        // The group action is clicked with dxCheckbox2 checked; a click toggles it, so it is
        // clicked only when unchecked.
        if (!mainForm()->dxCheckbox2()->isChecked())
            mainForm()->dxCheckbox2()->click();
        // Both answers are set up before the side bar click at the end, because that click returns
        // only after the confirmation and TOutGroupForm have closed.
        Dialogs::queueButton(Dialogs::Yes);
        testsupport::onModal<TOutGroupForm>([](TOutGroupForm* dialog) {
            dialog->Edit1()->setText(kDate);
            dialog->Button1()->click();
        });
        mainForm()->dxWinXPBar1()->click(TMainForm::NextLevel);
    }
    // Runs grow with each change, as everyChangeRecorded checks, so the highest RunID is the run
    // of the latest change.
    qint64 lastRun() const { return value(QStringLiteral("SELECT MAX(RunID) FROM P_WorkHistory")).toLongLong(); }

    // Started in init and stopped in cleanup; every helper above reaches the program and the
    // database through it.
    testsupport::EnrolmentProgram m_run;
};

void TestHistory::initTestCase()
{
    testsupport::initGuiTest();
    // A fixed today for the whole test, so the when-column of history rows is predictable, as
    // historyWindow checks.
    appclock::setToday(QDate(2026, 12, 11));
}

void TestHistory::init()
{
    testsupport::resetSession();
    QString error;
    QVERIFY2(m_run.start(&error), qPrintable(error));
    // Every case starts the open enrolments 301 to 330 from the same next-level date; NextLvlDate
    // is outside kWritten, so stored() never shows it.
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/03' WHERE ProID BETWEEN 301 AND 330"));
    // Dialogs::shown then holds only the boxes of this case, as historyFromTheBodyBox and
    // lastRunOffered count them.
    Dialogs::clearShown();
}

void TestHistory::cleanup()
{
    // Modals are closed before stop so it cannot hang in a modal loop; the result is checked last
    // so the farm is stopped even when a case left one open.
    const bool leftover = testsupport::closeLeftoverModals();
    // Back to the default user, so setActingUser in one case does not reach the next.
    unit()->setActingUser(QString());
    QVERIFY2(m_run.stop(), "a case stalled in a modal loop");
    QVERIFY(!leftover);
}

void TestHistory::everyChangeRecorded()
{
    // With closed enrolments only, the cow can enter the protocol again.
    const QString serial = m_run.cows().serials.at(0); // a cow with closed enrolments only
    QVERIFY(unit()->enter(QStringLiteral("T"), serial, QStringLiteral("1"), QStringLiteral("1405/09/01"), QStringLiteral("Dr A")).ok());
    // A new enrolment takes the highest key, so MAX(ProID) is the row just entered.
    const qint64 key = value(QStringLiteral("SELECT MAX(ProID) FROM P_Work")).toLongLong();
    // Set after the entry, so the entry is recorded under the default user and the advance and
    // take-out under this one.
    unit()->setActingUser(QStringLiteral("barn-user"));
    QVERIFY(unit()->advance(key, QStringLiteral("1405/09/05")).ok());
    QVERIFY(unit()->takeOut(key, QStringLiteral("1405/09/06"), QStringLiteral("sold")).ok());

    QList<workhistory::Step> steps;
    QString error;
    QVERIFY2(unit()->cowHistory(serial, &steps, &error), qPrintable(error));
    QCOMPARE(steps.size(), 3);
    // One run per single change, each row with the before and after of its enrolment.
    QCOMPARE(steps.at(0).kind, workhistory::Kind::Enter);
    QVERIFY(!steps.at(0).hadBefore);
    QCOMPARE(steps.at(0).after.level, 1);
    QCOMPARE(steps.at(1).kind, workhistory::Kind::Advance);
    QCOMPARE(steps.at(1).before.level, 1);
    QCOMPARE(steps.at(1).after.level, 2);
    QCOMPARE(steps.at(1).after.startCurActDate, QStringLiteral("1405/09/05"));
    QCOMPARE(steps.at(1).after.lastAction, QStringLiteral("a2"));
    QCOMPARE(steps.at(2).kind, workhistory::Kind::Exit);
    QCOMPARE(steps.at(2).before.outDate, QString());
    QCOMPARE(steps.at(2).after.outReason, QStringLiteral("sold"));
    QVERIFY(steps.at(0).runId < steps.at(1).runId && steps.at(1).runId < steps.at(2).runId);
    QVERIFY(!steps.at(0).user.isEmpty() && steps.at(0).user != QStringLiteral("barn-user"));
    QCOMPARE(steps.at(1).user, QStringLiteral("barn-user"));
    QVERIFY(!steps.at(2).machine.isEmpty());
    // A refused change writes no row.
    QCOMPARE(unit()->advance(key, QStringLiteral("1405/09/07")).status, Enrolments::Status::Refused);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory")).toInt(), 3);
}

void TestHistory::historyWindow()
{
    // A cow with 20 closed enrolments from before the history, entered again and advanced.
    const QString serial = m_run.cows().serials.at(0);
    // The same cow as in everyChangeRecorded, entered without a doctor.
    QVERIFY(unit()->enter(QStringLiteral("T"), serial, QStringLiteral("1"), QStringLiteral("1405/09/01"), QString()).ok());
    const qint64 key = value(QStringLiteral("SELECT MAX(ProID) FROM P_Work")).toLongLong();
    QVERIFY(unit()->advance(key, QStringLiteral("1405/09/05")).ok());
    // Showing only the new key and making it the current row makes Ctrl+H open the history of this
    // cow.
    show(QString::number(key));
    mainForm()->setCurrentRow(0);
    QList<QStringList> rows;
    // Registered before the key press, since the window is modal and keyClick returns only after
    // accept.
    testsupport::onModal<TCowHistoryForm>([&](TCowHistoryForm* form) {
        QCOMPARE(form->layoutDirection(), Qt::RightToLeft);
        // The window's rows are what the list's writers print and save.
        const listexport::Table table = form->table();
        rows = table.rows;
        QCOMPARE(table.captions, TCowHistoryForm::captions());
        QCOMPARE(form->grid()->rowCount(), int(rows.size()));
        // A screenshot only when the variable names a folder; otherwise nothing is written.
        const QString shots = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            form->grab().save(shots + QStringLiteral("/cow-history.png"));
        form->accept();
    });
    QTest::keyClick(mainForm(), Qt::Key_H, Qt::ControlModifier);
    // Oldest first: the enrolments from before the history with their present values, then the
    // new one's entry and advance, with when and who.
    QCOMPARE(rows.size(), 22);
    QCOMPARE(rows.first().at(2), QStringLiteral("ثبت پيش از تاريخچه"));
    // Rows from before the history carry no when.
    QCOMPARE(rows.first().at(10), QString());
    const QStringList entry = rows.at(20);
    const QStringList advance = rows.at(21);
    QCOMPARE(entry.at(0), QString::number(key));
    QCOMPARE(entry.at(2), workhistory::caption(workhistory::Kind::Enter));
    QCOMPARE(advance.at(2), workhistory::caption(workhistory::Kind::Advance));
    QCOMPARE(advance.at(3), QStringLiteral("2"));
    QCOMPARE(advance.at(4), QStringLiteral("1405/09/05"));
    QCOMPARE(advance.at(5), QStringLiteral("a2"));
    QVERIFY(advance.at(10).startsWith(QStringLiteral("1405/09/20 ")));
    QVERIFY(!advance.at(11).isEmpty());
    // The advance's run is later than the entry's.
    QVERIFY(advance.at(12).toLongLong() > entry.at(12).toLongLong());
}

void TestHistory::historyFromTheBodyBox_data()
{
    // SQL that yields one Body; "<closed>" is replaced by a serial in the test.
    QTest::addColumn<QString>("cow"); // the SQL that finds its body
    QTest::addColumn<bool>("opens");
    QTest::newRow("every enrolment closed")
        << QStringLiteral("SELECT m.Body FROM Main m WHERE m.Serial = '%1'").arg(QStringLiteral("<closed>")) << true;
    // A cow with no row in P_Work; ORDER BY with LIMIT 1 makes the choice fixed.
    QTest::newRow("never in a protocol")
        << QStringLiteral("SELECT Body FROM Main WHERE Serial NOT IN (SELECT Serial FROM P_Work) ORDER BY Body LIMIT 1")
        << false;
}

void TestHistory::historyFromTheBodyBox()
{
    QFETCH(QString, cow);
    QFETCH(bool, opens);
    const QString serial = m_run.cows().serials.at(0); // closed enrolments only
    cow.replace(QLatin1String("<closed>"), serial);
    const QString body = value(cow).toString();
    QVERIFY(!body.isEmpty());
    // The key press reaches the focused box only once the main window is active.
    mainForm()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainForm()));
    QLineEdit* box = mainForm()->Edit1();
    box->setFocus();
    // Ctrl+H from the box looks up the body typed there rather than the current row.
    box->setText(body);
    // Stays -1 when no history window opens.
    int rows = -1;
    if (opens) {
        testsupport::onModal<TCowHistoryForm>([&](TCowHistoryForm* form) {
            rows = form->grid()->rowCount();
            form->accept();
        });
    }
    QTest::keyClick(box, Qt::Key_H, Qt::ControlModifier);
    if (opens) {
        // Its enrolments from before the history, each a row.
        QCOMPARE(rows, value(QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE Serial = '%1'").arg(serial)).toInt());
        QVERIFY(rows > 0);
        QVERIFY(Dialogs::shown().isEmpty());
    } else {
        QCOMPARE(rows, -1);
        // No window; a single message box is shown instead.
        QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("اين دام در پروتكل ها وجود ندارد")});
    }
}

void TestHistory::groupAdvanceUndone()
{
    // Four open level-1 enrolments, which the group advance moves to level 2.
    show(QStringLiteral("301, 302, 303, 304"));
    // Kept to show the undo gives 302 back every written column, not just its level.
    const QString before = stored(302);
    groupAdvance();
    QCOMPARE(value(QStringLiteral("SELECT PCurLevel FROM P_Work WHERE ProID = 302")).toInt(), 2);
    const qint64 run = lastRun();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE RunID = %1").arg(run)).toInt(), 4);
    // Another user moves one of the cows on in the meantime.
    unit()->setActingUser(QStringLiteral("other-user"));
    // 304 moves from 2 to 3 after the run, so the undo must pass it over: 304 stays at 3 and only
    // 3 restore rows are written.
    QVERIFY(unit()->advance(304, kDate).ok());
    unit()->setActingUser(QString());

    // Answers the confirmation the undo button asks for.
    Dialogs::queueButton(Dialogs::Yes);
    // The single advance just made is now the newest run, so it is listed above the group run.
    const qint64 newest = lastRun();
    testsupport::onModal<TRecentRunsForm>([run, newest](TRecentRunsForm* form) {
        // Newest first: the single advance, then the group run with its four cows.
        QCOMPARE(form->grid()->item(0, 0)->text(), QString::number(newest));
        QCOMPARE(form->grid()->item(1, 0)->text(), QString::number(run));
        QCOMPARE(form->grid()->item(1, 3)->text(), QStringLiteral("4"));
        // Selects the group run's row wherever it is listed before undoing it.
        for (int r = 0; r < form->grid()->rowCount(); ++r)
            if (form->grid()->item(r, 0)->text() == QString::number(run))
                form->grid()->setCurrentCell(r, 0);
        form->undoButton()->click();
    });
    // Opens TRecentRunsForm modally; the onModal callback above checks it, then picks and undoes
    // the group run.
    program()->showRecentRuns();

    QCOMPARE(stored(302), before);
    QCOMPARE(value(QStringLiteral("SELECT PCurLevel FROM P_Work WHERE ProID = 301")).toInt(), 1);
    QCOMPARE(value(QStringLiteral("SELECT PCurLevel FROM P_Work WHERE ProID = 304")).toInt(), 3);
    const QStringList lines = program()->board()->lines();
    // Keys 301 to 330 belong to cows 30 to 59, so 302 is cow 31 and bodies.at(31) is its body.
    QVERIFY(lines.contains(m_run.cows().bodies.at(31) + u'=' + kUndone));
    // Exactly one board line names the user who changed 304 in the meantime.
    QVERIFY2(lines.filter(QStringLiteral("other-user")).size() == 1, qPrintable(lines.join(u'\n')));
    const QString shots = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        program()->board()->grab().save(shots + QStringLiteral("/undo-board.png"));
    // The undo is a run of its own, recorded and never deleting a row.
    const qint64 undo = lastRun();
    // The undo's own run holds one Restore row per restored enrolment, pointing back through
    // UndoOf: 4 rows minus the passed-over 304 gives 3.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE RunID = %1 AND UndoOf = %2 AND Kind = 'Restore'")
                       .arg(undo)
                       .arg(run))
                 .toInt(),
             3);
    // The undone run keeps all 4 of its rows.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE RunID = %1").arg(run)).toInt(), 4);
}

void TestHistory::historyKeepsEveryColumn()
{
    // Each step's before and after, read back from the history, are the enrolment as the farm
    // held it before and after the step: every column, the doctor and the exit reason included.
    const QString serial = m_run.cows().serials.at(2);
    QList<Enrolment> states;
    // Appends the enrolment as it stands after each step, giving one state per history step.
    const auto now = [&](qint64 key) {
        states.append(Enrolment());
        QVERIFY(unit()->read(key, &states.last()));
    };
    QVERIFY(unit()->enter(QStringLiteral("T"), serial, QStringLiteral("1"), QStringLiteral("1405/09/01"), QStringLiteral("Dr A")).ok());
    const qint64 key = value(QStringLiteral("SELECT MAX(ProID) FROM P_Work")).toLongLong();
    now(key);
    QVERIFY(unit()->advance(key, QStringLiteral("1405/09/04")).ok());
    now(key);
    QVERIFY(unit()->takeOut(key, QStringLiteral("1405/09/05"), QStringLiteral("sold")).ok());
    now(key);
    // The values run in the order in date, start date, doctor, out date, out reason; passing the
    // latest read state lets the correction through.
    QVERIFY(unit()->correct(key, {QStringLiteral("1405/09/02"), QStringLiteral("1405/09/04"), QStringLiteral("Dr B"),
                                  QStringLiteral("1405/09/06"), QStringLiteral("dead")},
                            states.last())
                .ok());
    now(key);

    QList<workhistory::Step> steps;
    QString error;
    QVERIFY2(unit()->cowHistory(serial, &steps, &error), qPrintable(error));
    // Four steps: entry, advance, take-out and correction, matching the four states.
    QCOMPARE(steps.size(), states.size());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QCOMPARE(workhistory::valuesOf(steps.at(i).after), workhistory::valuesOf(states.at(i)));
        // The entry has no before, so only later steps compare theirs with the state one step
        // earlier.
        if (i > 0)
            QCOMPARE(workhistory::valuesOf(steps.at(i).before), workhistory::valuesOf(states.at(i - 1)));
    }
    QCOMPARE(steps.last().before.doctor, QStringLiteral("Dr A"));
    QCOMPARE(steps.last().after.doctor, QStringLiteral("Dr B"));
}

void TestHistory::exitReasonChangedSince()
{
    // Only the exit reason changed elsewhere: the correction and the undo that saw the old one
    // write nothing over it.
    Enrolment seen;
    // Key 1 is a closed enrolment of the farm.
    QVERIFY(unit()->read(1, &seen));
    exec(QStringLiteral("UPDATE P_Work SET POutResone = 'other' WHERE ProID = 1"));
    const QString corrected = stored(1);
    // Only the doctor differs from what was seen, yet the correction would write the old reason
    // over 'other', so it is refused as Changed and nothing is written.
    QCOMPARE(unit()->correct(1, {seen.inDate, seen.startCurActDate, QStringLiteral("Dr C"), seen.outDate, seen.outReason}, seen)
                 .status,
             Enrolments::Status::Changed);
    QCOMPARE(stored(1), corrected);

    // A take-out in a run of its own; its reason is then changed behind the unit, so undoing it
    // must leave that reason alone.
    QVERIFY(unit()->takeOut(306, kDate, QStringLiteral("sold")).ok());
    const qint64 run = lastRun();
    exec(QStringLiteral("UPDATE P_Work SET POutResone = 'dead' WHERE ProID = 306"));
    const QString taken = stored(306);
    QList<workhistory::RunChange> changes;
    QString error;
    QVERIFY2(unit()->runChanges(run, &changes, &error), qPrintable(error));
    // undoEach returns one result per change; the take-out's undo is refused as Changed.
    QCOMPARE(unit()->undoEach(run, changes).first().status, Enrolments::Status::Changed);
    QCOMPARE(stored(306), taken);
}

void TestHistory::undoOfEntryAndItsUndo()
{
    const QString serial = m_run.cows().serials.at(1);
    // Entered at level 2 as a run of one.
    QVERIFY(unit()->enter(QStringLiteral("T"), serial, QStringLiteral("2"), QStringLiteral("1405/09/01"), QString()).ok());
    const qint64 key = value(QStringLiteral("SELECT MAX(ProID) FROM P_Work")).toLongLong();
    const QString entered = stored(key);
    const qint64 entry = lastRun();
    QList<workhistory::RunChange> changes;
    QString error;
    QVERIFY(unit()->runChanges(entry, &changes, &error));
    // Undoing an entry removes the enrolment, so stored() finds no row.
    QCOMPARE(unit()->undoEach(entry, changes).first().status, Enrolments::Status::Done);
    QCOMPARE(stored(key), QStringLiteral("<none>"));

    // Its undo brings the enrolment back under its key, unless the cow has entered again since.
    const qint64 removal = lastRun();
    QVERIFY(unit()->runChanges(removal, &changes, &error));
    // A new open enrolment of the same cow blocks bringing the old one back.
    QVERIFY(unit()->enter(QStringLiteral("T"), serial, QStringLiteral("1"), QStringLiteral("1405/09/02"), QString()).ok());
    const Enrolments::Result refused = unit()->undoEach(removal, changes).first();
    QCOMPARE(refused.status, Enrolments::Status::Refused);
    QCOMPARE(stored(key), QStringLiteral("<none>"));
    const qint64 second = value(QStringLiteral("SELECT MAX(ProID) FROM P_Work")).toLongLong();
    // Once the new enrolment is closed, the same change list undoes fine, so a refused undo can be
    // tried again.
    QVERIFY(unit()->takeOut(second, QStringLiteral("1405/09/03"), QStringLiteral("x")).ok());
    QCOMPARE(unit()->undoEach(removal, changes).first().status, Enrolments::Status::Done);
    // Back under its own key with every written column as it was entered.
    QCOMPARE(stored(key), entered);

    // The run that brought it back had no before: its undo takes the enrolment away again.
    const qint64 returned = lastRun();
    QVERIFY(unit()->runChanges(returned, &changes, &error));
    QCOMPARE(changes.size(), 1);
    // The restoring run recorded no before and an after, the same shape as an entry, so its undo
    // removes the row again.
    QVERIFY(!changes.first().hadBefore);
    QVERIFY(changes.first().hasAfter);
    QCOMPARE(unit()->undoEach(returned, changes).first().status, Enrolments::Status::Done);
    QCOMPARE(stored(key), QStringLiteral("<none>"));
}

void TestHistory::lastRunOffered()
{
    // An advance of 306 from level 1 to 2, as a run of one.
    QVERIFY(unit()->advance(306, kDate).ok());
    const qint64 run = lastRun();
    // Declined: nothing is taken back.
    Dialogs::queueButton(Dialogs::No);
    // Ctrl+Z offers the latest run; the question names its run number and kind caption, and No
    // leaves 306 at level 2.
    QTest::keyClick(mainForm(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Dialogs::shown().size(), 1);
    const QString question = Dialogs::shown().first().text;
    QVERIFY2(question.contains(QString::number(run)) && question.contains(workhistory::caption(workhistory::Kind::Advance)),
             qPrintable(question));
    QCOMPARE(value(QStringLiteral("SELECT PCurLevel FROM P_Work WHERE ProID = 306")).toInt(), 2);
    Dialogs::queueButton(Dialogs::Yes);
    QTest::keyClick(mainForm(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(value(QStringLiteral("SELECT PCurLevel FROM P_Work WHERE ProID = 306")).toInt(), 1);
    // The board's first line names the run that was taken back.
    QVERIFY(program()->board()->lines().first().contains(QString::number(run)));
}

void TestHistory::corrections_data()
{
    QTest::addColumn<qint64>("key");
    QTest::addColumn<QString>("inDate");
    QTest::addColumn<QString>("startDate");
    QTest::addColumn<QString>("outDate");
    QTest::addColumn<int>("status");
    // Each text starts with an empty string, so accepted rows pass with an empty reason.
    QTest::addColumn<QString>("reason"); // the start of the refusal
    const int done = int(Enrolments::Status::Done);
    const int refused = int(Enrolments::Status::Refused);
    // Key 307 is open and key 1 is closed, so each has its own date rules.
    QTest::newRow("open") << qint64(307) << "1405/08/01" << "1405/08/02" << QString() << done << QString();
    // An open enrolment keeps its out date whatever is passed, so a nonsense "1" is accepted and
    // ignored.
    QTest::newRow("open, exit ignored") << qint64(307) << "1405/08/01" << "1405/08/01" << "1" << done << QString();
    QTest::newRow("start before entry") << qint64(307) << "1405/08/05" << "1405/08/02" << QString() << refused
                                        << QStringLiteral("تاريخ شروع مرحله نمي تواند");
    // Month and day must have two digits each here; the dialog fills such dates in itself, as
    // correctionDialog shows.
    QTest::newRow("incomplete date") << qint64(307) << "1405/8/1" << "1405/08/02" << QString() << refused
                                     << QStringLiteral("تاريخ وارد شده كامل");
    QTest::newRow("invalid month") << qint64(307) << "1405/13/01" << "1405/08/02" << QString() << refused
                                   << QStringLiteral("تاريخ وارد شده كامل");
    QTest::newRow("closed") << qint64(1) << "1405/08/01" << "1405/08/02" << "1405/08/03" << done << QString();
    QTest::newRow("exit before start") << qint64(1) << "1405/08/01" << "1405/08/05" << "1405/08/03" << refused
                                       << QStringLiteral("تاريخ شروع مرحله قبل");
    // A closed enrolment needs a full exit date, so an empty one is refused.
    QTest::newRow("exit incomplete") << qint64(1) << "1405/08/01" << "1405/08/05" << "" << refused
                                     << QStringLiteral("تاريخ وارد شده كامل");
}

void TestHistory::corrections()
{
    QFETCH(qint64, key);
    QFETCH(QString, inDate);
    QFETCH(QString, startDate);
    QFETCH(QString, outDate);
    QFETCH(int, status);
    QFETCH(QString, reason);
    Enrolment seen;
    QVERIFY(unit()->read(key, &seen));
    const QString before = stored(key);
    // Every row also sets the doctor and the out reason, so a change shows in stored() when
    // accepted.
    const Enrolments::Result result = unit()->correct(key, {inDate, startDate, QStringLiteral("Dr C"), outDate, QStringLiteral("r")}, seen);
    QCOMPARE(int(result.status), status);
    QVERIFY2(result.reason.startsWith(reason), qPrintable(result.reason));
    const int rows = value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE ProID = %1 AND Kind = 'Correct'").arg(key)).toInt();
    if (result.ok()) {
        QCOMPARE(rows, 1);
        Enrolment now;
        QVERIFY(unit()->read(key, &now));
        QCOMPARE(now.inDate, inDate);
        QCOMPARE(now.startCurActDate, startDate);
        QCOMPARE(now.doctor, QStringLiteral("Dr C"));
        // Open enrolments keep the out date that was read; closed ones take the new one.
        QCOMPARE(now.outDate, seen.isOpen() ? seen.outDate : outDate);
        // The day counts follow the corrected dates.
        QVERIFY(!value(QStringLiteral("SELECT DisIn FROM P_Work WHERE ProID = %1").arg(key)).isNull());
    } else {
        QCOMPARE(rows, 0);
        QCOMPARE(stored(key), before);
    }
    // A correction over an enrolment changed since it was read is refused.
    if (result.ok())
        QCOMPARE(unit()->correct(key, {inDate, startDate, QString(), outDate, QString()}, seen).status,
                 Enrolments::Status::Changed);
}

void TestHistory::correctionDialog()
{
    // Shows 308 alone as the current row, so Ctrl+K opens TCorrectForm for it.
    show(QStringLiteral("308"));
    mainForm()->setCurrentRow(0);
    testsupport::onModal<TCorrectForm>([](TCorrectForm* form) {
        // The out date cannot be edited for an open enrolment.
        QVERIFY(!form->outDate()->isEnabled());
        form->inDate()->setText(QStringLiteral("١٤٠٥/٨/١")); // Persian digits, completed on OK
        form->startDate()->setText(QStringLiteral("1405/8/3"));
        form->doctor()->setEditText(QStringLiteral("دكتر ياري"));
        form->okButton()->click();
    });
    QTest::keyClick(mainForm(), Qt::Key_K, Qt::ControlModifier);
    // Fields 1 to 3 of the stored string are PInDate, PDoc and StartCurActDate; both dates come
    // back with two-digit month and day.
    QCOMPARE(stored(308).section(u'|', 1, 3),
             QStringLiteral("PInDate=1405/08/01|PDoc=دكتر ياري|StartCurActDate=1405/08/03"));
    QCOMPARE(value(QStringLiteral("SELECT Kind FROM P_WorkHistory WHERE ProID = 308")).toString(), QStringLiteral("Correct"));
}

void TestHistory::rowsKept_data()
{
    QTest::addColumn<QString>("statement");
    // Neither statement may touch the history; the database rejects both with the same message.
    QTest::newRow("update") << QStringLiteral("UPDATE P_WorkHistory SET NewPCurLevel = 9");
    QTest::newRow("delete") << QStringLiteral("DELETE FROM P_WorkHistory");
}

void TestHistory::rowsKept()
{
    QFETCH(QString, statement);
    QVERIFY(unit()->advance(309, kDate).ok());
    QSqlQuery query(m_run.db());
    QVERIFY(!query.exec(statement));
    QVERIFY(query.lastError().text().contains(QStringLiteral("P_WorkHistory rows are never")));
    // 309 went from level 1 to 2, and the history's one row still says so.
    QCOMPARE(value(QStringLiteral("SELECT NewPCurLevel FROM P_WorkHistory")).toInt(), 2);
}

void TestHistory::wholeRollbackInBatch_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("trigger");
    // Fires only for 315, the 15th of the 30 enrolments, so the failure comes mid-batch; the
    // history variant fires only for rows with a run.
    const QString work = QStringLiteral("BEFORE UPDATE ON P_Work WHEN OLD.ProID = 315");
    const QString history = QStringLiteral("BEFORE INSERT ON P_WorkHistory WHEN NEW.ProID = 315 AND NEW.RunID > 0");
    // Each operation is failed once in P_Work and once in P_WorkHistory.
    QTest::newRow("advance, enrolment") << "advance" << work;
    QTest::newRow("advance, history") << "advance" << history;
    QTest::newRow("exit, enrolment") << "exit" << work;
    QTest::newRow("exit, history") << "exit" << history;
    QTest::newRow("undo, enrolment") << "undo" << work;
    QTest::newRow("undo, history") << "undo" << history;
}

void TestHistory::wholeRollbackInBatch()
{
    QFETCH(QString, operation);
    QFETCH(QString, trigger);
    QList<Enrolment> seen;
    // The 30 open enrolments 301 to 330, read as they stand.
    for (qint64 key = 301; key <= 330; ++key) {
        seen.append(Enrolment());
        QVERIFY(unit()->read(key, &seen.last()));
    }
    qint64 run = 0;
    QList<workhistory::RunChange> changes;
    // To undo, there must first be a run: all 30 are advanced in one run, then read again so seen
    // holds their advanced state.
    if (operation == QLatin1String("undo")) {
        unit()->beginRun();
        QVERIFY(unit()->advanceEach(seen, kDate).size() == 30);
        QVERIFY(unit()->endRun().ok());
        run = lastRun();
        QString error;
        QVERIFY(unit()->runChanges(run, &changes, &error));
        for (qsizetype i = 0; i < seen.size(); ++i)
            QVERIFY(unit()->read(seen.at(i).proId, &seen[i]));
    }
    const qint64 historyBefore = value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory")).toLongLong();
    // The engine rolls the whole transaction back in the middle of the batch, as a full disk or
    // an I/O error does.
    exec(QStringLiteral("CREATE TRIGGER Failing ") + trigger + QStringLiteral(" BEGIN SELECT RAISE(ROLLBACK, 'disk gone'); END"));
    unit()->beginRun();
    QList<Enrolments::Result> results;
    if (operation == QLatin1String("advance"))
        results = unit()->advanceEach(seen, kDate);
    else if (operation == QLatin1String("exit"))
        results = unit()->takeOutEach(seen, kDate, QStringLiteral("sold"));
    else
        results = unit()->undoEach(run, changes);
    // Dropped before endRun, so ending the run commits what survived.
    exec(QStringLiteral("DROP TRIGGER Failing"));
    QVERIFY(unit()->endRun().ok());

    QCOMPARE(results.size(), seen.size());
    int done = 0;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        const qint64 key = seen.at(i).proId;
        Enrolment now;
        QVERIFY(unit()->read(key, &now));
        const bool changed = now.level != seen.at(i).level || now.outDate != seen.at(i).outDate;
        // History rows of this key newer than the last row of runs up to run; with run 0 for
        // advance and exit, COALESCE gives 0 and every row of the key counts.
        const int rows = value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE ProID = %1 AND HistID > "
                                              "(SELECT COALESCE(MAX(HistID), 0) FROM P_WorkHistory h WHERE h.RunID <= %2)")
                                   .arg(key)
                                   .arg(run))
                             .toInt();
        // Told done exactly when it is on disk, and recorded exactly then.
        QCOMPARE(results.at(i).ok(), changed);
        QCOMPARE(rows, changed ? 1 : 0);
        if (key == 315) {
            QCOMPARE(results.at(i).status, Enrolments::Status::Failed);
            QVERIFY(results.at(i).reason.contains(QStringLiteral("disk gone")));
        } else {
            QVERIFY(results.at(i).ok());
        }
        done += changed ? 1 : 0;
    }
    // 30 enrolments minus 315 gives 29 changed, each with one new history row.
    QCOMPARE(done, 29);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory")).toLongLong(), historyBefore + 29);
}

void TestHistory::killedUndo()
{
    constexpr int kMany = 4000;
    // Adds 4000 open level-1 enrolments above key 630, spread over the 30 cows of keys 301 to 330
    // by i % 30.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, PLastAct, PNextAct, "
                        "NextLvlDays, NextLvlDate, POutDate, POutResone) SELECT 'T', (SELECT Serial FROM P_Work WHERE ProID = 301 + i % 30), 1, "
                        "'1405/09/01', '', '1405/09/01', 'a1', 'a2', '0', '1405/09/03', '', '' FROM n")
             .arg(kMany));
    QList<Enrolment> seen;
    QSqlQuery keys(m_run.db());
    QVERIFY(keys.exec(QStringLiteral("SELECT ProID FROM P_Work WHERE ProID > 630")));
    while (keys.next()) {
        seen.append(Enrolment());
        QVERIFY(unit()->read(keys.value(0).toLongLong(), &seen.last()));
    }
    unit()->beginRun();
    // One run advanced in slices of UndoRun::kBatch, so its undo spans many batches.
    for (qsizetype first = 0; first < seen.size(); first += UndoRun::kBatch)
        unit()->advanceEach(seen.mid(first, UndoRun::kBatch), kDate);
    QVERIFY(unit()->endRun().ok());
    const qint64 run = lastRun();
    // Each added enrolment as the run found it and as it left it: level 1 to 2, start date to
    // kDate, the actions moved on and NextLvlDays to 5.
    const QString before = QStringLiteral("PCurLevel=1|PInDate=1405/09/01|PDoc=|StartCurActDate=1405/09/01|PLastAct=a1|PNextAct=a2|NextLvlDays=0|POutDate=|POutResone=");
    const QString after = QStringLiteral("PCurLevel=2|PInDate=1405/09/01|PDoc=|StartCurActDate=1405/09/10|PLastAct=a2|PNextAct=a3|NextLvlDays=5|POutDate=|POutResone=");

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child gets the program folder and the run, matching main's three-argument check.
    child.start(QCoreApplication::applicationFilePath(), {kChildArgument, paths::programFolder(), QString::number(run)});
    QVERIFY(child.waitForStarted());
    QString why;
    // Kills the child while it writes the farm file; why explains a failure.
    QVERIFY2(testsupport::killWhileWriting(child, m_run.farmFile(), &why), qPrintable(why));

    // Every enrolment either as the run left it or whole restored, with its undo row exactly then.
    QSqlQuery query(m_run.db());
    // One row per added enrolment: its ProID, its kWritten columns, then its count of rows undoing
    // the run.
    QVERIFY(query.exec(QStringLiteral("SELECT w.ProID, %1, (SELECT COUNT(*) FROM P_WorkHistory h WHERE h.ProID = w.ProID "
                                      "AND h.UndoOf = %2) FROM P_Work w WHERE w.ProID > 630")
                           .arg(kWritten)
                           .arg(run)));
    const QStringList names = kWritten.split(QStringLiteral(", "));
    int restored = 0, left = 0;
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < names.size(); ++i)
            columns.append(names.at(i) + u'=' + query.value(i + 1).toString());
        const QString now = columns.join(u'|');
        const int undoRows = query.value(names.size() + 1).toInt();
        // Restored whole with one undo row, or untouched with none; any other mix means half an
        // undo.
        if (now == before && undoRows == 1)
            ++restored;
        else if (now == after && undoRows == 0)
            ++left;
        else
            QFAIL(qPrintable(QStringLiteral("half undone: %1 with %2 undo rows").arg(now).arg(undoRows)));
    }
    QCOMPARE(restored + left, kMany);
    // Both counts above zero prove the kill landed between the first and last batch.
    QVERIFY(restored > 0);
    QVERIFY2(left > 0, "the undo ended before it was killed");
}

// The child of killedUndo: the undo of the run on the farm of the program folder; a line on the
// standard output once the first batch is written.
static int undoChild(int argc, char** argv, const QString& folder, qint64 run)
{
    // Qt is given only the program name, so the child's own arguments are not parsed as options.
    QApplication app(argc, argv);
    testsupport::initGuiTest();
    // Set before Program is built, so it opens the parent's farm.
    paths::setProgramFolder(folder);
    Program program;
    program.showMainWindow();
    // Prints the line the parent waits for once the board's first row appears.
    testsupport::tellFirstBoardRow(program.board());
    // Only the run and its kind are filled in for undo.
    workhistory::Run chosen;
    chosen.runId = run;
    chosen.kind = workhistory::Kind::Advance;
    program.undoRun()->undo(chosen);
    return 0;
}

int main(int argc, char** argv)
{
    // Checked before the test's QApplication exists; any other argument list runs the tests.
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == kChildArgument)
        return undoChild(1, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toLongLong());
    QApplication app(argc, argv);
    // Qt then assumes 96 DPI whatever the display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHistory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"

void TestHistory::undoStoppedFromBoard()
{
    // A run of more changes than an undo's batch holds, taken back with the board's stop clicked
    // once the first row is logged, that is once the first batch is written.
    constexpr int kMany = 2500;
    QString error;
    // Adds 2500 open enrolments; first assumes they took the highest keys in a row, so first = MAX
    // - 2500 + 1.
    QVERIFY2(m_run.addOpenEnrolments(kMany, &error), qPrintable(error));
    const qint64 first = value(QStringLiteral("SELECT MAX(ProID) FROM P_Work")).toLongLong() - kMany + 1;
    QList<Enrolment> seen;
    for (qint64 key = first; key < first + kMany; ++key) {
        seen.append(Enrolment());
        QVERIFY(unit()->read(key, &seen.last()));
    }
    unit()->beginRun();
    for (const Enrolments::Result& result : unit()->advanceEach(seen, kDate))
        QVERIFY2(result.ok(), qPrintable(result.reason));
    QVERIFY(unit()->endRun().ok());
    const QString advanced = QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE ProID >= %1 AND PCurLevel = 2").arg(first);
    QCOMPARE(value(advanced).toInt(), kMany);
    // Some of the first batch changed since: the undo passes them over, and counts them as gone through.
    constexpr int kChangedSince = 100;
    // The first 100 of the run are changed behind it; the undo passes them over.
    exec(QStringLiteral("UPDATE P_Work SET PDoc = 'elsewhere' WHERE ProID BETWEEN %1 AND %2").arg(first).arg(first + kChangedSince - 1));

    TMessageBoardForm* board = program()->board();
    QPushButton* stop = board->findChild<QPushButton*>(QStringLiteral("StopButton"));
    QVERIFY(stop);
    bool clicked = false;
    // Clicks stop once, on the first row insert that leaves more than one board line; the flag
    // keeps later rows from clicking again.
    const auto connection = connect(board->findChild<BoardRowModel*>(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (!clicked && board->lines().size() > 1) {
            clicked = true;
            QTest::mouseClick(stop, Qt::LeftButton);
        }
    });
    // Answers the question Ctrl+Z asks before undoing the latest run.
    Dialogs::queueButton(Dialogs::Yes);
    QTest::keyClick(mainForm(), Qt::Key_Z, Qt::ControlModifier);
    // Disconnected so rows logged later do not reach a lambda holding this case's locals.
    disconnect(connection);

    // The batch being written when the stop came is taken back and logged; the rest stays moved on.
    QCOMPARE(value(advanced).toInt(), kMany - UndoRun::kBatch + kChangedSince);
    // The last line reports the ones taken back, the ones passed over and the run's total.
    QCOMPARE(board->lines().constLast(),
             QStringLiteral("توقف") + u'=' +
                 GroupRun::stoppedLine(UndoRun::kBatch - kChangedSince, kChangedSince, kMany));
    // The stop button is hidden once the undo ends.
    QVERIFY(!stop->isVisible());
}

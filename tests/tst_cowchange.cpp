/*
 * Drives the advance-level and exit-protocol dialogs end to end through the main window's
 * side-bar, and checks what they store in P_Work and which messages they show. Each case queues
 * steps on a DialogScript. runItem clicks a side-bar item, and each time the dialog shows, the
 * next queued step types into it, presses OK or Escape and checks it. After the click returns, the
 * case compares columns read through stored() with values captured beforehand or given by the data
 * row, and reads the message log kept by Dialogs. init builds a fresh program and farm for every
 * case, and cleanup fails the case if a modal was left open or the scripts and showings did not
 * match one for one.
 */
#include "app/Program.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "cowops/NextLevelUnit.h"
#include "cowops/OutUnit.h"
#include "cowops/Sel1CowUnit.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkListModel.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "tests/EnrolmentProgram.h"
#include "tests/TestSupport.h"
#include "tests/Typing.h"
#include "worklist/MainUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QtTest>

#include <memory>

using testsupport::pressEnter;
using testsupport::retype;
using testsupport::type;

namespace {
// These are the exact texts the dialogs put in their window title or message box. They are
// compared whole, so any change to the program's wording must be mirrored here.
const QString kBodyNotConfirmed = QStringLiteral("پس از ورود بدن اينتر را بزنيد تا بدن تاييد شود");
const QString kNoOpenEnrolment = QStringLiteral("اين دام در پروتكل ها وجود ندارد");
const QString kNoFurtherLevel = QStringLiteral("مرحله ديگردي در اين پروتكل وجود ندارد . در صورت اتمام پروتكل از بخش خروج دام استفاده كند");
const QString kClosedMeanwhile = QStringLiteral("ثبت پروتكل اين دام در اين فاصله از جاي ديگر بسته شده است و چيزي ذخيره نشد");
const QString kEnd = QStringLiteral("خاتمه");
const QString kStart = QStringLiteral("1405/09/01"); // the start of every open enrolment's level

// The question before an advance dated before the next level falls due.
QString dueQuestion(const QString& due, const QString& date)
{
    // The due day comes first and the proposed date second. advanceDates passes the completed form
    // of the typed date, because the dialog pads it before asking.
    return QStringLiteral("تاريخ مراجعه بعدي ") + due + QStringLiteral(" است و شما اين تاريخ ") + date +
           QStringLiteral(" را براي مراجعه پيشنهاد كرده ايد. آيا براي ثبت و جابجايي تاريخ اطمينان داريد؟");
}
// Builds the expected refusal for a date before the level's start. The text always names kStart,
// which is valid because every case places its cow on an enrolment whose level started then. The
// exit flag picks the exit wording instead of the next-level wording.
QString startConflict(const QString& date, bool exit)
{
    return QStringLiteral("تاريخ شروع مرحله قبل ") + kStart +
           (exit ? QStringLiteral(" است و با تاريخ وارد شده خروج") : QStringLiteral(" است و با تاريخ وارد شده مرحله بعد ")) +
           date + QStringLiteral(" تناقض دارد . لطفا تاريخ را مجددا چك كنيد");
}
} // namespace

// Advancing cows and taking them out through the work list's side-bar items and the real
// dialogs, on a real SQLite farm (tests/EnrolmentFarm.h: the protocol "T" with four levels, open
// level-1 enrolments of cows 30 to 59 started on 1405/09/01), with two more protocols: "P5" of
// five levels, the last the end, and "J", whose levels jump from 2 to 4. Today is 1405/09/20.
class TestCowChange : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole run and pins today, so that dates the program derives from the clock
    // repeat from run to run.
    void initTestCase();
    // Runs before every case. It starts a fresh program and farm, adds the extra protocol designs,
    // and builds one script per dialog.
    void init();
    // Runs after every case. It collects the scripts' counts before tearing them down, so that a
    // failed check here cannot leave the program running.
    void cleanup();

    // Each advancing case is table-driven: the _data slot adds one row per variant and the slot of
    // the same name runs once per row.
    void advanceLevels_data();
    void advanceLevels();
    void advanceDates_data();
    void advanceDates();
    void exitAndReentry();
    void exitDates_data();
    void exitDates();
    void typedExitDropped_data();
    void typedExitDropped();
    void confirmationWithdrawn_data();
    void confirmationWithdrawn();
    void closedElsewhere_data();
    void closedElsewhere();
    void storeFailure_data();
    void storeFailure();

private:
    // These accessors reach into the running program. The dialogs are long-lived objects, so the
    // same pointers stay valid across every showing within a case.
    TNextLevlForm* advanceDialog() const { return m_run.program()->nextLevel(); }
    TOutform* exitDialog() const { return m_run.program()->out(); }
    Enrolments* enrolments() const { return m_run.program()->dm()->TP_Work(); }
    QSqlDatabase db() const { return m_run.program()->dm()->OstreloPasturaCon(); }
    QVariant value(const QString& sql) const { return m_run.value(sql); }
    // The columns an advance or an exit writes, "name=value" joined by '|'.
    QString stored(qint64 proId) const
    {
        // Only the columns that an advance or an exit changes are read. Comparing this string
        // before and after a refused change therefore proves that nothing was written to them.
        return m_run.columns(proId, QStringLiteral("ProName, PCurLevel, StartCurActDate, PLastAct, PNextAct, "
                                                   "NextLvlDays, POutDate, POutResone"));
    }
    // Cows are indexed by their place in the farm's cow list, not by body number.
    QString body(int cow) const { return m_run.cows().bodies.at(cow); }
    // The open enrolment is looked up anew on each call. After an exit and a new entry it yields
    // the new ProID, so cases that close an enrolment take the key beforehand.
    qint64 keyOf(int cow) const { return enrolments()->openEnrolmentOf(body(cow)).toLongLong(); }
    // Puts a cow's open enrolment on a protocol's level, its next level due on the date.
    void placeCow(int cow, const QString& proName, int level, const QString& due);
    // Runs a side-bar item; the expected steps drive its dialogs.
    void runItem(int item);
    // In an open dialog: a body with Enter.
    void lookUp(OpenEnrolmentForm* dialog, int cow);
    // For the cases run on either dialog: the dialog, its script, and a cow looked up with the
    // change's date (and, for an exit, a reason) typed.
    OpenEnrolmentForm* dialogFor(bool exit) const;
    // Each dialog has its own script, so a case that runs on either dialog queues its steps on the
    // matching one.
    testsupport::DialogScript* scriptFor(bool exit) const { return exit ? m_exitScript.get() : m_advanceScript.get(); }
    // Looks up the cow, types the change date 1405/09/18 and, for an exit, the reason "sold". This
    // leaves the dialog ready for OK.
    void fillChange(bool exit, int cow);
    // A mouse click is used here, while some steps press Space on the focused button instead.
    // Between them, both ways of triggering OK are exercised.
    void pressOk(OpenEnrolmentForm* dialog) { QTest::mouseClick(dialog->Button1(), Qt::LeftButton); }
    // Writes a picture of the dialog only when the screenshot directory variable is set. Otherwise
    // it does nothing, so ordinary runs leave no files.
    void saveScreenshot(QWidget* dialog, const QString& name) const;

    // Owns the program under test and the farm file. It is restarted in init and stopped in
    // cleanup.
    testsupport::EnrolmentProgram m_run;
    // Each script is bound to one dialog and recreated per case, so steps queued by one case
    // cannot leak into the next.
    std::unique_ptr<testsupport::DialogScript> m_advanceScript;
    std::unique_ptr<testsupport::DialogScript> m_exitScript;
};

void TestCowChange::initTestCase()
{
    testsupport::initGuiTest();
    // This fixed day is the clock value the program reads as today for the whole run.
    appclock::setToday(QDate(2026, 12, 11));
}

void TestCowChange::init()
{
    // Session state is reset before the program starts, so nothing from the previous case carries
    // over.
    testsupport::resetSession();
    QString error;
    QVERIFY2(m_run.start(&error), qPrintable(error));
    QSqlQuery query(db());
    // Adds P5, whose fifth level's action is kEnd, and J, which has no level 3. Each PDays value
    // is the day offset of its level from the protocol's start.
    QVERIFY2(query.exec(QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES "
                                       "('P5', 1, 0, 'b1'), ('P5', 2, 3, 'b2'), ('P5', 3, 7, 'b3'), "
                                       "('P5', 4, 10, 'b4'), ('P5', 5, 14, '%1'), "
                                       "('J', 1, 0, 'j1'), ('J', 2, 2, 'j2'), ('J', 4, 6, 'j4'), ('J', 5, 9, '%1')")
                                    .arg(kEnd)),
             qPrintable(query.lastError().text()));
    // The scripts are bound only after the program has started, because the dialogs they watch
    // belong to it.
    m_advanceScript = std::make_unique<testsupport::DialogScript>(advanceDialog());
    m_exitScript = std::make_unique<testsupport::DialogScript>(exitDialog());
    // Empties the message log, so that every case's checks of Dialogs::shown see only its own
    // messages.
    Dialogs::clearShown();
}

void TestCowChange::cleanup()
{
    // Any modal still open is closed first. Otherwise stopping the program could stall in its
    // event loop.
    const bool leftover = testsupport::closeLeftoverModals();
    int pending = 0;
    int unexpected = 0;
    // A null check guards each script, because init may have failed before creating them.
    for (const auto* script : {m_advanceScript.get(), m_exitScript.get()}) {
        pending += script ? script->pending() : 0;
        unexpected += script ? script->unexpected() : 0;
    }
    m_advanceScript.reset();
    m_exitScript.reset();
    // The program is stopped before the second connection is removed. The case that opened that
    // connection has ended by then, so no QSqlDatabase object still refers to it.
    QVERIFY2(m_run.stop(), "a case stalled in a modal loop");
    QSqlDatabase::removeDatabase(QStringLiteral("cowchange-other"));
    // The checks come last. A failed QVERIFY returns from the slot, and placing them here means
    // the teardown above has already run.
    QVERIFY(!leftover);
    QCOMPARE(unexpected, 0);
    QVERIFY2(pending == 0, "a dialog showed fewer times than expected");
}

void TestCowChange::placeCow(int cow, const QString& proName, int level, const QString& due)
{
    QSqlQuery query(db());
    // Reads a level's action from the design. COALESCE gives an empty string when the protocol has
    // no such level: for J at level 2 there is no level 3, so PNextAct becomes empty.
    const QString action =
        QStringLiteral("COALESCE((SELECT PAct FROM P_ProtocolDesign WHERE ProName = '%1' AND PLevel = %2), '')");
    // %3 and %4 are filled with whole subqueries, PLastAct from the placed level and PNextAct from
    // the level after it. For P5 at level 4 they give b4 and kEnd. The due day fills %5 and the
    // key fills %6.
    QVERIFY2(query.exec(QStringLiteral("UPDATE P_Work SET ProName = '%1', PCurLevel = %2, PLastAct = %3, "
                                       "PNextAct = %4, NextLvlDate = '%5' WHERE ProID = %6")
                            .arg(proName)
                            .arg(level)
                            .arg(action.arg(proName).arg(level), action.arg(proName).arg(level + 1), due)
                            .arg(keyOf(cow))),
             qPrintable(query.lastError().text()));
}

void TestCowChange::runItem(int item)
{
    // The click returns only after the scripted steps have closed every dialog the item opened.
    // That is why both dialogs are checked as hidden straight after it.
    m_run.program()->mainForm()->dxWinXPBar1()->click(item);
    QVERIFY(!advanceDialog()->isVisible());
    QVERIFY(!exitDialog()->isVisible());
}

void TestCowChange::lookUp(OpenEnrolmentForm* dialog, int cow)
{
    // The body is replaced rather than appended to. pressEnter then confirms it, which is the step
    // that fills the dialog with the enrolment.
    retype(dialog->Edit1(), body(cow));
    pressEnter(dialog->Edit1());
}

OpenEnrolmentForm* TestCowChange::dialogFor(bool exit) const
{
    // The exit dialog needs an explicit cast to the shared base, because the two branches of the
    // conditional have different dialog types.
    return exit ? static_cast<OpenEnrolmentForm*>(exitDialog()) : advanceDialog();
}

void TestCowChange::fillChange(bool exit, int cow)
{
    lookUp(dialogFor(exit), cow);
    // The two dialogs keep the date in different widgets: the exit's database-bound edit, or the
    // advance's plain edit.
    retype(exit ? exitDialog()->DBEdit1() : advanceDialog()->Edit2(), QStringLiteral("1405/09/18"));
    if (exit)
        retype(exitDialog()->DbDCombo()->lineEdit(), QStringLiteral("sold"));
}

void TestCowChange::saveScreenshot(QWidget* dialog, const QString& name) const
{
    const QString dir = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
    // The directory is optional. Files go there only on runs that ask for them.
    if (!dir.isEmpty())
        dialog->grab().save(dir + u'/' + name);
}

// ---------------------------------------------------------------- advancing

void TestCowChange::advanceLevels_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("level");
    // An empty value in this column means the advance must be refused and the row left exactly as
    // it was placed.
    QTest::addColumn<QString>("after"); // the columns after OK; empty when it is refused
    QTest::addColumn<QString>("due");   // the day the next level falls due after OK
    // Worked from the P5 design: moving to level 3 (7 days) with level 4 at 10 leaves NextLvlDays
    // 10. The next level falls due 10 − 7 = 3 days after the typed start 1405/09/15, which is
    // 1405/09/18.
    QTest::newRow("level 2 of 5 to 3")
        << "P5" << 2
        << "ProName=P5|PCurLevel=3|StartCurActDate=1405/09/15|PLastAct=b3|PNextAct=b4|NextLvlDays=10|POutDate=|"
           "POutResone="
        << "1405/09/18";
    // For level 4 the design gives 10 days, and the end level gives 14. That is 4 days after
    // 1405/09/15, which is 1405/09/19. PNextAct becomes kEnd.
    QTest::newRow("level 3 of 5 to 4, the end next")
        << "P5" << 3
        << QStringLiteral("ProName=P5|PCurLevel=4|StartCurActDate=1405/09/15|PLastAct=b4|PNextAct=%1|NextLvlDays=14|"
                          "POutDate=|POutResone=")
               .arg(kEnd)
        << "1405/09/19";
    // For the refused rows both columns stay empty. The script then expects a single showing that
    // ends with Escape.
    QTest::newRow("level 4 of 5: only the end is left") << "P5" << 4 << QString() << QString();
    QTest::newRow("level 5 of 5, the end") << "P5" << 5 << QString() << QString();
    QTest::newRow("levels jumping from 2 to 4 stop level 1") << "J" << 1 << QString() << QString();
    QTest::newRow("level 2 before the jump") << "J" << 2 << QString() << QString();
}

void TestCowChange::advanceLevels()
{
    QFETCH(QString, protocol);
    QFETCH(int, level);
    QFETCH(QString, after);
    QFETCH(QString, due);
    const int cow = 40;
    // Every row starts from the same placed state, with the due day set well before today's
    // transfer date.
    placeCow(cow, protocol, level, QStringLiteral("1405/09/04"));
    const qint64 key = keyOf(cow);
    // The cow gets the body number 7, which is looked up as 00007.
    QSqlQuery query(db());
    // Frees the body number 00007 by rewriting any cow that holds it. Giving the number to cow 40
    // afterwards leaves a single cow with that body, so the look-up is unambiguous.
    QVERIFY(query.exec(QStringLiteral("UPDATE Main SET Body = '4' || substr(Body, 2) WHERE Body = '00007'")));
    QVERIFY(query.exec(QStringLiteral("UPDATE Main SET Body = '00007' WHERE Serial = '%1'").arg(m_run.cows().serials.at(cow))));
    const QString before = stored(key);
    WorkListModel* list = m_run.program()->dm()->TP_VWork();
    // The list shows another protocol's rows only: the details come from the cow's own row.
    QVERIFY(list->applyFilter(QStringLiteral("ProName = 'T'")));
    QCOMPARE(list->rowOf(key), -1);

    m_advanceScript->expect([&] {
        TNextLevlForm* dialog = advanceDialog();
        QCOMPARE(dialog->windowTitle(), QString());
        QCOMPARE(dialog->focusWidget(), dialog->Edit1());
        // Typing 7 and pressing Enter shows that the dialog pads a short body to five digits
        // before looking it up.
        type(dialog->Edit1(), QStringLiteral("7"));
        pressEnter(dialog->Edit1());
        QCOMPARE(dialog->Edit1()->text(), QStringLiteral("00007"));
        QVERIFY(dialog->bodyConfirmed());
        QCOMPARE(dialog->DBText1()->text(), protocol);
        // The enrolment's current and next actions as stored.
        QCOMPARE(dialog->DBText2()->text() + u'|' + dialog->DBText3()->text(),
                 value(QStringLiteral("SELECT PLastAct || '|' || PNextAct FROM P_Work WHERE ProID = %1").arg(key))
                     .toString());
        // The enrolment details fill 21 lines. The first two lines give the protocol and level
        // start and the last gives the pen.
        QCOMPARE(dialog->ListBox1()->count(), 21);
        QCOMPARE(dialog->ListBox1()->item(0)->text(), QStringLiteral("شروع پروتكل : ") + kStart);
        QCOMPARE(dialog->ListBox1()->item(1)->text(), QStringLiteral("شروع مرحله : ") + kStart);
        QVERIFY(dialog->ListBox1()->item(20)->text().startsWith(QStringLiteral("بهاربند : ")));
        QCOMPARE(dialog->focusWidget(), dialog->Edit2());
        // A short-form date is completed to two-digit month and day on Enter, and focus then moves
        // on to OK.
        type(dialog->Edit2(), QStringLiteral("1405/9/15"));
        pressEnter(dialog->Edit2());
        QCOMPARE(dialog->Edit2()->text(), QStringLiteral("1405/09/15"));
        QCOMPARE(dialog->focusWidget(), dialog->Button1());
        if (protocol == QLatin1String("P5") && level == 2)
            saveScreenshot(dialog, QStringLiteral("next-level.png"));
        QTest::keyClick(dialog->Button1(), Qt::Key_Space);
        // On success the dialog is expected to close and show again, and the second step handles
        // that showing. On refusal it stays open with the reason and the body in its title.
        if (!after.isEmpty())
            return;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), kNoFurtherLevel + QStringLiteral(" : 00007"));
        QTest::keyClick(dialog->Edit2(), Qt::Key_Escape);
    });
    if (!after.isEmpty()) {
        // Shown again: an empty body, no cow, the last transfer date kept.
        m_advanceScript->expect([&] {
            TNextLevlForm* dialog = advanceDialog();
            QCOMPARE(dialog->Edit1()->text(), QString());
            QCOMPARE(dialog->ListBox1()->count(), 0);
            QCOMPARE(dialog->DBText1()->text(), QString());
            QVERIFY(!dialog->bodyConfirmed());
            QCOMPARE(dialog->Edit2()->text(), QStringLiteral("1405/09/15"));
            QTest::keyClick(dialog->Edit1(), Qt::Key_Escape);
        });
    }
    runItem(TMainForm::NextLevel);

    // A refusal must leave every stored column identical to the placed state.
    QCOMPARE(stored(key), after.isEmpty() ? before : after);
    QVERIFY(Dialogs::shown().isEmpty());
    if (!after.isEmpty()) {
        // The day counts ran with the change.
        QCOMPARE(value(QStringLiteral("SELECT NextLvlDate FROM P_Work WHERE ProID = %1").arg(key)).toString(), due);
        // The list was read anew: the filter in force still hides the cow, and with it lifted the
        // list stands on the cow.
        QVERIFY(list->setFiltered(false));
        QCOMPARE(list->value(list->rowOf(key), QStringLiteral("PCurLevel")).toInt(), level + 1);
    }
}

void TestCowChange::advanceDates_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("date");
    // When the value is non-zero it is queued as the answer before the dialog runs. The question
    // then returns it instead of waiting for a click.
    QTest::addColumn<int>("answer"); // to the question; 0 when none is to be asked
    QTest::addColumn<bool>("advanced");
    // Rows cover these cases: a date on the start, which is accepted; one before it, refused with
    // the start conflict; one on the due day, accepted silently; one before the due day, which
    // asks and advances only on Yes; and no due day, which asks nothing.
    QTest::newRow("the start day itself") << kStart << kStart << 0 << true;
    QTest::newRow("a day before the start") << kStart << "1405/08/30" << 0 << false;
    QTest::newRow("the due day itself") << "1405/09/11" << "1405/09/11" << 0 << true;
    QTest::newRow("before the due day, yes") << "1405/09/11" << "1405/09/05" << Dialogs::Yes << true;
    QTest::newRow("before the due day, no") << "1405/09/11" << "1405/09/05" << Dialogs::No << false;
    // The short form 1405/9/5 checks that the question and the kept edit both use the completed
    // date.
    QTest::newRow("before the due day, the question closed") << "1405/09/11" << "1405/9/5" << Dialogs::Closed << false;
    QTest::newRow("no due day") << QString() << "1405/09/05" << 0 << true;
}

void TestCowChange::advanceDates()
{
    QFETCH(QString, due);
    QFETCH(QString, date);
    QFETCH(int, answer);
    QFETCH(bool, advanced);
    const int cow = 41;
    placeCow(cow, QStringLiteral("T"), 1, due);
    const qint64 key = keyOf(cow);
    const QString before = stored(key);
    // The program compares and displays dates in this completed form, so the expected texts are
    // built from it.
    const QString complete = solar::complete(date);
    if (answer != 0)
        Dialogs::queueButton(answer);
    m_advanceScript->expect([&] {
        TNextLevlForm* dialog = advanceDialog();
        lookUp(dialog, cow);
        retype(dialog->Edit2(), date);
        pressOk(dialog);
        if (advanced)
            return;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->focusWidget(), dialog->Edit2());
        QCOMPARE(dialog->Edit2()->text(), complete);
        QTest::keyClick(dialog->Edit2(), Qt::Key_Escape);
    });
    // After an accepted advance, the dialog's next showing is closed with Escape.
    if (advanced)
        m_advanceScript->expect([&] { QTest::keyClick(advanceDialog()->Edit1(), Qt::Key_Escape); });
    runItem(TMainForm::NextLevel);

    // At most one message is expected: either the due-day question or the start conflict, never
    // both.
    QStringList shown;
    if (answer != 0)
        shown.append(dueQuestion(due, complete));
    else if (!advanced)
        shown.append(startConflict(date, false));
    QCOMPARE(Dialogs::shownTexts(), shown);
    // Every queued answer must have been consumed. Otherwise the due-day question was never asked.
    QCOMPARE(Dialogs::pendingAnswers(), 0);
    if (advanced) {
        // An accepted advance moves level 1 to 2 and restarts the level on the completed typed
        // date.
        QCOMPARE(value(QStringLiteral("SELECT PCurLevel || ' ' || StartCurActDate FROM P_Work WHERE ProID = %1").arg(key))
                     .toString(),
                 QStringLiteral("2 ") + complete);
    } else {
        QCOMPARE(stored(key), before);
    }
}

// ---------------------------------------------------------------- taking out

void TestCowChange::exitAndReentry()
{
    const int cow = 45;
    // The key is taken before the exit, because keyOf only finds open enrolments.
    const qint64 key = keyOf(cow);
    placeCow(cow, QStringLiteral("P5"), 3, QStringLiteral("1405/09/08"));
    // The typed reason contains a single quote, so the exit must store text that would break a
    // naively built SQL literal.
    const QString typedReason = QStringLiteral("فروش به دامدار ديگر 'الف'");
    m_exitScript->expect([&] {
        TOutform* dialog = exitDialog();
        // The usual reasons are offered, none chosen.
        QVERIFY(dialog->DbDCombo()->count() > 0);
        QCOMPARE(dialog->DbDCombo()->currentText(), QString());
        QCOMPARE(dialog->focusWidget(), dialog->Edit1());
        lookUp(dialog, cow);
        QCOMPARE(dialog->DBText1()->text(), QStringLiteral("P5"));
        QCOMPARE(dialog->ListBox1()->count(), 21);
        QCOMPARE(dialog->focusWidget(), dialog->DBEdit1());
        QCOMPARE(dialog->DBEdit1()->text(), QString());
        type(dialog->DBEdit1(), QStringLiteral("1405/9/18"));
        pressEnter(dialog->DBEdit1());
        QCOMPARE(dialog->DBEdit1()->text(), QStringLiteral("1405/09/18"));
        QCOMPARE(dialog->focusWidget(), dialog->DbDCombo());
        // The typed reason must reach the database verbatim, quote and all.
        type(dialog->DbDCombo()->lineEdit(), typedReason);
        pressEnter(dialog->DbDCombo()->lineEdit());
        QCOMPARE(dialog->focusWidget(), dialog->Button1());
        saveScreenshot(dialog, QStringLiteral("exit.png"));
        QTest::keyClick(dialog->Button1(), Qt::Key_Space);
    });
    // Shown again, empty; the same body has no open enrolment any more.
    m_exitScript->expect([&] {
        TOutform* dialog = exitDialog();
        QCOMPARE(dialog->Edit1()->text(), QString());
        QCOMPARE(dialog->DBEdit1()->text(), QString());
        QCOMPARE(dialog->DbDCombo()->currentText(), QString());
        lookUp(dialog, cow);
        QCOMPARE(dialog->windowTitle(), kNoOpenEnrolment + QStringLiteral(" : ") + body(cow));
        QCOMPARE(dialog->ListBox1()->count(), 0);
        QVERIFY(!dialog->bodyConfirmed());
        QTest::keyClick(dialog->Edit1(), Qt::Key_Escape);
    });
    runItem(TMainForm::ExitProtocol);
    // The exit keeps the level and actions but zeroes NextLvlDays and fills the exit date and
    // reason.
    QCOMPARE(stored(key), QStringLiteral("ProName=P5|PCurLevel=3|StartCurActDate=1405/09/01|PLastAct=b3|PNextAct=b4|"
                                         "NextLvlDays=0|POutDate=1405/09/18|POutResone=") +
                              typedReason);
    QVERIFY(Dialogs::shown().isEmpty());
    // The list shows the exit and stands on the cow.
    WorkListModel* list = m_run.program()->dm()->TP_VWork();
    // After the exit, the main form's current row is the closed enrolment's row.
    QCOMPARE(m_run.program()->mainForm()->currentRow(), list->rowOf(key));
    QCOMPARE(list->value(list->rowOf(key), QStringLiteral("POutResone")).toString(), typedReason);

    // The cow enters a protocol again.
    TSel1CowForm* entry = m_run.program()->sel1Cow();
    // This script is bound to the entry dialog and local to the case, so cleanup does not check
    // it. The pending check after the click stands in for that.
    testsupport::DialogScript entryScript(entry);
    entryScript.expect([&] {
        retype(entry->Edit1(), body(cow));
        pressEnter(entry->Edit1());
        QCOMPARE(entry->windowTitle(), QString());
        QCOMPARE(entry->serial(), m_run.cows().serials.at(cow));
        retype(entry->DBComboBox1()->lineEdit(), QStringLiteral("P5"));
        // The level is confirmed with Enter before the start date and the vet are typed.
        retype(entry->DbLEdit(), QStringLiteral("1"));
        pressEnter(entry->DbLEdit());
        retype(entry->DbTEdit(), QStringLiteral("1405/09/19"));
        retype(entry->DbDCombo()->lineEdit(), QStringLiteral("Dr"));
        QTest::mouseClick(entry->Button1(), Qt::LeftButton);
    });
    entryScript.expect([&] { QTest::keyClick(entry->Edit1(), Qt::Key_Escape); });
    // The entry item is enabled explicitly before it is clicked.
    m_run.program()->mainForm()->dxWinXPBar1()->setItemEnabled(TMainForm::EnterCow, true);
    m_run.program()->mainForm()->dxWinXPBar1()->click(TMainForm::EnterCow);
    QCOMPARE(entryScript.pending(), 0);
    const qint64 again = keyOf(cow);
    // A new enrolment row is created with a larger key. The closed one stays as it was written.
    QVERIFY(again > key);
    QCOMPARE(stored(again), QStringLiteral("ProName=P5|PCurLevel=1|StartCurActDate=1405/09/19|PLastAct=b1|PNextAct=b2|"
                                           "NextLvlDays=0|POutDate=|POutResone="));
}

void TestCowChange::exitDates_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("closed");
    // Unlike an advance, an exit dated before the due day asks no question. Only a date before the
    // level's start is refused.
    QTest::newRow("the start day itself") << kStart << true;
    QTest::newRow("a day before the start") << "1405/08/30" << false;
    QTest::newRow("before the due day: no question") << "1405/09/02" << true;
}

void TestCowChange::exitDates()
{
    QFETCH(QString, date);
    QFETCH(bool, closed);
    const int cow = 46;
    placeCow(cow, QStringLiteral("T"), 1, QStringLiteral("1405/09/11"));
    const qint64 key = keyOf(cow);
    const QString before = stored(key);
    m_exitScript->expect([&] {
        TOutform* dialog = exitDialog();
        lookUp(dialog, cow);
        retype(dialog->DBEdit1(), date);
        // Picks the first offered reason, so that only the date decides the outcome.
        dialog->DbDCombo()->setCurrentIndex(0);
        pressOk(dialog);
        if (closed)
            return;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->focusWidget(), dialog->DBEdit1());
        QTest::keyClick(dialog->DBEdit1(), Qt::Key_Escape);
    });
    if (closed)
        m_exitScript->expect([&] { QTest::keyClick(exitDialog()->Edit1(), Qt::Key_Escape); });
    runItem(TMainForm::ExitProtocol);
    // A closed enrolment shows no message. A refused one shows the exit form of the start
    // conflict.
    QCOMPARE(Dialogs::shownTexts(), closed ? QStringList() : QStringList{startConflict(date, true)});
    if (closed)
        QCOMPARE(value(QStringLiteral("SELECT POutDate FROM P_Work WHERE ProID = %1").arg(key)).toString(), date);
    else
        QCOMPARE(stored(key), before);
}

void TestCowChange::typedExitDropped_data()
{
    // Four ways to leave the typed date and reason unsubmitted: look up another cow, look up a
    // body with nothing open, press Cancel, or press Escape in the reason.
    QTest::addColumn<QString>("then");
    QTest::newRow("another cow looked up") << "other cow";
    QTest::newRow("a body without an open enrolment looked up") << "no enrolment";
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("Esc in the reason") << "escape";
}

// What was typed for one cow is never stored: not by OK for another cow, not after a cancel.
void TestCowChange::typedExitDropped()
{
    QFETCH(QString, then);
    // Cows 47 and 48 both have open T enrolments. Cow 3 has only closed ones.
    const int first = 47;
    const int second = 48;
    const QString before = stored(keyOf(first));
    m_exitScript->expect([&] {
        TOutform* dialog = exitDialog();
        lookUp(dialog, first);
        retype(dialog->DBEdit1(), QStringLiteral("1405/09/18"));
        retype(dialog->DbDCombo()->lineEdit(), QStringLiteral("sold"));
        if (then == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->Button2(), Qt::LeftButton);
            return;
        }
        if (then == QLatin1String("escape")) {
            QTest::keyClick(dialog->DbDCombo()->lineEdit(), Qt::Key_Escape);
            return;
        }
        // A new look-up must clear the date and reason. OK is then refused and leaves the dialog
        // open.
        if (then == QLatin1String("other cow"))
            lookUp(dialog, second);
        else
            lookUp(dialog, 3); // a cow whose enrolments are all closed
        QCOMPARE(dialog->DBEdit1()->text(), QString());
        QCOMPARE(dialog->DbDCombo()->currentText(), QString());
        pressOk(dialog);
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog->Edit1(), Qt::Key_Escape);
    });
    // The next showing starts empty too.
    m_exitScript->expect([&] {
        TOutform* dialog = exitDialog();
        QCOMPARE(dialog->DBEdit1()->text(), QString());
        QCOMPARE(dialog->DbDCombo()->currentText(), QString());
        QTest::keyClick(dialog->Edit1(), Qt::Key_Escape);
    });
    // Two clicks, because the queued steps are consumed in order, one per showing. The second step
    // checks that the next showing also starts empty.
    runItem(TMainForm::ExitProtocol);
    runItem(TMainForm::ExitProtocol);
    QCOMPARE(stored(keyOf(first)), before);
    // No row anywhere may carry the typed reason, not just the first cow's row.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE POutResone = 'sold'")).toInt(), 0);
}

// ---------------------------------------------------------------- faults mended

void TestCowChange::confirmationWithdrawn_data()
{
    // Each way of withdrawing confirmation runs on both dialogs through the shared helpers.
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QString>("how");
    QTest::newRow("advance: the body edited without Enter") << false << "edited";
    QTest::newRow("advance: a refused second look-up") << false << "refused";
    QTest::newRow("exit: the body edited without Enter") << true << "edited";
    QTest::newRow("exit: a refused second look-up") << true << "refused";
}

// OK acts only on the cow whose body number is on screen and was confirmed with Enter.
void TestCowChange::confirmationWithdrawn()
{
    QFETCH(bool, exit);
    QFETCH(QString, how);
    const int first = 50;
    const int second = 51;
    const QString before = stored(keyOf(first)) + stored(keyOf(second));
    // The refusal names whatever body is on screen: the edited body, or 77 padded to 00077.
    const QString shown = how == QLatin1String("edited") ? body(second) : QStringLiteral("00077");
    scriptFor(exit)->expect([&] {
        OpenEnrolmentForm* dialog = dialogFor(exit);
        fillChange(exit, first);
        QVERIFY(dialog->bodyConfirmed());
        if (how == QLatin1String("edited")) {
            // Editing the body without Enter withdraws the earlier confirmation and clears the
            // shown enrolment.
            retype(dialog->Edit1(), body(second));
        } else {
            retype(dialog->Edit1(), QStringLiteral("77"));
            pressEnter(dialog->Edit1());
            QCOMPARE(dialog->windowTitle(), kNoOpenEnrolment + QStringLiteral(" : 00077"));
        }
        QVERIFY(!dialog->bodyConfirmed());
        QCOMPARE(dialog->DBText1()->text(), QString());
        QCOMPARE(dialog->ListBox1()->count(), 0);
        pressOk(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), kBodyNotConfirmed + QStringLiteral(" : ") + shown);
        // The same message inside the dialog, until the body is edited.
        const auto* line = dialog->findChild<QLabel*>(QStringLiteral("MessageLine"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), dialog->windowTitle());
        QCOMPARE(dialog->focusWidget(), dialog->Edit1());
        QTest::keyClick(dialog->Edit1(), Qt::Key_Escape);
    });
    runItem(exit ? TMainForm::ExitProtocol : TMainForm::NextLevel);
    // Both cows are checked, so OK must have acted on neither the confirmed cow nor the one typed
    // afterwards.
    QCOMPARE(stored(keyOf(first)) + stored(keyOf(second)), before);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestCowChange::closedElsewhere_data()
{
    QTest::addColumn<bool>("exit");
    QTest::newRow("advance") << false;
    QTest::newRow("exit") << true;
}

// The enrolment found is closed by another connection before OK: it is left as the other
// connection wrote it, the dialog says so and the cow is no longer confirmed.
void TestCowChange::closedElsewhere()
{
    QFETCH(bool, exit);
    const int cow = 52;
    const qint64 key = keyOf(cow);
    // This second connection to the same farm file stands for another user. cleanup removes it by
    // this name.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cowchange-other"));
    other.setDatabaseName(m_run.farmFile());
    QVERIFY(other.open());
    QString closed;
    scriptFor(exit)->expect([&] {
        OpenEnrolmentForm* dialog = dialogFor(exit);
        fillChange(exit, cow);
        // The other connection closes the enrolment after the dialog has loaded it but before OK.
        QSqlQuery elsewhere(other);
        QVERIFY(elsewhere.exec(QStringLiteral("UPDATE P_Work SET POutDate = '1405/09/10', POutResone = 'other' "
                                              "WHERE ProID = %1")
                                   .arg(key)));
        // Captures what the other connection wrote. The dialog must leave the row exactly that
        // way.
        closed = stored(key);
        pressOk(dialog);
        QVERIFY(dialog->isVisible());
        // The stale enrolment is dropped from the dialog, and focus returns to the body for a
        // fresh look-up.
        QVERIFY(!dialog->bodyConfirmed());
        QCOMPARE(dialog->ListBox1()->count(), 0);
        QCOMPARE(dialog->focusWidget(), dialog->Edit1());
        QTest::keyClick(dialog->Edit1(), Qt::Key_Escape);
    });
    runItem(exit ? TMainForm::ExitProtocol : TMainForm::NextLevel);
    QCOMPARE(Dialogs::shownTexts(), QStringList{kClosedMeanwhile});
    QCOMPARE(stored(key), closed);
    QVERIFY(closed.endsWith(QStringLiteral("POutDate=1405/09/10|POutResone=other")));
    other.close();
}

void TestCowChange::storeFailure_data()
{
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QString>("trigger");
    // A trigger named refuse aborts either the P_Work update or the insert into P_ComputeState.
    // The second variant makes the day-count step fail after the row step.
    QTest::newRow("advance: the row refused") << false << "BEFORE UPDATE ON P_Work";
    QTest::newRow("advance: the day counts refused") << false << "BEFORE INSERT ON P_ComputeState";
    QTest::newRow("exit: the row refused") << true << "BEFORE UPDATE ON P_Work";
    QTest::newRow("exit: the day counts refused") << true << "BEFORE INSERT ON P_ComputeState";
}

// A database error while the change is stored: told with the engine's reason, nothing of it
// stays, and the dialog and the list go on working; once the cause is gone, OK stores it.
void TestCowChange::storeFailure()
{
    QFETCH(bool, exit);
    QFETCH(QString, trigger);
    const int cow = 53;
    const qint64 key = keyOf(cow);
    const QString before = stored(key);
    QSqlQuery query(db());
    // RAISE(ABORT) makes SQLite fail the statement with this text. The dialog must pass the text
    // on in its error.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'the farm says no'); END")
                           .arg(trigger)));
    WorkListModel* list = m_run.program()->dm()->TP_VWork();
    scriptFor(exit)->expect([&] {
        OpenEnrolmentForm* dialog = dialogFor(exit);
        fillChange(exit, cow);
        pressOk(dialog);
        QVERIFY(dialog->isVisible());
        // After the failure the cow stays confirmed, so the same OK can be retried without typing
        // anything again.
        QVERIFY(dialog->bodyConfirmed());
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
        QVERIFY(Dialogs::shown().first().text.startsWith(QStringLiteral("خطا در ذخيره سازي")));
        QVERIFY2(Dialogs::shown().first().text.contains(QStringLiteral("the farm says no")),
                 qPrintable(Dialogs::shown().first().text));
        // Nothing of the change remains, even when the failure came after the row update. The list
        // still holds the cow's row.
        QCOMPARE(stored(key), before);
        QVERIFY(list->rowOf(key) >= 0);
        // Dropping the trigger removes the cause, and the second OK then stores the change. Its
        // later showing is closed by the next step.
        QVERIFY(query.exec(QStringLiteral("DROP TRIGGER refuse")));
        pressOk(dialog);
    });
    scriptFor(exit)->expect([&] { QTest::keyClick(dialogFor(exit)->Edit1(), Qt::Key_Escape); });
    runItem(exit ? TMainForm::ExitProtocol : TMainForm::NextLevel);
    // The retried OK adds no message. The only one shown is the earlier error.
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(value(QStringLiteral("SELECT %1 FROM P_Work WHERE ProID = %2")
                       .arg(exit ? QStringLiteral("POutDate") : QStringLiteral("PCurLevel"))
                       .arg(key))
                 .toString(),
             exit ? QStringLiteral("1405/09/18") : QStringLiteral("2"));
    // An exit leaves the level's start at kStart. An advance restarts it on the typed date
    // 1405/09/18.
    QCOMPARE(list->value(list->rowOf(key), QStringLiteral("StartCurActDate")).toString(),
             exit ? kStart : QStringLiteral("1405/09/18"));
}

QTEST_MAIN(TestCowChange)
#include "tst_cowchange.moc"

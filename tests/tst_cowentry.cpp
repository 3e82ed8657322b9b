/*
 * Drives the cow entry dialog end to end, through the work list's side-bar item and a real SQLite
 * farm. It checks what the dialog shows, where focus goes and which rows reach P_Work. Each case
 * queues scripted steps in a DialogScript before runLoop clicks the side-bar item; each time the
 * modal dialog appears, the next step runs inside it, and a final Escape ends the loop. init
 * restarts the program, picks a female cow from each half of the first 60 and selects the protocol
 * tab. cleanup fails a case whose script kept steps unrun or whose dialog appeared more often than
 * scripted.
 */
#include "app/Program.h"
#include "calendar/Clock.h"
#include "calendar/DatePickerUnit.h"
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
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QtTest>

#include <memory>

namespace {
// Texts the dialog sets as its title and message line when OK is refused; the cases append " : "
// and the offending body, as in okRefused_data.
const QString kBodyNotConfirmed = QStringLiteral("پس از ورود بدن اينتر را بزنيد تا بدن تاييد شود");
const QString kLevelNotConfirmed = QStringLiteral("پس از ورود مرحله اينتر را بزنيد تا مرحله تاييد شود");
const QString kMissing = QStringLiteral("اين دام وجود ندارد و يا مرده است");
const QString kMale = QStringLiteral("دام انتخابي نر است");
const QString kAlreadyOpen = QStringLiteral("اين دام در چرخه پروتكل قرار دارد و هنوز از پروتكل قبلي خارج نشده است ");
// Appended to the cow line for the parity "0" cows in bodyLookup_data.
const QString kHeifer = QStringLiteral("(هشدار: دام تليسه است)");
const QString kFemale = QStringLiteral("ماده");
// A doctor typed into DbDCombo; loopStoresEachCow expects it back verbatim in PDoc.
const QString kVet = QStringLiteral("دكتر مرادي");
// Doctor text carrying a quote and an SQL statement; hostileTextLeavesTheFarmIntact expects it
// stored unchanged as PDoc.
const QString kHostile = QStringLiteral("x'); DELETE FROM P_Work; --");

// The Label7 text for an accepted body, e.g. cowLine("900001", "0", kFemale) for the heifer row of
// bodyLookup_data.
QString cowLine(const QString& serial, const QString& parity, const QString& sex)
{
    return QStringLiteral(" سريال ") + serial + QStringLiteral(" شكم ") + parity + QStringLiteral(" جنسيت ") + sex;
}
// Message box text for a confirmed level the protocol lacks, e.g. missingLevel("7") in
// okRefused_data.
QString missingLevel(const QString& level)
{
    return QStringLiteral(" مرحله ") + level + QStringLiteral(" در اين پروتكل وجود ندارد ");
}
// The protocol's last level: nothing follows it, so no cow enters there.
QString lastLevel(const QString& level)
{
    return QStringLiteral(" مرحله ") + level + QStringLiteral(" آخرين مرحله اين پروتكل است و كاري بعد از آن نيست . دام در مرحله آخر وارد پروتكل نمي شود");
}

} // namespace

using testsupport::retype;
using testsupport::type;
// Short name so each step reads as the key the user presses.
static void enter(QWidget* field) { testsupport::pressEnter(field); }

// Entering cows through the work list's side-bar item and the real entry dialog, on a real
// SQLite farm: the protocol "T" with four levels, closed enrolments of the first 30 cows, open
// ones of the next 30 (tests/EnrolmentFarm.h). Today is 1405/09/20.
class TestCowEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loopStoresEachCow();
    void bodyLookup_data();
    void bodyLookup();
    void okRefused_data();
    void okRefused();
    void hostileTextLeavesTheFarmIntact();
    void storeFailure_data();
    void storeFailure();
    void typedTexts_data();
    void typedTexts();
    void pickerFromTheKeyboard_data();
    void pickerFromTheKeyboard();

private:
    // One form instance serves every round of the loop, so its title and labels carry over between
    // rounds unless a step resets them.
    TSel1CowForm* dialog() const { return m_run.program()->sel1Cow(); }
    // The message line inside the dialog as the user sees it: empty while hidden.
    QString messageLine() const
    {
        const auto* line = dialog()->findChild<QLabel*>(QStringLiteral("MessageLine"));
        // A hidden label counts as empty, so a stale text left in it never matches an expected
        // title.
        return line && line->isVisible() ? line->text() : QString();
    }
    Enrolments* enrolments() const { return m_run.program()->dm()->TP_Work(); }
    QSqlDatabase db() const { return m_run.program()->dm()->OstreloPasturaCon(); }
    QVariant value(const QString& sql) const { return m_run.value(sql); }
    // The columns of an enrolment, "name=value" joined by '|'.
    QString stored(qint64 proId) const
    {
        return m_run.columns(proId, QStringLiteral("ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, "
                                                   "PLastAct, PNextAct, NextLvlDays, NextLvlDate, POutDate, "
                                                   "POutResone, DisIn"));
    }
    // Loops store in key order, so the newest key is the last entry; loopStoresEachCow also reads
    // second - 1 as the round before, relying on consecutive keys.
    qint64 lastKey() const { return value(QStringLiteral("SELECT MAX(ProID) FROM P_Work")).toLongLong(); }
    int enrolmentCount() const { return value(QStringLiteral("SELECT COUNT(*) FROM P_Work")).toInt(); }
    // Runs the entry loop through the side bar; the expected steps drive its dialogs.
    void runLoop();

    // In the open dialog: a body, a level, a date and a doctor, each with Enter.
    void confirmBody(const QString& body);
    void confirmLevel(const QString& level);
    void fillCow(const QString& body, const QString& level, const QString& date, const QString& doctor);
    void pressOk() { QTest::mouseClick(dialog()->Button1(), Qt::LeftButton); }
    // The control that has the dialog's focus (a box, for its edit line).
    QString focused() const;
    // A cow of the farm, from the first one given on, that is in the herd and female: the entry
    // takes it unless it has an open enrolment.
    int femaleCow(int from) const;
    void pressEscape() { QTest::keyClick(dialog()->Edit1(), Qt::Key_Escape); }

    testsupport::EnrolmentProgram m_run;
    // Index into m_run.cows(), chosen by init from the first 30 cows.
    int m_closed = -1; // a female whose enrolments are all closed
    // Index from cows 30 to 59; loopStoresEachCow closes its enrolment before entering it again.
    int m_open = -1;   // a female with an open enrolment
    // Rebuilt in each init for the new program's dialog; cleanup reads its counters and drops it.
    std::unique_ptr<testsupport::DialogScript> m_script;
};

void TestCowEntry::initTestCase()
{
    testsupport::initGuiTest();
    // The Gregorian 2026-12-11 is 1405/09/20 in the Solar Hijri calendar the dialog's dates use;
    // the expected DisIn, NextLvlDate and picker values rest on it.
    appclock::setToday(QDate(2026, 12, 11));
}

void TestCowEntry::init()
{
    testsupport::resetSession();
    QString error;
    // A start failure stops the case here with the reason start reported.
    QVERIFY2(m_run.start(&error), qPrintable(error));
    m_closed = femaleCow(0);
    m_open = femaleCow(30);
    // Proves each pick came from its own half: closed enrolments below 30, open ones from 30 to
    // 59.
    QVERIFY(m_closed >= 0 && m_closed < 30 && m_open >= 30 && m_open < 60);
    // The protocol's tab, chosen as the user chooses it: the side-bar item comes on.
    QTabBar* tabs = m_run.program()->mainForm()->PrNamesTab();
    QCOMPARE(tabs->tabText(1), QStringLiteral("T"));
    // Tab 1 must be "T"; a real click on its centre is what enables the EnterCow item checked
    // next.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QVERIFY(m_run.program()->mainForm()->dxWinXPBar1()->isItemEnabled(TMainForm::EnterCow));
    m_script = std::make_unique<testsupport::DialogScript>(dialog());
    // Empties the record of message boxes so the checks see only this case's boxes.
    Dialogs::clearShown();
}

void TestCowEntry::cleanup()
{
    // Leftover modals are closed and the counters read before anything is checked, so a failing
    // check cannot leave the program running: stop comes before every QVERIFY that may return
    // early.
    const bool leftover = testsupport::closeLeftoverModals();
    const int pending = m_script ? m_script->pending() : 0;
    const int unexpected = m_script ? m_script->unexpected() : 0;
    m_script.reset();
    QVERIFY2(m_run.stop(), "a case stalled in a modal loop");
    QVERIFY(!leftover);
    QCOMPARE(unexpected, 0);
    QVERIFY2(pending == 0, "the entry dialog showed fewer times than expected");
}

QString TestCowEntry::focused() const
{
    const QWidget* widget = dialog()->focusWidget();
    if (!widget)
        return QString();
    // Combo boxes give focus to their unnamed edit line, so an unnamed widget reports its parent,
    // e.g. DbDCombo's line reads "DbDCombo".
    return widget->objectName().isEmpty() && widget->parentWidget() ? widget->parentWidget()->objectName()
                                                                     : widget->objectName();
}

int TestCowEntry::femaleCow(int from) const
{
    // Takes the first index from `from` on whose serial has exactly one Main row with Existcode
    // below 2 and female sex; returns -1 when none qualifies, which init's range check rejects.
    for (int cow = from; cow < m_run.cows().serials.size(); ++cow)
        if (value(QStringLiteral("SELECT COUNT(*) FROM Main WHERE Serial = '%1' AND Existcode < 2 AND Sex = '%2'")
                      .arg(m_run.cows().serials.at(cow), kFemale))
                .toInt() == 1)
            return cow;
    return -1;
}

void TestCowEntry::runLoop()
{
    // The click returns only once the loop's modal rounds are over, so the dialog must be hidden
    // by then.
    m_run.program()->mainForm()->dxWinXPBar1()->click(TMainForm::EnterCow);
    QVERIFY(!dialog()->isVisible());
}

void TestCowEntry::confirmBody(const QString& body)
{
    // retype replaces the whole text; the Enter that follows is what confirms the body.
    retype(dialog()->Edit1(), body);
    enter(dialog()->Edit1());
}

void TestCowEntry::confirmLevel(const QString& level)
{
    retype(dialog()->DbLEdit(), level);
    enter(dialog()->DbLEdit());
}

void TestCowEntry::fillCow(const QString& body, const QString& level, const QString& date, const QString& doctor)
{
    confirmBody(body);
    confirmLevel(level);
    retype(dialog()->DbTEdit(), date);
    // Body and level get Enter because OK refuses them unconfirmed; date and doctor are only
    // typed, since OK reads them as they stand.
    retype(dialog()->DbDCombo()->lineEdit(), doctor);
}

// ---------------------------------------------------------------- the loop

void TestCowEntry::loopStoresEachCow()
{
    // Baseline: each case compares the P_Work count against it afterwards.
    const int before = enrolmentCount();
    // The open enrolment is closed first: the cow may be entered again.
    const qint64 earlier = enrolments()->openEnrolmentOf(m_run.cows().bodies.at(m_open)).toLongLong();
    QVERIFY(enrolments()->takeOut(earlier, QStringLiteral("1405/09/10"), QStringLiteral("done")).ok());
    const QString parity =
        value(QStringLiteral("SELECT MilkPeriod FROM Main WHERE Serial = '%1'").arg(m_run.cows().serials.at(m_closed))).toString();

    // A cow whose enrolments are all closed, at level 1, field by field with Enter.
    m_script->expect([&] {
        // A fresh dialog: no title, focus in the body field, protocol "T" preset, five doctors
        // listed and none chosen.
        QCOMPARE(dialog()->windowTitle(), QString());
        QCOMPARE(focused(), QStringLiteral("Edit1"));
        QCOMPARE(dialog()->DBComboBox1()->currentText(), QStringLiteral("T"));
        QCOMPARE(dialog()->DBComboBox1()->count(), 0);
        QCOMPARE(dialog()->DbDCombo()->count(), 5);
        QCOMPARE(dialog()->DbDCombo()->currentText(), QString());
        type(dialog()->Edit1(), m_run.cows().bodies.at(m_closed));
        enter(dialog()->Edit1());
        QCOMPARE(dialog()->Label7()->text(), cowLine(m_run.cows().serials.at(m_closed), parity, kFemale));
        QCOMPARE(focused(), QStringLiteral("DBComboBox1"));
        // Enter in the protocol box accepts "T" and moves on to the level.
        enter(dialog()->DBComboBox1()->lineEdit());
        QCOMPARE(focused(), QStringLiteral("DbLEdit"));
        type(dialog()->DbLEdit(), QStringLiteral("1"));
        enter(dialog()->DbLEdit());
        // Level 1 is confirmed: Label8 shows that level's action, a1.
        QCOMPARE(dialog()->Label8()->text(), QStringLiteral("مرحله فعلي : a1"));
        QCOMPARE(focused(), QStringLiteral("DbTEdit"));
        type(dialog()->DbTEdit(), QStringLiteral("1405/9/5"));
        enter(dialog()->DbTEdit());
        QCOMPARE(focused(), QStringLiteral("DbDCombo"));
        type(dialog()->DbDCombo()->lineEdit(), kVet);
        enter(dialog()->DbDCombo()->lineEdit());
        QCOMPARE(focused(), QStringLiteral("Button1"));
        // When the variable names a directory, the filled dialog is saved there as an image.
        const QString dir = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            dialog()->grab().save(dir + QStringLiteral("/cow-entry.png"));
        // Return on OK stores the cow and opens the dialog again, which runs the next step.
        QTest::keyClick(dialog()->Button1(), Qt::Key_Return);
    });
    // Re-entry after the exit, at the level before the last, the date from the calendar.
    m_script->expect([&] {
        // After a store, the dialog reopens with its fields and both labels empty.
        for (const QLineEdit* field : {dialog()->Edit1(), dialog()->DbLEdit(), dialog()->DbTEdit()})
            QCOMPARE(field->text(), QString());
        QCOMPARE(dialog()->Label7()->text(), QString());
        QCOMPARE(dialog()->Label8()->text(), QString());
        confirmBody(m_run.cows().bodies.at(m_open));
        confirmLevel(QStringLiteral("3"));
        QCOMPARE(dialog()->Label8()->text(), QStringLiteral("مرحله فعلي : a3"));
        // The handler is registered before the double click opens the picker; its button then
        // gives today's date, 1405/09/20, for the empty field.
        testsupport::onModal<TDatePickerForm>([](TDatePickerForm* picker) { picker->dxButton1Click(); });
        QTest::mouseDClick(dialog()->DbTEdit(), Qt::LeftButton);
        QCOMPARE(dialog()->DbTEdit()->text(), QStringLiteral("1405/09/20"));
        // Doctor chosen by index, so the stored PDoc is compared with itemText(1).
        dialog()->DbDCombo()->setCurrentIndex(1);
        pressOk();
    });
    // Cancel by Esc in the fresh dialog: the loop ends without writing.
    m_script->expect([&] { pressEscape(); });
    runLoop();

    QCOMPARE(enrolmentCount(), before + 2);
    const qint64 second = lastKey();
    // The expected DisIn values, 15 here and 0 for the second row, equal the days from each
    // PInDate to today, 1405/09/20.
    QCOMPARE(stored(second - 1),
             QStringLiteral("ProName=T|Serial=%1|PCurLevel=1|PInDate=1405/09/05|PDoc=%2|StartCurActDate=1405/09/05|"
                            "PLastAct=a1|PNextAct=a2|NextLvlDays=0|NextLvlDate=1405/09/07|POutDate=|POutResone=|"
                            "DisIn=15")
                 .arg(m_run.cows().serials.at(m_closed), kVet));
    QCOMPARE(stored(second),
             QStringLiteral("ProName=T|Serial=%1|PCurLevel=3|PInDate=1405/09/20|PDoc=%2|StartCurActDate=1405/09/20|"
                            "PLastAct=a3|PNextAct=end|NextLvlDays=5|NextLvlDate=1405/09/24|POutDate=|POutResone=|DisIn=0")
                 .arg(m_run.cows().serials.at(m_open), dialog()->DbDCombo()->itemText(1)));
    // The work list shows the new enrolment and stands on it.
    WorkListModel* list = m_run.program()->dm()->TP_VWork();
    // The new row must be in the list model, and the main form's current row must stand on it.
    const int row = list->rowOf(second);
    QVERIFY(row >= 0);
    QCOMPARE(m_run.program()->mainForm()->currentRow(), row);
    QCOMPARE(list->value(row, QStringLiteral("Body")).toString(), m_run.cows().bodies.at(m_open));
    // The whole run, both stores included, shows no message box.
    QVERIFY(Dialogs::shown().isEmpty());
}

// ---------------------------------------------------------------- the body

void TestCowEntry::bodyLookup_data()
{
    // Columns: the typed body, Edit1's text after Enter, the expected title (empty when accepted)
    // and the expected Label7 text.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    // Digits are zero-filled to five: "12" becomes "00012"; the six-digit row shows longer bodies
    // kept as typed.
    QTest::newRow("a heifer, zero-filled") << "12"
                                           << "00012" << QString()
                                           << cowLine(QStringLiteral("900001"), QStringLiteral("0"), kFemale) + kHeifer;
    QTest::newRow("a freemartin, six digits unchanged")
        << "123456"
        << "123456" << QString()
        << cowLine(QStringLiteral("900002"), QStringLiteral("0"), QStringLiteral("فري مارتين ماده")) + kHeifer;
    // Persian digits are read as digits: "۷۷" becomes "00077". Both this row and "no sex" are
    // refused with kMale.
    QTest::newRow("a male, Persian digits") << "۷۷"
                                            << "00077" << kMale + QStringLiteral(" : 00077") << QString();
    QTest::newRow("no sex") << "99"
                            << "00099" << kMale + QStringLiteral(" : 00099") << QString();
    QTest::newRow("gone from the herd") << "88"
                                        << "00088" << kMissing + QStringLiteral(" : 00088") << QString();
    // "open" is a placeholder; bodyLookup swaps in m_open's body, which is only known after init.
    QTest::newRow("in a protocol") << "open"
                                   << "open" << kAlreadyOpen + QStringLiteral(" : open") << QString();
    // A body with quotes is not padded, matches no cow and is refused as missing, shown exactly as
    // typed.
    QTest::newRow("quotes") << "1' OR '1'='1"
                            << "1' OR '1'='1" << kMissing + QStringLiteral(" : 1' OR '1'='1") << QString();
}

void TestCowEntry::bodyLookup()
{
    QFETCH(QString, body);
    QFETCH(QString, shown);
    QFETCH(QString, title);
    QFETCH(QString, line);
    if (body == QLatin1String("open")) {
        body = m_run.cows().bodies.at(m_open);
        shown = body;
        title.replace(QLatin1String("open"), body);
    }
    m_script->expect([&] {
        confirmBody(body);
        QCOMPARE(dialog()->Edit1()->text(), shown);
        QCOMPARE(dialog()->windowTitle(), title);
        // The title's message shows inside the dialog too, where no window frame cuts it.
        QCOMPARE(messageLine(), title);
        QCOMPARE(dialog()->Label7()->text(), line);
        // An accepted body moves focus to the protocol box; a refused one keeps focus in Edit1.
        if (title.isEmpty()) {
            QCOMPARE(focused(), QStringLiteral("DBComboBox1"));
        } else {
            // The refused body stays selected for the next number.
            QCOMPARE(focused(), QStringLiteral("Edit1"));
            QCOMPARE(dialog()->Edit1()->selectedText(), shown);
            // Typing the next number clears the line.
            type(dialog()->Edit1(), QStringLiteral("1"));
            QCOMPARE(messageLine(), QString());
        }
        pressEscape();
    });
    const int before = enrolmentCount();
    runLoop();
    // No row written in any case, accepted body or not, since each step ends with Escape.
    QCOMPARE(enrolmentCount(), before);
}

// ---------------------------------------------------------------- OK

void TestCowEntry::okRefused_data()
{
    // Columns: a scenario key matched in okRefused, the title expected after OK, the control that
    // gets focus and the text of the single expected message box.
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("box");
    // Placeholder for m_closed's body, substituted in okRefused; the title of the edited-body row
    // shows "9" appended to it.
    const QString body3 = QStringLiteral("<body3>");
    QTest::newRow("no body confirmed") << "no body" << kBodyNotConfirmed + QStringLiteral(" : ") << "Edit1" << QString();
    QTest::newRow("a refused second body withdraws the first")
        << "refused second body" << kBodyNotConfirmed + QStringLiteral(" : 00077") << "Edit1" << QString();
    QTest::newRow("an edited body withdraws it")
        << "edited body" << kBodyNotConfirmed + QStringLiteral(" : <body3>9") << "Edit1" << QString();
    QTest::newRow("a level without Enter")
        << "level not confirmed" << kLevelNotConfirmed + QStringLiteral(" : ") + body3 << "DbLEdit" << QString();
    QTest::newRow("a changed level withdraws its confirmation")
        << "changed level" << kLevelNotConfirmed + QStringLiteral(" : ") + body3 << "DbLEdit" << QString();
    QTest::newRow("a changed protocol withdraws the level's confirmation")
        << "changed protocol" << kLevelNotConfirmed + QStringLiteral(" : ") + body3 << "DbLEdit" << QString();
    QTest::newRow("a level not in the protocol")
        << "missing level" << kLevelNotConfirmed + QStringLiteral(" : ") + body3 << "DbLEdit" << missingLevel(QStringLiteral("7"));
    QTest::newRow("the last level")
        << "last level" << kLevelNotConfirmed + QStringLiteral(" : ") + body3 << "DbLEdit" << lastLevel(QStringLiteral("4"));
    // Refusals with an empty title still move focus to the offending field; the invalid date is
    // told only by a box whose two lines are split by \r.
    QTest::newRow("a blank level") << "blank level" << QString() << "DbLEdit" << QString();
    QTest::newRow("an invalid date") << "invalid date" << QString() << "DbTEdit"
                                     << QStringLiteral(" تاريخ  1405/13/01  صحيح نمي باشد\rماه صحيح نيست");
    QTest::newRow("a blank doctor") << "blank doctor" << QString() << "DbDCombo" << QString();
}

void TestCowEntry::okRefused()
{
    QFETCH(QString, scenario);
    QFETCH(QString, title);
    QFETCH(QString, focus);
    QFETCH(QString, box);
    const QString body3 = m_run.cows().bodies.at(m_closed);
    title.replace(QLatin1String("<body3>"), body3);
    m_script->expect([&] {
        Dialogs::clearShown();
        // Every scenario but "no body" first fills a valid cow, then spoils one part of it.
        if (scenario != QLatin1String("no body"))
            fillCow(body3, QStringLiteral("1"), QStringLiteral("1405/9/5"), kVet);
        if (scenario == QLatin1String("refused second body")) {
            confirmBody(QStringLiteral("77"));
        } else if (scenario == QLatin1String("edited body")) {
            dialog()->Edit1()->end(false);
            type(dialog()->Edit1(), QStringLiteral("9"));
        } else if (scenario == QLatin1String("level not confirmed")) {
            confirmLevel(QStringLiteral("1"));
            // Retyping the same "1" after confirming still withdraws the confirmation: any edit
            // counts.
            retype(dialog()->DbLEdit(), QStringLiteral("1"));
        } else if (scenario == QLatin1String("changed level")) {
            retype(dialog()->DbLEdit(), QStringLiteral("3"));
        } else if (scenario == QLatin1String("changed protocol")) {
            // A trailing blank makes "T " a changed protocol, which withdraws the level's
            // confirmation.
            retype(dialog()->DBComboBox1()->lineEdit(), QStringLiteral("T "));
        } else if (scenario == QLatin1String("missing level")) {
            confirmLevel(QStringLiteral("7"));
        } else if (scenario == QLatin1String("last level")) {
            confirmLevel(QStringLiteral("4"));
        } else if (scenario == QLatin1String("blank level")) {
            retype(dialog()->DbLEdit(), QStringLiteral("  "));
        } else if (scenario == QLatin1String("invalid date")) {
            retype(dialog()->DbTEdit(), QStringLiteral("1405/13/01"));
        } else if (scenario == QLatin1String("blank doctor")) {
            retype(dialog()->DbDCombo()->lineEdit(), QStringLiteral(" "));
        }
        // Cleared so the title checked below is the one OK set, not one left by filling in.
        dialog()->setWindowTitle(QString());
        pressOk();
        QVERIFY(dialog()->isVisible());
        QCOMPARE(dialog()->windowTitle(), title);
        QCOMPARE(messageLine(), title);
        QCOMPARE(focused(), focus);
        QCOMPARE(Dialogs::shownTexts(), box.isEmpty() ? QStringList() : QStringList{box});
        // The typed 1405/9/5 has already been zero-padded to 1405/09/05 by the time OK refuses the
        // blank doctor.
        if (scenario == QLatin1String("blank doctor"))
            QCOMPARE(dialog()->DbTEdit()->text(), QStringLiteral("1405/09/05"));
        // Escape from wherever focus ended up ends the loop without storing.
        QTest::keyClick(dialog()->focusWidget(), Qt::Key_Escape);
    });
    const int before = enrolmentCount();
    runLoop();
    QCOMPARE(enrolmentCount(), before);
}

// ---------------------------------------------------------------- what reaches the farm

void TestCowEntry::hostileTextLeavesTheFarmIntact()
{
    const int before = enrolmentCount();
    // Count of Main rows, compared at the end.
    const int cows = value(QStringLiteral("SELECT COUNT(*) FROM Main")).toInt();
    m_script->expect([&] {
        // A body with a quote is refused as missing, with the text shown verbatim in the title.
        confirmBody(QStringLiteral("1'; DROP TABLE P_Work; --"));
        QCOMPARE(dialog()->windowTitle(), kMissing + QStringLiteral(" : 1'; DROP TABLE P_Work; --"));
        confirmBody(m_run.cows().bodies.at(m_closed));
        // With this protocol name, confirming level 1 finds no level and shows missingLevel("1").
        retype(dialog()->DBComboBox1()->lineEdit(), QStringLiteral("T' OR '1'='1"));
        confirmLevel(QStringLiteral("1"));
        retype(dialog()->DBComboBox1()->lineEdit(), QStringLiteral("T"));
        // A level carrying a statement is refused the same way, and Label8 is cleared.
        confirmLevel(QStringLiteral("1; DELETE FROM P_ProtocolDesign"));
        QCOMPARE(dialog()->Label8()->text(), QString());
        confirmLevel(QStringLiteral("2"));
        // A date with extra text is refused by a box when OK is pressed, and the dialog stays
        // open.
        retype(dialog()->DbTEdit(), QStringLiteral("1405/09/01'; DROP TABLE Main; --"));
        retype(dialog()->DbDCombo()->lineEdit(), kHostile);
        pressOk();
        QVERIFY(dialog()->isVisible());
        // With the date corrected, the second OK stores the cow with the unusual doctor text.
        retype(dialog()->DbTEdit(), QStringLiteral("1405/09/01"));
        pressOk();
    });
    m_script->expect([&] { pressEscape(); });
    runLoop();

    // The three boxes appear in this order: the two missing levels, then the date.
    QCOMPARE(Dialogs::shownTexts(),
             (QStringList{missingLevel(QStringLiteral("1")), missingLevel(QStringLiteral("1; DELETE FROM P_ProtocolDesign")),
                          QStringLiteral(" تاريخ  1405/09/01'; DROP TABLE Main; --  صحيح نمي باشد\r"
                                         "جهت تاريخ از اعداد 0 تا 9 استفاده كنيد")}));
    // Exactly one row stored; Main and the four levels of "T" in P_ProtocolDesign keep their
    // counts.
    QCOMPARE(enrolmentCount(), before + 1);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Main")).toInt(), cows);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM P_ProtocolDesign")).toInt(), 4);
    QCOMPARE(value(QStringLiteral("SELECT PDoc || '|' || PCurLevel || '|' || PLastAct FROM P_Work WHERE ProID = %1")
                       .arg(lastKey()))
                 .toString(),
             kHostile + QStringLiteral("|2|a2"));
}

void TestCowEntry::storeFailure_data()
{
    // Columns: the timing clause of a trigger that refuses the store, and the reason it raises.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the row refused") << "BEFORE INSERT ON P_Work"
                                     << "no room for the enrolment";
    QTest::newRow("the day counts refused") << "BEFORE INSERT ON P_ComputeState"
                                            << "the day counts cannot be kept";
}

// A database error while the cow is stored: told with the engine's reason, nothing of the cow
// stays, the loop ends, and the next entry goes through once the cause is gone.
void TestCowEntry::storeFailure()
{
    QFETCH(QString, trigger);
    QFETCH(QString, reason);
    QSqlQuery query(db());
    // RAISE(ABORT, ...) makes the insert fail with the reason in the engine's error; the reason is
    // spliced into a string literal, so it holds no quote.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                           .arg(trigger, reason)));
    const int before = enrolmentCount();
    const QString queued = QStringLiteral("SELECT COUNT(*) FROM P_ComputeDirty");
    // The queue in P_ComputeDirty must not keep an entry for a cow that was not stored.
    const int dirty = value(queued).toInt();
    WorkListModel* list = m_run.program()->dm()->TP_VWork();
    const int rows = list->totalCount();
    // One step only: after a failed store the loop ends without reopening the dialog, so no Escape
    // step is queued.
    m_script->expect([&] {
        fillCow(m_run.cows().bodies.at(m_closed), QStringLiteral("1"), QStringLiteral("1405/9/5"), kVet);
        pressOk();
    });
    runLoop();

    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
    // A single error box: its text starts with the dialog's store-failure prefix and carries the
    // trigger's reason.
    QVERIFY(Dialogs::shown().first().text.startsWith(QStringLiteral("خطا در ذخيره سازي")));
    QVERIFY2(Dialogs::shown().first().text.contains(reason), qPrintable(Dialogs::shown().first().text));
    QCOMPARE(enrolmentCount(), before);
    QCOMPARE(value(queued).toInt(), dirty);
    // Reloading from the database shows the failure left no row behind, not just a cached count.
    QVERIFY(list->refresh());
    QCOMPARE(list->totalCount(), rows);

    // With the trigger gone, the same cow is entered again and stored, so the failed attempt left
    // no open enrolment that would refuse it.
    QVERIFY(query.exec(QStringLiteral("DROP TRIGGER refuse")));
    Dialogs::clearShown();
    m_script->expect([&] {
        fillCow(m_run.cows().bodies.at(m_closed), QStringLiteral("1"), QStringLiteral("1405/9/5"), kVet);
        pressOk();
    });
    m_script->expect([&] { pressEscape(); });
    runLoop();
    QVERIFY(Dialogs::shown().isEmpty());
    QCOMPARE(enrolmentCount(), before + 1);
    // The list grows by the stored row without an explicit refresh.
    QCOMPARE(list->totalCount(), rows + 1);
}


// ---------------------------------------------------------------- typed texts

void TestCowEntry::typedTexts_data()
{
    // What a Persian keyboard types reaches the farm in the farm's letters; dates are completed
    // in the hundred years around today (1405) and trimmed.
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("doctor");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("stored"); // ProName|PDoc|PInDate|PLastAct
    // The spellings typedTexts inserts into P_ProtocolDesign; the other rows type the same words
    // with other code points, which must reach the farm as these.
    const QString farm = QStringLiteral("اوسينك");
    const QString vet = QStringLiteral("دكتر يزدي");
    const QString zwnj(QChar(0x200C));
    // Two-digit years fall in the hundred years around 1405: "05" gives 1405, "85" gives 1385,
    // "24" gives 1424.
    QTest::newRow("the farm's letters") << farm << vet << "1405/9/5" << farm + u'|' + vet + QStringLiteral("|1405/09/05|تزريق");
    QTest::newRow("Persian keyboard, two-digit year")
        << QStringLiteral("اوس\u06CCن\u06A9") << QStringLiteral("د\u06A9تر \u06CCزد\u06CC") << "05/9/5"
        << farm + u'|' + vet + QStringLiteral("|1405/09/05|تزريق");
    QTest::newRow("mixed, trailing blank after the day")
        << QStringLiteral("اوس\u06CCنك") << QStringLiteral("دكتر \u06CCزدي") << "1405/9/5 "
        << farm + u'|' + vet + QStringLiteral("|1405/09/05|تزريق");
    // Presentation-form letters and Persian digits are mapped too: "۸۵/۹/۵" is stored as
    // 1385/09/05.
    QTest::newRow("presentation forms, Persian digits")
        << QStringLiteral("اوس") + QChar(0xFBFE) + QStringLiteral("ن") + QChar(0xFB8E)
        << QStringLiteral("د\u06A9تر ") + QChar(0xFEF3) + QStringLiteral("زد\u06CC") << QStringLiteral("۸۵/۹/۵")
        << farm + u'|' + vet + QStringLiteral("|1385/09/05|تزريق");
    // The non-joiners around the protocol name, and the one before the doctor's space, are
    // dropped; the one inside the second word is stored.
    QTest::newRow("non-joiners: kept inside a word, dropped at its ends")
        << zwnj + QStringLiteral("اوس\u06CCن\u06A9") + zwnj << QStringLiteral("د\u06A9تر") + zwnj + QStringLiteral(" م\u06CC") + zwnj + QStringLiteral("رزا")
        << "24/1/1" << farm + QStringLiteral("|دكتر مي") + zwnj + QStringLiteral("رزا|1424/01/01|تزريق");
}

void TestCowEntry::typedTexts()
{
    QFETCH(QString, protocol);
    QFETCH(QString, doctor);
    QFETCH(QString, date);
    QFETCH(QString, stored);
    QSqlQuery query(db());
    // A two-level protocol whose level 1 action is the expected PLastAct and Label8 text.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES "
                                      "('اوسينك', 1, 0, 'تزريق'), ('اوسينك', 2, 7, 'خاتمه')")));
    const int before = enrolmentCount();
    QString title;
    QString action;
    m_script->expect([&] {
        confirmBody(m_run.cows().bodies.at(m_closed));
        retype(dialog()->DBComboBox1()->lineEdit(), protocol);
        confirmLevel(QStringLiteral("1"));
        // Captured inside the step, since the dialog reopens cleared after the store.
        title = dialog()->windowTitle();
        action = dialog()->Label8()->text();
        retype(dialog()->DbTEdit(), date);
        retype(dialog()->DbDCombo()->lineEdit(), doctor);
        pressOk();
    });
    m_script->expect([&] { pressEscape(); });
    runLoop();

    // Level 1 was confirmed without refusal, so the typed spelling matched the protocol stored in
    // the farm's letters.
    QCOMPARE(title, QString());
    QCOMPARE(action, QStringLiteral("مرحله فعلي : تزريق"));
    QCOMPARE(Dialogs::shownTexts(), QStringList());
    QCOMPARE(enrolmentCount(), before + 1);
    QCOMPARE(value(QStringLiteral("SELECT ProName || '|' || PDoc || '|' || PInDate || '|' || PLastAct FROM P_Work "
                                  "WHERE ProID = %1")
                       .arg(lastKey()))
                 .toString(),
             stored);
}

void TestCowEntry::pickerFromTheKeyboard_data()
{
    // Columns: the key pressed in the date field, its modifiers as an int, and whether the date
    // picker should open.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("Down alone") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
}

void TestCowEntry::pickerFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    bool opened = false;
    QString picked;
    m_script->expect([&] {
        // The date is typed unpadded, so an unchanged text proves no picker ran.
        retype(dialog()->DbTEdit(), QStringLiteral("1405/9/1"));
        if (opens)
            testsupport::onModal<TDatePickerForm>([&](TDatePickerForm* picker) {
                opened = true;
                // The picker's button returns the field's own date, padded to 1405/09/01, not
                // today's.
                picker->dxButton1Click();
            });
        QTest::keyClick(dialog()->DbTEdit(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        picked = dialog()->DbTEdit()->text();
        pressEscape();
    });
    runLoop();
    QCOMPARE(opened, opens);
    QCOMPARE(picked, opens ? QStringLiteral("1405/09/01") : QStringLiteral("1405/9/1"));
}

QTEST_MAIN(TestCowEntry)
#include "tst_cowentry.moc"

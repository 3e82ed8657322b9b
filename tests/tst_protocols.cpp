/*
 * Drives the protocol definition window and its modal level dialog through their controls on a
 * fresh SQLite farm of five cows with no protocols, then reads P_ProtocolDesign, P_Work and
 * P_WorkHistory directly to check the results. The window runs its own modal loop inside showFor,
 * so runWindow posts the case's body to run inside that loop and then presses "back". The level
 * dialog opens from inside that body, so a case queues steps with expectDialog. An event filter
 * counts the dialog's Show events, and a 5 ms timer (driveDialog) runs one queued step for each
 * new show once the dialog is the active modal. A show with no step left is rejected and counted
 * as unexpected. Message boxes are answered from Dialogs queues, and a 30-second watchdog closes a
 * stuck modal and fails the case.
 */
#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkHistory.h"
#include "group/UndoRun.h"
#include "protocols/LevelStore.h"
#include "protocols/ProDefineAEUnit.h"
#include "protocols/ProDefineUnit.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "ui/ToolsUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Name of the first tab, which lists every protocol's levels; it also counts as a taken protocol
// name.
const QString kAll = QStringLiteral("همه");
const QString kEnd = QStringLiteral("خاتمه");
const QString kLevelTitle = QStringLiteral("مرحله");
const QString kDaysTitle = QStringLiteral("روز");
const QString kActionTitle = QStringLiteral("عمل");
// Caption of the new-level bar item when no single protocol is chosen, as on the all tab.
const QString kNoNewLevel = QStringLiteral("-\r ");
// Caption prefix of the new-level item; the chosen protocol's name follows it directly.
const QString kNewLevelIn = QStringLiteral("مرحله جديد در");
const QString kAskName = QStringLiteral("نام پروتكل جديد");
const QString kDuplicateName = QStringLiteral("نام پروتكل تكراري است ");
const QString kDuplicateLevel = QStringLiteral("خطا در ذخيره سازي . شماره مرحله تكراري است ");
const QString kStoreFailed = QStringLiteral("خطا در ذخيره سازي مرحله");
const QString kDeleteFailed = QStringLiteral("خطا در حذف مرحله");
const QString kBlankName = QStringLiteral("نام پروتكل خالي است");
// %1 is the longest name allowed; the cases fill in 50.
const QString kLongName = QStringLiteral("نام پروتكل طولاني است . حداكثر %1 حرف");
const QString kBadLevel = QStringLiteral("مرحله بايد عددي صحيح و بزرگتر از صفر باشد");
const QString kBadDays = QStringLiteral("روز پس از شروع درمان بايد عددي صحيح باشد");
const QString kBlankAction = QStringLiteral("عمل بايد دست كم يك حرف داشته باشد");
// %1 is the longest action allowed; the cases fill in 100.
const QString kLongAction = QStringLiteral("عمل طولاني است . حداكثر %1 حرف");
const QString kDeleteQuestion = QStringLiteral("مرحله انتخاب شده حذف شود ؟");
const QString kGone = QStringLiteral("اين مرحله در جاي ديگري حذف يا تغيير داده شده است . جدول دوباره خوانده شد");
// Takes two counts: the levels that follow the removed one and the open enrolments that move with
// them. kDeleteQuestion or kRenumberQuestion is appended to it.
const QString kMovesDown = QStringLiteral("%1 مرحله بعد از آن يك شماره پايين مي آيند و %2 دام با پروتكل باز در آنها با مرحله خود جابجا مي شوند . ");
const QString kRenumberQuestion = QStringLiteral("شماره مرحله تغيير كند ؟");
// Takes two counts: the open enrolments whose due date moves and how many of them become overdue.
const QString kDaysQuestion = QStringLiteral("با اين تغيير تاريخ مراجعه بعدي %1 دام با پروتكل باز جابجا مي شود و %2 دام از آنها عقب افتاده مي شوند . "
    "روز مرحله تغيير كند ؟");
// Takes the number of open enrolments on the level being deleted or renumbered.
const QString kHeldOn = QStringLiteral("%1 دام با پروتكل باز در اين مرحله قرار دارند . تا دامي در اين مرحله است ، مرحله حذف نمي شود و شماره آن "
    "تغيير نمي كند . ابتدا آنها را به مرحله بعد منتقل كنيد يا از پروتكل خارج كنيد");
// Takes the number of open enrolments on the level before the last one, which are due at the last
// level.
const QString kHeldBefore = QStringLiteral("%1 دام با پروتكل باز در مرحله قبل قرار دارند و كار بعدي آنها اين مرحله است . تا دامي در مرحله قبل "
    "است ، آخرين مرحله حذف نمي شود و شماره آن تغيير نمي كند . ابتدا آنها را به مرحله بعد منتقل كنيد يا از "
    "پروتكل خارج كنيد");

// One row of P_ProtocolDesign as the cases write and compare it, without the protocol name.
struct Level
{
    int level;
    int days;
    QString action;
};

// A level as the tests compare it: "level|days|action".
QString levelText(const Level& l) { return QStringLiteral("%1|%2|%3").arg(l.level).arg(l.days).arg(l.action); }

// Types text into a widget key by key; the events carry the text, so Persian letters arrive too.
void type(QWidget* widget, const QString& text)
{
    // Each character goes as its own key event with no key code, so the widget inserts the event's
    // text as typed.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// The protocol definition window and its level dialog, driven through their controls on a real
// SQLite farm that starts without any protocol.
class TestProtocols : public QObject
{
    Q_OBJECT

private slots:
    // Run once: GUI setup, the fixed date and the two timers.
    void initTestCase();
    void init();
    void cleanup();

    void fiveLevelProtocolFromScratch();
    void duplicateLevelRefusedLoopGoesOn();
    void editLevel_data();
    void editLevel();
    void editOnEmptyGridStoresNewLevel();
    void deleteLevel_data();
    void deleteLevel();
    void allTabAndProtocolTab();
    void cancelledFirstLevelLeavesTab_data();
    void cancelledFirstLevelLeavesTab();
    void noTitleButtonsNorEnglishTitle();
    void leftFromKeyboard_data();
    void leftFromKeyboard();
    void okRefused_data();
    void okRefused();
    void duplicateProtocolName_data();
    void duplicateProtocolName();
    void writeNotDone_data();
    void writeNotDone();
    void typedLetters_data();
    void typedLetters();
    void designWithCowsOnIt_data();
    void designWithCowsOnIt();
    void everyCowStaysDueOnABigFarm();

protected:
    // Counts the level dialog's Show events for driveDialog.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Step = std::function<void()>;

    // These objects belong to m_program, so they are valid only between init and cleanup.
    TProDefineForm* form() const { return m_program->proDefine(); }
    TProDefineAEForm* dialog() const { return m_program->proDefineAE(); }
    QSqlTableModel* model() const { return m_program->dm()->MP_ProtocolDesign(); }
    SideBar* bar() const { return form()->findChild<SideBar*>(QStringLiteral("dxWinXPBar1")); }
    QTabBar* tabs() const { return form()->findChild<QTabBar*>(QStringLiteral("PrNamesTab")); }
    QTableView* grid() const { return form()->findChild<QTableView*>(QStringLiteral("CRDBGrid1")); }

    // Inserts levels straight into the farm, bypassing the window, so a case starts from a known
    // design.
    void addLevels(const QString& name, const QList<Level>& levels);
    // Reads the protocol's levels back as levelText rows in level order; a database error comes
    // back as the only row.
    QStringList storedLevels(const QString& name) const;
    // All rows of P_ProtocolDesign across every protocol, or -1 if the query fails.
    int storedCount() const;
    // Replaces the tabs of the bar passed to the window, which is where the window takes its
    // protocol list.
    void setMainTabs(const QStringList& names);
    // Opens the window over the test's main tab bar, runs inside in it, then leaves it by "back".
    void runWindow(const Step& inside);
    // Steps for the level dialog, each run when the dialog next opens.
    void expectDialog(const Step& step) { m_steps.append(step); }
    // Timer slot that runs the next queued step when the level dialog has been shown again.
    void driveDialog();
    // In the open level dialog: Enter through the fields, typing level, days and action, and
    // Enter on OK.
    void fillAndAccept(const Level& l);
    // Keys go to the dialog's focus widget, so the dialog's own Enter and Escape handling decides
    // what happens.
    void pressEnter() { QTest::keyClick(dialog()->focusWidget(), Qt::Key_Return); }
    void pressEsc() { QTest::keyClick(dialog()->focusWidget(), Qt::Key_Escape); }
    // Selects the field's whole text, then types over it, or deletes it when the text is empty.
    void replaceText(QWidget* field, const QString& text);
    // Clicks the grid cell of the row with that level and fails the case if there is none.
    void clickRowOfLevel(int level);
    // True while the design model holds edits not yet written to the farm; every case expects
    // false once the window is left.
    bool pendingChanges() const { return model()->isDirty(); }
    // Enrolments of the protocol as the farm holds them, each
    // "level open|closed: PNextAct|NextLvlDays|NextLvlDate" (the date of open ones only), by ProID.
    QStringList storedEnrolments(const QString& name) const;
    // Inserts one P_Work row of the protocol on the given level. An open row gets no out date; a
    // closed one is dated 1405/09/10 with reason "done".
    void addEnrolment(const QString& name, int level, bool open, const QString& nextAction, const QString& nextDays,
                      const QString& start = QStringLiteral("1405/09/01"));
    // The first column of the first row of the query, or -1 if it fails.
    int farmCount(const QString& sql) const;

    // Owns the farm files, so it is reset last in cleanup, after the program that uses them.
    std::unique_ptr<testsupport::FarmFolder> m_farm;
    std::unique_ptr<Program> m_program;
    // The tab bar handed to showFor; leaving the window copies its tab list back here.
    std::unique_ptr<QTabBar> m_mainTabs;
    // Pending dialog steps, first in first out; a step may append further steps while it runs.
    QList<Step> m_steps;
    int m_shows = 0;
    // How many of the counted shows driveDialog has already served; m_shows above it means a show
    // is waiting.
    int m_handledShows = 0;
    // Dialog shows that found no step; cleanup requires zero.
    int m_unexpectedDialogs = 0;
    QTimer m_driver;
    // Started in each init and stopped in cleanup; firing means a case ran longer than 30 seconds.
    QTimer m_watchdog;
    bool m_timedOut = false;
};

void TestProtocols::initTestCase()
{
    testsupport::initGuiTest();
    // The program's notion of today is fixed, so due dates and overdue counts in the cases are
    // stable.
    appclock::setToday(QDate(2026, 12, 11)); // 1405/09/20
    // Polling every 5 ms lets the driver act inside whatever modal loop is running.
    m_driver.setInterval(5);
    connect(&m_driver, &QTimer::timeout, this, &TestProtocols::driveDialog);
    // A case that stalls in a modal loop is ended instead of hanging the run.
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(30000);
    // The watchdog only closes modal windows and sets the flag, and cleanup turns that flag into a
    // failure.
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        testsupport::closeLeftoverModals();
    });
}

void TestProtocols::init()
{
    testsupport::resetSession();
    testsupport::FarmOptions options;
    // Five cows and no demo protocols give a farm whose design table starts empty.
    options.cows = 5;
    options.demoProtocols = false;
    m_farm = std::make_unique<testsupport::FarmFolder>(options);
    QVERIFY2(m_farm->isValid(), qPrintable(m_farm->error()));
    m_program = std::make_unique<Program>();
    QVERIFY(m_program->dm()->isOpen());
    // Closed here because the show step of the main window would otherwise close it, and that step
    // does not run in these cases.
    m_program->tools()->ShowBoxClose(); // the main window's show step would close it
    // Boxes from building the program are cleared so each case compares only its own texts.
    Dialogs::clearShown();
    QVERIFY(form() && dialog() && bar() && tabs() && grid());
    QCOMPARE(model()->rowCount(), 0);

    // The filter is on the dialog object only, so shows of other windows are not counted.
    dialog()->installEventFilter(this);
    m_steps.clear();
    // Steps and counters must start at zero, or a show left from the previous case would consume
    // this case's first step.
    m_shows = m_handledShows = m_unexpectedDialogs = 0;
    m_timedOut = false;
    m_mainTabs = std::make_unique<QTabBar>();
    // Cases that need protocol tabs replace this list before opening the window.
    setMainTabs({kAll});
    m_driver.start();
    m_watchdog.start();
}

void TestProtocols::cleanup()
{
    // The timers stop first so driveDialog cannot run against a program that is being destroyed.
    m_driver.stop();
    m_watchdog.stop();
    // Open modals are closed before the program is reset, and the result is kept so the case can
    // fail on it afterwards.
    const bool leftover = testsupport::closeLeftoverModals();
    m_mainTabs.reset();
    m_program.reset();
    m_farm.reset();
    // Checked after teardown, so a failing check does not leave the program or farm alive for the
    // next case.
    QVERIFY(!m_timedOut);
    QVERIFY(!leftover);
    QCOMPARE(m_unexpectedDialogs, 0);
    // A step still queued means the dialog opened fewer times than the case expected.
    QVERIFY2(m_steps.isEmpty(), "the level dialog did not open as often as expected");
}

bool TestProtocols::eventFilter(QObject* watched, QEvent* event)
{
    // The m_program check keeps dialog() from being called while no program exists.
    if (m_program && watched == dialog() && event->type() == QEvent::Show)
        ++m_shows;
    // The base call returns false, so the dialog still receives its Show event.
    return QObject::eventFilter(watched, event);
}

void TestProtocols::driveDialog()
{
    // Nothing happens until a new show is counted and the dialog is the active modal, i.e. its
    // loop is running and it can take input.
    if (!m_program || m_handledShows >= m_shows || QApplication::activeModalWidget() != dialog())
        return;
    // All shows counted so far are marked served at once, so one tick runs at most one step.
    m_handledShows = m_shows;
    if (m_steps.isEmpty()) {
        ++m_unexpectedDialogs;
        // Rejecting an unexpected dialog ends its loop, so the case goes on to its checks instead
        // of waiting for the watchdog.
        dialog()->reject();
        return;
    }
    // The step is removed before it runs, so a step that queues another places it after the
    // remaining steps.
    const Step step = m_steps.takeFirst();
    step();
}

void TestProtocols::addLevels(const QString& name, const QList<Level>& levels)
{
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    for (const Level& l : levels) {
        // Level and days are bound as int, so SQLite stores them as integers; storedLevels checks
        // this for rows written by the window.
        query.prepare(QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) VALUES (?, ?, ?, ?)"));
        query.addBindValue(name);
        query.addBindValue(l.level);
        query.addBindValue(l.days);
        query.addBindValue(l.action);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
}

QStringList TestProtocols::storedLevels(const QString& name) const
{
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    query.prepare(QStringLiteral("SELECT PLevel, PDays, PAct, typeof(PLevel), typeof(PDays) FROM P_ProtocolDesign "
                                 "WHERE ProName = ? ORDER BY PLevel"));
    query.addBindValue(name);
    QStringList rows;
    if (!query.exec())
        return {query.lastError().text()};
    while (query.next()) {
        // Levels and days must be stored as numbers, not as texts that look like them.
        const bool numbers = query.value(3).toString() == QLatin1String("integer") &&
                             query.value(4).toString() == QLatin1String("integer");
        rows.append(levelText({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString()}) +
                    (numbers ? QString() : QStringLiteral(" (stored as text)")));
    }
    return rows;
}

int TestProtocols::storedCount() const
{
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    // Counts the design rows of every protocol, so a refused write can be told apart from one
    // stored under another name.
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM P_ProtocolDesign")) && query.next() ? query.value(0).toInt()
                                                                                            : -1;
}

void TestProtocols::setMainTabs(const QStringList& names)
{
    // Removing tab 0 until none is left clears the bar before the new names are added.
    while (m_mainTabs->count() > 0)
        m_mainTabs->removeTab(0);
    for (const QString& name : names)
        m_mainTabs->addTab(name);
}

void TestProtocols::runWindow(const Step& inside)
{
    bool ran = false;
    // The lambda is queued before showFor starts; it runs once showFor's loop serves events, with
    // the window up.
    QTimer::singleShot(0, form(), [&] {
        ran = true;
        inside();
        // When the body has not already left the window, "back" (dxButton2) leaves it so showFor
        // returns.
        if (form()->isVisible())
            QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("dxButton2")), Qt::LeftButton);
    });
    form()->showFor(m_mainTabs.get());
    // Both checks hold only if the body ran and showFor returned after the window was left.
    QVERIFY(ran);
    QVERIFY(!form()->isVisible());
}

void TestProtocols::fillAndAccept(const Level& l)
{
    // Each QCOMPARE checks the focus order: Enter moves from the name box to level, days, action
    // and OK, and the final Enter on OK accepts.
    QCOMPARE(dialog()->focusWidget(), dialog()->nameBox());
    pressEnter();
    QCOMPARE(dialog()->focusWidget(), dialog()->levelEdit());
    QTest::keyClicks(dialog()->focusWidget(), QString::number(l.level));
    pressEnter();
    QCOMPARE(dialog()->focusWidget(), dialog()->daysEdit());
    QTest::keyClicks(dialog()->focusWidget(), QString::number(l.days));
    pressEnter();
    QCOMPARE(dialog()->focusWidget(), dialog()->actionEdit());
    // type is used for the action so Persian letters arrive; the digits of level and days go
    // through keyClicks.
    type(dialog()->focusWidget(), l.action);
    pressEnter();
    QCOMPARE(dialog()->focusWidget()->objectName(), QStringLiteral("Button1"));
    pressEnter();
}

void TestProtocols::replaceText(QWidget* field, const QString& text)
{
    field->setFocus();
    // A combo box's text is in its line edit; any other field here is a QLineEdit.
    if (auto* box = qobject_cast<QComboBox*>(field))
        box->lineEdit()->selectAll();
    else
        static_cast<QLineEdit*>(field)->selectAll();
    // Delete on a full selection empties the field; typing over a selection replaces it.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        type(field, text);
}

void TestProtocols::clickRowOfLevel(int level)
{
    // The row is looked up in the design model and the same row and column are clicked in the
    // grid, so the QCOMPARE checks that both list the rows alike.
    const int column = model()->fieldIndex(QStringLiteral("PLevel"));
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (model()->data(model()->index(row, column)).toInt() == level) {
            const QModelIndex cell = grid()->model()->index(row, column);
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(cell).center());
            QCOMPARE(grid()->currentIndex().row(), row);
            return;
        }
    }
    // Reached only when no row holds that level.
    QFAIL("no such level in the grid");
}

// ---------------------------------------------------------------------------------------------

void TestProtocols::fiveLevelProtocolFromScratch()
{
    // Bar item 0 asks for a protocol name, adds its tab, then opens the level dialog again after
    // each accepted level until one is cancelled.
    const QString name = QStringLiteral("Ovsynch");
    const QList<Level> levels{{1, 0, QStringLiteral("GnRH")},
                              {2, 7, QStringLiteral("PGF2a")},
                              {3, 9, QStringLiteral("GnRH")},
                              {4, 10, QStringLiteral("TAI")},
                              {5, 40, kEnd}};
    // Answers the name question, which is kAskName.
    Dialogs::queueText(name);
    for (const Level& l : levels)
        expectDialog([this, l, name] {
            // Each level starts from a fresh row that holds only the protocol name.
            QCOMPARE(dialog()->nameBox()->currentText(), name);
            // The name box holds the text but has no list entries.
            QCOMPARE(dialog()->nameBox()->count(), 0);
            QVERIFY(dialog()->levelEdit()->text().isEmpty());
            QVERIFY(dialog()->daysEdit()->text().isEmpty());
            QVERIFY(dialog()->actionEdit()->text().isEmpty());
            fillAndAccept(l);
        });
    expectDialog([this] { pressEsc(); }); // Esc in a field cancels: the loop ends

    int gridRows = -1;
    QString caption;
    runWindow([&] {
        // Everything from the name question to the last Esc happens inside this click.
        bar()->click(0);
        gridRows = model()->rowCount();
        // Item 1, the new-level item, names the protocol just created.
        caption = bar()->caption(1);
        const QString dir = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            form()->grab().save(dir + QStringLiteral("/protocol-definition.png"));
    });

    QStringList expected;
    for (const Level& l : levels)
        expected.append(levelText(l));
    QCOMPARE(storedLevels(name), expected);
    QCOMPARE(gridRows, 5);
    QCOMPARE(caption, kNewLevelIn + name);
    // All five levels were written as they were accepted, so no edit is pending.
    QVERIFY(!pendingChanges());
    QCOMPARE(Dialogs::shownTexts(), QStringList{kAskName});
    // Leaving the window copied the new protocol's tab into the bar passed in.
    QCOMPARE(m_mainTabs->count(), 2);
    QCOMPARE(m_mainTabs->tabText(1), name);
}

void TestProtocols::duplicateLevelRefusedLoopGoesOn()
{
    const QString name = QStringLiteral("Presynch");
    // Levels 1 and 2 already exist, so level 2 typed in the dialog is refused.
    addLevels(name, {{1, 0, QStringLiteral("PGF2a")}, {2, 14, QStringLiteral("PGF2a")}});
    setMainTabs({kAll, name});

    // The refused level leaves the dialog loop running: a message, then a fresh row for the next
    // level.
    expectDialog([this] { fillAndAccept({2, 30, QStringLiteral("GnRH")}); });
    bool freshRow = false;
    int rowsMeanwhile = -1;
    expectDialog([&, this] {
        freshRow = dialog()->nameBox()->currentText() == name && dialog()->levelEdit()->text().isEmpty() &&
                   dialog()->daysEdit()->text().isEmpty() && dialog()->actionEdit()->text().isEmpty();
        rowsMeanwhile = model()->rowCount(); // the two stored levels, no refused row
        // Button2 cancels, which ends the loop.
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    });

    int gridRows = -1;
    bool pending = true;
    runWindow([&] {
        tabs()->setCurrentIndex(1);
        // Bar item 1 opens a new level in the chosen protocol, tab 1.
        bar()->click(1);
        gridRows = model()->rowCount();
        pending = pendingChanges();
    });

    QCOMPARE(Dialogs::shownTexts(), QStringList{kDuplicateLevel});
    QVERIFY(freshRow);
    QCOMPARE(rowsMeanwhile, 2);
    QCOMPARE(storedLevels(name),
             (QStringList{levelText({1, 0, QStringLiteral("PGF2a")}), levelText({2, 14, QStringLiteral("PGF2a")})}));
    // The grid still shows only the two stored levels.
    QCOMPARE(gridRows, 2);
    QVERIFY(!pending);
}

void TestProtocols::editLevel_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("newLevel");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("levelsA");
    QTest::addColumn<QStringList>("levelsB");
    QTest::addColumn<QStringList>("messages");

    const QString a1 = levelText({1, 0, QStringLiteral("GnRH")});
    const QString a2 = levelText({2, 7, QStringLiteral("PGF2a")});
    const QString b1 = levelText({1, 0, QStringLiteral("CIDR")});
    // Renaming A's level 2 to protocol B moves it there unchanged: A keeps level 1, B gains level
    // 2.
    QTest::newRow("moved into another protocol")
        << "B" << "2" << true << QStringList{a1} << QStringList{b1, a2} << QStringList{};
    // Level 1 already exists in A, so storing fails with kDuplicateLevel and nothing changes.
    QTest::newRow("level the protocol already has")
        << "A" << "1" << true << QStringList{a1, a2} << QStringList{b1} << QStringList{kDuplicateLevel};
    // Button2 discards the edited name and level.
    QTest::newRow("cancelled") << "B" << "5" << false << QStringList{a1, a2} << QStringList{b1} << QStringList{};
}

void TestProtocols::editLevel()
{
    QFETCH(QString, newName);
    QFETCH(QString, newLevel);
    QFETCH(bool, accept);
    QFETCH(QStringList, levelsA);
    QFETCH(QStringList, levelsB);
    QFETCH(QStringList, messages);

    addLevels(QStringLiteral("A"), {{1, 0, QStringLiteral("GnRH")}, {2, 7, QStringLiteral("PGF2a")}});
    addLevels(QStringLiteral("B"), {{1, 0, QStringLiteral("CIDR")}});
    setMainTabs({kAll, QStringLiteral("A"), QStringLiteral("B")});

    QStringList shown;
    // The values shown when the dialog opens are recorded before they are replaced.
    expectDialog([&, this] {
        shown = {dialog()->nameBox()->currentText(), dialog()->levelEdit()->text(), dialog()->daysEdit()->text(),
                 dialog()->actionEdit()->text()};
        replaceText(dialog()->nameBox(), newName);
        replaceText(dialog()->levelEdit(), newLevel);
        QTest::mouseClick(dialog()->findChild<QPushButton*>(accept ? QStringLiteral("Button1") : QStringLiteral("Button2")),
                          Qt::LeftButton);
    });

    int gridRows = -1;
    bool pending = true;
    runWindow([&] {
        tabs()->setCurrentIndex(1);
        // Row of level 2 chosen first; bar item 2 edits the current row.
        clickRowOfLevel(2);
        bar()->click(2);
        gridRows = model()->rowCount();
        pending = pendingChanges();
    });

    QCOMPARE(shown, (QStringList{QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("PGF2a")}));
    QCOMPARE(storedLevels(QStringLiteral("A")), levelsA);
    QCOMPARE(storedLevels(QStringLiteral("B")), levelsB);
    // The grid lists only protocol A on tab 1, so its rows match A's stored levels.
    QCOMPARE(gridRows, levelsA.size());
    QVERIFY(!pending);
    QCOMPARE(Dialogs::shownTexts(), messages);
}

void TestProtocols::editOnEmptyGridStoresNewLevel()
{
    const QString name = QStringLiteral("Heatsynch");
    // A tab with no stored levels gives an empty grid.
    setMainTabs({kAll, name}); // a protocol created earlier in the session, without levels

    QStringList shown;
    expectDialog([&, this] {
        shown = {dialog()->nameBox()->currentText(), dialog()->levelEdit()->text(), dialog()->daysEdit()->text(),
                 dialog()->actionEdit()->text()};
        type(dialog()->nameBox(), name);
        // With no row to edit, the dialog opens blank and accepting it stores a new level.
        fillAndAccept({1, 0, QStringLiteral("GnRH")});
    });
    runWindow([&] {
        tabs()->setCurrentIndex(1);
        bar()->click(2);
    });

    // All four fields were empty when the dialog opened.
    QCOMPARE(shown, QStringList(4, QString()));
    QCOMPARE(storedLevels(name), QStringList{levelText({1, 0, QStringLiteral("GnRH")})});
    QVERIFY(!pendingChanges());
}

void TestProtocols::deleteLevel_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer"); // 0: none queued
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");

    // Only Ctrl+Delete asks; the answer decides whether level 2 is deleted.
    QTest::newRow("Ctrl+Delete, yes") << int(Qt::ControlModifier) << Dialogs::Yes << true << true;
    QTest::newRow("Ctrl+Delete, no") << int(Qt::ControlModifier) << Dialogs::No << true << false;
    // Delete without Ctrl neither asks nor deletes.
    QTest::newRow("Delete alone") << int(Qt::NoModifier) << 0 << false << false;
}

void TestProtocols::deleteLevel()
{
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);

    const QString name = QStringLiteral("A");
    const QList<Level> levels{{1, 0, QStringLiteral("GnRH")}, {2, 7, QStringLiteral("PGF2a")}, {3, 9, kEnd}};
    addLevels(name, levels);
    setMainTabs({kAll, name});
    if (answer != 0)
        Dialogs::queueButton(answer);

    int gridRows = -1;
    runWindow([&] {
        tabs()->setCurrentIndex(1);
        clickRowOfLevel(2);
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));
        gridRows = model()->rowCount();
    });

    // The level after it moves down with no cow on it, and the question says so.
    QCOMPARE(Dialogs::shownTexts(), asked ? QStringList{kMovesDown.arg(1).arg(0) + kDeleteQuestion} : QStringList{});
    QStringList expected{levelText(levels.at(0)), levelText(levels.at(1)), levelText(levels.at(2))};
    if (deleted)
        expected = QStringList{levelText(levels.at(0)), levelText({2, 9, kEnd})};
    QCOMPARE(storedLevels(name), expected);
    QCOMPARE(gridRows, expected.size());
    QVERIFY(!pendingChanges());
}

void TestProtocols::allTabAndProtocolTab()
{
    // The apostrophe ends the string of a filter written unquoted.
    const QString quoted = QStringLiteral("Vet's 7"); // the filter must double the quote
    addLevels(QStringLiteral("A"), {{1, 0, QStringLiteral("GnRH")}, {2, 7, kEnd}});
    addLevels(quoted, {{1, 0, QStringLiteral("CIDR")}, {2, 7, QStringLiteral("PGF2a")}, {3, 9, kEnd}});
    setMainTabs({kAll, QStringLiteral("A"), quoted});

    struct State
    {
        int tab = -1;
        bool newLevelEnabled = false;
        QString caption;
        int rows = -1;
    };
    QList<State> states;
    // Records the current tab, whether the new-level item is enabled, its caption and the grid's
    // row count.
    auto record = [&] {
        states.append({tabs()->currentIndex(), bar()->isItemEnabled(1), bar()->caption(1), model()->rowCount()});
    };
    QStringList titles;
    QList<int> widths;
    bool nameColumnShown = true;
    runWindow([&] {
        record();
        tabs()->setCurrentIndex(2);
        record();
        tabs()->setCurrentIndex(0);
        record();
        // A disabled item opens no dialog; with no step queued, an opened one would be counted as
        // unexpected.
        bar()->click(1); // disabled: no dialog
        const QHeaderView* header = grid()->horizontalHeader();
        // Walks the columns in the order shown on screen and skips hidden ones, so titles and
        // widths are what the user sees.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            titles.append(grid()->model()->headerData(logical, Qt::Horizontal).toString());
            widths.append(header->sectionSize(logical));
        }
        nameColumnShown = !grid()->isColumnHidden(model()->fieldIndex(QStringLiteral("ProName")));
    });

    QCOMPARE(states.size(), 3);
    QCOMPARE(states.at(0).tab, 0); // the window opens on the first tab
    for (int i : {0, 2}) {
        QVERIFY(!states.at(i).newLevelEnabled);
        QCOMPARE(states.at(i).caption, kNoNewLevel);
        // The all tab shows the levels of both protocols, 2 + 3 = 5 rows, and offers no new level.
        QCOMPARE(states.at(i).rows, 5);
    }
    QVERIFY(states.at(1).newLevelEnabled);
    QCOMPARE(states.at(1).caption, kNewLevelIn + quoted);
    // The quoted protocol's tab shows its 3 levels.
    QCOMPARE(states.at(1).rows, 3);
    QCOMPARE(titles, (QStringList{kLevelTitle, kDaysTitle, kActionTitle}));
    // Widths in pixels of level, days and action; the name column is hidden.
    QCOMPARE(widths, (QList<int>{64, 64, 381}));
    QVERIFY(!nameColumnShown);
}

void TestProtocols::cancelledFirstLevelLeavesTab_data()
{
    QTest::addColumn<bool>("closeBox"); // left by the window manager's close box instead of "back"
    QTest::newRow("back") << false;
    QTest::newRow("close box") << true;
}

void TestProtocols::cancelledFirstLevelLeavesTab()
{
    QFETCH(bool, closeBox);
    const QString name = QStringLiteral("CIDR7");
    setMainTabs({kAll, QStringLiteral("Ovsynch")});
    int changes = 0;
    connect(m_mainTabs.get(), &QTabBar::currentChanged, this, [&] { ++changes; });
    // A new protocol named CIDR7 is created, then its first level is cancelled.
    Dialogs::queueText(name);
    expectDialog([this] {
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    });

    QStringList tabTexts;
    int current = -1;
    int gridRows = -1;
    runWindow([&] {
        bar()->click(0);
        for (int i = 0; i < tabs()->count(); ++i)
            tabTexts.append(tabs()->tabText(i));
        current = tabs()->currentIndex();
        gridRows = model()->rowCount();
        // close() raises the same QCloseEvent as the window manager's close box; otherwise
        // runWindow presses "back".
        if (closeBox)
            form()->close(); // the QCloseEvent of the close box or Alt+F4
    });

    QCOMPARE(tabTexts, (QStringList{kAll, QStringLiteral("Ovsynch"), name}));
    // The new tab stays and stays current, although nothing of it was stored.
    QCOMPARE(current, 2);
    QCOMPARE(gridRows, 0);
    QCOMPARE(storedCount(), 0);
    QVERIFY(!pendingChanges());
    // Leaving copied the tab list, the new protocol included, without the main bar's change step.
    QStringList mainTexts;
    for (int i = 0; i < m_mainTabs->count(); ++i)
        mainTexts.append(m_mainTabs->tabText(i));
    QCOMPARE(mainTexts, tabTexts);
    // The tab list was copied without selecting a tab in the main bar, so currentChanged never
    // fired.
    QCOMPARE(changes, 0);
}

void TestProtocols::noTitleButtonsNorEnglishTitle()
{
    // Both windows are left through their own buttons only; neither has a caption of its own.
    auto check = [](QWidget* window) {
        // CustomizeWindowHint with none of the listed hints means a title bar without buttons or
        // system menu.
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint,
                                      Qt::WindowSystemMenuHint})
            QVERIFY2(!flags.testFlag(button), qPrintable(window->objectName()));
        QVERIFY2(window->windowTitle().isEmpty(), qPrintable(window->windowTitle()));
    };
    setMainTabs({kAll, QStringLiteral("A")});
    expectDialog([&, this] {
        check(dialog());
        pressEsc();
    });
    runWindow([&] {
        check(form());
        tabs()->setCurrentIndex(1);
        // Opens the dialog for protocol A so its flags can be checked; Esc then ends it.
        bar()->click(1);
    });
}

void TestProtocols::leftFromKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("the back button's key") << int(Qt::Key_Left) << int(Qt::AltModifier);
}

void TestProtocols::leftFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // With no title bar to close it by: Tab walks from the tabs through the grid (not its cells)
    // to the side bar and the back button and round again, and the key leaves as "back" does.
    setMainTabs({kAll, QStringLiteral("A")});
    QStringList reached;
    runWindow([&] {
        // Waits until the window is active, since a window's keys act only there.
        QVERIFY(QTest::qWaitForWindowActive(form())); // a window's keys act in the active window
        tabs()->setFocus(Qt::TabFocusReason);
        // At most eight Tab presses, stopping once the focus returns to the tab bar.
        for (int i = 0; i < 8 && !reached.contains(QStringLiteral("PrNamesTab")); ++i) {
            QTest::keyClick(form()->focusWidget(), Qt::Key_Tab);
            reached.append(form()->focusWidget()->objectName());
        }
        tabs()->setCurrentIndex(1);
        // Escape or Alt+Left, sent to the grid, leaves the window like "back".
        QTest::keyClick(grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!form()->isVisible()); // a button's key clicks it a moment later
    });
    // The first Tab from the tabs lands on the grid itself.
    QCOMPARE(reached.value(0), QStringLiteral("CRDBGrid1"));
    QVERIFY2(reached.contains(QStringLiteral("Item0")) && reached.contains(QStringLiteral("dxButton2")),
             qPrintable(reached.join(u' ')));
    // The last press brought the focus back to the tab bar.
    QCOMPARE(reached.last(), QStringLiteral("PrNamesTab"));
    // Leaving by key copied the tabs back without adding any.
    QCOMPARE(m_mainTabs->count(), 2);
}

void TestProtocols::okRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("focus");   // empty: the dialog closes with OK
    QTest::addColumn<QString>("message"); // why the dialog stays; empty: no box
    QTest::addColumn<QString>("stored");  // the level stored in protocol "A" on OK

    // The checks go name, level, days, action, and the first refusal sets the focus and, except
    // for an empty field, shows one message.
    const QString ok = QStringLiteral("GnRH");
    // An empty field only gets the focus, without a message.
    QTest::newRow("empty name") << "" << "1" << "0" << ok << "DBComboBox1" << "" << "";
    QTest::newRow("empty level") << "A" << "" << "0" << ok << "DBEdit1" << "" << "";
    // Days empty and level "x": the focus goes to days with no message, so empty fields are
    // checked before a level's content.
    QTest::newRow("empty days before a bad level") << "A" << "x" << "" << ok << "DBEdit3" << "" << "";
    QTest::newRow("empty action") << "A" << "1" << "0" << "" << "DBEdit2" << "" << "";

    QTest::newRow("name of blanks") << "   " << "1" << "0" << ok << "DBComboBox1" << kBlankName << "";
    QTest::newRow("name too wide") << QString(51, u'N') << "1" << "0" << ok << "DBComboBox1"
                                   << kLongName.arg(50) << "";
    QTest::newRow("letters in level") << "A" << "1a" << "0" << ok << "DBEdit1" << kBadLevel << "";
    QTest::newRow("blanks in level") << "A" << "  " << "0" << ok << "DBEdit1" << kBadLevel << "";
    QTest::newRow("level 0") << "A" << "0" << "0" << ok << "DBEdit1" << kBadLevel << "";
    QTest::newRow("level -1") << "A" << "-1" << "0" << ok << "DBEdit1" << kBadLevel << "";
    // A level that does not fit the number type is refused like any other bad level.
    QTest::newRow("too big for a level") << "A" << "99999999999" << "0" << ok << "DBEdit1" << kBadLevel << "";
    QTest::newRow("fraction in days") << "A" << "1" << "1.5" << ok << "DBEdit3" << kBadDays << "";
    // Refused as text that is not a whole number; storedCount then shows the table still has its
    // one row.
    QTest::newRow("SQL in days") << "A" << "1" << "0);DELETE FROM P_ProtocolDesign;--" << ok << "DBEdit3" << kBadDays
                                 << "";
    QTest::newRow("action of blanks") << "A" << "1" << "0" << "   " << "DBEdit2" << kBlankAction << "";
    // An action made only of blanks and a zero-width non-joiner holds no letter.
    QTest::newRow("action of a joiner") << "A" << "1" << "0" << QStringLiteral(" \u200c ") << "DBEdit2"
                                        << kBlankAction << "";
    QTest::newRow("action too wide") << "A" << "1" << "0" << QString(101, u'x') << "DBEdit2" << kLongAction.arg(100)
                                     << "";

    QTest::newRow("action as wide as its column") << "A" << "1" << "0" << QString(100, u'x') << "" << ""
                                                  << levelText({1, 0, QString(100, u'x')});
    // The name and the numbers are trimmed before they are checked and stored.
    QTest::newRow("blanks around name and numbers") << " A " << " 2 " << "7 " << ok << "" << ""
                                                    << levelText({2, 7, ok});
    // Days may be negative, i.e. before the start of treatment.
    QTest::newRow("days before the start") << "A" << "1" << "-3" << ok << "" << "" << levelText({1, -3, ok});
    // Persian digits are read as numbers: "۱۲" is 12 and "۷" is 7.
    QTest::newRow("Persian digits") << "A" << QStringLiteral("\u06f1\u06f2") << QStringLiteral("\u06f7") << ok << ""
                                    << "" << levelText({12, 7, ok});
    // Arabic-Indic digits too, with a minus sign: "-۱۰" is -10.
    QTest::newRow("Arabic-Indic digits") << "A" << QStringLiteral("\u0663") << QStringLiteral("-\u0661\u0660") << ok
                                         << "" << "" << levelText({3, -10, ok});
}

void TestProtocols::okRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, level);
    QFETCH(QString, days);
    QFETCH(QString, action);
    QFETCH(QString, focus);
    QFETCH(QString, message);
    QFETCH(QString, stored);

    // Protocol B's level shows that a refused or accepted write touches no other protocol.
    addLevels(QStringLiteral("B"), {{1, 0, QStringLiteral("CIDR")}});
    setMainTabs({kAll, QStringLiteral("A"), QStringLiteral("B")});
    bool open = false;
    QString focused;
    expectDialog([&, this] {
        replaceText(dialog()->nameBox(), name);
        replaceText(dialog()->levelEdit(), level);
        replaceText(dialog()->daysEdit(), days);
        replaceText(dialog()->actionEdit(), action);
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        open = dialog()->isVisible();
        // When the dialog stays open, the focus widget is recorded and the dialog is cancelled
        // directly, ending the loop.
        if (open) {
            focused = dialog()->focusWidget()->objectName();
            dialog()->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        }
    });
    // After an OK that closes the dialog, the loop opens it again for the next level, and Esc ends
    // it.
    if (focus.isEmpty())
        expectDialog([this] { pressEsc(); });

    runWindow([&] {
        tabs()->setCurrentIndex(1);
        bar()->click(1);
    });

    QCOMPARE(open, !focus.isEmpty());
    QCOMPARE(focused, focus);
    QCOMPARE(Dialogs::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(storedLevels(QStringLiteral("B")), QStringList{levelText({1, 0, QStringLiteral("CIDR")})});
    QCOMPARE(storedLevels(QStringLiteral("A")), stored.isEmpty() ? QStringList() : QStringList{stored});
    // Exactly one row more than B's level when something was stored, and none otherwise.
    QCOMPARE(storedCount(), stored.isEmpty() ? 1 : 2);
}

void TestProtocols::duplicateProtocolName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // the message; empty: a new tab
    QTest::addColumn<QString>("tab");     // the new tab's text

    // Names are compared ignoring Latin case, so "OVSYNCH" matches "Ovsynch".
    QTest::newRow("other Latin case") << "OVSYNCH" << kDuplicateName << "";
    // The all tab's name is taken too.
    QTest::newRow("the all tab") << kAll << kDuplicateName << "";
    // Trailing blanks are trimmed before the comparison.
    QTest::newRow("trailing blank") << "Ovsynch " << kDuplicateName << "";
    QTest::newRow("too wide") << QString(51, u'N') << kLongName.arg(50) << "";
    QTest::newRow("new name") << "Ovsynch 2" << "" << "Ovsynch 2";
    // A new name is trimmed before it becomes a tab.
    QTest::newRow("new name with blanks around") << " Ovsynch 2  " << "" << "Ovsynch 2";
}

void TestProtocols::duplicateProtocolName()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QFETCH(QString, tab);

    setMainTabs({kAll, QStringLiteral("Ovsynch")});
    Dialogs::queueText(name);
    QString dialogName;
    // Only an accepted name opens the level dialog, whose name box shows the trimmed name.
    if (refusal.isEmpty())
        expectDialog([&, this] {
            dialogName = dialog()->nameBox()->currentText();
            pressEsc();
        });

    QStringList tabTexts;
    runWindow([&] {
        bar()->click(0);
        for (int i = 0; i < tabs()->count(); ++i)
            tabTexts.append(tabs()->tabText(i));
    });

    QStringList expectedTabs{kAll, QStringLiteral("Ovsynch")};
    if (!tab.isEmpty())
        expectedTabs.append(tab);
    QCOMPARE(tabTexts, expectedTabs);
    // Stays empty for refused names, because no dialog opened to set it.
    QCOMPARE(dialogName, tab);
    QStringList messages{kAskName};
    if (!refusal.isEmpty())
        messages.append(refusal);
    QCOMPARE(Dialogs::shownTexts(), messages);
}

void TestProtocols::writeNotDone_data()
{
    QTest::addColumn<QString>("elsewhere"); // what happens to the farm once the grid has read it
    QTest::addColumn<QString>("action");    // "add", "edit" or "delete"
    QTest::addColumn<QString>("message");   // the box that tells it; empty: the database's reason
    QTest::addColumn<QStringList>("levels"); // the protocol's levels afterwards

    const QString l1 = levelText({1, 0, QStringLiteral("GnRH")});
    const QString l2 = levelText({2, 7, QStringLiteral("PGF2a")});
    const QString l3 = levelText({3, 9, kEnd});
    const QString cidr = levelText({2, 7, QStringLiteral("CIDR")});
    // On a read-only farm both a new level and a delete fail with the database's own reason,
    // leaving the three levels.
    QTest::newRow("read-only farm, new level") << "read-only" << "add" << QString() << QStringList{l1, l2, l3};
    QTest::newRow("read-only farm, delete") << "read-only" << "delete" << QString() << QStringList{l1, l2, l3};
    // Level 2 was deleted elsewhere after the grid read it: the edit or delete finds no row, and
    // kGone says the table was read again.
    QTest::newRow("deleted elsewhere, edit") << "deleted" << "edit" << kGone << QStringList{l1, l3};
    QTest::newRow("deleted elsewhere, delete") << "deleted" << "delete" << kGone << QStringList{l1, l3};
    // Level 2's action was changed elsewhere, so the edit of its days is refused and the other
    // program's value stays.
    QTest::newRow("changed elsewhere, edit") << "changed" << "edit" << kGone << QStringList{l1, cidr, l3};
}

void TestProtocols::writeNotDone()
{
    QFETCH(QString, elsewhere);
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(QStringList, levels);

    const QString name = QStringLiteral("A");
    addLevels(name, {{1, 0, QStringLiteral("GnRH")}, {2, 7, QStringLiteral("PGF2a")}, {3, 9, kEnd}});
    setMainTabs({kAll, name});
    // "add" accepts a level 4, and the loop's next dialog is cancelled.
    if (action == QLatin1String("add")) {
        expectDialog([this] { fillAndAccept({4, 12, QStringLiteral("check")}); });
        expectDialog([this] { pressEsc(); }); // the loop offers the next level
    } else if (action == QLatin1String("edit")) {
        // "edit" changes level 2's days to 8 and presses OK.
        expectDialog([this] {
            replaceText(dialog()->daysEdit(), QStringLiteral("8"));
            QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        });
    } else {
        // "delete" answers yes to the delete question.
        Dialogs::queueButton(Dialogs::Yes);
    }

    // Another program on the same farm file, or this program's own connection made read-only.
    auto happenElsewhere = [&] {
        if (elsewhere == QLatin1String("read-only")) {
            // The program's own connection is reopened read-only, so every write through it fails.
            QSqlDatabase db = m_program->dm()->OstreloPasturaCon();
            db.close();
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(db.open());
            return;
        }
        // A second connection to the same farm file changes the data behind the program's back.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_farm->farmFile());
        QVERIFY(other.open());
        QSqlQuery query(other);
        QVERIFY2(query.exec(elsewhere == QLatin1String("deleted")
                                ? QStringLiteral("DELETE FROM P_ProtocolDesign WHERE PLevel = 2")
                                : QStringLiteral("UPDATE P_ProtocolDesign SET PAct = 'CIDR' WHERE PLevel = 2")),
                 qPrintable(query.lastError().text()));
    };

    int gridRows = -1;
    runWindow([&] {
        tabs()->setCurrentIndex(1);
        clickRowOfLevel(2);
        // Runs after the grid has read the table, so the window still shows the old level 2.
        happenElsewhere();
        if (action == QLatin1String("delete"))
            QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        else
            bar()->click(action == QLatin1String("add") ? 1 : 2);
        gridRows = model()->rowCount();
    });
    // The local database handles are gone by now, so the named connection can be removed.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    QStringList texts = Dialogs::shownTexts();
    // A delete first asked its question; that text is checked and dropped so only the failure
    // remains.
    if (action == QLatin1String("delete")) {
        QCOMPARE(texts.value(0), kMovesDown.arg(1).arg(0) + kDeleteQuestion);
        texts.removeFirst();
    }
    QCOMPARE(texts.size(), 1);
    if (message.isEmpty()) {
        // The database's own reason, not a repeated level.
        const QString head = action == QLatin1String("delete") ? kDeleteFailed : kStoreFailed;
        QCOMPARE(Dialogs::shown().last().kind, Dialogs::Kind::Error);
        // The text starts with the action's heading and a CR, followed by SQLite's own error,
        // which mentions "readonly".
        QVERIFY2(texts.first().startsWith(head + u'\r') && texts.first().contains(QStringLiteral("readonly")),
                 qPrintable(texts.first()));
    } else {
        QCOMPARE(texts.first(), message);
    }
    QCOMPARE(storedLevels(name), levels);
    // The grid shows the table as it now is.
    QCOMPARE(gridRows, levels.size()); // the grid shows the table as it now is
}


// ---------------------------------------------------------------- typed letters

void TestProtocols::typedLetters_data()
{
    // A Persian keyboard's Yeh and Keheh (and their presentation forms) are the farm's Arabic Yeh
    // and Kaf; a zero-width non-joiner stays between letters only.
    QTest::addColumn<QString>("name");
    // Empty when the refusal is not expected.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("refusal");    // empty: a new tab, the level stored
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedAction");
    // The name stored on the farm, written with the letters the rows below must map to.
    const QString farm = QStringLiteral("اوسينك");
    QTest::newRow("Persian keyboard: the existing protocol")
        << QStringLiteral("اوس\u06CCن\u06A9") << QString() << kDuplicateName << QString() << QString();
    QTest::newRow("mixed forms: the existing protocol")
        << QStringLiteral("اوس\u06CCنك") << QString() << kDuplicateName << QString() << QString();
    QTest::newRow("presentation forms: the existing protocol")
        << QStringLiteral("اوس") + QChar(0xFBFE) + QStringLiteral("ن") + QChar(0xFB8E) << QString() << kDuplicateName
        << QString() << QString();
    // A trailing zero-width non-joiner is dropped, leaving the stored name.
    QTest::newRow("non-joiner at the end: the existing protocol")
        << farm + QChar(0x200C) << QString() << kDuplicateName << QString() << QString();
    // A new name and action are stored with the farm's letters.
    QTest::newRow("new name, Persian keyboard")
        << QStringLiteral("\u06A9وتاه \u06CC") << QStringLiteral("تزر\u06CCق \u06CC\u06A9")
        << QString() << QStringLiteral("كوتاه ي") << QStringLiteral("تزريق يك");
    // A non-joiner between two letters stays; one next to a blank is removed.
    QTest::newRow("non-joiner between letters kept, beside a blank dropped")
        << QStringLiteral("م\u06CC") + QChar(0x200C) + QStringLiteral("شود") << QStringLiteral("\u06A9اشت") + QChar(0x200C) + QStringLiteral(" \u06CC\u06A9")
        << QString() << QStringLiteral("مي") + QChar(0x200C) + QStringLiteral("شود") << QStringLiteral("كاشت يك");
}

void TestProtocols::typedLetters()
{
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(QString, refusal);
    QFETCH(QString, storedName);
    QFETCH(QString, storedAction);
    const QString farm = QStringLiteral("اوسينك");
    // The farm's name, already stored, gives a duplicate to compare against.
    addLevels(farm, {{1, 0, QStringLiteral("GnRH")}});
    setMainTabs({kAll, farm});
    Dialogs::queueText(name);
    if (refusal.isEmpty())
        expectDialog([&, this] {
            // The Esc step is queued inside this step, so it goes behind it and serves the loop's
            // next opening.
            fillAndAccept({1, 0, action});
            // The loop's next level: left.
            expectDialog([this] { pressEsc(); });
        });

    QStringList tabTexts;
    runWindow([&] {
        bar()->click(0);
        for (int i = 0; i < tabs()->count(); ++i)
            tabTexts.append(tabs()->tabText(i));
    });

    QStringList expectedTabs{kAll, farm};
    if (refusal.isEmpty())
        expectedTabs.append(storedName);
    QCOMPARE(tabTexts, expectedTabs);
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    // One "name|action" line per design row in PDesignID order; the fixture's row comes before any
    // row the case adds.
    QVERIFY(query.exec(QStringLiteral("SELECT ProName || '|' || PAct FROM P_ProtocolDesign ORDER BY PDesignID")));
    QStringList farmDump;
    while (query.next())
        farmDump.append(query.value(0).toString());
    QStringList expectedDump{farm + QStringLiteral("|GnRH")};
    if (refusal.isEmpty())
        expectedDump.append(storedName + u'|' + storedAction);
    QCOMPARE(farmDump, expectedDump);
    QStringList messages{kAskName};
    if (!refusal.isEmpty())
        messages.append(refusal);
    QCOMPARE(Dialogs::shownTexts(), messages);
}

// ---------------------------------------------------------------- the design with cows on it

void TestProtocols::addEnrolment(const QString& name, int level, bool open, const QString& nextAction,
                                 const QString& nextDays, const QString& start)
{
    // PInDate, PDoc and PLastAct are fixed; only the columns the design checks read vary.
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    query.prepare(QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, "
                                 "PLastAct, PNextAct, NextLvlDays, POutDate, POutResone) "
                                 "VALUES (?, ?, ?, '1405/08/20', '', ?, 'x', ?, ?, ?, ?)"));
    query.addBindValue(name);
    // The serial follows the level, so rows on the same level share it.
    query.addBindValue(QStringLiteral("S%1").arg(level));
    query.addBindValue(level);
    query.addBindValue(start);
    query.addBindValue(nextAction);
    query.addBindValue(nextDays);
    // An open row binds empty strings for the out date and reason.
    query.addBindValue(open ? QString() : QStringLiteral("1405/09/10"));
    query.addBindValue(open ? QString() : QStringLiteral("done"));
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
}

QStringList TestProtocols::storedEnrolments(const QString& name) const
{
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    // The rows come back in ProID order, i.e. the order the fixture inserted them.
    query.prepare(QStringLiteral("SELECT PCurLevel, POutDate, PNextAct, NextLvlDays, NextLvlDate FROM P_Work "
                                 "WHERE ProName = ? ORDER BY ProID"));
    query.addBindValue(name);
    if (!query.exec())
        return {query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        // A blank or missing out date counts as open.
        const bool open = query.value(1).toString().trimmed().isEmpty();
        rows.append(QStringLiteral("%1 %2: %3|%4")
                        .arg(query.value(0).toString(), open ? QStringLiteral("open") : QStringLiteral("closed"),
                             query.value(2).toString(), query.value(3).toString()) +
                    (open ? u'|' + query.value(4).toString() : QString()));
    }
    return rows;
}

int TestProtocols::farmCount(const QString& sql) const
{
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

void TestProtocols::designWithCowsOnIt_data()
{
    // change: "delete 2", "renumber 2 5", "days 4 9", "action 4 <text>".
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer"); // 0: none queued
    QTest::addColumn<QString>("message"); // the question or the refusal; empty: none
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<QStringList>("enrolments");
    // A history row is counted only when level, next action or next days changed.
    QTest::addColumn<int>("recorded"); // the enrolments' rows of the design change in the history

    const QString l1 = levelText({1, 0, QStringLiteral("GnRH")});
    const QString l2 = levelText({2, 7, QStringLiteral("PGF")});
    const QString l3 = levelText({3, 9, QStringLiteral("GnRH")});
    const QString l4 = levelText({4, 10, kEnd});
    const QStringList design{l1, l2, l3, l4};
    // As the fixture holds them: one open and one closed on level 1, two open (due today) and
    // one closed on level 3, none on level 2.
    const QString closed1 = QStringLiteral("1 closed: PGF|7");
    const QString closed3 = QStringLiteral("3 closed: ") + kEnd + QStringLiteral("|10");
    const QString open3 = QStringLiteral("3 open: ") + kEnd + QStringLiteral("|10|1405/09/20");
    // Due date = start date + next level's days − current level's days. The cow on 1 started
    // 1405/09/01: 7 − 0 gives 09/08. The cows on 3 started 09/19: 10 − 9 gives 09/20, today.
    const QStringList before{QStringLiteral("1 open: PGF|7|1405/09/08"), closed1, open3, open3, closed3};
    // Level 2 gone from the sequence: the cows on 3 move to 2 with their action and due date,
    // the cow on 1 is due at the level that now follows it.
    const QString moved3 = QStringLiteral("2 open: ") + kEnd + QStringLiteral("|10|1405/09/20");
    // After level 2 is deleted, old level 3 (9 days, GnRH) follows level 1: 09/01 + 9 − 0 gives
    // 09/10.
    const QStringList closedUp{QStringLiteral("1 open: GnRH|9|1405/09/10"), closed1, moved3, moved3, closed3};
    const QStringList movedDown{l1, levelText({2, 9, QStringLiteral("GnRH")}), levelText({3, 10, kEnd})};

    QTest::newRow("delete a level no cow stands on, yes")
        << "delete 2" << int(Dialogs::Yes) << kMovesDown.arg(2).arg(2) + kDeleteQuestion << movedDown << closedUp << 3;
    QTest::newRow("delete a level no cow stands on, no")
        << "delete 2" << int(Dialogs::No) << kMovesDown.arg(2).arg(2) + kDeleteQuestion << design << before << 0;
    QTest::newRow("delete a level cows stand on: refused")
        << "delete 3" << 0 << kHeldOn.arg(2) << design << before << 0;
    // Level 4 is the last one and both open cows on 3 are due at it.
    QTest::newRow("delete the last level, the next of cows: refused")
        << "delete 4" << 0 << kHeldBefore.arg(2) << design << before << 0;
    QTest::newRow("renumber a level no cow stands on, yes")
        << "renumber 2 5" << int(Dialogs::Yes) << kMovesDown.arg(2).arg(2) + kRenumberQuestion
        << (movedDown + QStringList{levelText({5, 7, QStringLiteral("PGF")})}) << closedUp << 3;
    QTest::newRow("renumber a level cows stand on: refused")
        << "renumber 3 6" << 0 << kHeldOn.arg(2) << design << before << 0;
    // Level 4 at 9 days: 09/19 + 9 − 9 gives 09/19, before today, so both moved cows become
    // overdue.
    QTest::newRow("days that make cows due today overdue, yes")
        << "days 4 9" << int(Dialogs::Yes) << kDaysQuestion.arg(2).arg(2) << QStringList{l1, l2, l3, levelText({4, 9, kEnd})}
        << QStringList{before.at(0), closed1, QStringLiteral("3 open: ") + kEnd + QStringLiteral("|9|1405/09/19"),
                       QStringLiteral("3 open: ") + kEnd + QStringLiteral("|9|1405/09/19"), closed3}
        << 2;
    QTest::newRow("days that make cows due today overdue, no")
        << "days 4 9" << int(Dialogs::No) << kDaysQuestion.arg(2).arg(2) << design << before << 0;
    // Level 3 at 8 days: 10 − 8 pushes the due date to 09/21. Next days and action stay as they
    // were, so no history row is written.
    QTest::newRow("days that move due dates later")
        << "days 3 8" << int(Dialogs::Yes) << kDaysQuestion.arg(2).arg(0)
        << QStringList{l1, l2, levelText({3, 8, QStringLiteral("GnRH")}), l4}
        << QStringList{before.at(0), closed1, QStringLiteral("3 open: ") + kEnd + QStringLiteral("|10|1405/09/21"),
                       QStringLiteral("3 open: ") + kEnd + QStringLiteral("|10|1405/09/21"), closed3}
        << 0;
    // Level 2 at 6 days moves the overdue cow on 1 to 09/07; it was already overdue, so no new
    // overdue cow is counted.
    QTest::newRow("days of the level overdue cows are due at")
        << "days 2 6" << int(Dialogs::Yes) << kDaysQuestion.arg(1).arg(0)
        << QStringList{l1, levelText({2, 6, QStringLiteral("PGF")}), l3, l4}
        << QStringList{QStringLiteral("1 open: PGF|6|1405/09/07"), closed1, open3, open3, closed3} << 1;
    // A new action asks nothing and the open cows due at level 4 take it.
    QTest::newRow("a new action: no question, the open cows follow")
        << "action 4 TAI" << 0 << QString() << QStringList{l1, l2, l3, levelText({4, 10, QStringLiteral("TAI")})}
        << QStringList{before.at(0), closed1, QStringLiteral("3 open: TAI|10|1405/09/20"),
                       QStringLiteral("3 open: TAI|10|1405/09/20"), closed3}
        << 2;
}

void TestProtocols::designWithCowsOnIt()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, levels);
    QFETCH(QStringList, enrolments);
    QFETCH(int, recorded);

    const QString name = QStringLiteral("A");
    addLevels(name, {{1, 0, QStringLiteral("GnRH")}, {2, 7, QStringLiteral("PGF")}, {3, 9, QStringLiteral("GnRH")}, {4, 10, kEnd}});
    addEnrolment(name, 1, true, QStringLiteral("PGF"), QStringLiteral("7"));
    addEnrolment(name, 1, false, QStringLiteral("PGF"), QStringLiteral("7"));
    addEnrolment(name, 3, true, kEnd, QStringLiteral("10"), QStringLiteral("1405/09/19"));
    addEnrolment(name, 3, true, kEnd, QStringLiteral("10"), QStringLiteral("1405/09/19"));
    addEnrolment(name, 3, false, kEnd, QStringLiteral("10"), QStringLiteral("1405/09/19"));
    // Fills the due dates of the fixture rows from the design, so "before" holds the dates shown
    // above.
    QVERIFY(m_program->dm()->TP_Work()->recompute().ok());
    setMainTabs({kAll, name});
    if (answer != 0)
        Dialogs::queueButton(answer);
    // Asked for pictures: the refusal in its real box.
    const QString shots = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
    // Only refusals, with no answer queued, are shown in real boxes when a picture folder is
    // given; each box is grabbed, then accepted.
    const bool picture = !shots.isEmpty() && answer == 0 && !message.isEmpty();
    if (picture) {
        Dialogs::setScripted(false);
        testsupport::onModal<QMessageBox>([&](QMessageBox* box) {
            box->grab().save(shots + QStringLiteral("/protocol-refusal-%1.png").arg(QString(change).replace(u' ', u'-')));
            box->accept();
        });
    }

    // Word 0 is the kind of change, word 1 the level clicked, word 2 the new value.
    const QStringList words = change.split(u' ');
    const QString what = words.at(0);
    if (what != QLatin1String("delete")) {
        expectDialog([&, this] {
            if (what == QLatin1String("renumber"))
                replaceText(dialog()->levelEdit(), words.at(2));
            else if (what == QLatin1String("days"))
                replaceText(dialog()->daysEdit(), words.at(2));
            else
                replaceText(dialog()->actionEdit(), words.at(2));
            QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        });
    }
    runWindow([&] {
        tabs()->setCurrentIndex(1);
        clickRowOfLevel(words.at(1).toInt());
        if (what == QLatin1String("delete"))
            QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        else
            bar()->click(2);
    });

    // Scripted boxes come back before the checks.
    Dialogs::setScripted(true);
    QCOMPARE(Dialogs::shownTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(storedLevels(name), levels);
    QCOMPARE(storedEnrolments(name), enrolments);
    // Every enrolment written by the change is in the history, with its values before and after.
    QCOMPARE(farmCount(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory WHERE Kind = 'Design' AND "
                                      "(OldPCurLevel <> NewPCurLevel OR OldPNextAct <> NewPNextAct OR "
                                      "OldNextLvlDays <> NewNextLvlDays)")),
             recorded);
    // The total equals the filtered count, so the change writes no history rows that leave these
    // three values alone.
    QCOMPARE(farmCount(QStringLiteral("SELECT COUNT(*) FROM P_WorkHistory")), recorded);

    // One undo would take back the cows and not the levels: it is not offered.
    if (recorded > 0) {
        Dialogs::clearShown();
        // Undo is built against the program's board, tools and data and offered the last run.
        UndoRun undo(*m_program->board(), *m_program->tools(), *m_program->dm());
        undo.offerLast();
        QCOMPARE(Dialogs::shown().size(), 1);
        // The refusal is one information box naming the design-change caption, and nothing
        // changes.
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Information);
        QVERIFY2(Dialogs::shownTexts().first().contains(workhistory::caption(workhistory::Kind::Design)),
                 qPrintable(Dialogs::shownTexts().first()));
        QCOMPARE(storedLevels(name), levels);
        QCOMPARE(storedEnrolments(name), enrolments);
    }
}

// ---------------------------------------------------------------- 20,000 cows

void TestProtocols::everyCowStaysDueOnABigFarm()
{
    // A protocol of eight levels, the last "خاتمه"; 20,000 open enrolments on levels 1, 2, 4, 5
    // and 6 (none on 3 and 7), due by the design, and 2,000 closed ones.
    const QString name = QStringLiteral("L");
    // Days are 3 * (level − 1): 0, 3, …, 18 for levels 1 to 7, and 21 for the last.
    QList<Level> design;
    for (int level = 1; level <= 7; ++level)
        design.append({level, 3 * (level - 1), QStringLiteral("a%1").arg(level)});
    design.append({8, 21, kEnd});
    addLevels(name, design);
    QSqlDatabase db = m_program->dm()->OstreloPasturaCon();
    QSqlQuery query(db);
    // Row i (1 to 22000) stands on the level picked by i % 5: 0→1, 1→2, 2→4, 3→5, 4→6. Its next
    // action and days come from the next level. Rows above 20000 are closed as sold, leaving 4000
    // open on each of the five levels.
    QVERIFY2(query.exec(QStringLiteral(
                 "INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, PDoc, StartCurActDate, PLastAct, PNextAct, "
                 "NextLvlDays, POutDate, POutResone) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 22000) "
                 "SELECT 'L', 'B' || i, l.PLevel, '1405/09/01', '', '1405/09/18', l.PAct, x.PAct, x.PDays, "
                 "CASE WHEN i > 20000 THEN '1405/09/19' ELSE NULL END, CASE WHEN i > 20000 THEN 'sold' ELSE NULL END "
                 "FROM n JOIN P_ProtocolDesign l ON l.ProName = 'L' AND l.PLevel = "
                 "CASE i % 5 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 4 WHEN 3 THEN 5 ELSE 6 END "
                 "JOIN P_ProtocolDesign x ON x.ProName = 'L' AND x.PLevel = l.PLevel + 1")),
             qPrintable(query.lastError().text()));
    Enrolments* unit = m_program->dm()->TP_Work();
    // Fills the due dates from the design.
    QVERIFY(unit->recompute().ok());

    // Every open enrolment stands on a level of the design that has a next level, and carries
    // that level's action and a due date.
    const QString broken = QStringLiteral(
        "SELECT COUNT(*) FROM P_Work w "
        "LEFT OUTER JOIN P_ProtocolDesign c ON c.ProName = w.ProName AND c.PLevel = w.PCurLevel "
        "LEFT OUTER JOIN P_ProtocolDesign n ON n.ProName = w.ProName AND n.PLevel = w.PCurLevel + 1 "
        "WHERE (w.POutDate IS NULL OR trim(w.POutDate) = '') AND (c.PDesignID IS NULL OR n.PDesignID IS NULL "
        "OR COALESCE(w.PNextAct, '') <> n.PAct OR COALESCE(w.NextLvlDate, '') = '')");
    // The inserted open rows have NULL out dates, so this counts exactly those.
    const QString open = QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE POutDate IS NULL");
    const QString onLevel = QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE POutDate IS NULL AND PCurLevel = %1");
    QCOMPARE(farmCount(broken), 0);
    QCOMPARE(farmCount(open), 20000);

    // Goes through LevelStore directly, without the window or dialogs.
    LevelStore store(db, m_program->dm()->engine(), unit);
    const auto levelRow = [&](int level) {
        QSqlQuery row(db);
        row.prepare(QStringLiteral("SELECT * FROM P_ProtocolDesign WHERE ProName = ? AND PLevel = ?"));
        row.addBindValue(name);
        row.addBindValue(level);
        // An empty record when no such level exists.
        return row.exec() && row.next() ? row.record() : QSqlRecord();
    };
    const auto typed = [&](const QSqlRecord& row, int level, int days) {
        // Level and days go in as text, as the dialog supplies them; the action is kept.
        return TypedLevel{name, QString::number(level), QString::number(days), row.value(QStringLiteral("PAct")).toString()};
    };

    // Deleted: level 3, which no cow stands on; the 12,000 cows on 4 to 6 move down with their levels.
    const int onFour = farmCount(onLevel.arg(4));
    QCOMPARE(store.remove(levelRow(3)).status, LevelStore::Status::Done);
    QCOMPARE(storedLevels(name).size(), 7);
    QCOMPARE(farmCount(onLevel.arg(3)), onFour);
    QCOMPARE(farmCount(onLevel.arg(6)), 0);
    QCOMPARE(farmCount(broken), 0);
    QCOMPARE(farmCount(open), 20000);

    // Refused: the level cows now stand on, and the last level while cows are due at it.
    const QStringList levels = storedLevels(name);
    // Level 3 now has cows on it. Changing level 2 to 9 is refused too, since 2 has cows.
    QCOMPARE(store.remove(levelRow(3)).status, LevelStore::Status::Refused);
    QCOMPARE(store.change(levelRow(2), typed(levelRow(2), 9, 3)).status, LevelStore::Status::Refused);
    QCOMPARE(storedLevels(name), levels);
    QCOMPARE(farmCount(broken), 0);

    // Renumbered: level 6 (no cow on it) goes to 9, the last level moves down to 6.
    QCOMPARE(store.change(levelRow(6), typed(levelRow(6), 9, 18)).status, LevelStore::Status::Done);
    QCOMPARE(levelRow(6).value(QStringLiteral("PAct")).toString(), kEnd);
    QCOMPARE(farmCount(broken), 0);
    QCOMPARE(store.remove(levelRow(6)).status, LevelStore::Status::Refused); // the cows on 5 are due at it

    // Re-dated: level 4's days; the moved due dates are those the question counts.
    query.exec(QStringLiteral("CREATE TEMP TABLE due AS SELECT ProID, NextLvlDate FROM P_Work"));
    const QSqlRecord four = levelRow(4);
    Enrolments::DueShift shift;
    QString error;
    // dueShift predicts the effect before change applies it, and the two must agree.
    QVERIFY2(store.dueShift(four, typed(four, 4, 14), &shift, &error), qPrintable(error));
    QCOMPARE(store.change(four, typed(four, 4, 14)).status, LevelStore::Status::Done);
    QCOMPARE(farmCount(QStringLiteral("SELECT COUNT(*) FROM P_Work w JOIN due d ON d.ProID = w.ProID "
                                      "WHERE w.NextLvlDate <> d.NextLvlDate AND w.POutDate IS NULL")),
             shift.moved);
    // Cows on 3 are due at level 4, and cows on 4 measure their wait from it, so both groups move.
    QCOMPARE(shift.moved, farmCount(onLevel.arg(3)) + farmCount(onLevel.arg(4)));
    QCOMPARE(farmCount(broken), 0);
    QCOMPARE(farmCount(open), 20000);
}

QTEST_MAIN(TestProtocols)
#include "tst_protocols.moc"

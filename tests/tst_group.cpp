#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkListModel.h"
#include "group/BoardLines.h"
#include "group/GroupRun.h"
#include "group/MessageBoardUnit.h"
#include "group/OutGroupUnit.h"
#include "ui/Dialogs.h"
#include "services/Paths.h"
#include "ui/SideBar.h"
#include "services/TextFile.h"
#include "ui/ToolsUnit.h"
#include "tests/EnrolmentProgram.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"
#include "tests/Typing.h"
#include "worklist/DailyList.h"
#include "worklist/DueMarks.h"
#include "worklist/MainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/types.h>
#include <signal.h>

using testsupport::retype;

namespace {
const QString kDate = QStringLiteral("1405/09/10");
const QString kError = QStringLiteral("خطا");
const QString kNoFurtherLevel = QStringLiteral("مرحله ديگردي در اين پروتكل وجود ندارد . در صورت اتمام پروتكل از بخش خروج دام استفاده كند");
const QString kExitHeader = QStringLiteral("_________________");
const QString kDone = QStringLiteral("انجام شد");
const QString kExitFailed = QStringLiteral("خطا در خروج");
const QString kStoreFailed = QStringLiteral("خطا در ذخيره سازي");
const QString kChildArgument = QStringLiteral("--advance-all");

QString askAdvance(int rows, bool chosen = false)
{
    return QStringLiteral(" شما ") + QString::number(rows) + (chosen ? QStringLiteral(" دام انتخاب شده") : QStringLiteral(" دام")) +
           QStringLiteral(" را براي انتقال به مرحله بعد انتخاب كرده ايد . آيا عمليات شروع شود؟");
}
QString askExit(int rows)
{
    return QStringLiteral(" شما ") + QString::number(rows) +
           QStringLiteral(" دام را براي خروج از پروتكهاي خود انتخاب كرده ايد . آيا عمليات شروع شود؟");
}
QString line(const QString& key, const QString& value) { return key + u'=' + value; }
// The board's lines of a row: a long value goes on under the continuation key.
QStringList lines(const QString& key, const QString& value)
{
    QStringList result;
    const QStringList pieces = boardlines::splitValue(value);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        result.append(line(i == 0 ? key : TMessageBoardForm::kContinuationKey, pieces.at(i)));
    return result;
}

// The columns an advance or an exit writes.
const QString kWritten = QStringLiteral("PCurLevel, StartCurActDate, PLastAct, PNextAct, NextLvlDays, POutDate, POutResone");
const QString kStopped = QStringLiteral("توقف");
const QString kAdvanced = QStringLiteral("PCurLevel=2|StartCurActDate=1405/09/10|PLastAct=a2|PNextAct=a3|NextLvlDays=5|POutDate=|POutResone=");
// The answers of the due-date question, by the objectName of their button in the real box.
const QHash<int, QString> kAnswerButtons{{Dialogs::Yes, QStringLiteral("Yes")},
                                         {Dialogs::No, QStringLiteral("No")},
                                         {Dialogs::YesToAll, QStringLiteral("YesToAll")},
                                         {Dialogs::NoToAll, QStringLiteral("NoToAll")},
                                         {Dialogs::Stop, QStringLiteral("Stop")}};
} // namespace

// The group mode of the work list on a real SQLite farm (tests/EnrolmentFarm.h: the protocol "T"
// of four levels; the open level-1 enrolments of cows 30 to 59 have the keys 301 to 330; the keys
// 1 to 300 and 331 to 630 are closed). Each case shows the rows it needs through the list's
// filter, then runs the side-bar item with the group mode on.
class TestGroup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captions();
    void captionsFollowTheList_data();
    void captionsFollowTheList();
    void dueAnswers_data();
    void dueAnswers();
    void stopFromBoard();
    void answersHoldAcrossBatches_data();
    void answersHoldAcrossBatches();
    void chosenRows();
    void twoChosenRows();
    void stoppedRunCounts();
    void dialogRules_data();
    void dialogRules();
    void mixedAdvance();
    void exitTwoCows();
    void emptyList_data();
    void emptyList();
    void nothingWithoutYesAndOk_data();
    void nothingWithoutYesAndOk();
    void failedSave_data();
    void failedSave();
    void questionWithFarmFree();
    void killedRun();

private:
    Program* program() const { return m_run.program(); }
    TMainForm* mainForm() const { return program()->mainForm(); }
    TOutGroupForm* dialog() const { return program()->outGroup(); }
    TMessageBoardForm* board() const { return program()->board(); }
    WorkListModel* list() const { return program()->dm()->TP_VWork(); }
    QString body(int cow) const { return m_run.cows().bodies.at(cow); }
    QString stored(qint64 key) const { return m_run.columns(key, kWritten); }
    void exec(const QString& sql) const
    {
        QSqlQuery query(m_run.db());
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text() + u' ' + sql));
    }
    // The list shows the enrolments with these keys.
    void show(const QString& keys) const { QVERIFY(list()->applyFilter(QStringLiteral("ProID IN (%1)").arg(keys))); }
    // The group mode switched on by the user's click.
    void groupModeOn() const
    {
        if (!mainForm()->dxCheckbox2()->isChecked())
            mainForm()->dxCheckbox2()->click();
    }
    // The group dialog's step: the date (and reason) typed, then OK.
    void expectDialog(const QString& date, const QString& reason = QString())
    {
        m_script->expect([this, date, reason] {
            retype(dialog()->Edit1(), date);
            if (dialog()->ExitMode)
                retype(dialog()->ComboBox1()->lineEdit(), reason);
            QTest::mouseClick(dialog()->Button1(), Qt::LeftButton);
        });
    }
    void runItem(int item) const { mainForm()->dxWinXPBar1()->click(item); }
    // What the board says of each shown cow, checked against the farm: a cow logged with no error
    // after its row was advanced, every other cow is as it was; a stopped run's last line counts
    // the cows logged and those left.
    void checkBoardAgainstFarm(const QList<qint64>& keys, const QString& before);
    // Clicks a row of the grid, with the modifier keys held.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTableView* grid = mainForm()->CRDBGrid1();
        int column = 0;
        while (grid->isColumnHidden(column))
            ++column;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, column)).center());
    }

    testsupport::EnrolmentProgram m_run;
    std::unique_ptr<testsupport::DialogScript> m_script;
};

void TestGroup::initTestCase()
{
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestGroup::init()
{
    testsupport::resetSession();
    QString error;
    QVERIFY2(m_run.start(&error), qPrintable(error));
    m_script = std::make_unique<testsupport::DialogScript>(dialog());
    // The enrolments the cases use: their next level falls due before the run's date.
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/03' WHERE ProID BETWEEN 301 AND 330"));
    Dialogs::clearShown();
}

void TestGroup::cleanup()
{
    const bool leftover = testsupport::closeLeftoverModals();
    const int pending = m_script ? m_script->pending() : 0;
    const int unexpected = m_script ? m_script->unexpected() : 0;
    m_script.reset();
    QVERIFY2(m_run.stop(), "a case stalled in a modal loop");
    QSqlDatabase::removeDatabase(QStringLiteral("group-other"));
    QVERIFY(!leftover);
    QCOMPARE(unexpected, 0);
    QVERIFY2(pending == 0, "the group dialog showed fewer times than expected");
}

void TestGroup::captions()
{
    SideBar* bar = mainForm()->dxWinXPBar1();
    show(QStringLiteral("SELECT ProID FROM P_Work WHERE ProID <= 25"));
    QCOMPARE(list()->totalCount(), 25);
    // Set from code, the box changes no caption; only the user's click does.
    mainForm()->dxCheckbox2()->setChecked(true);
    QCOMPARE(bar->caption(TMainForm::NextLevel), QStringLiteral("انتقال دام به مرحله بعد"));
    mainForm()->dxCheckbox2()->setChecked(false);
    mainForm()->dxCheckbox2()->click();
    QCOMPARE(bar->caption(TMainForm::NextLevel), QStringLiteral("انتقال 25 دام به مرحله بعد "));
    QCOMPARE(bar->caption(TMainForm::ExitProtocol), QStringLiteral("خروج 25 دام از پروتكل "));
    mainForm()->dxCheckbox2()->click();
    QCOMPARE(bar->caption(TMainForm::NextLevel), QStringLiteral("انتقال  دام به مرحله بعد "));
    QCOMPARE(bar->caption(TMainForm::ExitProtocol), QStringLiteral("خروج  دام از پروتكل "));
}

void TestGroup::captionsFollowTheList_data()
{
    // How the list is changed: a protocol tab, a level tab, a saved filter, or a condition shown
    // as a saved filter is (the daily list's counts and chart).
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("rows");
    QTest::newRow("protocol tab") << QStringLiteral("protocol") << 630;
    QTest::newRow("level tab") << QStringLiteral("level") << 0;
    QTest::newRow("saved filter") << QStringLiteral("saved") << 3;
    QTest::newRow("condition") << QStringLiteral("condition") << 7;
}

void TestGroup::captionsFollowTheList()
{
    QFETCH(QString, change);
    QFETCH(int, rows);
    SideBar* bar = mainForm()->dxWinXPBar1();
    show(QStringLiteral("301, 302"));
    groupModeOn();
    QCOMPARE(bar->caption(TMainForm::NextLevel), GroupRun::advanceCaption(QStringLiteral("2")));
    if (change == QLatin1String("protocol")) {
        QTabBar* tabs = mainForm()->PrNamesTab();
        int tab = 1;
        while (tab < tabs->count() && tabs->tabText(tab) != QLatin1String("T"))
            ++tab;
        TMainForm::selectTab(tabs, tab);
        mainForm()->PrNamesTabChange();
    } else if (change == QLatin1String("level")) {
        TMainForm::selectTab(mainForm()->LevelTab(), 9);
        mainForm()->PrNamesTabChange();
    } else if (change == QLatin1String("saved")) {
        QString error;
        QVERIFY2(textfile::writeLines(paths::programFolder() + QStringLiteral("PRep/Three.Pro"),
                                      {QStringLiteral("ProID IN (301, 302, 303)")}, &error),
                 qPrintable(error));
        mainForm()->RefreshIt();
        TMainForm::selectTab(mainForm()->ProgTab(), 2);
        mainForm()->ProgTabChange();
    } else {
        QVERIFY(mainForm()->showCondition(QStringLiteral("ProID BETWEEN 301 AND 307")));
    }
    QTRY_COMPARE(bar->caption(TMainForm::NextLevel), GroupRun::advanceCaption(QString::number(rows)));
    QCOMPARE(bar->caption(TMainForm::ExitProtocol), GroupRun::exitCaption(QString::number(rows)));
    // The question names the rows the caption names.
    Dialogs::queueButton(Dialogs::No);
    runItem(TMainForm::NextLevel);
    QCOMPARE(Dialogs::shownTexts(), QStringList{askAdvance(rows)});
}

void TestGroup::checkBoardAgainstFarm(const QList<qint64>& keys, const QString& before)
{
    QHash<QString, qint64> keyOfBody;
    for (const qint64 key : keys)
        keyOfBody.insert(body(int(key - 271)), key);
    const QStringList shown = board()->lines();
    QHash<qint64, bool> advanced; // the cows on the board: whether they went through unrefused
    qint64 current = 0;
    int done = 0;
    QString stopLine;
    for (const QString& boardLine : shown) {
        const QString key = boardlines::keyOf(boardLine);
        if (keyOfBody.contains(key)) {
            current = keyOfBody.value(key);
            advanced.insert(current, true);
            ++done;
        } else if (key == kError) {
            advanced.insert(current, false);
        } else if (boardlines::valueOf(boardLine) == GroupRun::leftFromHere()) {
            // The cow whose question stopped the run is left as it is.
            advanced.insert(current, false);
            --done;
        } else if (key == kStopped) {
            stopLine = boardlines::valueOf(boardLine);
        }
    }
    int changed = 0;
    for (const qint64 key : keys) {
        QCOMPARE(stored(key), advanced.value(key) ? kAdvanced : before);
        changed += advanced.value(key) ? 1 : 0;
    }
    // The stop's line: the cows changed, those passed over unchanged, and those left.
    if (!stopLine.isEmpty())
        QCOMPARE(stopLine, GroupRun::stoppedLine(changed, done - changed, int(keys.size())));
}

void TestGroup::dueAnswers_data()
{
    // Six cows, each due after the run's date: the first is asked about, and each answer either
    // settles that cow, every later one, or stops the run. The real question box is clicked.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("yes to all") << QList<int>{Dialogs::YesToAll} << false;
    QTest::newRow("no to all") << QList<int>{Dialogs::NoToAll} << false;
    QTest::newRow("yes, then no to all") << QList<int>{Dialogs::Yes, Dialogs::NoToAll} << false;
    QTest::newRow("no, yes, then yes to all") << QList<int>{Dialogs::No, Dialogs::Yes, Dialogs::YesToAll} << false;
    QTest::newRow("stop at the first") << QList<int>{Dialogs::Stop} << true;
    QTest::newRow("yes, no, stop") << QList<int>{Dialogs::Yes, Dialogs::No, Dialogs::Stop} << true;
}

void TestGroup::dueAnswers()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, stopped);
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/20' WHERE ProID BETWEEN 301 AND 306"));
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '' WHERE ProID = 320"));
    const QString before = stored(301);
    const QList<qint64> keys{301, 302, 303, 304, 305, 306};
    show(QStringLiteral("301, 302, 303, 304, 305, 306"));
    groupModeOn();

    Dialogs::setScripted(false);
    QStringList asked;
    const QString shots = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
    // Each due question's box answered with its button, the next one made ready before the click.
    std::function<void(int)> answer = [&](int next) {
        testsupport::onModal<QMessageBox>([&, next](QMessageBox* box) {
            asked.append(box->text());
            if (next + 1 < answers.size())
                answer(next + 1);
            auto* button = box->findChild<QPushButton*>(kAnswerButtons.value(answers.at(next)));
            QVERIFY(button);
            QCOMPARE(box->buttons().size(), 5);
            if (next == 0 && !shots.isEmpty() && qstrcmp(QTest::currentDataTag(), "yes to all") == 0)
                box->grab().save(shots + QStringLiteral("/group-due-question.png"));
            button->click();
        }, 1000);
    };
    testsupport::onModal<QMessageBox>([&](QMessageBox* box) {
        expectDialog(kDate);
        answer(0);
        box->findChild<QPushButton*>(QStringLiteral("Yes"))->click();
    }, 1000);
    runItem(TMainForm::NextLevel);
    Dialogs::setScripted(true);

    QCOMPARE(asked.size(), answers.size());
    QCOMPARE(board()->lines().constLast().startsWith(kStopped + u'='), stopped);
    checkBoardAgainstFarm(keys, before);
    // Each cow stays on the board as today: refused ones with the due date's text.
    if (!stopped)
        QCOMPARE(board()->lines().filter(QStringLiteral("1 به 2")).size(), keys.size());
    // The end as at any end: the day counts and the whole list, read anew.
    QVERIFY(!m_run.value(QStringLiteral("SELECT NextLvlDate FROM P_Work WHERE ProID = 320")).toString().isEmpty());
    QCOMPARE(list()->filtered(), false);
    QCOMPARE(list()->totalCount(), 630);
}

void TestGroup::stopFromBoard()
{
    // More open enrolments than a batch holds; the stop is clicked once the first row is logged,
    // that is once the first batch is written.
    constexpr int kMany = 2500;
    QString error;
    QVERIFY2(m_run.addOpenEnrolments(kMany, &error), qPrintable(error));
    const int total = kMany + 30;
    QVERIFY(list()->applyFilter(QStringLiteral("POutDate IS NULL OR POutDate = ''")));
    groupModeOn();
    QPushButton* stop = board()->findChild<QPushButton*>(QStringLiteral("StopButton"));
    QLabel* progress = board()->findChild<QLabel*>(QStringLiteral("Progress"));
    QVERIFY(stop && progress);
    bool clicked = false;
    bool stopShown = false;
    const auto connection =
        connect(board()->findChild<BoardRowModel*>(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (clicked)
                return;
            clicked = true;
            stopShown = stop->isVisible() && stop->isEnabled();
            QTest::mouseClick(stop, Qt::LeftButton);
        });
    Dialogs::queueButton(Dialogs::Yes);
    expectDialog(kDate);
    runItem(TMainForm::NextLevel);
    disconnect(connection);
    QVERIFY(stopShown);

    // The batch being written when the stop came is done and logged; the rest stays untouched.
    const QStringList shown = board()->lines();
    QCOMPARE(shown.size(), GroupRun::kBatch + 1);
    QCOMPARE(shown.constLast(), line(kStopped, GroupRun::stoppedLine(GroupRun::kBatch, 0, total)));
    const QString open = QStringLiteral(" FROM P_Work WHERE (POutDate IS NULL OR POutDate = '') ");
    QCOMPARE(m_run.value(QStringLiteral("SELECT count(*)") + open + QStringLiteral("AND PCurLevel = 2")).toInt(), GroupRun::kBatch);
    // In the list's order: the first keys were written.
    QCOMPARE(m_run.value(QStringLiteral("SELECT max(ProID)") + open + QStringLiteral("AND PCurLevel = 2")).toLongLong(),
             m_run.value(QStringLiteral("SELECT ProID") + open + QStringLiteral("ORDER BY ProID LIMIT 1 OFFSET %1").arg(GroupRun::kBatch - 1)).toLongLong());
    // Ended as at any end: no stop button, back and save usable, the whole list read anew.
    QVERIFY(!stop->isVisible());
    QVERIFY(!progress->isVisible());
    QVERIFY(board()->findChild<QPushButton*>(QStringLiteral("dxButton1"))->isEnabled());
    QCOMPARE(list()->filtered(), false);
    QCOMPARE(list()->totalCount(), 630 + kMany);

    const QString shots = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        board()->grab().save(shots + QStringLiteral("/group-board-stopped.png"));
}

void TestGroup::answersHoldAcrossBatches_data()
{
    // More cows than a batch holds; two of them are due after the run's date, one in the first
    // batch and one in the second: the first is asked about, and its answer holds for the second.
    QTest::addColumn<int>("answer");
    QTest::newRow("yes to all") << int(Dialogs::YesToAll);
    QTest::newRow("no to all") << int(Dialogs::NoToAll);
    QTest::newRow("stop") << int(Dialogs::Stop);
}

void TestGroup::answersHoldAcrossBatches()
{
    QFETCH(int, answer);
    constexpr int kMany = 2500;
    QString error;
    QVERIFY2(m_run.addOpenEnrolments(kMany, &error), qPrintable(error));
    const int total = kMany + 30;
    // In the list's order (by key) the 301 to 330 come first: the first asked cow is the
    // 1,931st row, in the first batch; the second the 2,231st, in the second.
    constexpr int kFirstAsked = 1930;
    const qint64 first = m_run.value(QStringLiteral("SELECT MIN(ProID) FROM P_Work WHERE ProID > 630")).toLongLong();
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/20' WHERE ProID IN (%1, %2)")
             .arg(first + kFirstAsked - 30)
             .arg(first + 2230 - 30));
    QVERIFY(list()->applyFilter(QStringLiteral("POutDate IS NULL OR POutDate = ''")));
    groupModeOn();
    Dialogs::queueButton(Dialogs::Yes);
    Dialogs::queueButton(answer);
    expectDialog(kDate);
    runItem(TMainForm::NextLevel);

    // Asked once: the start, then the one due question.
    const QStringList asked = Dialogs::shownTexts();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.first(), askAdvance(total));
    const QString advanced = QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE PCurLevel = 2 AND (POutDate IS NULL OR POutDate = '')");
    if (answer == Dialogs::YesToAll) {
        QCOMPARE(m_run.value(advanced).toInt(), total);
    } else if (answer == Dialogs::NoToAll) {
        QCOMPARE(m_run.value(advanced).toInt(), total - 2);
        QCOMPARE(m_run.value(QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE ProID IN (%1, %2) AND PCurLevel = 1")
                                 .arg(first + kFirstAsked - 30)
                                 .arg(first + 2230 - 30))
                     .toInt(),
                 2);
    } else {
        // Stopped at the question: the cows before it written, none after it in any batch.
        QCOMPARE(m_run.value(advanced).toInt(), kFirstAsked);
        QCOMPARE(m_run.value(QStringLiteral("SELECT MAX(ProID) FROM P_Work WHERE PCurLevel = 2 AND ProID > 630")).toLongLong(),
                 first + kFirstAsked - 31);
        QCOMPARE(board()->lines().constLast(), line(kStopped, GroupRun::stoppedLine(kFirstAsked, 0, total)));
    }
}

void TestGroup::twoChosenRows()
{
    show(QStringLiteral("301, 302, 303, 304, 305, 306"));
    groupModeOn();
    const QString before = stored(301);
    clickRow(1);
    clickRow(4, Qt::ControlModifier);
    QCOMPARE(mainForm()->dxWinXPBar1()->caption(TMainForm::NextLevel), QStringLiteral("انتقال 2 دام انتخاب شده به مرحله بعد "));
    Dialogs::queueButton(Dialogs::Yes);
    expectDialog(kDate);
    runItem(TMainForm::NextLevel);
    QCOMPARE(Dialogs::shownTexts(), QStringList{askAdvance(2, true)});
    for (const qint64 key : {301, 303, 304, 306})
        QCOMPARE(stored(key), before);
    for (const qint64 key : {302, 305})
        QCOMPARE(stored(key), kAdvanced);
}

void TestGroup::stoppedRunCounts()
{
    // Six cows: two due after the date answered no one by one, two advanced, then a stop: the
    // closing line says 2 changed, 2 passed over and 2 left.
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/20' WHERE ProID IN (301, 303, 305)"));
    show(QStringLiteral("301, 302, 303, 304, 305, 306"));
    groupModeOn();
    Dialogs::queueButton(Dialogs::Yes);
    Dialogs::queueButton(Dialogs::No);
    Dialogs::queueButton(Dialogs::No);
    Dialogs::queueButton(Dialogs::Stop);
    expectDialog(kDate);
    runItem(TMainForm::NextLevel);
    QCOMPARE(Dialogs::shownTexts().size(), 4);
    for (const qint64 key : {302, 304})
        QCOMPARE(stored(key), kAdvanced);
    for (const qint64 key : {301, 303, 305, 306})
        QCOMPARE(stored(key).section(u'|', 0, 0), QStringLiteral("PCurLevel=1"));
    QCOMPARE(board()->lines().constLast(),
             line(kStopped, QStringLiteral("از 6 دام : 2 تغيير كرد ، 2 رد شد ، 2 باقي ماند")));
    // The two cows answered no keep their lines: heading, then the reason under the error key.
    QCOMPARE(board()->lines().filter(kError + u'=').size(), 2);
    const QString shots = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        board()->grab().save(shots + QStringLiteral("/group-stop-line.png"));
}

void TestGroup::chosenRows()
{
    SideBar* bar = mainForm()->dxWinXPBar1();
    show(QStringLiteral("301, 302, 303, 304, 305, 306, 307, 308"));
    groupModeOn();
    const QString before = stored(301);
    // One row clicked is only the current row; Ctrl and Shift clicks choose rows.
    clickRow(1);
    QCOMPARE(bar->caption(TMainForm::NextLevel), GroupRun::advanceCaption(QStringLiteral("8")));
    clickRow(3, Qt::ControlModifier);
    clickRow(5, Qt::ShiftModifier | Qt::ControlModifier);
    clickRow(4, Qt::ControlModifier); // chosen by the Shift click, taken out again
    QCOMPARE(bar->caption(TMainForm::NextLevel), QStringLiteral("انتقال 3 دام انتخاب شده به مرحله بعد "));
    QCOMPARE(bar->caption(TMainForm::ExitProtocol), QStringLiteral("خروج 3 دام انتخاب شده از پروتكل "));

    Dialogs::queueButton(Dialogs::Yes);
    expectDialog(kDate);
    runItem(TMainForm::NextLevel);
    QCOMPARE(Dialogs::shownTexts(), QStringList{askAdvance(3, true)});
    for (const qint64 key : {301, 303, 305, 307, 308})
        QCOMPARE(stored(key), before);
    for (const qint64 key : {302, 304, 306})
        QCOMPARE(stored(key), kAdvanced);
    QCOMPARE(board()->lines().size(), 3);

    // After the run the whole list shows, none chosen; Ctrl+A chooses every row of it.
    QTRY_VERIFY(list()->isCounted());
    QCOMPARE(bar->caption(TMainForm::NextLevel), GroupRun::advanceCaption(QStringLiteral("630")));
    mainForm()->CRDBGrid1()->setFocus();
    QTest::keyClick(mainForm()->CRDBGrid1(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(bar->caption(TMainForm::NextLevel), QStringLiteral("انتقال 630 دام انتخاب شده به مرحله بعد "));
    clickRow(0);
    QCOMPARE(bar->caption(TMainForm::NextLevel), GroupRun::advanceCaption(QStringLiteral("630")));
}

void TestGroup::dialogRules_data()
{
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("focus"); // objectName of the focused field when it stays open
    QTest::addColumn<QString>("shownDate");
    QTest::newRow("blank date") << false << QStringLiteral("  ") << QString() << false << QStringLiteral("Edit1") << QStringLiteral("  ");
    QTest::newRow("invalid date") << false << QStringLiteral("1405/13/01") << QString() << false << QString() << QStringLiteral("1405/13/01");
    QTest::newRow("advance needs no reason") << false << QStringLiteral("1405/9/5") << QString() << true << QString() << QStringLiteral("1405/09/05");
    QTest::newRow("exit without reason") << true << QStringLiteral("1405/9/5") << QStringLiteral(" ") << false << QStringLiteral("ComboBox1") << QStringLiteral("1405/09/05");
    QTest::newRow("exit with reason") << true << QStringLiteral("1405/9/5") << QStringLiteral("sold") << true << QString() << QStringLiteral("1405/09/05");
}

void TestGroup::dialogRules()
{
    QFETCH(bool, exit);
    QFETCH(QString, date);
    QFETCH(QString, reason);
    QFETCH(bool, accepted);
    QFETCH(QString, focus);
    QFETCH(QString, shownDate);
    dialog()->ExitMode = exit;
    m_script->expect([&] {
        QCOMPARE(dialog()->Panel1()->isVisible(), exit);
        retype(dialog()->Edit1(), date);
        retype(dialog()->ComboBox1()->lineEdit(), reason);
        QTest::mouseClick(dialog()->Button1(), Qt::LeftButton);
        QCOMPARE(dialog()->isVisible(), !accepted);
        if (!focus.isEmpty())
            QCOMPARE(dialog()->focusWidget() == dialog()->ComboBox1()->lineEdit() ? QStringLiteral("ComboBox1")
                                                                                  : dialog()->focusWidget()->objectName(),
                     focus);
        if (!accepted)
            dialog()->reject();
    });
    QCOMPARE(dialog()->execDialog() == QDialog::Accepted, accepted);
    QCOMPARE(dialog()->date(), shownDate);
    // The next showing keeps the date.
    m_script->expect([&] { QTest::mouseClick(dialog()->Button2(), Qt::LeftButton); });
    QCOMPARE(dialog()->execDialog(), int(QDialog::Rejected));
    QCOMPARE(dialog()->date(), shownDate);
}

void TestGroup::mixedAdvance()
{
    // 1: a closed enrolment, given to cow 30, whose open one is 301: two enrolments of one cow;
    // 301 advances; 302 started after the date; 303 and 304 fall due after it (yes, then no);
    // 305 stands on level 3, the one before the last.
    exec(QStringLiteral("UPDATE P_Work SET Serial = (SELECT Serial FROM P_Work WHERE ProID = 301) WHERE ProID = 1"));
    exec(QStringLiteral("UPDATE P_Work SET StartCurActDate = '1405/09/15' WHERE ProID = 302"));
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/20' WHERE ProID = 303"));
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/25' WHERE ProID = 304"));
    exec(QStringLiteral("UPDATE P_Work SET PCurLevel = 3, PLastAct = 'a3', PNextAct = 'end' WHERE ProID = 305"));
    const QString closedBefore = stored(1);
    const QString unchanged[] = {stored(302), stored(304), stored(305)};
    show(QStringLiteral("1, 301, 302, 303, 304, 305"));
    groupModeOn();
    Dialogs::queueButton(Dialogs::Yes);
    expectDialog(QStringLiteral("1405/9/10"));
    Dialogs::queueButton(Dialogs::Yes);
    Dialogs::queueButton(Dialogs::No);
    runItem(TMainForm::NextLevel);

    const QString due303 = QStringLiteral("تاريخ مراجعه بعدي 1405/09/20 است و شما اين تاريخ 1405/09/10 را براي مراجعه پيشنهاد كرده ايد.");
    const QString due304 = QStringLiteral("تاريخ مراجعه بعدي 1405/09/25 است و شما اين تاريخ 1405/09/10 را براي مراجعه پيشنهاد كرده ايد.");
    const QString ask = QStringLiteral(" آيا براي ثبت و جابجايي تاريخ اطمينان داريد؟");
    QCOMPARE(Dialogs::shownTexts(), (QStringList{askAdvance(6), due303 + ask, due304 + ask}));
    QCOMPARE(board()->windowTitle(), QStringLiteral("انتقال دام به مرحله بعدي"));
    const QString step = QStringLiteral("1 به 2");
    const QStringList expected =
        QStringList{line(body(30), step)} + lines(kError, Enrolments::alreadyClosed()) +
        QStringList{line(body(30), step), line(body(31), step)} +
        lines(kError, QStringLiteral("تاريخ شروع مرحله قبل 1405/09/15 است و با تاريخ وارد شده مرحله بعد 1405/09/10 تناقض دارد . لطفا تاريخ را مجددا چك كنيد")) +
        QStringList{line(body(32), step), line(body(33), step)} + lines(kError, due304) +
        QStringList{line(body(34), QStringLiteral("3 به 4"))} + lines(kError, kNoFurtherLevel);
    QCOMPARE(board()->lines(), expected);
    QVERIFY(board()->findChild<QPushButton*>(QStringLiteral("dxButton1"))->isEnabled());

    const QString advanced = QStringLiteral("PCurLevel=2|StartCurActDate=1405/09/10|PLastAct=a2|PNextAct=a3|NextLvlDays=5|POutDate=|POutResone=");
    QCOMPARE(stored(301), advanced);
    QCOMPARE(stored(303), advanced);
    QCOMPARE(stored(1), closedBefore);
    QCOMPARE(stored(302), unchanged[0]);
    QCOMPARE(stored(304), unchanged[1]);
    QCOMPARE(stored(305), unchanged[2]);
    // The whole list on its first tabs, read anew with the day counts; the group mode stays on.
    QCOMPARE(list()->filtered(), false);
    QCOMPARE(list()->totalCount(), 630);
    QVERIFY(mainForm()->dxCheckbox2()->isChecked());
    QVERIFY(m_run.value(QStringLiteral("SELECT NextLvlDate FROM P_Work WHERE ProID = 301")).toString() != QStringLiteral("1405/09/03"));

    const QString shots = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        board()->grab().save(shots + QStringLiteral("/group-advance-board.png"));
}

void TestGroup::exitTwoCows()
{
    show(QStringLiteral("306, 307"));
    groupModeOn();
    Dialogs::queueButton(Dialogs::Yes);
    expectDialog(kDate, QStringLiteral("فروش"));
    runItem(TMainForm::ExitProtocol);
    QCOMPARE(Dialogs::shownTexts(), QStringList{askExit(2)});
    QCOMPARE(board()->windowTitle(), QStringLiteral("خروج دام از پروتكل"));
    QCOMPARE(board()->lines(), (QStringList{line(body(35), kExitHeader), line(QString(), kDone),
                                           line(body(36), kExitHeader), line(QString(), kDone)}));
    QCOMPARE(board()->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("تعداد سطر : 4"));
    for (const qint64 key : {306, 307})
        QCOMPARE(m_run.columns(key, QStringLiteral("PCurLevel, POutDate, POutResone")),
                 QStringLiteral("PCurLevel=1|POutDate=1405/09/10|POutResone=فروش"));
    // The due counts are those of the list the run ends with, not of one read during it.
    const duemarks::Days days = duemarks::daysFrom(TTools::instance()->FarsiToday());
    const QString counts = QStringLiteral("SELECT %1 FROM P_vWork WHERE %2")
                               .arg(duemarks::countColumns(days, sqltext::TextLiterals::Plain),
                                    duemarks::countedRows(days, sqltext::TextLiterals::Plain));
    QTRY_COMPARE(mainForm()->dailyList()->count(duemarks::Mark::Overdue), m_run.value(counts).toInt());
}

void TestGroup::emptyList_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("advance") << int(TMainForm::NextLevel);
    QTest::newRow("exit") << int(TMainForm::ExitProtocol);
}

void TestGroup::emptyList()
{
    QFETCH(int, item);
    QVERIFY(list()->applyFilter(QStringLiteral("ProID < 0")));
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '' WHERE ProID = 301"));
    groupModeOn();
    Dialogs::queueButton(Dialogs::Yes);
    expectDialog(kDate, QStringLiteral("x"));
    runItem(item);
    QCOMPARE(Dialogs::shownTexts(), QStringList{item == TMainForm::NextLevel ? askAdvance(0) : askExit(0)});
    QVERIFY(board()->isVisible());
    QVERIFY(board()->lines().isEmpty());
    // The day counts ran and the list was read anew.
    QVERIFY(!m_run.value(QStringLiteral("SELECT NextLvlDate FROM P_Work WHERE ProID = 301")).toString().isEmpty());
    QCOMPARE(list()->totalCount(), 630);
}

void TestGroup::nothingWithoutYesAndOk_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("yes");
    QTest::newRow("advance, no") << int(TMainForm::NextLevel) << false;
    QTest::newRow("advance, dialog cancelled") << int(TMainForm::NextLevel) << true;
    QTest::newRow("exit, no") << int(TMainForm::ExitProtocol) << false;
    QTest::newRow("exit, dialog cancelled") << int(TMainForm::ExitProtocol) << true;
}

void TestGroup::nothingWithoutYesAndOk()
{
    QFETCH(int, item);
    QFETCH(bool, yes);
    show(QStringLiteral("301, 302"));
    const QString before = stored(301) + stored(302);
    groupModeOn();
    Dialogs::queueButton(yes ? Dialogs::Yes : Dialogs::No);
    if (yes)
        m_script->expect([this] {
            retype(dialog()->Edit1(), kDate);
            retype(dialog()->ComboBox1()->lineEdit(), QStringLiteral("x"));
            QTest::mouseClick(dialog()->Button2(), Qt::LeftButton);
        });
    runItem(item);
    QCOMPARE(Dialogs::shownTexts().size(), 1);
    QVERIFY(!board()->isVisible());
    QCOMPARE(stored(301) + stored(302), before);
    QVERIFY(list()->filtered());
    QCOMPARE(m_run.value(QStringLiteral("SELECT NextLvlDate FROM P_Work WHERE ProID = 301")).toString(),
             QStringLiteral("1405/09/03"));
}

void TestGroup::failedSave_data()
{
    QTest::addColumn<bool>("exit");
    QTest::newRow("advance") << false;
    QTest::newRow("exit") << true;
}

void TestGroup::failedSave()
{
    QFETCH(bool, exit);
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF PCurLevel, POutDate ON P_Work WHEN OLD.ProID = 302 "
                        "BEGIN SELECT RAISE(ABORT, 'the farm says no'); END"));
    const QString before = stored(302);
    show(QStringLiteral("301, 302, 303"));
    groupModeOn();
    Dialogs::queueButton(Dialogs::Yes);
    expectDialog(kDate, QStringLiteral("x"));
    runItem(exit ? TMainForm::ExitProtocol : TMainForm::NextLevel);

    const QStringList shown = board()->lines();
    const QString header = exit ? kExitHeader : QStringLiteral("1 به 2");
    const QStringList failure = exit ? QStringList{line(QString(), kExitFailed)} : QStringList{line(kError, kStoreFailed)};
    QStringList expected{line(body(30), header)};
    if (exit)
        expected << line(QString(), kDone);
    expected << line(body(31), header) << failure;
    QCOMPARE(shown.mid(0, expected.size()), expected);
    QStringList rest{line(body(32), header)};
    if (exit)
        rest << line(QString(), kDone);
    QCOMPARE(shown.mid(shown.size() - rest.size()), rest);
    // Between them, the engine's reason.
    const QStringList reason = shown.mid(expected.size(), shown.size() - expected.size() - rest.size());
    QVERIFY2(reason.join(QString()).contains(QStringLiteral("the farm says no")), qPrintable(shown.join(u'\n')));
    // The failed cow is untouched; the cows around it have their own values.
    QCOMPARE(stored(302), before);
    const QString done = exit ? QStringLiteral("PCurLevel=1|StartCurActDate=1405/09/01|PLastAct=a1|PNextAct=a2|NextLvlDays=0|POutDate=1405/09/10|POutResone=x")
                              : QStringLiteral("PCurLevel=2|StartCurActDate=1405/09/10|PLastAct=a2|PNextAct=a3|NextLvlDays=5|POutDate=|POutResone=");
    QCOMPARE(stored(301), done);
    QCOMPARE(stored(303), done);
    QVERIFY(board()->findChild<QPushButton*>(QStringLiteral("dxButton1"))->isEnabled());
    QCOMPARE(list()->totalCount(), 630);
}

void TestGroup::questionWithFarmFree()
{
    // 301 is written before 303's question shows; meanwhile a second program writes to the farm
    // without waiting.
    exec(QStringLiteral("UPDATE P_Work SET NextLvlDate = '1405/09/20' WHERE ProID = 303"));
    show(QStringLiteral("301, 303"));
    groupModeOn();
    Dialogs::setScripted(false);
    QString otherWrite = QStringLiteral("not tried");
    const QString farm = m_run.farmFile();
    auto clickYes = [](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::YesRole)
                button->click();
    };
    testsupport::onModal<QMessageBox>([&](QMessageBox* box) {
        expectDialog(kDate);
        testsupport::onModal<QMessageBox>([&](QMessageBox* due) {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("group-other"));
                other.setDatabaseName(farm);
                other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
                QSqlQuery query(other);
                otherWrite = other.open() && query.exec(QStringLiteral("UPDATE P_Work SET PDoc = 'other' WHERE ProID = 330"))
                                 ? QString()
                                 : query.lastError().text() + other.lastError().text();
                other.close();
            }
            clickYes(due);
        }, 1000);
        clickYes(box);
    }, 1000);
    runItem(TMainForm::NextLevel);
    Dialogs::setScripted(true);
    QCOMPARE(otherWrite, QString());
    QCOMPARE(m_run.value(QStringLiteral("SELECT PCurLevel FROM P_Work WHERE ProID = 303")).toInt(), 2);
    QCOMPARE(m_run.value(QStringLiteral("SELECT PDoc FROM P_Work WHERE ProID = 330")).toString(), QStringLiteral("other"));
}

void TestGroup::killedRun()
{
    // Many open enrolments, so that the run is still writing when it is killed.
    constexpr int kMany = 4000;
    QString error;
    QVERIFY2(m_run.addOpenEnrolments(kMany, &error), qPrintable(error));
    const QString before = QStringLiteral("PCurLevel=1|StartCurActDate=1405/09/01|PLastAct=a1|PNextAct=a2|NextLvlDays=0|POutDate=|POutResone=");
    const QString after = QStringLiteral("PCurLevel=2|StartCurActDate=1405/09/10|PLastAct=a2|PNextAct=a3|NextLvlDays=5|POutDate=|POutResone=");
    // The program here stays idle on the farm while the child runs.
    const QString folder = paths::programFolder();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kChildArgument, folder});
    QVERIFY(child.waitForStarted());
    QString why;
    QVERIFY2(testsupport::killWhileWriting(child, m_run.farmFile(), &why), qPrintable(why));

    // The killed run's journal is rolled back by the next reader (its uncommitted log frames are
    // not read).
    QSqlQuery query(m_run.db());
    QVERIFY(query.exec(QStringLiteral("SELECT ") + kWritten +
                       QStringLiteral(" FROM P_Work WHERE ProID > 630 OR ProID BETWEEN 301 AND 330")));
    const QStringList names = kWritten.split(QStringLiteral(", "));
    int advanced = 0;
    int untouched = 0;
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < names.size(); ++i)
            columns.append(names.at(i) + u'=' + query.value(i).toString());
        const QString now = columns.join(u'|');
        if (now == after)
            ++advanced;
        else if (now == before)
            ++untouched;
        else
            QFAIL(qPrintable(QStringLiteral("half changed: ") + now));
    }
    QCOMPARE(advanced + untouched, kMany + 30);
    QVERIFY(advanced > 0);
    QVERIFY2(untouched > 0, "the run ended before it was killed");
}

// The child of killedRun: a group advance of every open enrolment on the farm of the program
// folder, with the date 1405/09/10; a line on the standard output once the first batch is written.
static int advanceAllChild(int argc, char** argv, const QString& folder)
{
    QApplication app(argc, argv);
    testsupport::initGuiTest();
    paths::setProgramFolder(folder);
    Program program;
    program.showMainWindow();
    // The board logs a batch's cows once the batch is written.
    testsupport::tellFirstBoardRow(program.board());
    if (!program.dm()->TP_VWork()->applyFilter(QStringLiteral("POutDate IS NULL OR POutDate = ''")))
        return 1;
    program.mainForm()->dxCheckbox2()->click();
    Dialogs::queueButton(Dialogs::Yes);
    testsupport::onModal<TOutGroupForm>([](TOutGroupForm* dialog) {
        dialog->Edit1()->setText(QStringLiteral("1405/09/10"));
        dialog->Button1()->click();
    });
    program.mainForm()->dxWinXPBar1()->click(TMainForm::NextLevel);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kChildArgument)
        return advanceAllChild(1, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestGroup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_group.moc"

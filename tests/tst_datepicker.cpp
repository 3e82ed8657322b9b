/*
 * Tests drive the date picker for real through TTools::PickDateFromDate on a line edit, with a
 * modal hook that runs a step inside the open picker. Each test gets a fresh picker and tools
 * pair, wired together by setDatePicker, so the test can inspect the same picker the tools open.
 * The clock is fixed once, so every "today" expectation is 1405/09/20. Data rows cover how the
 * field's text sets the opening date, which keys close the picker and with what result, and how
 * edits in the calendar title's year box and month menu reach the field.
 */
#include "calendar/Clock.h"
#include "calendar/DatePickerUnit.h"
#include "calendar/SolarCalendar.h"
#include "ui/Dialogs.h"
#include "ui/ToolsUnit.h"
#include "tests/TestSupport.h"
#include "tests/Typing.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The calendar picker filling a date field, driven for real on the offscreen platform. Today is
// 11 December 2026, 1405/09/20.
class TestDatePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void presets_data();
    void presets();
    void reusedPickerKeepsItsDate();
    void keys_data();
    void keys();
    void typedYearAndMonth_data();
    void typedYearAndMonth();

private:
    using Step = std::function<void(TDatePickerForm*)>;
    // Picks for the field: the step runs in the open picker, after the date it opened on is noted.
    void pick(const Step& step);
    // Finds the button by objectName; a missing name yields null, so the row's objectName must
    // match the form's.
    static void press(TDatePickerForm* picker, const char* button)
    {
        QTest::mouseClick(picker->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }

    std::unique_ptr<TTools> m_tools;
    std::unique_ptr<TDatePickerForm> m_picker;
    // One line edit shared by all tests; each test sets or clears its text before picking.
    QLineEdit m_edit;
    // Cleared in init, so a test that never opens the picker compares against an empty string.
    QString m_openedOn;
};

void TestDatePicker::initTestCase()
{
    // Runs once, so the fixed today holds for every row of every test.
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestDatePicker::init()
{
    testsupport::resetSession();
    // The picker is built before the tools and handed to them, so pick() can check m_picker's
    // visibility after the tools have used it.
    m_picker = std::make_unique<TDatePickerForm>();
    m_tools = std::make_unique<TTools>();
    m_tools->FormCreate();
    m_tools->setDatePicker(m_picker.get());
    m_openedOn.clear();
}

void TestDatePicker::cleanup()
{
    // Leftover modals are closed while the tools and picker still exist; the check comes last
    // because a failing QVERIFY returns early and would skip the resets.
    const bool leftover = testsupport::closeLeftoverModals();
    m_tools.reset();
    m_picker.reset();
    QVERIFY(!leftover);
}

void TestDatePicker::pick(const Step& step)
{
    bool ran = false;
    // Registered before PickDateFromDate because that call blocks while the picker is modal; the
    // callback runs inside it.
    testsupport::onModal<TDatePickerForm>([&](TDatePickerForm* picker) {
        ran = true;
        // Noted before the step runs, so it is the date the picker opened on, not the one it
        // closed on.
        m_openedOn = picker->TCCalendar1()->dateText();
        step(picker);
    });
    m_tools->PickDateFromDate(&m_edit);
    // Fails if PickDateFromDate returned without ever showing the picker.
    QVERIFY(ran);
    QVERIFY(!m_picker->isVisible());
}

void TestDatePicker::presets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("openedOn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("result");
    const QString today = QStringLiteral("1405/09/20");
    QTest::newRow("blank: today") << "" << today << QString() << true << today;
    QTest::newRow("blanks only: today") << "   " << today << QString() << true << today;
    // The message is compared verbatim, including its carriage return; the picker still opens on
    // today, and cancel leaves the field's text as it was.
    QTest::newRow("an invalid month: told, then today; cancel keeps the text")
        << "1385/13/01" << today
        << QStringLiteral(" تاريخ  1385/13/01  صحيح نمي باشد\rماه صحيح نيست") << false << "1385/13/01";
    QTest::newRow("no date at all: told, then today")
        << "abc" << today << QStringLiteral(" تاريخ  abc  صحيح نمي باشد\rتعداد / صحيح نيست") << true << today;
    // The short year and unpadded parts are completed before the picker opens, so OK writes back
    // the padded form.
    QTest::newRow("a short form: completed by OK")
        << "85/7/1" << "1385/07/01" << QString() << true << "1385/07/01";
    QTest::newRow("Persian digits") << "۸۵/۷/۱" << "1385/07/01" << QString() << true << "1385/07/01";
    QTest::newRow("complete, cancelled") << "1390/01/15" << "1390/01/15" << QString() << false << "1390/01/15";
    QTest::newRow("the last day of a leap year") << "1403/12/30" << "1403/12/30" << QString() << true << "1403/12/30";
}

void TestDatePicker::presets()
{
    QFETCH(QString, text);
    QFETCH(QString, openedOn);
    QFETCH(QString, message);
    QFETCH(bool, accept);
    QFETCH(QString, result);
    m_edit.setText(text);
    pick([&](TDatePickerForm* picker) { press(picker, accept ? "dxButton1" : "dxButton2"); });
    QCOMPARE(m_openedOn, openedOn);
    QCOMPARE(m_edit.text(), result);
    // With no message expected, the shown list must be empty, not a list holding one empty string.
    QCOMPARE(Dialogs::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The accepted date stays for the whole run; a cancelled pick leaves it.
    if (accept)
        QCOMPARE(TDatePickerForm::PickedDate, result);
}

void TestDatePicker::reusedPickerKeepsItsDate()
{
    // A week on from today with the keyboard.
    m_edit.clear();
    pick([](TDatePickerForm* picker) {
        QWidget* grid = picker->TCCalendar1()->findChild<QAbstractItemView*>();
        // One row down on the grid is seven days: 1405/09/20 becomes 1405/09/27.
        QTest::keyClick(grid, Qt::Key_Down);
        // The screenshot is written only when the directory variable is set; otherwise the step
        // just accepts.
        const QString dir = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            picker->grab().save(dir + QStringLiteral("/date-picker.png"));
        press(picker, "dxButton1");
    });
    QCOMPARE(m_openedOn, QStringLiteral("1405/09/20"));
    QCOMPARE(m_edit.text(), QStringLiteral("1405/09/27"));

    // A valid text that names no day of the calendar (the seventh month has 30 days): the picker
    // opens on the date it showed last.
    m_edit.setText(QStringLiteral("1385/07/31"));
    pick([](TDatePickerForm* picker) { press(picker, "dxButton2"); });
    // Opens on the day accepted above, and unlike the invalid-month row no message is shown.
    QCOMPARE(m_openedOn, QStringLiteral("1405/09/27"));
    QCOMPARE(m_edit.text(), QStringLiteral("1385/07/31"));
    QVERIFY(Dialogs::shownTexts().isEmpty());
}


void TestDatePicker::keys_data()
{
    // A week on from the field's date on the grid, then: where the focus goes ("grid", or the
    // objectName of a control; "cancel, then next month" passes the cancel button on the way)
    // and the key pressed there. Escape closes nothing: the picker is then left by its cancel.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");
    // 1390/01/15 plus the week moved by Key_Down in keys().
    const QString chosen = QStringLiteral("1390/01/22");
    const QString kept = QStringLiteral("1390/01/15");
    QTest::newRow("Enter on the day") << "grid" << int(Qt::Key_Return) << chosen;
    QTest::newRow("keypad Enter on the day") << "grid" << int(Qt::Key_Enter) << chosen;
    QTest::newRow("Escape on the day") << "grid" << int(Qt::Key_Escape) << kept;
    // Focus goes to cancel and then to the next-month arrow; the expected result shows Enter there
    // accepts the chosen day without changing the month.
    QTest::newRow("Enter on the month arrow, past cancel")
        << "dxButton2,qt_calendar_nextmonth" << int(Qt::Key_Return) << chosen;
    QTest::newRow("Escape on OK") << "dxButton1" << int(Qt::Key_Escape) << kept;
    QTest::newRow("Enter on cancel") << "dxButton2" << int(Qt::Key_Return) << kept;
}

void TestDatePicker::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, result);
    m_edit.setText(QStringLiteral("1390/01/15"));
    pick([&](TDatePickerForm* picker) {
        QWidget* grid = picker->TCCalendar1()->findChild<QAbstractItemView*>();
        QTest::keyClick(grid, Qt::Key_Down);
        QWidget* target = grid;
        // Each listed name gets tab focus in turn and the last one receives the key; "grid" leaves
        // the target unchanged, which at the start is the grid.
        for (const QString& name : focus.split(u',')) {
            if (name != QLatin1String("grid"))
                target = picker->findChild<QWidget*>(name);
            QVERIFY2(target, qPrintable(name));
            target->setFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(target, Qt::Key(key));
        // Pending events are processed so a close caused by Escape would already show, then the
        // picker must still be open and is left through cancel.
        if (key == Qt::Key_Escape) {
            QCoreApplication::processEvents();
            QVERIFY(picker->isVisible());
            press(picker, "dxButton2");
        }
        // Polled, since a close triggered by the key may take effect only after later events.
        QTRY_VERIFY(!picker->isVisible());
    });
    QCOMPARE(m_edit.text(), result);
}

void TestDatePicker::typedYearAndMonth_data()
{
    // year: typed into the title's year box ("" types none); month: chosen from the month menu by
    // its place (0: none); how: "ok" clicks OK while the box is open, "enter" presses Enter in
    // the box and then OK, "today" presses the today button and then OK.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("stillOpenAfterEnter");
    QTest::newRow("typed year, OK") << "1385/07/01" << "1405" << 0 << "ok" << "1405/07/01" << false;
    QTest::newRow("typed year, Enter applies and stays") << "1385/07/01" << "1405" << 0 << "enter" << "1405/07/01" << true;
    QTest::newRow("Persian digits in the year box") << "1385/07/01" << "۱۳۹۰" << 0 << "enter" << "1390/07/01" << true;
    QTest::newRow("a year that is no number keeps the date") << "1385/07/01" << "x" << 0 << "enter" << "1385/07/01" << true;
    // 1404's twelfth month ends on the 29th, so the day is clamped from 30 to 29.
    QTest::newRow("day past the new year's month end") << "1403/12/30" << "1404" << 0 << "enter" << "1404/12/29" << true;
    QTest::newRow("month from the menu") << "1385/07/01" << "" << 3 << "ok" << "1385/03/01" << false;
    QTest::newRow("year and month") << "1385/07/01" << "1401" << 11 << "enter" << "1401/11/01" << true;
    QTest::newRow("today") << "1385/07/01" << "" << 0 << "today" << "1405/09/20" << false;
}

void TestDatePicker::typedYearAndMonth()
{
    QFETCH(QString, field);
    QFETCH(QString, year);
    QFETCH(int, month);
    QFETCH(QString, how);
    QFETCH(QString, result);
    QFETCH(bool, stillOpenAfterEnter);
    m_edit.setText(field);
    bool openAfterEnter = false;
    pick([&](TDatePickerForm* picker) {
        // The month is chosen before the year, so the "year and month" row ends on 1401/11/01.
        SolarCalendar* calendar = picker->TCCalendar1();
        if (month > 0) {
            auto* monthButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            QVERIFY(monthButton && monthButton->menu());
            // Menu actions are in month order: month 3 triggers the third action.
            monthButton->menu()->actions().at(month - 1)->trigger();
        }
        if (!year.isEmpty()) {
            auto* yearButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
            auto* yearEdit = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
            QVERIFY(yearButton && yearEdit);
            // Clicking the year button shows the spin box; QTRY waits until it is visible.
            QTest::mouseClick(yearButton, Qt::LeftButton);
            QTRY_VERIFY(yearEdit->isVisible());
            // Selecting all makes the typed text replace the year instead of being added to it.
            yearEdit->selectAll();
            testsupport::type(yearEdit, year);
            if (how == QLatin1String("enter")) {
                QTest::keyClick(yearEdit, Qt::Key_Return);
                // Enter in the year box must apply the year without closing the picker; this
                // records whether it stayed open.
                openAfterEnter = picker->isVisible();
                // The calendar already shows the expected date before OK is pressed.
                QCOMPARE(calendar->dateText(), result);
            }
        }
        if (how == QLatin1String("today"))
            press(picker, "TodayButton");
        // Neither Enter nor the today button may close the picker before OK.
        if (how == QLatin1String("today") || how == QLatin1String("enter"))
            QVERIFY(picker->isVisible());
        press(picker, "dxButton1");
    });
    QCOMPARE(m_edit.text(), result);
    // Without Enter, openAfterEnter stays false, which matches the rows expecting false.
    QCOMPARE(openAfterEnter, stillOpenAfterEnter);
}

QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"

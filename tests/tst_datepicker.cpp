#include "calendar/Clock.h"
#include "calendar/DatePickerUnit.h"
#include "calendar/SolarCalendar.h"
#include "services/Dialogs.h"
#include "services/ToolsUnit.h"
#include "tests/TestSupport.h"

#include <QAbstractItemView>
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

private:
    using Step = std::function<void(TDatePickerForm*)>;
    // Picks for the field: the step runs in the open picker, after the date it opened on is noted.
    void pick(const Step& step);
    static void press(TDatePickerForm* picker, const char* button)
    {
        QTest::mouseClick(picker->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }

    std::unique_ptr<TTools> m_tools;
    std::unique_ptr<TDatePickerForm> m_picker;
    QLineEdit m_edit;
    QString m_openedOn;
};

void TestDatePicker::initTestCase()
{
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestDatePicker::init()
{
    testsupport::resetSession();
    m_picker = std::make_unique<TDatePickerForm>();
    m_tools = std::make_unique<TTools>();
    m_tools->FormCreate();
    m_tools->setDatePicker(m_picker.get());
    m_openedOn.clear();
}

void TestDatePicker::cleanup()
{
    const bool leftover = testsupport::closeLeftoverModals();
    m_tools.reset();
    m_picker.reset();
    QVERIFY(!leftover);
}

void TestDatePicker::pick(const Step& step)
{
    bool ran = false;
    testsupport::onModal<TDatePickerForm>([&](TDatePickerForm* picker) {
        ran = true;
        m_openedOn = picker->TCCalendar1()->dateText();
        step(picker);
    });
    m_tools->PickDateFromDate(&m_edit);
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
    QTest::newRow("an invalid month: told, then today; cancel keeps the text")
        << "1385/13/01" << today
        << QStringLiteral(" تاريخ  1385/13/01  صحيح نمي باشد\rماه صحيح نيست") << false << "1385/13/01";
    QTest::newRow("no date at all: told, then today")
        << "abc" << today << QStringLiteral(" تاريخ  abc  صحيح نمي باشد\rتعداد / صحيح نيست") << true << today;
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
    QCOMPARE(Dialogs::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The accepted date stays for the whole run; a cancelled pick leaves it.
    if (accept)
        QCOMPARE(TDatePickerForm::PickedDate, result);
}

void TestDatePicker::reusedPickerKeepsItsDate()
{
    // A week on from today with the keyboard; Escape does not close the picker.
    m_edit.clear();
    pick([](TDatePickerForm* picker) {
        QWidget* grid = picker->TCCalendar1()->findChild<QAbstractItemView*>();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(picker->focusWidget(), Qt::Key_Escape);
        QTest::keyClick(picker, Qt::Key_Escape);
        QVERIFY(picker->isVisible());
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
    QCOMPARE(m_openedOn, QStringLiteral("1405/09/27"));
    QCOMPARE(m_edit.text(), QStringLiteral("1385/07/31"));
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"

/*
 * Tests the solar calendar helpers: validating and completing typed dates, converting Gregorian
 * text and dates, and adding or counting days. Each function is driven by a data table whose rows
 * give an input and its expected output. Tests that depend on today set the program's clock to a
 * fixed Gregorian date. Before comparing, they put the clock back with a null date, which returns
 * it to the system date.
 */
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"

#include <QtTest>

// Lets solar::Failure be a column type for QTest data rows and QFETCH.
Q_DECLARE_METATYPE(solar::Failure)

class TestSolarDate : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void complete_data();
    void complete();
    void fromGregorian_data();
    void fromGregorian();
    void todayOfTheClock();
    void dayArithmetic_data();
    void dayArithmetic();
};

void TestSolarDate::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<solar::Failure>("failure");
    using F = solar::Failure;
    // The checks run in a fixed order: slash count, non-digit characters, empty parts, month, then
    // day. A dashed date therefore fails on its slashes before its digits are looked at.
    QTest::newRow("dashes fail the slash count first") << "1385-07-01" << F::SlashCount;
    QTest::newRow("three slashes") << "1385/07/01/" << F::SlashCount;
    QTest::newRow("letter") << "1385/07/01x" << F::NonDigit;
    // Only blanks at either end are trimmed; a blank inside a part counts as a non-digit.
    QTest::newRow("inner blank") << "1385 /07/01" << F::NonDigit;
    QTest::newRow("outer blanks are trimmed") << "  1385/07/01\t" << F::None;
    QTest::newRow("no year") << "/07/01" << F::EmptyPart;
    QTest::newRow("no month") << "1385//01" << F::EmptyPart;
    QTest::newRow("no day") << "1385/07/" << F::EmptyPart;
    QTest::newRow("month 13") << "1385/13/01" << F::Month;
    QTest::newRow("month 0") << "1385/00/10" << F::Month;
    // A month or day too long to parse as an integer fails as that field, not as a separate kind
    // of error.
    QTest::newRow("month too long for an integer") << "1385/99999999999999999999/01" << F::Month;
    QTest::newRow("day 32") << "1385/07/32" << F::Day;
    QTest::newRow("day 0") << "1385/07/0" << F::Day;
    QTest::newRow("day too long for an integer") << "1385/07/99999999999999999999" << F::Day;
    // The day is checked only against 1 to 31, so day 31 passes even in month 12.
    QTest::newRow("day 31 in month 12") << "1385/12/31" << F::None;
    QTest::newRow("day 31 in month 7") << "1385/07/31" << F::None;
    // Year 0 passes the check; complete turns it into 1400.
    QTest::newRow("year 0") << "0/1/1" << F::None;
}

void TestSolarDate::check()
{
    QFETCH(QString, text);
    QFETCH(solar::Failure, failure);
    QCOMPARE(solar::check(text), failure);
}

void TestSolarDate::complete_data()
{
    // today: a Gregorian date of the clock; its solar year decides the two-digit years.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("completed");
    const QDate in1405(2026, 12, 11); // 1405/09/20
    QTest::newRow("year 0") << in1405 << "0/1/1" << "1400/01/01";
    // Years of one or two digits fall in a window from 80 years before to 19 years after the
    // clock's solar year. In 1405, 24 gives 1424 and 25 gives 1325; in 1385, 04 gives 1404 and 05
    // gives 1305.
    QTest::newRow("two digits, this year") << in1405 << "05/9/21" << "1405/09/21";
    QTest::newRow("one digit, this year") << in1405 << "5/7/1" << "1405/07/01";
    QTest::newRow("two digits, 19 years on") << in1405 << "24/1/1" << "1424/01/01";
    QTest::newRow("two digits, 80 years back") << in1405 << "25/1/1" << "1325/01/01";
    QTest::newRow("two digits, the 1380s") << in1405 << "85/7/1" << "1385/07/01";
    QTest::newRow("in 1385: 80 years back") << QDate(2006, 9, 23) << "05/7/1" << "1305/07/01";
    QTest::newRow("in 1385: 19 years on") << QDate(2006, 9, 23) << "04/7/1" << "1404/07/01";
    // A three-digit year gets a leading 1, and month and day are padded to two digits, but a
    // longer month or year is kept as typed.
    QTest::newRow("three-digit year") << in1405 << "385/7/1" << "1385/07/01";
    QTest::newRow("three-digit month kept") << in1405 << "1385/007/01" << "1385/007/01";
    QTest::newRow("five-digit year kept") << in1405 << "13850/7/1" << "13850/07/01";
    QTest::newRow("trailing blank trimmed") << in1405 << "1405/9/5 " << "1405/09/05";
    QTest::newRow("blanks and tab around") << in1405 << " \t1405/9/5\r\n" << "1405/09/05";
    // Text that fails the check comes back exactly as given.
    QTest::newRow("invalid is unchanged") << in1405 << "1385/13/1" << "1385/13/1";
}

void TestSolarDate::complete()
{
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(QString, completed);
    // The clock is reset before QCOMPARE, which returns from the test on a mismatch, so a failing
    // row cannot leave the fixed date in place for later rows.
    appclock::setToday(today);
    const QString result = solar::complete(text);
    appclock::setToday(QDate());
    QCOMPARE(result, completed);
}

void TestSolarDate::fromGregorian_data()
{
    QTest::addColumn<QString>("gregorian");
    QTest::addColumn<QString>("solarText");
    // The input is day/month/year; the output is year/month/day with two-digit month and day.
    QTest::newRow("1922 start") << "01/01/1922" << "1300/10/11";
    QTest::newRow("2000") << "01/01/2000" << "1378/10/11";
    QTest::newRow("2004 end") << "31/12/2004" << "1383/10/11";
    QTest::newRow("2005 start") << "01/01/2005" << "1383/10/12";
    // 20/03/2005 is the last day of 1383, whose month 12 has 30 days, and the next day starts
    // 1384.
    QTest::newRow("last day of 1383") << "20/03/2005" << "1383/12/30";
    QTest::newRow("new year 1384") << "21/03/2005" << "1384/01/01";
    QTest::newRow("1385 autumn") << "23/09/2006" << "1385/07/01";
    QTest::newRow("1385 month 7 end") << "22/10/2006" << "1385/07/30";
    // The last month of 1386 ends on day 29.
    QTest::newRow("1386 end") << "19/03/2008" << "1386/12/29";
    QTest::newRow("1387 start") << "20/03/2008" << "1387/01/01";
    QTest::newRow("end of the two-digit range") << "20/03/2021" << "1399/12/30";
    QTest::newRow("first day past the two-digit range") << "21/03/2021" << "1400/01/01";
    QTest::newRow("today") << "11/12/2026" << "1405/09/20";
    QTest::newRow("before 1922") << "01/01/1921" << "1299/10/12";
    // Leading blanks and a plus sign are accepted inside a field, but a trailing blank is not; any
    // malformed text yields an empty string.
    QTest::newRow("leading blanks and sign") << " 11/+12/2026" << "1405/09/20";
    QTest::newRow("one slash") << "11/12" << "";
    QTest::newRow("empty part") << "11//2026" << "";
    QTest::newRow("not a number") << "11/x/2026" << "";
    QTest::newRow("trailing blank") << "11/12/2026 " << "";
}

void TestSolarDate::fromGregorian()
{
    QFETCH(QString, gregorian);
    QFETCH(QString, solarText);
    QCOMPARE(solar::fromGregorianText(gregorian), solarText);
}

void TestSolarDate::todayOfTheClock()
{
    appclock::setToday(QDate(2026, 12, 11));
    // fromDate converts the clock's fixed date; the check after the reset shows that a null date
    // falls back to the system date.
    QCOMPARE(solar::fromDate(appclock::today()), QStringLiteral("1405/09/20"));
    appclock::setToday(QDate());
    QCOMPARE(appclock::today(), QDate::currentDate());
}

void TestSolarDate::dayArithmetic_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("to");
    QTest::newRow("same month") << "1405/09/01" << 19 << "1405/09/20";
    // Month 6 has 31 days, so two days after 1405/06/30 is 1405/07/01; 1404's month 12 ends on day
    // 29.
    QTest::newRow("over a 31-day month end") << "1405/06/30" << 2 << "1405/07/01";
    QTest::newRow("over the year end") << "1404/12/29" << 1 << "1405/01/01";
    QTest::newRow("backwards") << "1405/01/01" << -1 << "1404/12/29";
    QTest::newRow("short form") << "1405/9/1" << 0 << "1405/09/01";
}

void TestSolarDate::dayArithmetic()
{
    QFETCH(QString, from);
    QFETCH(int, days);
    QFETCH(QString, to);
    QCOMPARE(solar::addDays(from, days).value_or(QString()), to);
    // daysBetween is checked on the same pairs, so the two functions must agree; an empty result
    // becomes -999999, which matches no row.
    QCOMPARE(solar::daysBetween(from, to).value_or(-999999), days);
    // An invalid date gives an empty optional instead of a shifted one.
    QVERIFY(!solar::addDays(QStringLiteral("1405/13/01"), 1));
    // A year past the four-digit range has no day number rather than a wrapped one.
    QVERIFY(!solar::dayNumber(QStringLiteral("2147483647/12/31")));
    // Forty days after 9999/12/29 would need year 10000, outside four digits, so there is no
    // result.
    QVERIFY(!solar::addDays(QStringLiteral("9999/12/29"), 40));
}

// No QApplication is needed, because these tests create no widgets.
QTEST_GUILESS_MAIN(TestSolarDate)
#include "tst_solardate.moc"

#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "services/Dialogs.h"
#include "services/SideBar.h"
#include "services/ToolsUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"
#include "worklist/DailyList.h"
#include "worklist/DueChart.h"
#include "worklist/MainUnit.h"
#include "worklist/WorkListColumns.h"

#include <QBarSet>
#include <QCheckBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

using duemarks::Mark;

// Today is 1405/09/20 for every case.
const QString kToday = QStringLiteral("1405/09/20");
const QString kPersianAct = QStringLiteral("آمپول ويتامين ك");
const QString kQuotedReason = QStringLiteral("فروش, \"دام\"");

// The enrolments of the fixture, in key order: level, next level's date, exit date.
struct Enrolment
{
    int level;
    const char* next;
    const char* out;
    Mark mark;
};
const Enrolment kEnrolments[] = {
    {1, "1405/09/19", "", Mark::Overdue}, // yesterday
    {1, "1405/09/20", "", Mark::Due},     // today
    {2, "1405/09/23", "", Mark::Soon},    // in three days
    {2, "1405/09/24", "", Mark::None},    // in four days
    {2, "1405/09/19", "1405/09/15", Mark::Closed},
    {3, "", "", Mark::None}, // the last level: nothing more falls due
    {2, "1405/09/02", "", Mark::Overdue},
};
constexpr int kRows = int(std::size(kEnrolments));

QString utf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Where the pictures for the README go, when asked for.
QString screenshotDir()
{
    return qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
}

} // namespace

// The work list as the daily list: due marks and their counts, sorting through the database,
// the list written as CSV and PDF, and the coming days' chart, on a real SQLite farm with a
// fixed today.
class TestDailyList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void marks();
    void counts_data();
    void counts();
    void sortedPagesMatchQuery_data();
    void sortedPagesMatchQuery();
    void sortByTitleAndSearch();
    void csv();
    void csvWriteFails();
    void pdf();
    void manyRowsAskedFirst_data();
    void manyRowsAskedFirst();
    void keysAndMenu();
    void chart();

private:
    bool start(int extraRows = 0);
    TMainForm* form() const { return m_program->mainForm(); }
    DailyList* daily() const { return form()->dailyList(); }
    WorkListModel* list() const { return m_program->dm()->TP_VWork(); }
    QTableView* grid() const { return form()->CRDBGrid1(); }
    WorkListGridModel* gridModel() const { return qobject_cast<WorkListGridModel*>(grid()->model()); }
    // The bodies of the rows shown, in the list's order.
    QStringList shownBodies() const;
    QString bodyOf(int fixtureRow) const { return m_bodies.value(fixtureRow); }
    QStringList column(const QString& sql) const;

    std::unique_ptr<testsupport::FarmFolder> m_farm;
    std::unique_ptr<Program> m_program;
    QStringList m_bodies; // of the fixture's rows
};

void TestDailyList::initTestCase()
{
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestDailyList::init()
{
    testsupport::resetSession();
}

void TestDailyList::cleanup()
{
    const bool leftover = testsupport::closeLeftoverModals();
    m_program.reset();
    m_farm.reset();
    QVERIFY(!leftover);
}

bool TestDailyList::start(int extraRows)
{
    testsupport::FarmOptions options;
    options.demoProtocols = false;
    m_farm = std::make_unique<testsupport::FarmFolder>(options);
    if (!m_farm->isValid()) {
        qWarning() << m_farm->error();
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("daily-setup"));
        db.setDatabaseName(m_farm->farmFile());
        bool ok = db.open();
        QSqlQuery query(db);
        ok = ok && query.exec(QStringLiteral("INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) "
                                             "VALUES ('چك', 1, 0, 'look'), ('چك', 2, 3, 'end')"));
        ok = ok && query.exec(QStringLiteral("SELECT Serial, Body FROM Main ORDER BY Serial"));
        QStringList serials;
        m_bodies.clear();
        while (ok && query.next()) {
            serials.append(query.value(0).toString());
            m_bodies.append(query.value(1).toString());
        }
        ok = ok && query.prepare(QStringLiteral(
                       "INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, StartCurActDate, PLastAct, "
                       "PNextAct, NextLvlDays, NextLvlDate, POutDate, POutResone) "
                       "VALUES ('چك', ?, ?, '1405/09/01', '1405/09/01', ?, 'end', '3', ?, ?, ?)"));
        ok = ok && db.transaction();
        for (int i = 0; ok && i < kRows + extraRows; ++i) {
            // The extra rows share a few due dates and some have none, so that sorting meets ties
            // and empty values across pages.
            const bool extra = i >= kRows;
            const QString next = extra ? (i % 5 == 0 ? QString() : QStringLiteral("1405/10/%1").arg(i % 4 + 10))
                                       : QString::fromLatin1(kEnrolments[i].next);
            query.addBindValue(serials.at(i % serials.size()));
            query.addBindValue(extra ? 1 : kEnrolments[i].level);
            query.addBindValue(i == 0 ? kPersianAct : QStringLiteral("look"));
            query.addBindValue(extra && next.isEmpty() ? QVariant() : QVariant(next));
            query.addBindValue(extra ? QStringLiteral("1405/09/01") : QString::fromLatin1(kEnrolments[i].out));
            query.addBindValue(i == 4 ? kQuotedReason : QString());
            ok = query.exec();
        }
        ok = ok && db.commit();
        if (!ok)
            qWarning() << query.lastError().text() << db.lastError().text();
        db.close();
        if (!ok)
            return false;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("daily-setup"));
    m_bodies = m_bodies.mid(0, kRows);
    m_program = std::make_unique<Program>();
    if (!m_program->dm()->isOpen())
        return false;
    m_program->showMainWindow();
    if (!QTest::qWaitForWindowExposed(form()))
        return false;
    Dialogs::clearShown();
    return true;
}

#define START(...) QVERIFY2(start(__VA_ARGS__), "the program did not start on the test farm")

QStringList TestDailyList::shownBodies() const
{
    QStringList bodies;
    const int rows = list()->totalCount();
    for (int row = 0; row < rows; ++row)
        bodies.append(list()->value(row, QStringLiteral("Body")).toString());
    return bodies;
}

QStringList TestDailyList::column(const QString& sql) const
{
    QStringList values;
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    if (!query.exec(sql))
        qWarning() << query.lastError().text();
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

// ---------------------------------------------------------------- marks and counts

void TestDailyList::marks()
{
    START();
    QCOMPARE(TTools::instance()->FarsiToday(), kToday);
    QCOMPARE(list()->totalCount(), kRows);
    for (int row = 0; row < kRows; ++row) {
        const Mark expected = kEnrolments[row].mark;
        QCOMPARE(int(gridModel()->markOf(row)), int(expected));
        // The mark is a shape in the row's leading cell, on its colour, not a colour alone.
        QCOMPARE(gridModel()->headerData(row, Qt::Vertical).toString(), duemarks::symbol(expected));
        QCOMPARE(gridModel()->headerData(row, Qt::Vertical, Qt::BackgroundRole).value<QColor>(),
                 duemarks::colour(expected));
        const QVariant foreground = gridModel()->data(gridModel()->index(row, 2), Qt::ForegroundRole);
        QCOMPARE(foreground.isValid(), expected == Mark::Closed);
        // The column colours stay under the marks.
        QCOMPARE(gridModel()->data(gridModel()->index(row, 0), Qt::BackgroundRole).value<QColor>(),
                 worklist::columnBackground(0));
    }
    QVERIFY(grid()->verticalHeader()->isVisible());
    QVERIFY(grid()->verticalHeader()->width() > 0);
    for (const Mark mark : {Mark::Overdue, Mark::Due, Mark::Soon, Mark::Closed})
        QVERIFY(daily()->legend()->text().contains(duemarks::caption(mark)));
    QTRY_COMPARE(daily()->count(Mark::Overdue), 2);
    if (!screenshotDir().isEmpty())
        form()->grab().save(screenshotDir() + QStringLiteral("/daily-list.png"));
    // Every shape differs, so that print and colour-blind eyes tell them apart.
    QSet<QString> shapes;
    for (const Mark mark : {Mark::Overdue, Mark::Due, Mark::Soon, Mark::Closed})
        shapes.insert(duemarks::symbol(mark));
    QCOMPARE(shapes.size(), 4);
}

void TestDailyList::counts_data()
{
    QTest::addColumn<int>("level");    // level tab chosen first; 0 for all
    QTest::addColumn<int>("overdue");
    QTest::addColumn<int>("due");
    QTest::addColumn<int>("soon");
    QTest::addColumn<int>("clicked"); // the mark whose count is clicked
    QTest::addColumn<QList<int>>("shown"); // fixture rows then shown

    QTest::newRow("all, overdue") << 0 << 2 << 1 << 1 << int(Mark::Overdue) << QList<int>{0, 6};
    QTest::newRow("all, due") << 0 << 2 << 1 << 1 << int(Mark::Due) << QList<int>{1};
    QTest::newRow("all, soon") << 0 << 2 << 1 << 1 << int(Mark::Soon) << QList<int>{2};
    QTest::newRow("level 2, overdue") << 2 << 1 << 0 << 1 << int(Mark::Overdue) << QList<int>{6};
    QTest::newRow("level 1, soon") << 1 << 1 << 1 << 0 << int(Mark::Soon) << QList<int>{};
}

void TestDailyList::counts()
{
    QFETCH(int, level);
    QFETCH(int, overdue);
    QFETCH(int, due);
    QFETCH(int, soon);
    QFETCH(int, clicked);
    QFETCH(QList<int>, shown);
    START();
    if (level > 0) {
        TMainForm::selectTab(form()->LevelTab(), level);
        form()->FilterIt();
    }
    // The counts follow each reading of the list, once the event loop runs.
    QTRY_COMPARE(daily()->count(Mark::Overdue), overdue);
    QCOMPARE(daily()->count(Mark::Due), due);
    QCOMPARE(daily()->count(Mark::Soon), soon);
    SideBar* bar = form()->dxWinXPBar1();
    QVERIFY(bar->caption(daily()->countItem(Mark::Overdue)).endsWith(QString::number(overdue)));
    // The window's own items keep their places.
    QCOMPARE(bar->caption(TMainForm::SuggestedList), QStringLiteral("ليست پيشنهادي ورود"));
    QVERIFY(daily()->countItem(Mark::Overdue) > TMainForm::SuggestedList);

    bar->click(daily()->countItem(Mark(clicked)));
    QStringList expected;
    for (int row : shown)
        expected.append(bodyOf(row));
    QCOMPARE(shownBodies(), expected);
    // As for a saved filter: "all" on the other strips, the level column as it was.
    QCOMPARE(form()->PrNamesTab()->currentIndex(), 0);
    QCOMPARE(form()->LevelTab()->currentIndex(), 0);
    QCOMPARE(grid()->isColumnHidden(worklist::kPCurLevelColumn), level > 0);
    QCOMPARE(daily()->heading().filter, duemarks::caption(Mark(clicked)));
    QVERIFY(Dialogs::shown().isEmpty());
}

// ---------------------------------------------------------------- sorting

void TestDailyList::sortedPagesMatchQuery_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::newRow("due date, ascending") << QStringLiteral("NextLvlDate") << false;
    QTest::newRow("due date, descending") << QStringLiteral("NextLvlDate") << true;
    QTest::newRow("level, descending") << QStringLiteral("PCurLevel") << true;
}

void TestDailyList::sortedPagesMatchQuery()
{
    QFETCH(QString, field);
    QFETCH(bool, descending);
    // Several pages, with ties and empty values falling on page edges.
    START(3 * WorkListModel::kPageSize + 40);
    QVERIFY(list()->setSort(field, descending ? Qt::DescendingOrder : Qt::AscendingOrder));
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    const QStringList expected = column(QStringLiteral("SELECT ProID FROM P_vWork ORDER BY ") + field + direction +
                                        QStringLiteral(", ProID") + direction);
    const int rows = list()->totalCount();
    QCOMPARE(rows, int(expected.size()));
    // Pages read backwards from the end, each found from its neighbour's edge.
    list()->value(rows - 1, QStringLiteral("ProID"));
    QStringList keys;
    for (int row = rows - 1; row >= 0; --row)
        keys.prepend(list()->keyAt(row).toString());
    QCOMPARE(keys, expected);
    // And forwards after the pages were dropped.
    list()->dropPages();
    keys.clear();
    for (int row = 0; row < rows; ++row)
        keys.append(list()->keyAt(row).toString());
    QCOMPARE(keys, expected);
    // A key's row is found in the sorted list, also one without a value, with no page in memory.
    for (int row : {0, 5, WorkListModel::kPageSize - 1, WorkListModel::kPageSize, 2 * WorkListModel::kPageSize + 7,
                    rows - 1}) {
        list()->refresh();
        QCOMPARE(list()->rowOf(expected.at(row).toInt()), row);
    }
    QCOMPARE(list()->columnValues(QStringLiteral("ProID")).size(), rows);
}

void TestDailyList::sortByTitleAndSearch()
{
    START();
    const int dateColumn = 8; // "تاريخ بعدي"
    QCOMPARE(worklist::columns().at(dateColumn).field, QStringLiteral("NextLvlDate"));
    QHeaderView* titles = grid()->horizontalHeader();
    const auto clickTitle = [&] {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(dateColumn) + titles->sectionSize(dateColumn) / 2,
                                 titles->height() / 2));
    };
    const QStringList ascending = {bodyOf(5), bodyOf(6), bodyOf(0), bodyOf(4), bodyOf(1), bodyOf(2), bodyOf(3)};
    clickTitle();
    QCOMPARE(shownBodies(), ascending);
    QCOMPARE(titles->sortIndicatorSection(), dateColumn);
    QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle();
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(shownBodies(), descending);
    QCOMPARE(titles->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY(daily()->heading().order.startsWith(worklist::columns().at(dateColumn).caption));

    // The body search finds its cow in the sorted list.
    form()->dxCheckbox1()->setChecked(false);
    form()->Edit1()->setText(bodyOf(1));
    form()->Edit1KeyPress(Qt::Key_Return);
    QCOMPARE(form()->currentRow(), int(descending.indexOf(bodyOf(1))));
    // A tab keeps the order: level 2, descending dates.
    TMainForm::selectTab(form()->LevelTab(), 2);
    form()->FilterIt();
    QCOMPARE(shownBodies(), (QStringList{bodyOf(3), bodyOf(2), bodyOf(4), bodyOf(6)}));
}

// ---------------------------------------------------------------- files

void TestDailyList::csv()
{
    START();
    // A protocol chosen hides its column; sorted by the due date, latest first.
    TMainForm::selectTab(form()->PrNamesTab(), 1);
    form()->FilterIt();
    QVERIFY(list()->setSort(QStringLiteral("NextLvlDate"), Qt::DescendingOrder));
    const QString path = m_farm->filePath(QStringLiteral("list"));
    Dialogs::queueFile(path);
    QVERIFY(daily()->saveCsv());
    QFile file(path + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = utf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), kRows + 2); // the titles, the rows, and the empty text after the last CR LF
    QCOMPARE(lines.last(), QString());
    QStringList titles;
    for (int i = 1; i < worklist::columns().size(); ++i)
        titles.append(worklist::columns().at(i).caption);
    QCOMPARE(lines.first(), titles.join(u','));
    // The rows in the list's order; the body is the second column now that the protocol's is hidden.
    QStringList bodies;
    for (int i = 1; i <= kRows; ++i)
        bodies.append(lines.at(i).section(u',', 1, 1));
    QCOMPARE(bodies, shownBodies());
    const QString persianRow = lines.at(1 + int(shownBodies().indexOf(bodyOf(0))));
    QVERIFY2(persianRow.contains(u',' + kPersianAct + u','), qPrintable(persianRow));
    const QString quotedRow = lines.at(1 + int(shownBodies().indexOf(bodyOf(4))));
    QVERIFY2(quotedRow.contains(QStringLiteral(",\"فروش, \"\"دام\"\"\",")), qPrintable(quotedRow));
    QVERIFY(Dialogs::shown().size() == 1 && Dialogs::shown().first().kind == Dialogs::Kind::SaveFile);

    // Cancelled: nothing written.
    Dialogs::queueCancel();
    QVERIFY(!daily()->saveCsv());
}

void TestDailyList::csvWriteFails()
{
    START();
    const QString path = m_farm->filePath(QStringLiteral("no such folder/list.csv"));
    Dialogs::queueFile(path);
    QVERIFY(!daily()->saveCsv());
    QVERIFY(!QFileInfo::exists(path));
    // The system's own reason is told.
    bool told = false;
    for (const Dialogs::Shown& shown : Dialogs::shown())
        told = told || shown.text.contains(QStringLiteral("no such folder"));
    QVERIFY2(told, qPrintable(Dialogs::shownTexts().join(u'|')));
    QCOMPARE(QDir(m_farm->path()).entryList({QStringLiteral("*.part"), QStringLiteral("*.csv")}), QStringList());
}

void TestDailyList::pdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    START();
    TMainForm::selectTab(form()->LevelTab(), 2);
    form()->FilterIt();
    const QString path = m_farm->filePath(QStringLiteral("list.pdf"));
    Dialogs::queueFile(path);
    QVERIFY(daily()->savePdf());
    QVERIFY(QFileInfo(path).size() > 0);
    QVERIFY(QDir(m_farm->path()).entryList({QStringLiteral("*.part")}).isEmpty());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    if (!screenshotDir().isEmpty()) {
        QFile::remove(screenshotDir() + QStringLiteral("/daily-list.pdf"));
        QFile::copy(path, screenshotDir() + QStringLiteral("/daily-list.pdf"));
    }
    const QString extracted = utf8(text.readAllStandardOutput());
    // The heading: the farm's name and today; a body number of a level-2 row; no level-1 row.
    QVERIFY2(extracted.contains(QStringLiteral("farm")), qPrintable(extracted));
    QVERIFY2(extracted.contains(kToday) || extracted.contains(QStringLiteral("20/09/1405")), qPrintable(extracted));
    QVERIFY2(extracted.contains(bodyOf(3)), qPrintable(extracted));
    QVERIFY2(!extracted.contains(bodyOf(1)), qPrintable(extracted));
}

void TestDailyList::manyRowsAskedFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("no") << int(Dialogs::No);
    QTest::newRow("yes") << int(Dialogs::Yes);
}

void TestDailyList::manyRowsAskedFirst()
{
    QFETCH(int, answer);
    START(2000);
    const QString path = m_farm->filePath(QStringLiteral("list.pdf"));
    Dialogs::queueFile(path);
    Dialogs::queueButton(answer);
    QCOMPARE(daily()->savePdf(), answer == Dialogs::Yes);
    QCOMPARE(QFileInfo::exists(path), answer == Dialogs::Yes);
    const QList<Dialogs::Shown> shown = Dialogs::shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).kind, Dialogs::Kind::Question);
    QVERIFY(shown.at(1).text.contains(QString::number(kRows + 2000)));
    if (answer != Dialogs::Yes || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return;
    // Many pages, each beginning with the column titles (looked at in the pictures).
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(30000));
    const QString pages = utf8(info.readAllStandardOutput()).section(QStringLiteral("Pages:"), 1).section(u'\n', 0, 0);
    QVERIFY2(pages.trimmed().toInt() > 10, qPrintable(pages));
    if (!screenshotDir().isEmpty()) {
        QFile::remove(screenshotDir() + QStringLiteral("/daily-list-long.pdf"));
        QFile::copy(path, screenshotDir() + QStringLiteral("/daily-list-long.pdf"));
    }
}

void TestDailyList::keysAndMenu()
{
    START();
    // The grid's context menu holds the four entries with their keys, then the history's.
    auto* menu = grid()->findChild<QMenu*>(QStringLiteral("GridMenu"));
    QVERIFY(menu);
    QStringList keys;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            keys.append(action->shortcut().toString(QKeySequence::PortableText));
    QCOMPARE(keys, (QStringList{QStringLiteral("Ctrl+P"), QStringLiteral("Ctrl+Shift+P"), QStringLiteral("Ctrl+E"),
                                QStringLiteral("Ctrl+G"), QStringLiteral("Ctrl+H"), QStringLiteral("Ctrl+K"),
                                QStringLiteral("Ctrl+Shift+Z"), QStringLiteral("Ctrl+Z")}));

    // Ctrl+E saves the CSV, whatever has the focus.
    const QString path = m_farm->filePath(QStringLiteral("keys.csv"));
    Dialogs::queueFile(path);
    QTest::keyClick(form()->Edit1(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(path));

    // Ctrl+P shows the print preview of the list.
    bool previewed = false;
    QTimer::singleShot(0, this, [&] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            previewed = true;
            preview->reject();
        }
    });
    QTest::keyClick(grid(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(previewed);
}

// ---------------------------------------------------------------- chart

void TestDailyList::chart()
{
    START();
    QList<duechart::Bar> bars;
    QString error;
    QVERIFY2(duechart::load(*list(), daily()->days(), sqltext::TextLiterals::Plain, &bars, &error), qPrintable(error));
    QCOMPARE(bars.size(), duechart::kDays + 1);
    QList<int> counts;
    for (const duechart::Bar& bar : bars)
        counts.append(bar.count);
    // Overdue (the closed row left out), then today, the 21st, 22nd, 23rd, 24th, ...
    QCOMPARE(counts, (QList<int>{2, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(bars.at(1).day, kToday);
    QCOMPARE(bars.at(4).label, QStringLiteral("09/23"));

    // A click on the bar of the 24th closes the chart and shows that cow.
    bool clicked = false;
    QTimer::singleShot(0, this, [&] {
        auto* window = qobject_cast<DueChartDialog*>(QApplication::activeModalWidget());
        if (window && !screenshotDir().isEmpty())
            window->grab().save(screenshotDir() + QStringLiteral("/due-chart.png"));
        if (window) {
            emit window->barSet()->clicked(5);
            clicked = true;
        }
    });
    daily()->openChart();
    QVERIFY(clicked);
    QCOMPARE(shownBodies(), QStringList{bodyOf(3)});
    QCOMPARE(daily()->heading().filter, QStringLiteral("1405/09/24"));
}

QTEST_MAIN(TestDailyList)
#include "tst_dailylist.moc"

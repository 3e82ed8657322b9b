#include "worklist/MarkColour.h"
#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "ui/ToolsUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"
#include "platform/Platform.h"
#include "group/MessageBoardUnit.h"
#include "ui/SavedFiles.h"
#include "services/TextFile.h"
#include "worklist/DailyList.h"
#include "worklist/DueChart.h"
#include "worklist/FilterLine.h"
#include "worklist/MainUnit.h"
#include "worklist/PrintColumns.h"
#include "worklist/PrintedSheet.h"
#include "worklist/SaveNotice.h"
#include "worklist/WorkListColumns.h"
#include "calendar/DatePickerUnit.h"
#include "worklist/Worksheet.h"

#include <QBarSet>
#include <QCheckBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QValueAxis>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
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

// The print dialog's columns taken as they are offered, when it comes.
void acceptPrintColumns(QObject* context)
{
    QTimer::singleShot(0, context, [] {
        if (auto* dialog = qobject_cast<PrintColumnsDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
}

// The text of a PDF file, its pages parted by form feeds; empty when pdftotext failed.
QString pdfText(const QString& path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(60000) || text.exitCode() != 0)
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// pdftotext writes Persian letters in their presentation forms, with direction marks around the
// runs: compared in their plain forms, without marks and blanks.
QString plainText(const QString& text)
{
    QString plain = text.normalized(QString::NormalizationForm_KC);
    plain.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}\\s]")));
    return plain;
}

bool hasWords(const QString& text, const QString& words)
{
    return plainText(text).contains(plainText(words));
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
    void countsSayWhatTheirClickShows_data();
    void countsSayWhatTheirClickShows();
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
    void chartAxis_data();
    void chartAxis();
    void csvQuoting_data();
    void csvQuoting();
    void printFitsPage_data();
    void printFitsPage();
    void farmNameFromSettings();
    void printColumnsRemembered();
    void pdfPagesNumbered();
    void worksheetGroups();
    void worksheetPdf();
    void pagesKeepGroupsAndFeet();
    void longWorkCancelled_data();
    void longWorkCancelled();
    void filterLineReplacesAndClears();
    void allShowsWholeList();
    void saveToldOnStatusBar();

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
    // The line above the grid says what is shown: the strip's level, then the count's mark.
    QStringList words;
    if (level > 0)
        words << QStringLiteral("مرحله ") + QString::number(level);
    words << duemarks::caption(Mark(clicked));
    QCOMPARE(daily()->filterWords(), words);
    QCOMPARE(daily()->filterLine()->words(), words);
    QVERIFY(daily()->filterLine()->isVisible());
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestDailyList::countsSayWhatTheirClickShows_data()
{
    QTest::addColumn<int>("level");       // level tab chosen first; 0 for all
    QTest::addColumn<QList<int>>("counts"); // overdue, due, soon
    QTest::newRow("all") << 0 << QList<int>{2, 1, 1};
    QTest::newRow("level 2") << 2 << QList<int>{1, 0, 1};
}

void TestDailyList::countsSayWhatTheirClickShows()
{
    // Whichever count was clicked, each count still says how many rows its own click shows.
    QFETCH(int, level);
    QFETCH(QList<int>, counts);
    START();
    if (level > 0) {
        TMainForm::selectTab(form()->LevelTab(), level);
        form()->FilterIt();
    }
    SideBar* bar = form()->dxWinXPBar1();
    for (const Mark first : duemarks::kCounted) {
        for (qsizetype then = 0; then < counts.size(); ++then) {
            bar->click(daily()->countItem(first));
            daily()->countNow();
            for (qsizetype i = 0; i < counts.size(); ++i) {
                QCOMPARE(daily()->count(duemarks::kCounted[i]), counts.at(i));
                QVERIFY(bar->caption(daily()->countItem(duemarks::kCounted[i])).endsWith(QString::number(counts.at(i))));
            }
            bar->click(daily()->countItem(duemarks::kCounted[then]));
            QCOMPARE(int(shownBodies().size()), counts.at(then));
        }
    }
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
    acceptPrintColumns(this);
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
    acceptPrintColumns(this);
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
                                QStringLiteral("Ctrl+G"), QStringLiteral("Ctrl+W"), QStringLiteral("Ctrl+H"),
                                QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+Shift+Z"), QStringLiteral("Ctrl+Z")}));

    // Ctrl+E saves the CSV, whatever has the focus.
    const QString path = m_farm->filePath(QStringLiteral("keys.csv"));
    Dialogs::queueFile(path);
    QTest::keyClick(form()->Edit1(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(path));

    // Ctrl+P asks for the columns, then shows the print preview of the list.
    bool previewed = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* columns = qobject_cast<PrintColumnsDialog*>(modal))
            columns->accept();
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
            previewed = true;
            preview->reject();
        }
    });
    answer.start(10);
    QTest::keyClick(grid(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(previewed);

    // Ctrl+W opens the day's worksheet (the window active again after the preview).
    form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form()));
    bool worksheet = false;
    // Its day field opens the date picker on F4 and on Alt+Down, as every date field does.
    int picked = 0;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<WorksheetDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* date = dialog->findChild<QLineEdit*>(QStringLiteral("WorksheetDate"));
        worksheet = date->text() == kToday;
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_F4, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::AltModifier}}) {
            QTimer::singleShot(0, this, [&] {
                if (auto* picker = qobject_cast<TDatePickerForm*>(QApplication::activeModalWidget())) {
                    ++picked;
                    picker->findChild<QPushButton*>(QStringLiteral("dxButton2"))->click();
                }
            });
            QTest::keyClick(date, key, modifiers);
        }
        dialog->reject();
    });
    QTest::keyClick(grid(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(worksheet);
    QCOMPARE(picked, 2);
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

void TestDailyList::chartAxis_data()
{
    QTest::addColumn<int>("highest");
    for (int highest : {0, 1, 2, 5, 7, 13, 40, 99, 1234})
        QTest::addRow("%d", highest) << highest;
}

void TestDailyList::chartAxis()
{
    QFETCH(int, highest);
    // The axis's lines fall on whole numbers that match the bars: a bar of 2 stands at the "2" line.
    QList<duechart::Bar> bars{{QString(), QStringLiteral("x"), QString(), highest}, {QStringLiteral("d"), QStringLiteral("y"), QString(), 2}};
    DueChartDialog chart(bars, QString());
    const QValueAxis* axis = chart.countAxis();
    QCOMPARE(axis->min(), 0.0);
    QVERIFY(axis->max() > highest);
    QVERIFY(axis->tickCount() >= 2 && axis->tickCount() <= 8);
    const double step = axis->max() / (axis->tickCount() - 1);
    QCOMPARE(step, std::round(step));
    QVERIFY((QList<int>{1, 2, 5}.contains(QString::number(int(step)).left(1).toInt())));
}

void TestDailyList::csvQuoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("فروش دام") << QStringLiteral("فروش دام");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma alone") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
    QTest::newRow("quote alone") << QStringLiteral("a\"b") << QStringLiteral("\"a\"\"b\"");
    QTest::newRow("line feed alone") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
    QTest::newRow("carriage return alone") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
    QTest::newRow("semicolon is no separator") << QStringLiteral("a;b") << QStringLiteral("a;b");
}

void TestDailyList::csvQuoting()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(listexport::csvField(value), field);
}

void TestDailyList::printFitsPage_data()
{
    QTest::addColumn<int>("visible"); // the grid's first columns left visible; 0 for all 28
    QTest::addColumn<int>("orientation");
    QTest::newRow("all columns") << 0 << int(QPageLayout::Landscape);
    QTest::newRow("five columns") << 5 << int(QPageLayout::Portrait);
}

void TestDailyList::printFitsPage()
{
    QFETCH(int, visible);
    QFETCH(int, orientation);
    START();
    if (visible > 0)
        for (int column = visible; column < int(worklist::columns().size()); ++column)
            grid()->setColumnHidden(column, true);
    printsheet::Sheet sheet;
    QString error;
    const QList<listexport::Column> columns = daily()->visibleColumns();
    QVERIFY2(listexport::sheet(*list(), columns, daily()->heading(), daily()->days(), &sheet, &error), qPrintable(error));
    printsheet::Printout printout(sheet);
    QVERIFY(printout.layOut());
    // The page follows the list's width; the font stays readable; the protocol, the body and the
    // due date are on paper whatever is left out, and what is left out is named.
    QCOMPARE(int(printout.orientation()), orientation);
    QVERIFY(printout.fontSize() >= printsheet::kSmallestFont);
    QVERIFY(printout.fontSize() <= printsheet::kFontSize);
    for (const QString& field : {QStringLiteral("ProName"), QStringLiteral("Body"), QStringLiteral("NextLvlDate")}) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).field == field)
                QVERIFY2(printout.kept().contains(i), qPrintable(field));
    }
    QCOMPARE(printout.kept().size() + printout.leftOut().size(), columns.size());
    for (int i = 0; i < columns.size(); ++i)
        if (!printout.kept().contains(i))
            for (int k : printout.kept())
                QVERIFY(listexport::need(columns.at(k).field) <= listexport::need(columns.at(i).field));
    QCOMPARE(printout.pageCount(), 1);
    if (visible == 0 && !screenshotDir().isEmpty()) {
        QString written;
        printsheet::writePdf(printout, screenshotDir() + QStringLiteral("/daily-list-all.pdf"), {}, &written);
    }
}

void TestDailyList::farmNameFromSettings()
{
    START();
    // No setting: the database's name; the farm's setting; the customer picked from a register
    // would come first (made in the start-up tests).
    QCOMPARE(daily()->farmName(), QStringLiteral("farm"));
    QVERIFY(TTools::instance()->WriteInformation(QString(), QStringLiteral("FarmName"), QStringLiteral("دامداري نمونه"), QString()));
    QCOMPARE(daily()->farmName(), QStringLiteral("دامداري نمونه"));
    QCOMPARE(daily()->heading().farm, QStringLiteral("دامداري نمونه"));
}

void TestDailyList::printColumnsRemembered()
{
    START();
    // The print dialog offers the visible columns; the choice is kept in the farm's settings and
    // offered again next time.
    QStringList offered;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<PrintColumnsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (int i = 0; i < dialog->list()->count(); ++i) {
            offered.append(dialog->list()->item(i)->text());
            if (i >= 3)
                dialog->list()->item(i)->setCheckState(Qt::Unchecked);
        }
        dialog->accept();
    });
    const QString path = m_farm->filePath(QStringLiteral("few.pdf"));
    Dialogs::queueFile(path);
    QVERIFY(daily()->savePdf());
    QCOMPARE(offered.size(), worklist::columns().size());
    const QStringList kept{QStringLiteral("ProName"), QStringLiteral("PCurLevel"), QStringLiteral("Body")};
    QCOMPARE(printcolumns::remembered(), kept);
    int ticked = -1;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<PrintColumnsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ticked = int(dialog->chosen().size());
        dialog->reject();
    });
    Dialogs::queueFile(path);
    QVERIFY(!daily()->savePdf());
    QCOMPARE(ticked, 3);
}

void TestDailyList::pdfPagesNumbered()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    START(600);
    QVERIFY(TTools::instance()->WriteInformation(QString(), QStringLiteral("FarmName"), QStringLiteral("Rivendell"), QString()));
    const QString path = m_farm->filePath(QStringLiteral("pages.pdf"));
    Dialogs::queueFile(path);
    acceptPrintColumns(this);
    QVERIFY(daily()->savePdf());
    const QStringList pages = pdfText(path).split(u'\f', Qt::SkipEmptyParts);
    QVERIFY(pages.size() >= 2);
    const int count = int(pages.size());
    for (int page = 1; page <= count; ++page) {
        const QString& text = pages.at(page - 1);
        // "page n of N" at the foot, and the column titles on every page.
        QVERIFY2(hasWords(text, printsheet::pageNumber(page, count)), qPrintable(text.right(200)));
        QVERIFY2(hasWords(text, worklist::columns().at(worklist::kProNameColumn).caption), qPrintable(text.left(2000)));
    }
    // The heading names the farm from its settings, not the database file.
    QVERIFY2(pages.first().contains(QStringLiteral("Rivendell")), qPrintable(pages.first().left(400)));
    if (!screenshotDir().isEmpty()) {
        QFile::remove(screenshotDir() + QStringLiteral("/daily-list.pdf"));
        QFile::copy(path, screenshotDir() + QStringLiteral("/daily-list.pdf"));
    }
}

void TestDailyList::worksheetGroups()
{
    START();
    // Actions to carry out: two cows for GnRH (one overdue), one for PGF; the closed and the
    // later rows stay off the sheet of today.
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    QVERIFY(query.exec(QStringLiteral("UPDATE P_Work SET PNextAct = CASE ProID WHEN 1 THEN 'GnRH' WHEN 2 THEN 'GnRH' "
                                      "WHEN 7 THEN 'PGF' ELSE PNextAct END")));
    printsheet::Sheet sheet;
    QString error;
    QVERIFY2(worksheet::sheet(m_program->dm()->OstreloPasturaCon(), kToday, sqltext::TextLiterals::Plain,
                              QStringLiteral("farm"), &sheet, &error),
             qPrintable(error));
    QStringList lines;
    for (const printsheet::Row& row : sheet.rows)
        lines.append(row.group.isEmpty() ? row.values.at(1) + u' ' + duemarks::symbol(row.mark) : row.group);
    QCOMPARE(lines, (QStringList{worksheet::groupTitle(QStringLiteral("GnRH"), 2),
                                 bodyOf(0) + u' ' + duemarks::symbol(Mark::Overdue),
                                 bodyOf(1) + u' ' + duemarks::symbol(Mark::Due),
                                 worksheet::groupTitle(QStringLiteral("PGF"), 1),
                                 bodyOf(6) + u' ' + duemarks::symbol(Mark::Overdue)}));
    QCOMPARE(worksheet::groupTitle(QStringLiteral("تزريق GnRH"), 12),
             QChar(0x2068) + QStringLiteral("تزريق GnRH") + QChar(0x2069) + QStringLiteral(" : 12 راس"));
    // A later day takes in the soon rows too.
    QVERIFY(worksheet::sheet(m_program->dm()->OstreloPasturaCon(), QStringLiteral("1405/09/24"),
                             sqltext::TextLiterals::Plain, QString(), &sheet, &error));
    int cows = 0;
    for (const printsheet::Row& row : sheet.rows)
        cows += row.group.isEmpty() ? 1 : 0;
    QCOMPARE(cows, 5);
}

void TestDailyList::worksheetPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    START();
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    QVERIFY(query.exec(QStringLiteral("UPDATE P_Work SET PNextAct = 'GnRH' WHERE ProID IN (1, 2)")));
    // From the side bar: the day typed, then "PDF".
    const QString path = m_farm->filePath(QStringLiteral("sheet.pdf"));
    Dialogs::queueFile(path);
    QTimer::singleShot(0, this, [] {
        auto* dialog = qobject_cast<WorksheetDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->findChild<QLineEdit*>(QStringLiteral("WorksheetDate"))->setText(QStringLiteral("1405/9/20"));
        dialog->findChild<QPushButton*>(QStringLiteral("WorksheetPdf"))->click();
    });
    form()->dxWinXPBar1()->click(daily()->worksheetItem());
    QVERIFY(QFileInfo::exists(path));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("GnRH")), qPrintable(text));
    // The group's title reads, from the right, the action, its count, then "راس": pdftotext writes
    // the left-to-right stretch as it stands on the page, the count at the left of the name (drawn
    // without isolating the action, the count stood at its right: "GnRH : 2").
    QVERIFY2(hasWords(text, QStringLiteral("2 : GnRH")) && hasWords(text, QStringLiteral("راس")), qPrintable(text));
    QVERIFY2(text.contains(bodyOf(0)) && text.contains(bodyOf(1)) && text.contains(bodyOf(6)), qPrintable(text));
    QVERIFY2(!text.contains(bodyOf(2)), qPrintable(text)); // due in three days
    QVERIFY2(text.indexOf(bodyOf(0)) < text.indexOf(bodyOf(1)), qPrintable(text)); // overdue first
    QVERIFY2(text.contains(kToday) || text.contains(QStringLiteral("20/09/1405")), qPrintable(text));
    QCOMPARE(savedfiles::lastSaved(), path);
    if (!screenshotDir().isEmpty()) {
        QFile::remove(screenshotDir() + QStringLiteral("/worksheet.pdf"));
        QFile::copy(path, screenshotDir() + QStringLiteral("/worksheet.pdf"));
    }
}

void TestDailyList::pagesKeepGroupsAndFeet()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Groups of one to three rows, over several pages, printed and read back with the place of
    // every word: on each page every row ends above the page's foot (its number), and the last
    // row of a page is never a group's title.
    printsheet::Sheet sheet;
    sheet.title = QStringLiteral("برگه كار");
    sheet.marks = false;
    sheet.columns = {{QStringLiteral("انجام شد"), 0, printsheet::Cell::Tick}, {QStringLiteral("بدن"), 0}};
    int cows = 0;
    for (int group = 0; cows < 400; ++group) {
        printsheet::Row title;
        title.group = QStringLiteral("GROUP-%1").arg(group);
        sheet.rows.append(title);
        for (int i = 0; i <= group % 3; ++i) {
            printsheet::Row row;
            row.values = {QString(), QStringLiteral("B%1").arg(++cows, 4, 10, QLatin1Char('0'))};
            sheet.rows.append(row);
        }
    }
    printsheet::Printout printout(sheet);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QString error;
    QVERIFY2(printsheet::writePdf(printout, path, {}, &error), qPrintable(error));
    QVERIFY(printout.pageCount() > 3);

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList pages = html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1);
    QCOMPARE(pages.size(), printout.pageCount());
    static const QRegularExpression pageHeight(QStringLiteral("^width=\"[0-9.]+\" height=\"([0-9.]+)\""));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    static const QRegularExpression tableWord(QStringLiteral("^(B\\d{4}|GROUP-\\d+)$"));
    int bodies = 0;
    for (int page = 0; page < pages.size(); ++page) {
        const double height = pageHeight.match(pages.at(page)).captured(1).toDouble();
        QVERIFY(height > 0);
        double foot = height;
        double lastTop = -1;
        double lowest = 0;
        QString last;
        for (auto it = word.globalMatch(pages.at(page)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const double top = m.captured(1).toDouble();
            const double bottom = m.captured(2).toDouble();
            if (!tableWord.match(m.captured(3)).hasMatch()) {
                if (top > 0.85 * height) // the page's number at its foot
                    foot = std::min(foot, top);
                continue;
            }
            bodies += m.captured(3).startsWith(u'B') ? 1 : 0;
            lowest = std::max(lowest, bottom);
            if (top > lastTop) {
                lastTop = top;
                last = m.captured(3);
            }
        }
        const QString where = QStringLiteral("page %1 of %2").arg(page + 1).arg(pages.size());
        QVERIFY2(foot < height, qPrintable(where + QStringLiteral(": no page number")));
        QVERIFY2(lowest <= foot, qPrintable(where + QStringLiteral(": a row runs to %1, past the foot at %2").arg(lowest).arg(foot)));
        QVERIFY2(!last.startsWith(QStringLiteral("GROUP")), qPrintable(where + QStringLiteral(": ends on the title ") + last));
    }
    QCOMPARE(bodies, cows);
}

void TestDailyList::longWorkCancelled_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::newRow("csv") << false;
    QTest::newRow("pdf") << true;
}

void TestDailyList::longWorkCancelled()
{
    QFETCH(bool, pdf);
    START(3000);
    // Many rows show a progress box; its cancel leaves no file, half or whole, and no word.
    const QString path = m_farm->filePath(pdf ? QStringLiteral("long.pdf") : QStringLiteral("long.csv"));
    Dialogs::queueFile(path);
    if (pdf)
        Dialogs::queueButton(Dialogs::Yes);
    int steps = 0;
    QTimer cancel;
    connect(&cancel, &QTimer::timeout, this, [&] {
        if (auto* columns = qobject_cast<PrintColumnsDialog*>(QApplication::activeModalWidget()))
            columns->accept();
        if (auto* box = form()->findChild<QProgressDialog*>(QStringLiteral("LongWork")); box && box->isVisible()) {
            if (++steps == 2)
                box->cancel();
        }
    });
    cancel.start(0);
    QVERIFY(!(pdf ? daily()->savePdf() : daily()->saveCsv()));
    cancel.stop();
    QVERIFY(steps >= 2);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(m_farm->path()).entryList({QStringLiteral("long*")}), QStringList());
    for (const Dialogs::Shown& shown : Dialogs::shown())
        QVERIFY2(shown.kind == Dialogs::Kind::SaveFile || shown.kind == Dialogs::Kind::Question, qPrintable(shown.text));
    // Done without a cancel, the box goes and the file is there.
    Dialogs::queueFile(path);
    if (pdf)
        Dialogs::queueButton(Dialogs::Yes);
    acceptPrintColumns(this);
    QVERIFY(pdf ? daily()->savePdf() : daily()->saveCsv());
    QVERIFY(QFileInfo(path).size() > 0);
}

void TestDailyList::filterLineReplacesAndClears()
{
    START();
    // A level from the strip, then two counts one after the other: the second replaces the first.
    TMainForm::selectTab(form()->LevelTab(), 2);
    form()->FilterIt();
    QCOMPARE(daily()->filterLine()->words(), QStringList{QStringLiteral("مرحله 2")});
    daily()->showMarked(Mark::Overdue);
    QCOMPARE(shownBodies(), QStringList{bodyOf(6)});
    daily()->showMarked(Mark::Soon);
    QCOMPARE(shownBodies(), QStringList{bodyOf(2)});
    QCOMPARE(daily()->filterLine()->words(), (QStringList{QStringLiteral("مرحله 2"), duemarks::caption(Mark::Soon)}));
    // A chart's bar is of the same kind.
    QList<duechart::Bar> bars;
    QString error;
    QVERIFY(duechart::load(*list(), daily()->days(), sqltext::TextLiterals::Plain, &bars, &error));
    QTimer::singleShot(0, this, [] {
        if (auto* window = qobject_cast<DueChartDialog*>(QApplication::activeModalWidget()))
            emit window->barSet()->clicked(5); // the 24th
    });
    daily()->openChart();
    QCOMPARE(shownBodies(), QStringList{bodyOf(3)});
    QCOMPARE(daily()->filterLine()->words(), (QStringList{QStringLiteral("مرحله 2"), QStringLiteral("1405/09/24")}));
    if (!screenshotDir().isEmpty())
        form()->grab().save(screenshotDir() + QStringLiteral("/filter-line.png"));
    // The line's button shows the whole list again and goes.
    QTest::mouseClick(daily()->filterLine()->findChild<QToolButton*>(QStringLiteral("FilterClear")), Qt::LeftButton);
    QCOMPARE(list()->totalCount(), kRows);
    QVERIFY(!daily()->filterLine()->isVisible());
    QCOMPARE(form()->LevelTab()->currentIndex(), 0);
    // A saved filter's name is said too.
    QVERIFY(textfile::writeLines(m_farm->filePath(QStringLiteral("PRep/Late.Pro")), {QStringLiteral("PCurLevel = 1")}));
    form()->RefreshIt();
    const int late = [&] {
        for (int i = 0; i < form()->ProgTab()->count(); ++i)
            if (form()->ProgTab()->tabText(i) == QStringLiteral("Late"))
                return i;
        return -1;
    }();
    QVERIFY(late > 0);
    TMainForm::selectTab(form()->ProgTab(), late);
    form()->ProgTabChange();
    QCOMPARE(daily()->filterLine()->words(), QStringList{QStringLiteral("Late")});
    daily()->showMarked(Mark::Overdue);
    QCOMPARE(shownBodies(), QStringList{bodyOf(0)});
    QCOMPARE(daily()->filterLine()->words(), (QStringList{QStringLiteral("Late"), duemarks::caption(Mark::Overdue)}));
}

void TestDailyList::allShowsWholeList()
{
    START();
    // After a count the strips all stand on "all"; a click on an "all" already chosen still shows
    // the whole list.
    for (QTabBar* strip : {form()->ProgTab(), form()->PrNamesTab(), form()->LevelTab()}) {
        daily()->showMarked(Mark::Overdue);
        QCOMPARE(list()->totalCount(), 2);
        QCOMPARE(strip->currentIndex(), 0);
        const QRect all = strip->tabRect(0);
        QTest::mouseClick(strip, Qt::LeftButton, {}, all.center());
        QCOMPARE(list()->totalCount(), kRows);
        QVERIFY(daily()->filterWords().isEmpty());
    }
}

void TestDailyList::saveToldOnStatusBar()
{
    START();
    const QString path = m_farm->filePath(QStringLiteral("told.csv"));
    Dialogs::queueFile(path);
    QVERIFY(daily()->saveCsv());
    SaveNotice* notice = form()->saveNotice();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->path(), path);
    QVERIFY(notice->text().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(notice->findChild<QPushButton*>(QStringLiteral("OpenFolder"))->text(), QStringLiteral("باز كردن پوشه"));
    platform::clearOpenedPaths();
    QTest::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("OpenFolder")), Qt::LeftButton);
    QCOMPARE(platform::openedPaths(), QStringList{QFileInfo(path).absolutePath()});
    if (!screenshotDir().isEmpty())
        form()->statusBar()->grab().save(screenshotDir() + QStringLiteral("/saved-line.png"));
    // A folder no program opens is told.
    const QByteArray dryRun = qgetenv("VETRILO_SHELL_DRY_RUN");
    qputenv("VETRILO_SHELL_DRY_RUN", "noviewer");
    Dialogs::clearShown();
    notice->openFolder();
    qputenv("VETRILO_SHELL_DRY_RUN", dryRun);
    QCOMPARE(Dialogs::shownTexts(), QStringList{savedfiles::noViewerText(QFileInfo(path).absolutePath())});

    // The board's saved report is told on the same line, its ".Txt" appended, after the viewer
    // was asked to open it.
    TMessageBoardForm* board = m_program->board();
    board->StartRecording(true, QStringLiteral("مشخصات"));
    board->PostThisMessage(QStringLiteral("بدن"), QStringLiteral("00012"));
    board->StopRecording();
    platform::clearOpenedPaths();
    Dialogs::queueFile(m_farm->filePath(QStringLiteral("report")));
    board->dxButton2Click();
    const QString report = m_farm->filePath(QStringLiteral("report.Txt"));
    QCOMPARE(platform::openedPaths(), QStringList{report});
    QCOMPARE(notice->path(), report);
    QVERIFY(notice->isVisible() && notice->text().contains(QDir::toNativeSeparators(report)));
    board->hide();
}

QTEST_MAIN(TestDailyList)
#include "tst_dailylist.moc"

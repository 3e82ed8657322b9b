/*
 * Tests the work-list window against a real SQLite farm made by the test fixture, then tests the
 * filter-file helper functions and the paged work-list model on their own. Each window test calls
 * startProgram, which builds the farm, adds a protocol whose name holds a quote, and opens the
 * main window. The test then drives the tab strips, keys and body box with QTest and checks the
 * list's filter text and row count against direct COUNT queries on P_vWork. Dialogs are recorded
 * and answered from a queue. Outside programs are replaced by shell scripts that record their
 * arguments. The model tests use a separate in-memory database named "worklist-model", which
 * cleanup removes after the model and its handles are gone.
 */
#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "group/MessageBoardUnit.h"
#include "platform/Platform.h"
#include "protocols/ProDefineUnit.h"
#include "services/AppControl.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "services/SqlText.h"
#include "services/TextFile.h"
#include "ui/ToolsUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"
#include "worklist/FilterFiles.h"
#include "worklist/MainUnit.h"
#include "worklist/WorkListColumns.h"

#include <QCheckBox>
#include <QScreen>
#include <QWheelEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Captions and message texts the window is expected to show, kept exactly as the program writes
// them, including trailing blanks, because the tests compare them whole or by prefix. kAll heads
// each of the three strips and kNew is the second tab of the bottom strip.
const QString kAll = QStringLiteral("همه");
const QString kNew = QStringLiteral("جديد");
const QString kDetailsTitle = QStringLiteral("مشخصات");
const QString kRunError = QStringLiteral("خطا در اجراي دستور");
// The trailing carriage return is part of the message: the test appends the native path of the
// missing PRep folder to it, so the box shows the path after it.
const QString kNoFolder = QStringLiteral("پوشه برنامه ها پيدا نشد \r");
const QString kNoEditor = QStringLiteral("برنامه ويرايش روي اين سيستم نصب نشده است ");
const QString kAskFilterName = QStringLiteral("نام فيلتر را مشخص كنيد ");
const QString kNoReportGenerator = QStringLiteral("سيستم گزارشگير روي اين كامپيوتر نصب نشده است");

// Base colours of the body box. The box shows kFound at start and after a number that is in the
// list, and kNotFound after one that is not.
const QColor kFound(225, 225, 255);
const QColor kNotFound(253, 210, 198);

// Which protocol tab a case chooses.
enum Pick
{
    // Stored as an int in the data rows. AllProtocols leaves tab 0, FirstProtocol clicks tab 1,
    // and QuotedProtocol clicks the tab captioned with the quoted name that startProgram inserts.
    AllProtocols,
    FirstProtocol,
    QuotedProtocol
};

// A shell script standing in for an outside program: it writes its arguments, one a line, into
// a file, which appears complete (it is moved into place).
bool writeRecorder(const QString& program, const QString& output)
{
    // The program may live in a folder the farm lacks, such as Plugin/ under the farm root, so its
    // folder is made first.
    QDir().mkpath(QFileInfo(program).absolutePath());
    QFile file(program);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray out = QFile::encodeName(output);
    // Each argument is printed on its own line, so readUtf8Lines gets back the argument list. The
    // output goes to a ".part" file that is then renamed, so a test polling with QFile::exists
    // never reads a half-written file.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".part' && mv '" +
               out + ".part' '" + out + "'\n");
    file.close();
    // Returns false when the file can't be opened or its owner execute bits can't be set; without
    // those bits the program could not start the script.
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// Reads the recorder's output. A missing file gives an empty list. SkipEmptyParts drops the empty
// piece after the final newline, so a run with no arguments also yields an empty list, which
// reportHandOff relies on.
QStringList readUtf8Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Builds the exact bytes a line-based file should hold: each line in the code page
// textfile::encode uses, followed by CR LF. The report definition is compared against this byte
// for byte.
QByteArray crlfBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += textfile::encode(line) + "\r\n";
    return bytes;
}

// Returns an empty array for a file that is missing or can't be opened, so a missing definition
// simply fails the comparison.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The work list window on a real SQLite farm: its layout, the protocol and level filters, the
// keys, the body search, the details view, the saved filters, the editor and the report hand-off;
// then the filter-file rules as tables and the paged work-list model on a larger list.
class TestWorkList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void filterTexts_data();
    void filterTexts();
    void tabsChangedInCodeRunNoHandler();
    void keys_data();
    void keys();
    void bodySearch_data();
    void bodySearch();
    void detailsListAllColumns_data();
    void detailsListAllColumns();
    void missingFilterFolderReportedAtEveryChange();
    void filterFiles_data();
    void filterFiles();
    void filterFileStripsBackToAll();
    void filterFileProblems_data();
    void filterFileProblems();
    void allTabOfBottomStrip();
    void wheelLeavesTabs();
    void filterNameRefused_data();
    void filterNameRefused();
    void closingTheWindowEnds();
    void demoFiltersApply();
    void newFilterStartsEditor_data();
    void newFilterStartsEditor();
    void ctrlClickOpensFile_data();
    void ctrlClickOpensFile();
    void reportHandOff_data();
    void reportHandOff();
    void reportHandOffWriteFails_data();
    void reportHandOffWriteFails();
    void protocolWindowBack_data();
    void protocolWindowBack();

    void placeholder_data();
    void placeholder();
    void captionOfFileName_data();
    void captionOfFileName();
    void editorArguments();
    void reportDefinitionExample();

    void modelPagesMatchQuery();
    void modelLocate_data();
    void modelLocate();

private:
    // With prepFolder false the farm is made without its PRep folder, where saved filters live.
    // missingFilterFolderReportedAtEveryChange and one editor case depend on that.
    bool startProgram(bool prepFolder = true);
    // The window lookups below search by object name at every call, so they always reach the
    // children of the current main window.
    TMainForm* form() const { return m_program->mainForm(); }
    WorkListModel* list() const { return m_program->dm()->TP_VWork(); }
    QTabBar* protocols() const { return form()->findChild<QTabBar*>(QStringLiteral("PrNamesTab")); }
    QTabBar* levels() const { return form()->findChild<QTabBar*>(QStringLiteral("LevelTab")); }
    QTabBar* filters() const { return form()->findChild<QTabBar*>(QStringLiteral("ProgTab")); }
    QTableView* grid() const { return form()->findChild<QTableView*>(QStringLiteral("CRDBGrid1")); }
    QLineEdit* bodyBox() const { return form()->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    SideBar* bar() const { return form()->findChild<SideBar*>(QStringLiteral("dxWinXPBar1")); }
    QColor bodyColour() const { return bodyBox()->palette().color(QPalette::Base); }
    QString folder() const { return m_farm->path(); }

    // Sends a real mouse click at the tab's centre. Only user clicks run the window's filter
    // handlers; setting the index in code does not.
    void clickTab(QTabBar* tabs, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A level and back to "all": the bottom strip is rebuilt and the list is unfiltered.
    void rebuildFilterStrip()
    {
        clickTab(levels(), 1);
        clickTab(levels(), 0);
    }
    // Returns the first tab with this caption, or -1. When two tabs share a caption, as when a
    // filter file is named like kAll, the earlier one wins.
    int tabOf(QTabBar* tabs, const QString& caption) const;
    // Counts rows of P_vWork directly on the program's connection, optionally under a WHERE text.
    // It returns -1 when the query fails, which never equals a real row count.
    int countRows(const QString& where) const;
    // The field name is pasted into the SQL and the key is bound. An invalid QVariant comes back
    // when no row has this ProID.
    QVariant valueOf(int proId, const QString& field) const;
    // Writes the raw bytes into PRep/<name>.Pro, so a test decides the line ends and encoding
    // itself. A failed open ends only this helper, not the calling test.
    void writeFilter(const QString& name, const QByteArray& content);
    // Only boxes of the Error kind count. Information and input dialogs are left out.
    QStringList errorBoxes() const;

    // Declared before m_program, so on destruction the program goes first and the farm folder it
    // uses after it. cleanup resets them in the same order.
    std::unique_ptr<testsupport::FarmFolder> m_farm;
    std::unique_ptr<Program> m_program;
};

void TestWorkList::initTestCase()
{
    // Pinning today's date keeps the :SDATE substitution, and any date the program computes, the
    // same on every run.
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestWorkList::init()
{
    // Clears the recorded dialogs, answer queue and session state left by the previous slot.
    testsupport::resetSession();
}

void TestWorkList::cleanup()
{
    // Leftover modals are closed before the program is destroyed, so a dialog a failed test left
    // open can't block teardown. The check comes last, so the program, farm and model connection
    // are released even when it fails.
    const bool leftover = testsupport::closeLeftoverModals();
    m_program.reset();
    m_farm.reset();
    // The model tests add this connection. Removing it here, after their QSqlDatabase handles have
    // gone out of scope, lets the next test add it again without a duplicate-name warning.
    QSqlDatabase::removeDatabase(QStringLiteral("worklist-model"));
    QVERIFY(!leftover);
}

bool TestWorkList::startProgram(bool prepFolder)
{
    testsupport::FarmOptions options;
    options.prepFolder = prepFolder;
    // A new farm folder for each test, so the filter files and recorder scripts of one test never
    // reach another.
    m_farm = std::make_unique<testsupport::FarmFolder>(options);
    if (!m_farm->isValid()) {
        qWarning() << m_farm->error();
        return false;
    }
    {
        // A protocol whose name needs its quote doubled in a filter.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("worklist-setup"));
        db.setDatabaseName(m_farm->farmFile());
        QSqlQuery query(db);
        // Adds a two-level protocol whose name holds a single quote, written doubled in SQL. It
        // then enrolls the two Main rows with the highest Serial in it at level 1, so the quoted
        // protocol has rows for filterTexts and reportHandOff.
        const bool ok = db.open() &&
                        query.exec(QStringLiteral(
                            "INSERT INTO P_ProtocolDesign (ProName, PLevel, PDays, PAct) "
                            "VALUES ('Heat''s check', 1, 0, 'look'), ('Heat''s check', 2, 3, 'end')")) &&
                        query.exec(QStringLiteral(
                            "INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, StartCurActDate, "
                            "PLastAct, PNextAct, NextLvlDays, POutDate, POutResone) "
                            "SELECT 'Heat''s check', Serial, 1, '1405/09/01', '1405/09/01', 'look', "
                            "'end', '3', '', '' FROM Main ORDER BY Serial DESC LIMIT 2"));
        if (!ok)
            qWarning() << query.lastError().text();
        db.close();
        // The connection is closed before returning on failure too, so no open handle is left on
        // the farm file.
        if (!ok)
            return false;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("worklist-setup"));
    m_program = std::make_unique<Program>();
    // Building Program opens the farm. A data module that failed to open means no test here can
    // run.
    if (!m_program->dm()->isOpen())
        return false;
    m_program->showMainWindow();
    // The window must be exposed before any click; QTest mouse events on an unshown widget are
    // lost.
    if (!QTest::qWaitForWindowExposed(form()))
        return false;
    // Dialogs shown while the program started are forgotten, so each test counts only the boxes
    // its own steps raise.
    Dialogs::clearShown();
    return true;
}

// Wraps startProgram in QVERIFY2, so a failed start ends the calling test slot at once with one
// message.
#define START(...) QVERIFY2(startProgram(__VA_ARGS__), "the program did not start on the test farm")

void TestWorkList::clickTab(QTabBar* tabs, int index, Qt::KeyboardModifiers modifiers)
{
    // A failure here ends only clickTab. QTest still records it, so the calling test is reported
    // as failed.
    QVERIFY(index >= 0 && index < tabs->count());
    const QRect rect = tabs->tabRect(index);
    // A tab outside the strip's visible area would not get the click. This check catches a strip
    // too short for its tabs, such as the sixteen level tabs.
    QVERIFY2(tabs->rect().contains(rect.center()), "the tab is outside its strip");
    QTest::mouseClick(tabs, Qt::LeftButton, modifiers, rect.center());
}

int TestWorkList::tabOf(QTabBar* tabs, const QString& caption) const
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption)
            return i;
    return -1;
}

int TestWorkList::countRows(const QString& where) const
{
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM P_vWork") +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    if (!query.exec(sql) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QVariant TestWorkList::valueOf(int proId, const QString& field) const
{
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    query.prepare(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM P_vWork WHERE ProID = ?"));
    query.addBindValue(proId);
    return query.exec() && query.next() ? query.value(0) : QVariant();
}

void TestWorkList::writeFilter(const QString& name, const QByteArray& content)
{
    QFile file(folder() + QStringLiteral("PRep/") + name + QStringLiteral(".Pro"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList TestWorkList::errorBoxes() const
{
    QStringList texts;
    for (const Dialogs::Shown& shown : Dialogs::shown())
        if (shown.kind == Dialogs::Kind::Error)
            texts.append(shown.text);
    return texts;
}

// ---------------------------------------------------------------- layout

void TestWorkList::layout()
{
    START();
    // The window is laid out right to left, which fixes which edge holds the level strip and which
    // holds the side panel.
    QCOMPARE(form()->layoutDirection(), Qt::RightToLeft);
    QVERIFY(form()->isMaximized());
    // Filling the screen does not wait for a window manager to maximise the window.
    QCOMPARE(form()->frameGeometry().size(), form()->screen()->availableGeometry().size());
    // The wait box must already be gone once the window shows.
    QVERIFY(!m_program->tools()->waitBox());
    // A body number typed at once goes to the body box.
    QTRY_COMPARE(QApplication::focusWidget(), bodyBox());

    // Protocols along the top, levels on the left edge, saved filters along the bottom.
    const QRect gridBox(grid()->mapTo(form(), QPoint()), grid()->size());
    const QRect protocolBox(protocols()->mapTo(form(), QPoint()), protocols()->size());
    const QRect levelBox(levels()->mapTo(form(), QPoint()), levels()->size());
    const QRect filterBox(filters()->mapTo(form(), QPoint()), filters()->size());
    auto* panel = form()->findChild<QWidget*>(QStringLiteral("SidePanel"));
    const QRect panelBox(panel->mapTo(form(), QPoint()), panel->size());
    // Protocols above the grid, saved filters below it, levels on its left and the side panel on
    // its right. Right to left does not swap these, because mapTo gives plain geometry.
    QVERIFY(protocolBox.bottom() <= gridBox.top());
    QVERIFY(filterBox.top() >= gridBox.bottom());
    QVERIFY(levelBox.right() <= gridBox.left());
    QVERIFY(panelBox.left() >= gridBox.right());
    QCOMPARE(panel->width(), 174);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(255, 255, 242));

    // The level strip is "all" followed by levels 1 to 15, sixteen tabs in all. The F3 cases and
    // the empty level-15 list depend on that count.
    QStringList levelCaptions{kAll};
    for (int i = 1; i <= 15; ++i)
        levelCaptions.append(QString::number(i));
    QStringList shown;
    for (int i = 0; i < levels()->count(); ++i)
        shown.append(levels()->tabText(i));
    QCOMPARE(shown, levelCaptions);
    QStringList names;
    QSqlQuery query(m_program->dm()->OstreloPasturaCon());
    // The protocol tabs follow the order this query returns the distinct names in, after kAll.
    // That includes the quoted protocol startProgram added.
    QVERIFY(query.exec(QStringLiteral("Select DisTinct ProName From [P_ProtocolDesign]")));
    while (query.next())
        names.append(query.value(0).toString());
    shown.clear();
    for (int i = 0; i < protocols()->count(); ++i)
        shown.append(protocols()->tabText(i));
    QCOMPARE(shown, QStringList{kAll} + names);
    // With no files in PRep the bottom strip holds only the two fixed tabs.
    QCOMPARE(filters()->count(), 2);
    QCOMPARE(filters()->tabText(0), kAll);
    QCOMPARE(filters()->tabText(1), kNew);

    // The single blanks are captions of separator items, which are not real actions.
    const QStringList items{QStringLiteral("تعريف پروتكل"),
                            QStringLiteral("ورود دام به پروتكل"),
                            QStringLiteral("انتقال دام به مرحله بعد"),
                            QStringLiteral("خروج از پروتكل"),
                            QStringLiteral(" "),
                            QStringLiteral("گزارش"),
                            QStringLiteral(" "),
                            QStringLiteral("ليست پيشنهادي ورود")};
    // The window's own items first, each in its place; the daily list's entries follow them.
    QVERIFY(bar()->count() >= items.size());
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(bar()->caption(i), items.at(i));
    // Item 1 stays disabled until a protocol tab is clicked (see filterTexts). Item 4 is the first
    // blank separator.
    QVERIFY(!bar()->isItemEnabled(1));
    QVERIFY(!bar()->isItemEnabled(4));
    QCOMPARE(form()->findChild<QCheckBox*>(QStringLiteral("dxCheckbox2"))->text(),
             QStringLiteral("حالت عمليات جمعي"));
    QVERIFY(!form()->findChild<QCheckBox*>(QStringLiteral("dxCheckbox2"))->isChecked());
    QCOMPARE(form()->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("بدن"));
    QCOMPARE(form()->findChild<QCheckBox*>(QStringLiteral("dxCheckbox1"))->text(),
             QStringLiteral("نمايش فوري اطلاعات"));
    QVERIFY(form()->findChild<QCheckBox*>(QStringLiteral("dxCheckbox1"))->isChecked());
    QCOMPARE(form()->findChild<QPushButton*>(QStringLiteral("dxButton2"))->text(), QStringLiteral("خروج"));
    QVERIFY(!form()->findChild<QLabel*>(QStringLiteral("StaticText1"))->text().isEmpty());
    // Before any search the body box already shows the found colour.
    QCOMPARE(bodyColour(), kFound);

    // The grid: 28 titled columns with their widths, title alignment and colour groups.
    QAbstractItemModel* model = grid()->model();
    // The grid reads the same model that the window's list uses, so its row count must equal a
    // direct count of P_vWork.
    QCOMPARE(model->columnCount(), 28);
    QCOMPARE(model->rowCount(), countRows(QString()));
    const QList<worklist::Column>& columns = worklist::columns();
    for (int i = 0; i < 28; ++i) {
        QCOMPARE(model->headerData(i, Qt::Horizontal).toString(), columns.at(i).caption);
        QCOMPARE(grid()->columnWidth(i), columns.at(i).width);
        const auto alignment =
            model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Every title is centred except those of columns 5 and 8.
        QCOMPARE(bool(alignment & Qt::AlignHCenter), i != 5 && i != 8);
    }
    // Reads the background of row 0 in a column. The checks cover both ends of each colour group:
    // 0 and 10 share one colour, 1 is white, 11 has no background, and 12–17, 18–21 and 22–27 each
    // form a group.
    auto background = [&](int column) {
        return model->index(0, column).data(Qt::BackgroundRole).value<QColor>();
    };
    QCOMPARE(background(0), QColor(233, 255, 213));
    QCOMPARE(background(1), QColor(Qt::white));
    QCOMPARE(background(10), QColor(233, 255, 213));
    QVERIFY(!model->index(0, 11).data(Qt::BackgroundRole).isValid());
    QCOMPARE(background(12), QColor(255, 242, 242));
    QCOMPARE(background(17), QColor(255, 242, 242));
    QCOMPARE(background(18), QColor(232, 232, 255));
    QCOMPARE(background(21), QColor(232, 232, 255));
    QCOMPARE(background(22), QColor(239, 223, 255));
    QCOMPARE(background(27), QColor(239, 223, 255));
    // Cells show the view's values under the grid's order.
    const int proId = list()->data(list()->index(0, list()->fieldIndex(QStringLiteral("ProID")))).toInt();
    QCOMPARE(model->index(0, 2).data().toString(), valueOf(proId, QStringLiteral("Body")).toString());
    QCOMPARE(model->index(0, 27).data().toString(), valueOf(proId, QStringLiteral("Serial")).toString());

    // Setting this environment variable saves a picture of the window to the path it names;
    // otherwise nothing is written.
    const QString shot = qEnvironmentVariable("VETRILO_WORKLIST_SHOT");
    if (!shot.isEmpty())
        form()->grab().save(shot);
}

// ---------------------------------------------------------------- protocol and level filters

void TestWorkList::filterTexts_data()
{
    // One row per combination of the protocol and level strips. A "%1" in the filter stands for
    // the chosen protocol's caption as the tools quote it.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("level"); // 0 for "all"
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("backToAll");

    QTest::newRow("all, all") << int(AllProtocols) << 0 << QString() << false;
    QTest::newRow("protocol") << int(FirstProtocol) << 0 << QStringLiteral("ProName=%1") << false;
    // A level chosen alone yields a leading blank and "PcurLevel" in this case, while the combined
    // text uses " And PCurLevel=". The filter text is compared exactly, so both spellings are
    // kept.
    QTest::newRow("level") << int(AllProtocols) << 3 << QStringLiteral(" PcurLevel=3") << false;
    QTest::newRow("protocol and level")
        << int(FirstProtocol) << 3 << QStringLiteral("ProName=%1 And PCurLevel=3") << false;
    // The caption has a single quote, and the expected text has it doubled inside single quotes.
    QTest::newRow("quote in name") << int(QuotedProtocol) << 1
                                   << QStringLiteral("ProName='Heat''s check' And PCurLevel=1") << false;
    // Protocol 1 and level 3 are chosen, then both strips go back to tab 0, which must leave the
    // list unfiltered.
    QTest::newRow("back to all") << int(FirstProtocol) << 3 << QString() << true;
}

void TestWorkList::filterTexts()
{
    QFETCH(int, protocol);
    QFETCH(int, level);
    QFETCH(QString, filter);
    QFETCH(bool, backToAll);
    START();
    const int all = list()->rowCount();
    // The farm must hold more than ten enrolments, so every chosen filter can show strictly fewer
    // rows than the whole list.
    QVERIFY(all > 10);

    const int protocolTab = protocol == AllProtocols    ? 0
                            : protocol == FirstProtocol ? 1
                                                        : tabOf(protocols(), QStringLiteral("Heat's check"));
    if (protocolTab > 0)
        clickTab(protocols(), protocolTab);
    if (level > 0)
        clickTab(levels(), level);
    if (backToAll) {
        clickTab(protocols(), 0);
        clickTab(levels(), 0);
    }
    // The placeholder is filled after the clicks from the caption actually on the tab, quoted by
    // the program's own tools.
    if (filter.contains(QLatin1String("%1")))
        filter = filter.arg(m_program->tools()->quoted(protocols()->tabText(protocolTab)));

    const bool protocolChosen = protocolTab > 0 && !backToAll;
    const bool levelChosen = level > 0 && !backToAll;
    // filtered() is true exactly when a filter text is expected. The text itself is compared only
    // then, because an unfiltered list's text is not checked.
    QCOMPARE(list()->filtered(), !filter.isEmpty());
    if (!filter.isEmpty())
        QCOMPARE(list()->filterText(), filter);
    QCOMPARE(list()->rowCount(), filter.isEmpty() ? all : countRows(filter));
    QVERIFY(filter.isEmpty() || list()->rowCount() < all);
    // Choosing a protocol hides its column, since every row then holds the same name; choosing a
    // level hides the level column the same way. Back to all shows both again.
    QCOMPARE(grid()->isColumnHidden(worklist::kProNameColumn), protocolChosen);
    QCOMPARE(grid()->isColumnHidden(worklist::kPCurLevelColumn), levelChosen);
    QCOMPARE(bar()->isItemEnabled(1), protocolChosen);
    // The protocol and level strips never move the bottom strip away from "all".
    QCOMPARE(filters()->currentIndex(), 0);
    QVERIFY(errorBoxes().isEmpty());
}

void TestWorkList::tabsChangedInCodeRunNoHandler()
{
    START();
    const int all = list()->rowCount();
    // Indexes set in code, including "new" on the bottom strip: none of these runs a filter
    // handler.
    protocols()->setCurrentIndex(1);
    levels()->setCurrentIndex(2);
    filters()->setCurrentIndex(1);
    QVERIFY(!list()->filtered());
    QCOMPARE(list()->rowCount(), all);
    QVERIFY(!bar()->isItemEnabled(1));
    QVERIFY(Dialogs::shown().isEmpty()); // "new filter" would have asked for a name
    // A click on the tab that is already chosen changes nothing either.
    clickTab(levels(), 2);
    QVERIFY(!list()->filtered());
    // The handler runs now, and it reads the protocol strip's current index set in code above. The
    // filter therefore joins protocol 1 with level 3.
    clickTab(levels(), 3);
    QCOMPARE(list()->filterText(), QStringLiteral("ProName=") +
                                       m_program->tools()->quoted(protocols()->tabText(1)) +
                                       QStringLiteral(" And PCurLevel=3"));
}

// ---------------------------------------------------------------- keys

void TestWorkList::keys_data()
{
    QTest::addColumn<QString>("target"); // the control with the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    // How many filter files f0, f1, … to write before the keys. Tab counts on the bottom strip
    // rely on them.
    QTest::addColumn<int>("filterFiles");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<int>("tab");

    // F2 steps the protocol strip, F3 the level strip and F4 the bottom strip, from either the
    // grid or the body box.
    QTest::newRow("F2 next protocol") << "CRDBGrid1" << int(Qt::Key_F2) << 1 << 0 << "PrNamesTab" << 1;
    // A press count of -1 means as many presses as the strip has tabs, which wraps back round to
    // "all".
    QTest::newRow("F2 past last protocol") << "Edit1" << int(Qt::Key_F2) << -1 << 0 << "PrNamesTab" << 0;
    QTest::newRow("F3 next level") << "Edit1" << int(Qt::Key_F3) << 2 << 0 << "LevelTab" << 2;
    // Sixteen presses from "all" pass levels 1 to 15 and wrap to tab 0.
    QTest::newRow("F3 past 15") << "CRDBGrid1" << int(Qt::Key_F3) << 16 << 0 << "LevelTab" << 0;
    // With only "all" and "new", F4 skips "new" and wraps, so it stays on tab 0.
    QTest::newRow("F4 without files") << "CRDBGrid1" << int(Qt::Key_F4) << 1 << 0 << "ProgTab" << 0;
    // With two files the strip reads all, new, f0, f1. One F4 from "all" skips "new" and lands on
    // tab 2.
    QTest::newRow("F4 skips new") << "CRDBGrid1" << int(Qt::Key_F4) << 1 << 2 << "ProgTab" << 2;
    // Three presses go from 0 to 2, then 3, then wrap past the last file to 0.
    QTest::newRow("F4 past last file") << "Edit1" << int(Qt::Key_F4) << 3 << 2 << "ProgTab" << 0;
}

void TestWorkList::keys()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, filterFiles);
    QFETCH(QString, strip);
    QFETCH(int, tab);
    START();
    for (int i = 0; i < filterFiles; ++i)
        writeFilter(QStringLiteral("f%1").arg(i), "PCurLevel=" + QByteArray::number(i + 1) + "\r\n");
    // Files written after the program started show only once the strip is rebuilt.
    rebuildFilterStrip();
    auto* widget = form()->findChild<QWidget*>(target);
    auto* tabs = form()->findChild<QTabBar*>(strip);
    if (presses < 0)
        presses = tabs->count(); // all the way round
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(widget, Qt::Key(key));
    QCOMPARE(tabs->currentIndex(), tab);
    QString expected;
    // The expected filter for the tab reached. F2 gives the quoted protocol caption. F3 gives the
    // level form with the leading blank. F4 on a file tab gives the file's content with its CR LF
    // kept; "all" gives no filter.
    if (key == Qt::Key_F2 && tab > 0)
        expected = QStringLiteral("ProName=") + m_program->tools()->quoted(tabs->tabText(tab));
    else if (key == Qt::Key_F3 && tab > 0)
        expected = QStringLiteral(" PcurLevel=") + tabs->tabText(tab);
    else if (key == Qt::Key_F4 && tab >= 2)
        expected = QStringLiteral("PCurLevel=%1\r\n").arg(tab - 1);
    QCOMPARE(list()->filtered(), !expected.isEmpty());
    if (!expected.isEmpty())
        QCOMPARE(list()->filterText(), expected);
    QVERIFY(Dialogs::shown().isEmpty());
    // No key above may have asked to end the program, so the Escape step below is the only cause.
    QVERIFY(!appcontrol::endRequested());

    // Escape asks first (tests/tst_mainkeys); answered yes, the program ends.
    Dialogs::queueButton(Dialogs::Yes);
    QTest::keyClick(widget, Qt::Key_Escape);
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(appcontrol::endRequested());
}

// ---------------------------------------------------------------- body search and details

void TestWorkList::bodySearch_data()
{
    // The typed number, or a marker for a cow taken from the list.
    QTest::addColumn<QString>("typed");  // "<listed>" for a listed cow's body without its zeros
    QTest::addColumn<bool>("filterOut"); // choose a protocol the cow is not in
    QTest::addColumn<bool>("details");
    QTest::addColumn<char16_t>("zero"); // the digit zero of the keyboard that types the number

    // Rows differ in which digits the keyboard sends, whether the cow is hidden by a protocol
    // filter, and whether the details view is on.
    QTest::newRow("listed cow, details") << "<listed>" << false << true << u'0';
    QTest::newRow("listed cow, no details") << "<listed>" << false << false << u'0';
    // The typed characters start from this zero, so Persian or Arabic-Indic digits reach the box
    // while the key codes stay Latin.
    QTest::newRow("listed cow, Persian digits") << "<listed>" << false << true << u'\u06F0';
    QTest::newRow("listed cow, Arabic-Indic digits") << "<listed>" << false << true << u'\u0660';
    QTest::newRow("filtered out") << "<listed>" << true << true << u'0';
    // "12" is expected back as "00012": numbers shorter than five digits are padded with zeros on
    // the left.
    QTest::newRow("short number padded") << "12" << false << true << u'0';
    QTest::newRow("short Persian number padded") << "12" << false << true << u'\u06F0';
    QTest::newRow("long number kept") << "123456" << false << true << u'0';
    // An empty box is treated as a zero-length number and padded to "00000".
    QTest::newRow("empty box") << "" << false << true << u'0';
}

void TestWorkList::bodySearch()
{
    QFETCH(QString, typed);
    QFETCH(bool, filterOut);
    QFETCH(bool, details);
    QFETCH(char16_t, zero);
    START();
    // A cow of the list's last enrolment: its row lies beyond what the grid has shown.
    const int bodyColumn = list()->fieldIndex(QStringLiteral("Body"));
    // The cow on the list's last row, which the grid has not scrolled to, so finding it needs more
    // than the rows already shown.
    const QString listed = list()->data(list()->index(list()->rowCount() - 1, bodyColumn)).toString();
    QCOMPARE(listed.size(), 5);
    const bool listedCow = typed == QLatin1String("<listed>");
    // The number the box must show after Return: the listed body itself, a typed number of five or
    // more digits as is, or a shorter one padded. "12" becomes "00012" and "" becomes "00000".
    const QString expected = typed == QLatin1String("<listed>") ? listed
                             : typed.size() >= 5                ? typed
                                                                : QString(5 - typed.size(), u'0') + typed;
    // The listed body is typed without its leading zeros, so the program has to pad it back to
    // find the cow.
    if (typed == QLatin1String("<listed>")) {
        typed = listed;
        while (typed.startsWith(u'0'))
            typed.remove(0, 1);
    }
    if (filterOut) {
        // Walks the protocol tabs from 1 until one has no row for this body, then clicks it so the
        // cow is filtered out of the list.
        int other = 1;
        while (countRows(QStringLiteral("ProName=%1 And Body='%2'")
                             .arg(m_program->tools()->quoted(protocols()->tabText(other)), listed)) > 0)
            ++other;
        clickTab(protocols(), other);
    }
    // The row holding the expected body in the current, possibly filtered, list, or -1. Rows are
    // read in list order, so this is the first match.
    int expectedRow = -1;
    for (int row = 0; row < list()->rowCount() && expectedRow < 0; ++row)
        if (list()->data(list()->index(row, bodyColumn)).toString() == expected)
            expectedRow = row;
    if (listedCow)
        QCOMPARE(expectedRow >= 0, !filterOut);
    form()->findChild<QCheckBox*>(QStringLiteral("dxCheckbox1"))->setChecked(details);
    // The grid starts on row 0, so a found cow shows as a move. A cow not found leaves the grid
    // where it was.
    grid()->setCurrentIndex(grid()->model()->index(0, 2));

    bodyBox()->setFocus();
    bodyBox()->clear();
    // Each digit is sent with the Latin key code and a text built from the chosen zero. With the
    // Persian zero, '2' reaches the box as the Persian two.
    for (const QChar c : std::as_const(typed)) {
        const int digit = c.unicode() - u'0';
        QTest::sendKeyEvent(QTest::Click, bodyBox(), Qt::Key(Qt::Key_0 + digit), QString(QChar(zero + digit)),
                            Qt::NoModifier);
    }
    QTest::keyClick(bodyBox(), Qt::Key_Return);

    // Whatever digits were typed, the box ends showing the padded Latin number, all of it selected
    // so the next number replaces it.
    QCOMPARE(bodyBox()->text(), expected);
    QCOMPARE(bodyBox()->selectedText(), expected);
    QCOMPARE(bodyColour(), expectedRow >= 0 ? kFound : kNotFound);
    // A missing cow leaves the current row at 0, where the test put it.
    QCOMPARE(form()->currentRow(), expectedRow >= 0 ? expectedRow : 0);
    QCOMPARE(grid()->currentIndex().row(), form()->currentRow());
    QCOMPARE(grid()->model()->index(form()->currentRow(), 2).data().toString() == expected, expectedRow >= 0);
    const bool shown = expectedRow >= 0 && details;
    // The details board lists one line per grid column, 28, and is filled only when a cow was
    // found and instant details is on.
    QCOMPARE(m_program->board()->lines().size(), shown ? 28 : 0);
    if (shown)
        QCOMPARE(m_program->board()->lines().at(2), QStringLiteral("بدن") + u'=' + expected);
    // The details show beside the list; the next number typed still goes to the body box.
    QCOMPARE(m_program->board()->isVisible(), shown);
    QTRY_COMPARE(QApplication::focusWidget(), bodyBox());
    QCOMPARE(bodyBox()->selectedText(), expected);
}

void TestWorkList::detailsListAllColumns_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::newRow("row of a filtered list") << false;
    QTest::newRow("empty list") << true;
}

void TestWorkList::detailsListAllColumns()
{
    QFETCH(bool, emptyList);
    START();
    clickTab(protocols(), 1);
    // Protocol 1 has no enrolment at level 15, which gives the empty list. Level 1 gives rows.
    clickTab(levels(), emptyList ? 15 : 1);
    QCOMPARE(list()->rowCount() == 0, emptyList);
    const int row = emptyList ? -1 : list()->rowCount() - 1;
    if (!emptyList) {
        const QModelIndex cell = grid()->model()->index(row, 4);
        // A single click first makes the cell current, then the double click opens the details for
        // that row.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(cell).center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(cell).center());
        QCOMPARE(form()->currentRow(), row);
    } else {
        // An empty list has no cell to click, so the double-click handler is called directly.
        form()->CRDBGrid1DblClick();
    }
    QCOMPARE(m_program->board()->windowTitle(), kDetailsTitle);
    const QStringList lines = m_program->board()->lines();
    QCOMPARE(lines.size(), 28);
    const int proId =
        emptyList ? -1
                  : list()->data(list()->index(row, list()->fieldIndex(QStringLiteral("ProID")))).toInt();
    // Every column is listed, hidden or not, as its caption, '=', and the value the view holds for
    // this row's key. An empty list gives empty values.
    for (int i = 0; i < 28; ++i) {
        const worklist::Column& column = worklist::columns().at(i);
        const QString value = emptyList ? QString() : valueOf(proId, column.field).toString();
        QCOMPARE(lines.at(i), column.caption + u'=' + value);
    }
    if (!emptyList)
        QCOMPARE(lines.at(0),
                 worklist::columns().at(0).caption + u'=' + protocols()->tabText(1)); // hidden, still listed
}

// ---------------------------------------------------------------- saved filters

void TestWorkList::missingFilterFolderReportedAtEveryChange()
{
    // Without a PRep folder, every protocol or level click that rebuilds the bottom strip shows
    // the missing-folder box: two clicks, two boxes.
    START(false);
    const QString message = kNoFolder + QDir::toNativeSeparators(folder() + QStringLiteral("PRep/"));
    clickTab(protocols(), 1);
    clickTab(levels(), 2);
    QCOMPARE(Dialogs::shownTexts(), (QStringList{message, message}));
    // The strip keeps only its two fixed tabs.
    QCOMPARE(filters()->count(), 2);
}

void TestWorkList::filterFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // The file's bytes and the filter text expected from them. An empty expected text means no
    // filter is applied.
    QTest::addColumn<QString>("expected"); // the filter text; %1 stands for today in quotes

    // The :SDATE placeholder is matched in any letter case and replaced by today's date in quotes.
    QTest::newRow("placeholder in mixed case") << QByteArray("PInDate<=:sDaTe\r\n") << "PInDate<=%1\r\n";
    QTest::newRow("two placeholders") << QByteArray("PInDate<=:SDATE And\r\nStartCurActDate<=:sdate\r\n")
                                      << "PInDate<=%1 And\r\nStartCurActDate<=%1\r\n";
    // A thousand blanks after the placeholder, then a clause that must not survive.
    const QByteArray tail = QByteArray(1000, ' ') + " And 1=0\r\n";
    // Only the first 1000 characters after a placeholder are kept. The " And 1=0" clause and the
    // line end fall off, so no CR LF is added back.
    QTest::newRow("cut after the placeholder")
        << QByteArray("PInDate<=:SDATE" + tail) << "PInDate<=%1" + QString(1000, u' ');
    // A file without a final line end gets CR LF added.
    QTest::newRow("no line end") << QByteArray("POutDate<>''") << "POutDate<>''\r\n";
    // An empty file applies no filter and leaves every row.
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestWorkList::filterFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    START();
    const int all = list()->rowCount();
    writeFilter(QStringLiteral("Due"), content);
    // A file named like the fixed "all" tab is a separate tab on the strip and filters like any
    // other file.
    writeFilter(kAll, "PCurLevel=1\r\n"); // a file may be named like the fixed tabs
    rebuildFilterStrip();
    // Two fixed tabs plus the two files. Their order on the strip is not assumed, so the file tab
    // is found by caption.
    QCOMPARE(filters()->count(), 4);
    const int tab = tabOf(filters(), QStringLiteral("Due"));
    clickTab(filters(), tab);

    const QString today = m_program->tools()->quoted(m_program->tools()->FarsiToday());
    if (expected.contains(QLatin1String("%1")))
        expected = expected.arg(today);
    QVERIFY(errorBoxes().isEmpty());
    QCOMPARE(list()->filtered(), !expected.isEmpty());
    if (expected.isEmpty()) {
        QCOMPARE(list()->rowCount(), all);
    } else {
        QCOMPARE(list()->filterText(), expected);
        // The row count is checked against the filter text sent as a direct WHERE, and at least
        // one row must pass.
        QCOMPARE(list()->rowCount(), countRows(expected));
        QVERIFY(list()->rowCount() > 0);
    }
    QCOMPARE(filters()->currentIndex(), tab);

    // The second tab captioned "all" is a filter like any other.
    clickTab(filters(), tabOf(filters(), QStringLiteral("Due")) == 2 ? 3 : 2);
    QCOMPARE(list()->filterText(), QStringLiteral("PCurLevel=1\r\n"));
    QCOMPARE(list()->rowCount(), countRows(QStringLiteral("PCurLevel=1")));
}

void TestWorkList::filterFileStripsBackToAll()
{
    START();
    // Written before the protocol click below, which rebuilds the strip, so the file appears as
    // tab 2.
    writeFilter(QStringLiteral("Closed"), "POutDate<>''\r\n");
    clickTab(protocols(), 1);
    clickTab(levels(), 2);
    clickTab(filters(), 2);
    // A file filter sets the protocol and level strips back to "all" in code, so their handlers
    // don't replace the file's filter.
    QCOMPARE(protocols()->currentIndex(), 0);
    QCOMPARE(levels()->currentIndex(), 0);
    QCOMPARE(list()->filterText(), QStringLiteral("POutDate<>''\r\n"));
    QCOMPARE(list()->rowCount(), countRows(QStringLiteral("POutDate<>''")));
    // Their filter step did not run: columns and the entry item stay as the protocol left them.
    QVERIFY(grid()->isColumnHidden(worklist::kProNameColumn));
    QVERIFY(grid()->isColumnHidden(worklist::kPCurLevelColumn));
    QVERIFY(bar()->isItemEnabled(1));
    // The strip holds only "all", "new" and "Closed".
    QCOMPARE(filters()->count(), 3);
}

void TestWorkList::filterFileProblems_data()
{
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QByteArray>("content");
    // The file is removed after the level click built the strip, so its tab still exists when
    // clicked.
    QTest::newRow("file gone since the strip was built") << true << QByteArray("PCurLevel=2\r\n");
    // Text that reaches the database engine and is refused there.
    QTest::newRow("text the engine refuses") << false << QByteArray("PCurLevel = = 2 Or\r\n");
}

void TestWorkList::filterFileProblems()
{
    QFETCH(bool, removeFile);
    QFETCH(QByteArray, content);
    START();
    const int all = list()->rowCount();
    writeFilter(QStringLiteral("Broken"), content);
    // A level filter first, so the test can see whether a failed file keeps it or drops it.
    clickTab(levels(), 1);
    const QString levelFilter = list()->filterText();
    QVERIFY(list()->filtered());
    if (removeFile)
        QVERIFY(QFile::remove(folder() + QStringLiteral("PRep/Broken.Pro")));
    clickTab(filters(), 2);

    // Exactly one error box in either case.
    const QStringList errors = errorBoxes();
    QCOMPARE(errors.size(), 1);
    // An unreadable file leaves its tab chosen; a refused text leaves the whole list, and "all".
    QCOMPARE(filters()->currentIndex(), removeFile ? 2 : 0);
    QVERIFY(!appcontrol::endRequested());
    if (removeFile) {
        // The list keeps the filter it had.
        QVERIFY(
            errors.first().contains(QDir::toNativeSeparators(folder() + QStringLiteral("PRep/Broken.Pro"))));
        QCOMPARE(list()->filterText(), levelFilter);
        QVERIFY(list()->filtered());
        QCOMPARE(levels()->currentIndex(), 1);
    } else {
        // The engine's own words, and the whole list, still usable.
        QVERIFY(errors.first().startsWith(kRunError));
        // The engine's own message follows the program's prefix.
        QVERIFY(errors.first().contains(QStringLiteral("syntax error")));
        QVERIFY(!list()->filtered());
        QCOMPARE(list()->rowCount(), all);
        // After the refusal the strips still work: protocol 1 filters as usual.
        clickTab(protocols(), 1);
        QCOMPARE(list()->rowCount(),
                 countRows(QStringLiteral("ProName=") + m_program->tools()->quoted(protocols()->tabText(1))));
    }
}

void TestWorkList::allTabOfBottomStrip()
{
    START();
    const int all = list()->rowCount();
    writeFilter(QStringLiteral("One"), "PCurLevel=1\r\n");
    clickTab(protocols(), 1); // rebuilds the strip, which now holds the file
    writeFilter(QStringLiteral("Two"), "PCurLevel=2\r\n");
    QCOMPARE(filters()->count(), 3); // files show at the next rebuild only
    clickTab(filters(), 2);
    // Kept to show that the click on "new" does not touch the list.
    const QString fileFilter = list()->filterText();
    clickTab(filters(), 1); // "new" without an editor leaves the filter alone, and its tab shown
    QCOMPARE(Dialogs::shownTexts(), QStringList{kNoEditor});
    // The status bar says which program was looked for where.
    QVERIFY2(form()->statusBar()->currentMessage().contains(
                 QDir::toNativeSeparators(QDir(folder()).absoluteFilePath(QStringLiteral("Plugin/Npp.exe")))),
             qPrintable(form()->statusBar()->currentMessage()));
    QCOMPARE(list()->filterText(), fileFilter);
    QCOMPARE(filters()->currentIndex(), 2);

    // The click on "all" rebuilds the strip, which now also holds "Two": four tabs.
    clickTab(filters(), 0);
    QVERIFY(!list()->filtered());
    QCOMPARE(list()->rowCount(), all);
    QCOMPARE(filters()->currentIndex(), 0);
    QCOMPARE(filters()->count(), 4);
}

void TestWorkList::wheelLeavesTabs()
{
    START();
    writeFilter(QStringLiteral("One"), "PCurLevel=1\r\n");
    rebuildFilterStrip();
    // A wheel turn over each strip, in both directions. The window keeps the wheel from switching
    // tabs, which would otherwise run the filter handlers or the "new" questions.
    for (QTabBar* tabs : {protocols(), levels(), filters()}) {
        const int before = tabs->currentIndex();
        for (const int delta : {-120, 120, -120}) {
            const QPoint at = tabs->tabRect(0).center();
            QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(tabs, &wheel);
        }
        QCOMPARE(tabs->currentIndex(), before);
    }
    QVERIFY(!list()->filtered());
    QVERIFY(Dialogs::shown().isEmpty()); // "new" did not start its questions
}

void TestWorkList::filterNameRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // The prefix shared by the reasons about forbidden characters; the box adds the characters
    // after it.
    const QString characters = QStringLiteral("نام فيلتر نبايد اين نويسه ها را داشته باشد : ");
    QTest::newRow("climbs out of the folder") << "../../x" << characters;
    QTest::newRow("back slash") << "a\\b" << characters;
    QTest::newRow("double quote") << "a\"b" << characters;
    QTest::newRow("colon") << "c:x" << characters;
    QTest::newRow("star and question mark") << "a*?" << characters;
    // A tab caption ends at the first dot of its file name (see captionOfFileName), so a dot in
    // the name is refused.
    QTest::newRow("dot cuts the tab caption") << "a.b" << characters;
    QTest::newRow("control character") << QStringLiteral("a\tb") << QStringLiteral("نام فيلتر نويسه كنترلي دارد");
    QTest::newRow("trailing blank") << "Heifers " << QStringLiteral("نام فيلتر نبايد با فاصله تمام شود");
    // Windows device names are refused whatever the platform the test runs on, with the name
    // repeated in the message.
    QTest::newRow("device name") << "con" << QStringLiteral("اين نام در ويندوز نام يك دستگاه است : con");
    QTest::newRow("numbered device name") << "LPT3" << QStringLiteral("اين نام در ويندوز نام يك دستگاه است : LPT3");
}

void TestWorkList::filterNameRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    START();
    // A recording editor is installed, so an accepted name ends with the editor started on the new
    // file.
    const QString args = folder() + QStringLiteral("editor-args.txt");
    QVERIFY(writeRecorder(folder() + QStringLiteral("Plugin/Npp.exe"), args));
    // Refused, asked again, and a good name is taken.
    Dialogs::queueText(name);
    Dialogs::queueText(QStringLiteral("گاوهاي تازه زا"));
    clickTab(filters(), 1);

    const QList<Dialogs::Shown> shown = Dialogs::shown();
    // Three dialogs in order: the name question, the Information box with the reason, and the
    // question again.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1).kind, Dialogs::Kind::Information);
    QVERIFY2(shown.at(1).text.startsWith(reason), qPrintable(shown.at(1).text));
    QCOMPARE(shown.at(2).kind, Dialogs::Kind::Input);
    QTRY_VERIFY(QFile::exists(args));
    // The editor's last argument is the accepted name's file under PRep/.
    QCOMPARE(readUtf8Lines(args).constLast(), folder() + QStringLiteral("PRep/گاوهاي تازه زا.Pro"));
}

void TestWorkList::closingTheWindowEnds()
{
    START();
    // The window manager's close box or Alt+F4 goes the exit button's way.
    QVERIFY(form()->close());
    QVERIFY(appcontrol::endRequested());
}

void TestWorkList::demoFiltersApply()
{
    START();
    // The demo's saved filters, staged in the code page the tool reads.
    const QDir demo(QStringLiteral(VETRILO_SQL_DIR) + QStringLiteral("/demo/PRep"));
    const QStringList files = demo.entryList({QStringLiteral("*.Pro")}, QDir::Files);
    QCOMPARE(files.size(), 2);
    for (const QString& file : files) {
        QFile source(demo.filePath(file));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The UTF-8 sources are rewritten through textfile::writeLines, so they reach PRep in the
        // encoding the program reads.
        QVERIFY(textfile::writeLines(folder() + QStringLiteral("PRep/") + file,
                                     textfile::splitLines(QString::fromUtf8(source.readAll()))));
    }
    rebuildFilterStrip();
    QCOMPARE(filters()->count(), 4);
    const int all = list()->rowCount();
    // Tabs 2 and 3 are the two demo files. Each must run without an error box and show some, but
    // not all, enrolments.
    for (int tab = 2; tab < 4; ++tab) {
        clickTab(filters(), tab);
        QVERIFY2(errorBoxes().isEmpty(), qPrintable(errorBoxes().join(u'\n')));
        QVERIFY(list()->filtered());
        QVERIFY(list()->rowCount() > 0 && list()->rowCount() < all);
    }
}

// ---------------------------------------------------------------- editor

void TestWorkList::newFilterStartsEditor_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<bool>("answered");
    // False starts the program without a PRep folder, which choosing a name must then create.
    QTest::addColumn<bool>("prepFolder");
    QTest::newRow("editor missing") << false << true << true;
    QTest::newRow("name given") << true << true << true;
    QTest::newRow("name given, folder created") << true << true << false;
    QTest::newRow("cancelled") << true << false << true;
}

void TestWorkList::newFilterStartsEditor()
{
    QFETCH(bool, editor);
    QFETCH(bool, answered);
    QFETCH(bool, prepFolder);
    START(prepFolder);
    const QString args = folder() + QStringLiteral("editor-args.txt");
    if (editor)
        QVERIFY(writeRecorder(folder() + QStringLiteral("Plugin/Npp.exe"), args));
    // A level filter in force before "new", to show whether "new" drops it or keeps it.
    clickTab(levels(), 1);
    const QString levelFilter = list()->filterText();
    // The level click may have shown nothing, but the count starts clean here so the name question
    // is the first dialog.
    Dialogs::clearShown();
    if (answered)
        Dialogs::queueText(QStringLiteral("Heifers"));
    else
        Dialogs::queueCancel();

    clickTab(filters(), 1);

    // The strip shows the filter in force: the editor started on "new", else "all" as before.
    QCOMPARE(filters()->currentIndex(), editor && answered ? 1 : 0);
    if (!editor) {
        QCOMPARE(Dialogs::shownTexts(), QStringList{kNoEditor});
        QVERIFY(list()->filtered());
        QCOMPARE(list()->filterText(), levelFilter);
        // The queued name was never asked for, since the missing editor ends "new" before the
        // question.
        Dialogs::clearQueue();
        return;
    }
    // The name question is always the first dialog once an editor exists.
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Input);
    QCOMPARE(Dialogs::shown().first().text, kAskFilterName);
    if (!answered) {
        QVERIFY(!list()->filtered());
        // A short wait gives a wrongly started editor time to write its file before the check.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(args));
        return;
    }
    // Starting the editor on "new" leaves the level filter in force.
    QVERIFY(list()->filtered()); // untouched
    QTRY_VERIFY(QFile::exists(args));
    // Five fixed switches and then the new file's full path, one argument per recorded line.
    QCOMPARE(readUtf8Lines(args),
             (QStringList{QStringLiteral("-multiInst"), QStringLiteral("-noPlugin"),
                          QStringLiteral("-nosession"), QStringLiteral("-lsql"), QStringLiteral("-notabbar"),
                          folder() + QStringLiteral("PRep/Heifers.Pro")}));
    // The PRep folder exists afterwards, including the case where the farm was made without it.
    QVERIFY(QFileInfo(folder() + QStringLiteral("PRep")).isDir());
    QVERIFY(!QFile::exists(folder() + QStringLiteral("PRep/Heifers.Pro"))); // the editor writes it

    // "All" from here shows every enrolment; the level strip keeps its choice and its column.
    clickTab(filters(), 0);
    QVERIFY(!list()->filtered());
    QCOMPARE(levels()->currentIndex(), 1);
    QVERIFY(grid()->isColumnHidden(worklist::kPCurLevelColumn));
}

void TestWorkList::ctrlClickOpensFile_data()
{
    // Which bottom tab is clicked, with which modifiers, and whether the editor should open a
    // file.
    QTest::addColumn<int>("tab");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("opened");
    QTest::newRow("ctrl on a filter") << 2 << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("plain click") << 2 << Qt::KeyboardModifiers() << false;
    QTest::newRow("ctrl on new") << 1 << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

void TestWorkList::ctrlClickOpensFile()
{
    QFETCH(int, tab);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, opened);
    START();
    const QString args = folder() + QStringLiteral("editor-args.txt");
    QVERIFY(writeRecorder(folder() + QStringLiteral("Plugin/Npp.exe"), args));
    // One file, so after the rebuild tab 2 is "Open".
    writeFilter(QStringLiteral("Open"), "POutDate=''\r\n");
    rebuildFilterStrip();
    if (tab == 1)
        Dialogs::queueCancel(); // the click on "new" itself asks for a name
    clickTab(filters(), tab, modifiers);

    // A click on a file tab applies its filter, with or without Ctrl.
    if (tab == 2)
        QCOMPARE(list()->filterText(), QStringLiteral("POutDate=''\r\n")); // applied before the file opens
    if (opened) {
        QTRY_VERIFY(QFile::exists(args));
        QCOMPARE(readUtf8Lines(args).last(), folder() + QStringLiteral("PRep/Open.Pro"));
        // Six recorded lines: the five fixed switches and the file's path.
        QCOMPARE(readUtf8Lines(args).size(), 6);
    } else {
        // Waits for a script that must not start, then checks it left no output.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(args));
    }
    Dialogs::clearQueue();
}

// ---------------------------------------------------------------- report hand-off

void TestWorkList::reportHandOff_data()
{
    QTest::addColumn<QString>("state"); // "none", "protocol", "file", "missing"
    QTest::newRow("generator missing") << "missing";
    QTest::newRow("unfiltered") << "none";
    QTest::newRow("protocol and level") << "protocol";
    QTest::newRow("file filter") << "file";
}

void TestWorkList::reportHandOff()
{
    QFETCH(QString, state);
    START();
    const QString started = folder() + QStringLiteral("report-started.txt");
    // The report generator is looked for in the farm root. Installing the recorder there lets the
    // hand-off go ahead; the "missing" case leaves it out.
    if (state != QLatin1String("missing"))
        QVERIFY(writeRecorder(folder() + QStringLiteral("VexaSystem.exe"), started));
    QString where;
    if (state == QLatin1String("protocol")) {
        // The quoted protocol and level 1 hide both the protocol and level columns.
        clickTab(protocols(), tabOf(protocols(), QStringLiteral("Heat's check")));
        clickTab(levels(), 1);
        where = QStringLiteral("Where ProName='Heat''s check' And PCurLevel=1");
    } else if (state == QLatin1String("file")) {
        // The filter holds the placeholder and two CR LF lines. Only the protocol column is
        // hidden, by the protocol click.
        writeFilter(QStringLiteral("Due"), "NextLvlDate<=:SDATE\r\nAnd POutDate=''\r\n");
        clickTab(protocols(), 1); // hides the protocol column, and the file filter keeps it hidden
        clickTab(filters(), 2);
        where = QStringLiteral("Where NextLvlDate<='") + m_program->tools()->FarsiToday() +
                QStringLiteral("'\r\nAnd POutDate=''\r\n");
    }
    Dialogs::clearShown();
    // The side bar's report item writes the report definition and name files into the farm root,
    // then starts the generator.
    bar()->click(TMainForm::Report);

    const QString definition = folder() + QStringLiteral("Protocol.JSC");
    const QString name = folder() + QStringLiteral("PassedReportName.txt");
    if (state == QLatin1String("missing")) {
        QCOMPARE(Dialogs::shownTexts(), QStringList{kNoReportGenerator});
        // The status bar names the generator's full native path.
        QVERIFY2(form()->statusBar()->currentMessage().contains(
                     QDir::toNativeSeparators(QDir(folder()).absoluteFilePath(QStringLiteral("VexaSystem.exe")))),
                 qPrintable(form()->statusBar()->currentMessage()));
        QVERIFY(!QFile::exists(definition));
        QVERIFY(!QFile::exists(name));
        return;
    }
    QVERIFY(Dialogs::shown().isEmpty());
    QStringList expected;
    QStringList fields;
    // Hidden columns are left out of the definition. None, the first, or the first two are
    // skipped, matching the columns hidden in each state.
    const int first = state == QLatin1String("none") ? 0 : state == QLatin1String("file") ? 1 : 2;
    for (int i = first; i < 28; ++i) {
        // One '~' line per shown column caption, then the Select lines.
        expected.append(u'~' + worklist::columns().at(i).caption);
        fields.append(worklist::columns().at(i).field);
    }
    expected.append(QStringLiteral("Select "));
    for (int i = 0; i < fields.size(); ++i)
        expected.append(i + 1 < fields.size() ? fields.at(i) + QStringLiteral(" ,") : fields.at(i));
    expected.append(QStringLiteral("From P_VWork "));
    // The Where line is "Where " followed by the list's filter text. A file filter keeps its CR LF
    // and has today's date in place of :SDATE.
    if (!where.isEmpty())
        expected.append(where);
    // Decoded text is compared first so a failure shows readable lines; the raw bytes are compared
    // after, to catch encoding and line ends.
    QCOMPARE(textfile::decode(fileBytes(definition)), textfile::decode(crlfBytes(expected)));
    QCOMPARE(fileBytes(definition), crlfBytes(expected));
    // The name file holds only the definition's file name and a CR LF.
    QCOMPARE(fileBytes(name), QByteArray("Protocol.JSC\r\n"));
    QTRY_VERIFY(QFile::exists(started));
    QVERIFY(readUtf8Lines(started).isEmpty()); // started without arguments
}

void TestWorkList::reportHandOffWriteFails_data()
{
    QTest::addColumn<QString>("folderInPlace"); // the file whose place a folder takes; empty: none
    QTest::addColumn<QString>("failing");       // the file the box names
    QTest::addColumn<QString>("reason");
    QTest::newRow("definition") << "Protocol.JSC" << "Protocol.JSC" << "directory";
    QTest::newRow("report name") << "PassedReportName.txt" << "PassedReportName.txt" << "directory";
    QTest::newRow("disk full") << "" << "Protocol.JSC" << "File too large";
}

void TestWorkList::reportHandOffWriteFails()
{
    QFETCH(QString, folderInPlace);
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    START();
    QVERIFY(writeRecorder(folder() + QStringLiteral("VexaSystem.exe"), folder() + QStringLiteral("started.txt")));
    // A folder where the file should be makes opening that file for writing fail.
    if (!folderInPlace.isEmpty())
        QVERIFY(QDir(folder()).mkdir(folderInPlace));
    // The recorded list of opened paths is cleared so the check below sees only what the report
    // click starts.
    platform::clearOpenedPaths();
    {
        // Without a folder in place, a 64-byte size limit makes the definition write fail as a
        // full disk would. Otherwise a 1 MiB limit allows the writes, so only the folder causes
        // the failure. The limit lasts only for this block.
        testsupport::FileSizeLimit limit(folderInPlace.isEmpty() ? 64 : 1 << 20);
        QVERIFY(limit.isSet());
        bar()->click(TMainForm::Report);
    }

    QCOMPARE(Dialogs::shown().size(), 1);
    const Dialogs::Shown box = Dialogs::shown().first();
    QCOMPARE(box.kind, Dialogs::Kind::Error);
    // The box starts with the program's write-error text for the failing file, then a carriage
    // return, and ends with the system's reason.
    const QString head = TTools::writeErrorMessage(folder() + failing);
    QVERIFY2(box.text.startsWith(head + u'\r') && box.text.endsWith(reason, Qt::CaseInsensitive),
             qPrintable(box.text));
    // The generator would read a stale or missing definition: it is not started.
    QVERIFY(platform::openedPaths().isEmpty());
    // The folder, when placed, is still there. Under the size limit no partly written definition
    // is left behind.
    QVERIFY(QFileInfo(folder() + failing).isDir() == !folderInPlace.isEmpty());
    if (folderInPlace.isEmpty())
        QVERIFY(!QFile::exists(folder() + failing));
}

// ---------------------------------------------------------------- protocol window

void TestWorkList::protocolWindowBack_data()
{
    QTest::addColumn<bool>("removeChosen");
    QTest::newRow("chosen protocol still there") << false;
    QTest::newRow("chosen protocol gone") << true;
}

void TestWorkList::protocolWindowBack()
{
    QFETCH(bool, removeChosen);
    START();
    const int all = list()->rowCount();
    // Tab 2, chosen so that removing it from the definition window's own strip can stand for the
    // protocol being deleted.
    clickTab(protocols(), 2);
    const QString chosen = protocols()->tabText(2);
    const QString filter = list()->filterText();
    // Runs when the protocol definition window comes up modal. It may remove the chosen protocol's
    // tab there, then calls that window's dxButton2Click handler, which ends the modal window.
    testsupport::onModal<TProDefineForm>([&](TProDefineForm* window) {
        auto* tabs = window->findChild<QTabBar*>(QStringLiteral("PrNamesTab"));
        if (removeChosen)
            tabs->removeTab(2);
        window->dxButton2Click();
    });
    bar()->click(TMainForm::DefineProtocol);
    // No modal window is left once the side-bar click returns.
    QVERIFY(!QApplication::activeModalWidget());
    if (!removeChosen) {
        // The same protocol, found again by caption, stays chosen and its filter stays in force.
        QCOMPARE(protocols()->tabText(protocols()->currentIndex()), chosen);
        QCOMPARE(list()->filterText(), filter);
        QVERIFY(list()->filtered());
    } else {
        // When the chosen caption is gone, the strip falls back to "all": no filter, the whole
        // list, and the entry item disabled again.
        QCOMPARE(tabOf(protocols(), chosen), -1);
        QCOMPARE(protocols()->currentIndex(), 0);
        QVERIFY(!list()->filtered());
        QCOMPARE(list()->rowCount(), all);
        QVERIFY(!bar()->isItemEnabled(1));
    }
}

// ---------------------------------------------------------------- filter-file rules

void TestWorkList::placeholder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The quoted date passed in as the replacement; the rows don't depend on its value.
    const QString d = QStringLiteral("'1405/09/20'");
    QTest::newRow("none") << "PCurLevel=1"
                          << "PCurLevel=1";
    QTest::newRow("upper") << "A<=:SDATE"
                           << "A<=" + d;
    QTest::newRow("mixed") << "A<=:sDate And B"
                           << "A<=" + d + " And B";
    QTest::newRow("two") << ":SDATE,:sdate" << d + u',' + d;
    QTest::newRow("at the end") << "x:SDATE"
                                << "x" + d;
    // Only the full word is a placeholder, so ":SDAT" is left as it is.
    QTest::newRow("colon kept before other word") << ":SDAT"
                                                  << ":SDAT";
    // 1005 characters after the placeholder are cut to 1000.
    QTest::newRow("cut after 1000") << ":SDATE" + QString(1005, u'x') << d + QString(1000, u'x');
    // Exactly 1000 characters after the placeholder are kept whole.
    QTest::newRow("exactly 1000") << ":SDATE" + QString(1000, u'x') << d + QString(1000, u'x');
    // The second placeholder lies beyond the cut of the first and is lost with it.
    QTest::newRow("second beyond the cut")
        << ":SDATE" + QString(1000, u'x') + ":SDATE" << d + QString(1000, u'x');
    // After the first placeholder come 10 y, the 6-character second placeholder and 1200 z: 1216
    // characters, cut to 1000, which leaves 10 + 6 + 984 z. The second placeholder is then
    // replaced, and the 984 z after it are under its own limit.
    QTest::newRow("second cut from its own end")
        << ":SDATE" + QString(10, u'y') + ":SDATE" + QString(1200, u'z')
        << d + QString(10, u'y') + d + QString(1000 - 10 - 6, u'z');
}

void TestWorkList::placeholder()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(filterfiles::replaceDatePlaceholder(text, QStringLiteral("'1405/09/20'")), expected);
}

void TestWorkList::captionOfFileName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    // The caption is the file name up to its first dot, so "Due.old.Pro" gives "Due" and a name
    // without a dot is kept whole.
    QTest::newRow("plain") << "Due.Pro"
                           << "Due";
    QTest::newRow("two dots") << "Due.old.Pro"
                              << "Due";
    QTest::newRow("no dot") << "Due"
                            << "Due";
}

void TestWorkList::captionOfFileName()
{
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QCOMPARE(filterfiles::captionOfFileName(file), caption);
}

void TestWorkList::editorArguments()
{
    // Each argument is wrapped in double quotes and separated by one blank, with the filter file's
    // path last.
    QCOMPARE(filterfiles::editorArguments(QStringLiteral("C:\\Farm\\PRep\\Due.Pro")),
             QStringLiteral("\"-multiInst\" \"-noPlugin\" \"-nosession\" \"-lsql\" \"-notabbar\" "
                            "\"C:\\Farm\\PRep\\Due.Pro\""));
}

void TestWorkList::reportDefinitionExample()
{
    const QList<filterfiles::ReportColumn> columns{{QStringLiteral("بدن"), QStringLiteral("Body")},
                                                   {QStringLiteral("سريال"), QStringLiteral("Serial")}};
    // With the flag true the definition ends in a "Where " line built from the filter.
    QCOMPARE(filterfiles::reportDefinition(columns, true, QStringLiteral("ProName='N'")),
             (QStringList{u'~' + QStringLiteral("بدن"), u'~' + QStringLiteral("سريال"),
                          QStringLiteral("Select "), QStringLiteral("Body ,"), QStringLiteral("Serial"),
                          QStringLiteral("From P_VWork "), QStringLiteral("Where ProName='N'")}));
    // With the flag false the same columns give six lines: the Where line is left out.
    QCOMPARE(filterfiles::reportDefinition(columns, false, QStringLiteral("ProName='N'")).size(), 6);
}

// ---------------------------------------------------------------- the paged model

namespace {

// A list of 1000 enrolments with gaps in the keys, three protocols taking turns and five-digit
// bodies: enough for several pages.
QSqlDatabase modelDatabase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("worklist-model"));
    // An in-memory database, so each model test builds its own list from nothing.
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        return db;
    QSqlQuery query(db);
    // The table lies behind a view named like the farm's, and an INSTEAD OF UPDATE trigger makes
    // the view writable too.
    query.exec(QStringLiteral("CREATE TABLE Work (ProID INTEGER PRIMARY KEY, ProName TEXT, Body TEXT, "
                              "PCurLevel INTEGER, Note TEXT)"));
    query.exec(
        QStringLiteral("CREATE VIEW P_vWork AS SELECT ProID, ProName, Body, PCurLevel, Note FROM Work"));
    query.exec(
        QStringLiteral("CREATE TRIGGER P_vWork_Update INSTEAD OF UPDATE ON P_vWork BEGIN "
                       "UPDATE Work SET ProName = NEW.ProName, Body = NEW.Body, PCurLevel = NEW.PCurLevel, "
                       "Note = NEW.Note WHERE ProID = OLD.ProID; END"));
    // One transaction for the thousand inserts.
    db.transaction();
    query.prepare(QStringLiteral("INSERT INTO Work VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < 1000; ++i) {
        // The keys are unique but not in insertion order: i=6 gives 24 and i=7 gives 21. Order is
        // always taken from ORDER BY ProID, never from insertion.
        query.addBindValue(3 * i + (i % 7)); // increasing, with gaps
        query.addBindValue(QStringLiteral("P%1").arg(i % 3));
        // Bodies fall by 3 with i, zero-padded to five digits: i=0 gives "05000" and i=999 gives
        // "02003". No body is below "02003".
        query.addBindValue(
            QStringLiteral("%1").arg(5000 - i * 3, 5, 10, QLatin1Char('0'))); // bodies not in key order
        // Protocols P0, P1 and P2 take turns, and levels run 1 to 5.
        query.addBindValue(1 + i % 5);
        query.addBindValue(QString());
        query.exec();
    }
    db.commit();
    return db;
}

// The keys passing a WHERE text in ascending ProID order, the order the model's rows are expected
// to follow.
QList<int> keysOf(const QSqlDatabase& db, const QString& where)
{
    QList<int> keys;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT ProID FROM P_vWork") +
               (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
               QStringLiteral(" ORDER BY ProID"));
    while (query.next())
        keys.append(query.value(0).toInt());
    return keys;
}

} // namespace

void TestWorkList::modelPagesMatchQuery()
{
    const QSqlDatabase db = modelDatabase();
    // All 1000 rows; P1 alone, 333 rows (i = 1, 4, …, 997); and P1 at level 2, 67 rows, those with
    // i % 15 == 1.
    for (const QString& where :
         {QString(), QStringLiteral("ProName='P1'"), QStringLiteral("ProName='P1' And PCurLevel=2")}) {
        // A new model for each filter, so no page read under one filter is reused under the next.
        WorkListModel model(db);
        QVERIFY(model.setTable(QStringLiteral("P_vWork")));
        QVERIFY(model.applyFilter(where));
        const QList<int> keys = keysOf(db, where);
        // The first page comes at once, the count after it.
        QCOMPARE(model.rowCount(), std::min<int>(int(keys.size()), WorkListModel::kPageSize));
        // The count is known at once only when the whole list fits on the first page; otherwise it
        // is counted after the page.
        QCOMPARE(model.isCounted(), keys.size() < WorkListModel::kPageSize);
        QTRY_VERIFY(model.isCounted());
        QCOMPARE(model.rowCount(), keys.size());
        const int key = model.fieldIndex(QStringLiteral("ProID"));
        auto keyAt = [&](int row) { return model.data(model.index(row, key)).toInt(); };
        // Far pages first (by offset), then backwards (from the next page), forwards (from the
        // previous one), and a jump.
        QList<int> order;
        for (int row = int(keys.size()) - 1; row >= 0; row -= 37)
            order.append(row);
        for (int row = 0; row < keys.size(); row += 41)
            order.append(row);
        order.append(int(keys.size()) / 2);
        for (int row : order)
            QVERIFY2(keyAt(row) == keys.at(row), qPrintable(QStringLiteral("%1 row %2").arg(where).arg(row)));
        // One past the last row has no valid index.
        QVERIFY(!model.index(int(keys.size()), key).isValid());
        // columnValues gives one value per row of the whole filtered list, not just of the pages
        // read so far.
        QCOMPARE(model.columnValues(QStringLiteral("ProID")).size(), keys.size());
        QCOMPARE(model.record(int(keys.size()) - 1).value(QStringLiteral("ProID")).toInt(), keys.last());
    }
}

void TestWorkList::modelLocate_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("body");
    // "05000" is the body of i=0, key 0, the first row in key order.
    QTest::newRow("first row") << QString() << "05000";
    // i=999 has key 3002, the largest, so its body is on the last row.
    QTest::newRow("last row") << QString()
                              << QStringLiteral("%1").arg(5000 - 999 * 3, 5, 10, QLatin1Char('0'));
    // i=700 lies deep in the list, on a page the model has not read yet.
    QTest::newRow("middle of a far page")
        << QString() << QStringLiteral("%1").arg(5000 - 700 * 3, 5, 10, QLatin1Char('0'));
    // i=950 has 950 % 3 == 2, so it belongs to P2 and is in this list.
    QTest::newRow("filtered") << "ProName='P2'"
                              << QStringLiteral("%1").arg(5000 - 950 * 3, 5, 10, QLatin1Char('0'));
    // The same cow is in P2, so under P0 it is not in the list.
    QTest::newRow("filtered out") << "ProName='P0'"
                                  << QStringLiteral("%1").arg(5000 - 950 * 3, 5, 10, QLatin1Char('0'));
    // Every body lies between "02003" and "05000", so "00001" matches no row.
    QTest::newRow("absent") << QString() << "00001";
}

void TestWorkList::modelLocate()
{
    QFETCH(QString, filter);
    QFETCH(QString, body);
    const QSqlDatabase db = modelDatabase();
    WorkListModel model(db);
    QVERIFY(model.setTable(QStringLiteral("P_vWork")));
    QVERIFY(model.applyFilter(filter));
    const QList<int> keys = keysOf(db, filter);
    // The rows whose body equals the searched one under the same filter, in key order, quoted as a
    // plain SQL literal.
    const QList<int> matches = keysOf(db, (filter.isEmpty() ? QString() : filter + QStringLiteral(" And ")) +
                                              QStringLiteral("Body=") +
                                              sqltext::quoted(body, sqltext::TextLiterals::Plain));
    // locate returns the key of the first matching row, or a null value when none matches.
    const QVariant key = model.locate(QStringLiteral("Body"), body);
    QCOMPARE(key.isNull(), matches.isEmpty());
    const int row = model.rowOf(key);
    // The row of the first matching key in the filtered key order, or -1 when nothing matches.
    QCOMPARE(row, matches.isEmpty() ? -1 : int(keys.indexOf(matches.first())));
    if (row >= 0) {
        QCOMPARE(model.keyAt(row).toInt(), matches.first());
        QCOMPARE(model.value(row, QStringLiteral("Body")).toString(), body);
        // The rows around it were read with it.
        if (row > 0)
            QCOMPARE(model.keyAt(row - 1).toInt(), keys.at(row - 1));
        if (row + 1 < keys.size())
            QCOMPARE(model.keyAt(row + 1).toInt(), keys.at(row + 1));
    }
    // A key the filter leaves out has no row.
    if (!filter.isEmpty()) {
        // The last key the filter excludes must not map to a row.
        const QList<int> outside = keysOf(db, QStringLiteral("NOT (") + filter + u')');
        QCOMPARE(model.rowOf(outside.last()), -1);
    }
}

// Creates the application object and runs every slot of TestWorkList in declaration order.
QTEST_MAIN(TestWorkList)
#include "tst_worklist.moc"

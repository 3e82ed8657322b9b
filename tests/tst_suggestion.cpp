/*
 * Drives the suggestion window end to end. Each case starts a fresh program on a SQLite farm and
 * writes the suggestion query file, and sometimes a defaults file. It then opens the window from
 * the work list's side bar through openWindow, whose scripted steps run while the window shows.
 * Two DialogScript objects queue what each expected showing of the window or the entry dialog
 * does, and cleanup fails the case on any showing left over, unexpected or stuck. Message boxes
 * are recorded by Dialogs, so cases compare their texts and kinds after the window closes, and
 * stored rows are read back with plain SQL through m_run.
 */
#include "app/Program.h"
#include "calendar/Clock.h"
#include "cowops/Sel1CowUnit.h"
#include "data/DataUnit.h"
#include "group/SugestionUnit.h"
#include "group/SuggestionColumns.h"
#include "ui/Dialogs.h"
#include "services/Paths.h"
#include "ui/SideBar.h"
#include "services/TextFile.h"
#include "tests/EnrolmentProgram.h"
#include "tests/TestSupport.h"
#include "tests/Typing.h"
#include "worklist/MainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {
// Caption of the EnterChosen item while the chosen list is empty; the item is then also disabled.
const QString kNoItem = QStringLiteral("-------");
const QString kFemale = QStringLiteral("ماده");
const QString kPregnant = QStringLiteral("آبستن");
const QString kVet = QStringLiteral("دكتر مرادي");
// Message for choosing when the grid has no current row; nothingToChoose expects it once for the
// double click and once for Return.
const QString kNoRow = QStringLiteral("ابتدا ليست پيشنهادي را اجرا و دامي را انتخاب نماييد");
const QString kNoBodyColumn = QStringLiteral("دستور فايل زير ستون Body ندارد و شماره بدن دام پيدا نشد \r");

// Caption of EnterChosen for n chosen cows, e.g. enterCaption(3) is the prefix, "3" and the
// suffix, with the spaces kept on both sides of the number.
QString enterCaption(int n) { return QStringLiteral("ورود ") + QString::number(n) + QStringLiteral(" به پروتكل "); }
} // namespace

using testsupport::pressEnter;
using testsupport::retype;

// The suggested entry list on a real SQLite farm (tests/EnrolmentFarm.h: the protocol "T",
// closed enrolments of the first 30 cows, open ones of the next 30), opened from the work list's
// side bar and driven through its grid, its chosen list and the real entry dialog. Today is
// 1405/09/20.
class TestSuggestion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingTurnsGroupModeOff();
    void choosingAndUnchoosing();
    void nothingToChoose_data();
    void nothingToChoose();
    void suggestionFailures_data();
    void suggestionFailures();
    void demoSuggestion();
    void groupEntry();
    void wrongDefaultsLineDoesNotEndTheList();
    void storeFailureEndsTheList();

private:
    // The suggestion form and entry dialog belong to the running program, so these are valid only
    // between a successful start and stop.
    TSugestionForm* form() const { return m_run.program()->sugestion(); }
    TSel1CowForm* entry() const { return m_run.program()->sel1Cow(); }
    QTableView* grid() const { return form()->CRDBGrid1(); }
    SideBar* bar() const { return form()->dxWinXPBar1(); }
    // The window reads its query from this file on each run of the suggestion.
    QString suggestionFile() const { return paths::programFolder() + QStringLiteral("PRep/Sug.CPro"); }
    void writeSuggestion(const QString& sql) const;
    // The suggestion of the given cows, in body order.
    QString suggestionOf(const QStringList& bodies) const;
    // Opens the window from the work list's side bar; the steps run while it shows, then back.
    void openWindow(const std::function<void()>& steps);
    // Clicks the first cell of the row, as the grid's double-click handler chooses the current
    // row.
    void doubleClickRow(int row);
    void doubleClickChosen(int index);
    // Cows among the first 30 (all enrolments closed) that are female and in the herd, by body.
    QStringList enterableBodies() const;
    // ProID of the cow's enrolment with an empty or null POutDate, or 0 when there is none, since
    // an empty result converts to 0.
    qint64 openEnrolmentOf(const QString& body) const;
    int enrolmentCount() const { return m_run.value(QStringLiteral("SELECT COUNT(*) FROM P_Work")).toInt(); }
    // Read by the entry dialog for preset values and rewritten with the last accepted values.
    QString defaultsFile() const { return paths::programFolder() + QStringLiteral("ini/Sel1CowForm.Ini.Ini"); }
    void writeDefaults(const QStringList& lines) const;
    // Opens the window, runs the suggestion, chooses its first rows and enters them (answering
    // Yes); the chosen list stays.
    void enterFirstRows(int rows);
    // In the entry dialog: the preset body confirmed, protocol "T" at the level, a date and the
    // doctor, then OK.
    void fillEntry(const QString& level);

    // The program under test with its farm database; started in init and stopped in cleanup.
    testsupport::EnrolmentProgram m_run;
    // Scripts the suggestion window's showings; rebuilt for each case because form() changes with
    // each started program.
    std::unique_ptr<testsupport::DialogScript> m_window;
    // Scripts the entry dialog's showings, one expect per cow offered; a showing with no expect
    // left counts as unexpected.
    std::unique_ptr<testsupport::DialogScript> m_entry;
};

// The program's clock is fixed, so the dates it computes, such as enrolment dates, are the same on
// each run.
void TestSuggestion::initTestCase()
{
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestSuggestion::init()
{
    // Reset before start so nothing of the previous case's session reaches this program.
    testsupport::resetSession();
    QString error;
    QVERIFY2(m_run.start(&error), qPrintable(error));
    // Created only after start, because form() and entry() need the running program.
    m_window = std::make_unique<testsupport::DialogScript>(form());
    m_entry = std::make_unique<testsupport::DialogScript>(entry());
    // Cleared so shown() and shownTexts() hold only this case's message boxes.
    Dialogs::clearShown();
}

void TestSuggestion::cleanup()
{
    // Leftover modals are closed first, since an open one would keep stop() from returning.
    const bool leftover = testsupport::closeLeftoverModals();
    // Counts are read before the scripts are destroyed; the checks come after stop() because a
    // failing QVERIFY returns at once and would leave the program running.
    const int pending = m_window->pending() + m_entry->pending();
    const int unexpected = m_window->unexpected() + m_entry->unexpected();
    m_window.reset();
    m_entry.reset();
    QVERIFY2(m_run.stop(), "a case stalled in a modal loop");
    QVERIFY(!leftover);
    QCOMPARE(unexpected, 0);
    QVERIFY2(pending == 0, "a window showed fewer times than expected");
}

void TestSuggestion::writeSuggestion(const QString& sql) const
{
    QVERIFY(textfile::writeLines(suggestionFile(), sql.split(u'\n')));
}

QString TestSuggestion::suggestionOf(const QStringList& bodies) const
{
    // E.g. bodies {"12","15"} give Body In ('12','15'); Existcode < 2 matches the filter of
    // enterableBodies, so each given cow appears once, in body order.
    return QStringLiteral("Select * From cowStatusView\nWhere Existcode < 2 And Body In ('%1') Order By Body").arg(bodies.join(QStringLiteral("','")));
}

void TestSuggestion::openWindow(const std::function<void()>& steps)
{
    // The steps run during the modal showing; if they left the window open, its close button is
    // clicked so the showing can end.
    m_window->expect([this, steps] {
        steps();
        if (form()->isVisible())
            QTest::mouseClick(form()->dxButton1(), Qt::LeftButton);
    });
    // The side-bar click shows the window and returns only after the steps have run and the window
    // has closed.
    m_run.program()->mainForm()->dxWinXPBar1()->click(TMainForm::SuggestedList);
    QVERIFY(!form()->isVisible());
}

void TestSuggestion::doubleClickRow(int row)
{
    // Scrolled to first so the cell's rectangle lies inside the viewport and the clicks reach it.
    const QModelIndex index = grid()->model()->index(row, 0);
    grid()->scrollTo(index);
    const QPoint at = grid()->visualRect(index).center();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
}

void TestSuggestion::doubleClickChosen(int index)
{
    QListWidget* list = form()->ListBox1();
    // List items are clicked by their rectangle's centre, so the index must exist in the chosen
    // list.
    const QPoint at = list->visualItemRect(list->item(index)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList TestSuggestion::enterableBodies() const
{
    QStringList bodies;
    // Keeps only cows with exactly one matching row in Main, i.e. still in the herd and female;
    // the index is shared by the farm's serials and bodies lists.
    for (int cow = 0; cow < testsupport::EnrolmentFarm::kOpenCows; ++cow)
        if (m_run.value(QStringLiteral("SELECT COUNT(*) FROM Main WHERE Serial = '%1' AND Existcode < 2 AND Sex = '%2'")
                            .arg(m_run.cows().serials.at(cow), kFemale))
                .toInt() == 1)
            bodies.append(m_run.cows().bodies.at(cow));
    bodies.sort(); // as the suggestions list them
    return bodies;
}

qint64 TestSuggestion::openEnrolmentOf(const QString& body) const
{
    // An enrolment counts as open when POutDate is null or only blanks, the same test the demo
    // case uses.
    return m_run
        .value(QStringLiteral("SELECT w.ProID FROM P_Work w JOIN Main m ON m.Serial = w.Serial WHERE m.Body = '%1' "
                              "AND (w.POutDate IS NULL OR trim(w.POutDate) = '')")
                   .arg(body))
        .toLongLong();
}

void TestSuggestion::writeDefaults(const QStringList& lines) const
{
    // The ini folder may not exist on a fresh farm; mkpath succeeds when it already does.
    QVERIFY(QDir().mkpath(paths::programFolder() + QStringLiteral("ini")));
    QVERIFY(textfile::writeLines(defaultsFile(), lines));
}

void TestSuggestion::enterFirstRows(int rows)
{
    // The entry-dialog steps queued on m_entry run inside the EnterChosen click, one per chosen
    // cow, in list order.
    openWindow([&] {
        bar()->click(TSugestionForm::RunSuggestion);
        for (int row = 0; row < rows; ++row)
            doubleClickRow(row);
        // Confirms that each double click chose a different cow before entering.
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), enterCaption(rows));
        // Queued before the click, because the confirming question shows modally inside it.
        Dialogs::queueButton(Dialogs::Yes);
        bar()->click(TSugestionForm::EnterChosen);
        // Checked first because constFirst on an empty list is not allowed.
        QVERIFY(!Dialogs::shownTexts().isEmpty());
        QCOMPARE(Dialogs::shownTexts().constFirst(), QStringLiteral("آيا براي شروع ورود اطمينان داريد ؟"));
        // The chosen list stays, in the grid's order.
        QStringList shown;
        for (int row = 0; row < rows; ++row)
            shown.append(grid()->model()->index(row, 0).data().toString());
        QCOMPARE(form()->chosen(), shown);
    });
}

void TestSuggestion::fillEntry(const QString& level)
{
    // Enter in the body box confirms the preset body; index 0 picks the farm's single protocol
    // "T".
    pressEnter(entry()->Edit1());
    entry()->DBComboBox1()->setCurrentIndex(0);
    retype(entry()->DbLEdit(), level);
    pressEnter(entry()->DbLEdit());
    // The month is typed without its leading zero; groupEntry expects the date stored zero-padded.
    retype(entry()->DbTEdit(), QStringLiteral("1405/9/18"));
    retype(entry()->DbDCombo()->lineEdit(), kVet);
    // Button1 accepts the dialog and stores the enrolment.
    QTest::mouseClick(entry()->Button1(), Qt::LeftButton);
}

// ---------------------------------------------------------------- the window

void TestSuggestion::openingTurnsGroupModeOff()
{
    TMainForm* main = m_run.program()->mainForm();
    // With the program's own group-mode step: the side bar loses the group captions.
    SideBar* mainBar = main->dxWinXPBar1();
    // A real click runs the program's own group-mode step, which changes the side bar's captions.
    main->dxCheckbox2()->click();
    QVERIFY(main->dxCheckbox2()->isChecked());
    // Proves the group captions replaced the normal one before the window is opened.
    QVERIFY(mainBar->caption(TMainForm::ExitProtocol) != QStringLiteral("خروج  دام از پروتكل "));
    openWindow([&] {
        QVERIFY(!main->dxCheckbox2()->isChecked());
        QCOMPARE(mainBar->caption(TMainForm::NextLevel), QStringLiteral("انتقال  دام به مرحله بعد "));
        QCOMPARE(mainBar->caption(TMainForm::ExitProtocol), QStringLiteral("خروج  دام از پروتكل "));
    });

    // setChecked rather than click, so the replaced action below is not run here.
    main->dxCheckbox2()->setChecked(true);
    int steps = 0;
    bool tickedDuringStep = true;
    // Counts the step's runs and records the box's state inside the step, to show that opening
    // unchecks the box before running the step.
    main->setGroupModeAction([&] {
        ++steps;
        tickedDuringStep = main->dxCheckbox2()->isChecked();
    });
    openWindow([&] {
        QVERIFY(form()->windowState() & Qt::WindowMaximized);
        QCOMPARE(form()->layoutDirection(), Qt::RightToLeft);
        // Opening runs the group-mode step exactly once.
        QCOMPARE(steps, 1);
        QVERIFY(!tickedDuringStep);
        // An empty grid with its columns, and the side bar as the window starts.
        QCOMPARE(grid()->model()->rowCount(), 0);
        // One column per SuggestionColumns entry; the loop below indexes both by the same column
        // number.
        QCOMPARE(grid()->model()->columnCount(), 21);
        QCOMPARE(grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("بدن"));
        // Every title Persian and whole: no Latin name, no line break of its own, each word and
        // each date within its column, and the title as the header draws it (the model's
        // alignment wins over the header's) within its column and the header's height.
        QHeaderView* header = grid()->horizontalHeader();
        const QFontMetrics titles = header->fontMetrics();
        // Dates are drawn in the cells, so they are measured with the grid's font, not the
        // header's.
        const int date = grid()->fontMetrics().horizontalAdvance(QStringLiteral("1405/08/12"));
        for (int column = 0; column < grid()->model()->columnCount(); ++column) {
            const QString title = grid()->model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(!title.contains(QRegularExpression(QStringLiteral("[A-Za-z\\r\\n]"))), qPrintable(title));
            QCOMPARE(title, title.trimmed());
            for (const QString& word : title.split(u' '))
                QVERIFY2(titles.horizontalAdvance(word) < grid()->columnWidth(column), qPrintable(title));
            if (SuggestionColumns::columns().at(column).field.contains(QStringLiteral("Date")))
                QVERIFY2(date < grid()->columnWidth(column) - 4, qPrintable(title));
            const QVariant aligned = grid()->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
            // The model's alignment is used when it gives one; otherwise the header's default
            // alignment.
            const int alignment = aligned.isValid() ? aligned.toInt() : int(header->defaultAlignment());
            const int room = grid()->columnWidth(column) - 4;
            // A tall box lets the title wrap freely, so the drawn height can then be compared with
            // the header's height.
            const QRect drawn = titles.boundingRect(QRect(0, 0, room, 1000), alignment, title);
            QVERIFY2(drawn.width() <= room && drawn.height() <= header->height(), qPrintable(title));
        }
        // With no eliding, a title that is too wide would show cut off rather than with an
        // ellipsis, which the checks above rule out.
        QCOMPARE(header->textElideMode(), Qt::ElideNone);
        QCOMPARE(bar()->caption(TSugestionForm::RunSuggestion), QStringLiteral("ليست پيشنهادي"));
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), kNoItem);
        QVERIFY(!bar()->isItemEnabled(TSugestionForm::EnterChosen));
    });
    QVERIFY(!main->dxCheckbox2()->isChecked());
}

void TestSuggestion::choosingAndUnchoosing()
{
    const QStringList bodies = enterableBodies().mid(0, 4);
    // Fails early if the farm has fewer than four enterable cows.
    QCOMPARE(bodies.size(), 4);
    writeSuggestion(suggestionOf(bodies));
    openWindow([&] {
        bar()->click(TSugestionForm::RunSuggestion);
        QCOMPARE(grid()->model()->rowCount(), 4);
        QCOMPARE(grid()->model()->data(grid()->model()->index(1, 0)).toString(), bodies.at(1));
        // After a run the first row is current.
        QCOMPARE(grid()->currentIndex().row(), 0);

        // The same cow twice stays once.
        doubleClickRow(1);
        doubleClickRow(1);
        QCOMPARE(form()->chosen(), QStringList{bodies.at(1)});
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), enterCaption(1));
        QVERIFY(bar()->isItemEnabled(TSugestionForm::EnterChosen));

        // Enter chooses the current cow and moves on; at the last row it stays there.
        grid()->setCurrentIndex(grid()->model()->index(2, 0));
        // Return on row 2 chooses it and moves to row 3.
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(grid()->currentIndex().row(), 3);
        // At the last row Enter chooses row 3 and the current row stays 3.
        QTest::keyClick(grid(), Qt::Key_Enter);
        QCOMPARE(grid()->currentIndex().row(), 3);
        // Row 3 again is a duplicate, so the list ends as rows 1, 2 and 3.
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(form()->chosen(), (QStringList{bodies.at(1), bodies.at(2), bodies.at(3)}));
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), enterCaption(3));

        // Running the suggestion again keeps the chosen list.
        bar()->click(TSugestionForm::RunSuggestion);
        QCOMPARE(form()->chosen().size(), 3);

        // Unchoosing, down to none.
        doubleClickChosen(1);
        QCOMPARE(form()->chosen(), (QStringList{bodies.at(1), bodies.at(3)}));
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), enterCaption(2));
        doubleClickChosen(0);
        // After the first removal the remaining cow moves to index 0, so the same index empties
        // the list.
        doubleClickChosen(0);
        QCOMPARE(form()->chosen(), QStringList());
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), kNoItem);
        QVERIFY(!bar()->isItemEnabled(TSugestionForm::EnterChosen));

        doubleClickRow(0);
        QCOMPARE(form()->chosen(), QStringList{bodies.at(0)});
        // Only when the variable is set: one more cow is chosen and the window is saved as an
        // image.
        const QString dir = qEnvironmentVariable("VETRILO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            doubleClickRow(2);
            form()->grab().save(dir + QStringLiteral("/suggestion.png"));
        }
    });
    // Opened again: an empty grid and an empty chosen list; the query keeps its text.
    QCOMPARE(m_run.program()->dm()->QAskChSql(), suggestionOf(bodies).replace(u'\n', QStringLiteral("\r\n")) +
                                                     QStringLiteral("\r\n"));
    openWindow([&] {
        QCOMPARE(grid()->model()->rowCount(), 0);
        QCOMPARE(form()->chosen(), QStringList());
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), kNoItem);
    });
    // None of the steps above may show a message box.
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestSuggestion::nothingToChoose_data()
{
    // An empty query means the case writes no file and never clicks RunSuggestion.
    QTest::addColumn<QString>("sql"); // empty: the suggestion is not run
    QTest::addColumn<bool>("noBodyColumn");
    QTest::newRow("not run") << QString() << false;
    QTest::newRow("no cow found") << QStringLiteral("Select * From cowStatusView Where 1 = 0") << false;
    QTest::newRow("no Body column") << QStringLiteral("Select Serial, Sex From cowStatusView") << true;
}

void TestSuggestion::nothingToChoose()
{
    QFETCH(QString, sql);
    QFETCH(bool, noBodyColumn);
    if (!sql.isEmpty())
        writeSuggestion(sql);
    openWindow([&] {
        if (!sql.isEmpty())
            bar()->click(TSugestionForm::RunSuggestion);
        // Only the no-Body-column case has rows; with no rows there is no cell to click, so the
        // handler is called directly.
        if (grid()->model()->rowCount() > 0)
            doubleClickRow(0);
        else
            form()->CRDBGrid1DblClick();
        // Return on the grid tries to choose as well, so two messages are expected.
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(form()->chosen(), QStringList());
        QCOMPARE(bar()->caption(TSugestionForm::EnterChosen), kNoItem);
    });
    const QString message = noBodyColumn ? kNoBodyColumn + QDir::toNativeSeparators(suggestionFile()) : kNoRow;
    // Both attempts show the same message: the missing-Body one names the suggestion file, the
    // others ask for a run and a chosen cow.
    QCOMPARE(Dialogs::shownTexts(), (QStringList{message, message}));
}

void TestSuggestion::suggestionFailures_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("sql");
    QTest::newRow("no file") << false << QString();
    QTest::newRow("a query the engine refuses") << true << QStringLiteral("Select * From NoSuchView");
}

void TestSuggestion::suggestionFailures()
{
    QFETCH(bool, fileThere);
    QFETCH(QString, sql);
    // Removed first so no file from an earlier case is left; the refused-query case then writes
    // its own.
    QFile::remove(suggestionFile());
    if (fileThere)
        writeSuggestion(sql);
    openWindow([&] {
        bar()->click(TSugestionForm::RunSuggestion);
        QCOMPARE(grid()->model()->rowCount(), 0);
    });
    const QList<Dialogs::Shown> shown = Dialogs::shown();
    // Each failure shows exactly one message and leaves the grid empty.
    QCOMPARE(shown.size(), 1);
    if (!fileThere) {
        QCOMPARE(shown.first().text,
                 QStringLiteral("فايل برنامه وجود ندارد \r") + QDir::toNativeSeparators(suggestionFile()));
        return;
    }
    QCOMPARE(shown.first().kind, Dialogs::Kind::Error);
    // The message starts with the program's own text and includes the engine's, which names the
    // missing view.
    QVERIFY2(shown.first().text.startsWith(QStringLiteral("خطا در اجراي دستور")), qPrintable(shown.first().text));
    QVERIFY2(shown.first().text.contains(QStringLiteral("NoSuchView")), qPrintable(shown.first().text));
}

// The demo installation's suggestion: the herd's present, non-pregnant females past 40 days in
// milk that stand in no protocol (choosing one that does would only be refused), with every
// column of the grid.
void TestSuggestion::demoSuggestion()
{
    // The demo installation's query file, found through the VETRILO_SQL_DIR build setting.
    QFile demo(QStringLiteral(VETRILO_SQL_DIR) + QStringLiteral("/demo/PRep/Sug.CPro"));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    writeSuggestion(QString::fromUtf8(demo.readAll()).trimmed());
    // The FROM and WHERE part the demo query is expected to match, reused for counting; "%%1%"
    // becomes LIKE '%' + kFemale + '%' once arg replaces %1.
    const QString suggested = QStringLiteral("FROM Main m JOIN CowStatus s ON s.Serial = m.Serial "
                                             "WHERE m.Existcode < 2 AND m.Sex LIKE '%%1%' AND "
                                             "s.LastBriding <> '%2' AND s.DisZ > 40")
                                  .arg(kFemale, kPregnant);
    // Cows of that kind in a protocol, one of them with an earlier enrolment closed; another with
    // only a closed one stays suggested.
    QSqlQuery enrol(m_run.db());
    // The first two matching cows get an open enrolment, so the suggestion must leave them out.
    QVERIFY(enrol.exec(QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, POutDate) "
                                      "SELECT 'x', m.Serial, 1, '1405/09/01', '' ") + suggested +
                       QStringLiteral(" ORDER BY m.Serial LIMIT 2")));
    // The first three get a closed one; the third then has only a closed enrolment and must still
    // be suggested.
    QVERIFY(enrol.exec(QStringLiteral("INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, POutDate) "
                                      "SELECT 'x', m.Serial, 1, '1405/08/01', '1405/08/20' ") + suggested +
                       QStringLiteral(" ORDER BY m.Serial LIMIT 3")));
    const QString open = QStringLiteral(" AND m.Serial IN (SELECT Serial FROM P_Work WHERE POutDate IS NULL OR "
                                        "trim(POutDate) = '')");
    // Matching cows minus those with an open enrolment, e.g. 10 matching and 2 open give 8
    // expected rows.
    const int expected = m_run.value(QStringLiteral("SELECT COUNT(*) ") + suggested).toInt() -
                         m_run.value(QStringLiteral("SELECT COUNT(*) ") + suggested + open).toInt();
    // At least the two opened above are counted, so the subtraction is tested.
    QVERIFY(m_run.value(QStringLiteral("SELECT COUNT(*) ") + suggested + open).toInt() >= 2);
    QVERIFY(expected > 0);
    openWindow([&] {
        bar()->click(TSugestionForm::RunSuggestion);
        QSqlQueryModel* query = form()->gridColumns()->source();
        QVERIFY(query);
        // QSqlQueryModel fetches rows in batches; without this, rowCount could stop short of the
        // full result.
        while (query->canFetchMore())
            query->fetchMore();
        QCOMPARE(grid()->model()->rowCount(), expected);
        const QSqlRecord columns = query->record();
        // The query must give every field the grid's columns read.
        for (const SuggestionColumns::Column& column : SuggestionColumns::columns())
            QVERIFY2(columns.indexOf(column.field) >= 0, qPrintable(column.field));
        for (int row = 0; row < query->rowCount(); ++row) {
            const QSqlRecord cow = query->record(row);
            QVERIFY(cow.value(QStringLiteral("Sex")).toString().contains(kFemale));
            QVERIFY(cow.value(QStringLiteral("LastBriding")).toString() != kPregnant);
            QVERIFY(cow.value(QStringLiteral("DisZ")).toInt() > 40);
            QVERIFY(cow.value(QStringLiteral("Existcode")).toInt() < 2);
            // No suggested cow may have an open enrolment.
            QCOMPARE(m_run.value(QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE Serial = '%1' AND "
                                                "(POutDate IS NULL OR trim(POutDate) = '')")
                                     .arg(cow.value(QStringLiteral("Serial")).toString()))
                         .toInt(),
                     0);
        }
    });
    QVERIFY(Dialogs::shown().isEmpty());
}

// ---------------------------------------------------------------- group entry

void TestSuggestion::groupEntry()
{
    const QStringList bodies = enterableBodies().mid(0, 3);
    QCOMPARE(bodies.size(), 3);
    writeSuggestion(suggestionOf(bodies));
    // Keys with empty values: the first cow gets no presets, and the file's lines are kept for the
    // rewrite.
    writeDefaults({QStringLiteral("ProName~"), QStringLiteral("pcurlevel~"), QStringLiteral("PInDate~"),
                   QStringLiteral("PDoc~")});
    const int before = enrolmentCount();

    // The first cow: the body arrives filled in, the protocol is chosen from every protocol.
    m_entry->expect([&] {
        QCOMPARE(entry()->Edit1()->text(), bodies.at(0));
        // With no preset, the protocol box starts empty and lists only "T".
        QCOMPARE(entry()->DBComboBox1()->currentText(), QString());
        QCOMPARE(entry()->DBComboBox1()->count(), 1);
        QCOMPARE(entry()->DBComboBox1()->itemText(0), QStringLiteral("T"));
        fillEntry(QStringLiteral("2"));
    });
    // The next arrives preset with what the first one saved; it is cancelled.
    const auto preset = [&](const QString& body) {
        // The next cows arrive with what the first cow stored; Label7 and Label8 stay empty until
        // the body and level are confirmed.
        QCOMPARE(entry()->Edit1()->text(), body);
        QCOMPARE(entry()->DBComboBox1()->currentText(), QStringLiteral("T"));
        QCOMPARE(entry()->DbLEdit()->text(), QStringLiteral("2"));
        QCOMPARE(entry()->DbTEdit()->text(), QStringLiteral("1405/09/18"));
        QCOMPARE(entry()->DbDCombo()->currentText(), kVet);
        QCOMPARE(entry()->Label7()->text(), QString());
        QCOMPARE(entry()->Label8()->text(), QString());
    };
    m_entry->expect([&] {
        preset(bodies.at(1));
        // Button2 cancels, so the second cow gets no enrolment.
        QTest::mouseClick(entry()->Button2(), Qt::LeftButton);
    });
    // The third: the body and the level confirmed with Enter, the rest as preset.
    m_entry->expect([&] {
        preset(bodies.at(2));
        pressEnter(entry()->Edit1());
        // Confirming the body fills Label7.
        QVERIFY(!entry()->Label7()->text().isEmpty());
        // Enter in the protocol box moves on to the level.
        pressEnter(entry()->DBComboBox1()->lineEdit());
        QCOMPARE(QApplication::focusWidget(), entry()->DbLEdit());
        pressEnter(entry()->DbLEdit());
        // Confirming the level shows the level's action, a2 at level 2.
        QCOMPARE(entry()->Label8()->text(), QStringLiteral("مرحله فعلي : a2"));
        QTest::mouseClick(entry()->Button1(), Qt::LeftButton);
        // The dialog closes after OK with its title cleared.
        QCOMPARE(entry()->windowTitle(), QString());
        QVERIFY(!entry()->isVisible());
    });
    enterFirstRows(3);
    // Two enrolments: the first and third cows; the cancelled second adds none.
    QCOMPARE(enrolmentCount(), before + 2);
    QCOMPARE(openEnrolmentOf(bodies.at(1)), 0);
    for (const QString& body : {bodies.at(0), bodies.at(2)}) {
        const qint64 key = openEnrolmentOf(body);
        QVERIFY(key > 0);
        // Both stored rows get the same level data: the current action a2, the next a3 and 2 days
        // to the next level, with the enrolment left open.
        QCOMPARE(m_run.columns(key, QStringLiteral("ProName, PCurLevel, PInDate, PDoc, StartCurActDate, PLastAct, "
                                                   "PNextAct, NextLvlDays, POutDate")),
                 QStringLiteral("ProName=T|PCurLevel=2|PInDate=1405/09/18|PDoc=%1|StartCurActDate=1405/09/18|"
                                "PLastAct=a2|PNextAct=a3|NextLvlDays=2|POutDate=")
                     .arg(kVet));
    }
    // The defaults file keeps its lines, with the last accepted values.
    QFile file(defaultsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file keeps its keys as written, lowercase pcurlevel included, with the accepted values,
    // CRLF ends and textfile's encoding.
    QCOMPARE(file.readAll(), textfile::encode(QStringLiteral("ProName~T\r\npcurlevel~2\r\nPInDate~1405/09/18\r\nPDoc~") +
                                              kVet + QStringLiteral("\r\n")));
}

void TestSuggestion::wrongDefaultsLineDoesNotEndTheList()
{
    const QStringList bodies = enterableBodies().mid(0, 2);
    writeSuggestion(suggestionOf(bodies));
    writeDefaults({QStringLiteral("PCurLevel~two"), QStringLiteral("PDoc~") + kVet});
    const int before = enrolmentCount();
    // The end of the message quotes the wrong line with its number.
    const QString told = QStringLiteral("سطر 1 : PCurLevel~two");
    for (const QString& body : bodies) {
        // The body is captured by value because the step runs after this loop has ended.
        m_entry->expect([&, body] {
            QCOMPARE(entry()->Edit1()->text(), body);
            // The wrong level is not preset, while PDoc from the next line is.
            QCOMPARE(entry()->DbLEdit()->text(), QString());
            QCOMPARE(entry()->DbDCombo()->currentText(), kVet);
            // The message shows before the dialog, once for each cow.
            QVERIFY(Dialogs::shownTexts().constLast().endsWith(told));
            // Escape cancels this cow; the next is still offered.
            QTest::keyClick(entry()->Edit1(), Qt::Key_Escape);
        });
    }
    enterFirstRows(2);
    QCOMPARE(enrolmentCount(), before);
    // Each cow repeats the wrong-line message, since the file is read for each.
    QCOMPARE(Dialogs::shownTexts().size(), 3); // the question, and the wrong line for each cow
}

// A database that refuses the store: told with its reason, nothing of the cow stays, and the
// cows after it are not offered (the database would refuse them too).
void TestSuggestion::storeFailureEndsTheList()
{
    const QStringList bodies = enterableBodies().mid(0, 2);
    writeSuggestion(suggestionOf(bodies));
    QSqlQuery query(m_run.db());
    // The trigger aborts every insert into P_Work with this message, so any store fails.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON P_Work BEGIN "
                                      "SELECT RAISE(ABORT, 'no room for the enrolment'); END")));
    const int before = enrolmentCount();
    // Only one showing is expected; if the second cow were offered, cleanup would count it as
    // unexpected.
    m_entry->expect([&] { fillEntry(QStringLiteral("1")); });
    enterFirstRows(2);
    QCOMPARE(enrolmentCount(), before);
    const QList<Dialogs::Shown> shown = Dialogs::shown();
    // With no defaults file, a message says it is missing before the first cow's dialog.
    QCOMPARE(shown.size(), 3); // the question, the missing defaults file, the failure
    QCOMPARE(shown.last().kind, Dialogs::Kind::Error);
    QVERIFY2(shown.last().text.contains(QStringLiteral("no room for the enrolment")), qPrintable(shown.last().text));
}

QTEST_MAIN(TestSuggestion)
#include "tst_suggestion.moc"

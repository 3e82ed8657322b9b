/*
 * Tests the tools unit's database, dialog, text and keyboard services against a throwaway SQLite
 * file. Modal boxes are either scripted through Dialogs or, with scripting turned off, answered by
 * real key presses from ModalDriver. Before each case, init creates a fresh temporary directory
 * and a connection named "farm". It holds P_Work, a view over it, and a sysobjects view that maps
 * sqlite_master types to 'U' and 'V'. A TTools bound to that connection with plain text literals
 * follows. cleanup tears these down in reverse order and fails the case if a modal box is still
 * open. The free helpers in sqltext, scripttext, textfile and typedtext are checked directly
 * through data rows.
 */
#include "group/MessageBoardUnit.h"
#include "services/AppControl.h"
#include "ui/Dialogs.h"
#include "services/Paths.h"
#include "services/ScriptText.h"
#include "services/SqlText.h"
#include "services/TextFile.h"
#include "text/TypedText.h"
#include "ui/KeyboardHandOver.h"
#include "ui/SaveDialog.h"
#include "ui/ToolsUnit.h"
#include "tests/TestSupport.h"

#include <QDialog>
#include <QAbstractFileIconProvider>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The text ExecSql shows when its count query fails; the failed statement is appended after it, so
// the trailing carriage return puts the statement on its own line, as execSqlTwoColumnsFails
// checks.
const QString kCountFailed = QStringLiteral("اشكال در اجرا دستور . با برنامه نويس تماس بگيريد.- شمارش - \r");
// The label put before the engine's own reason, both in the error box text and in the board rows,
// where '=' joins it to the reason.
const QString kSystemMessage = QStringLiteral("پيام اصلي سيستم :");

// Drives the modal boxes that come up, one step per box, with real key presses: the steps run
// from the box's own event loop. A box still open after five seconds is closed, so that a box
// that ignores its keys fails the case instead of hanging it.
class ModalDriver final : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;

    // Steps are taken in order, one for each modal widget that newly becomes active; the poll
    // looks every 10 ms, so a step runs shortly after its box opens.
    explicit ModalDriver(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalDriver::poll);
        m_poll.start(10);
        // The timer is parented to the driver, so when the case returns and the driver is
        // destroyed it is dropped and cannot close a later case's boxes.
        QTimer::singleShot(5000, this, [] { testsupport::closeLeftoverModals(); });
    }

    // Checked after the call under test: a box that never came, or came fewer times than there are
    // steps, leaves steps behind and fails the case.
    bool done() const { return m_steps.isEmpty(); }

private:
    void poll()
    {
        // The poll fires many times while one box is up; comparing with m_last keeps a box from
        // taking two steps, and QPointer goes null once that box is deleted.
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == m_last || m_steps.isEmpty())
            return;
        // Recorded before the step runs, so polls that come while the step's keys are still being
        // handled skip this box.
        m_last = box;
        m_steps.takeFirst()(box);
    }

    // Steps still to run, first one next.
    QList<Step> m_steps;
    // The last box a step was run on.
    QPointer<QWidget> m_last;
    QTimer m_poll;
};
} // namespace

// The services on a real SQLite file: a small farm with a table, a view and the catalogue view.
class TestServices : public QObject
{
    Q_OBJECT

private slots:
    // Once for the whole run: sets up the GUI test support.
    void initTestCase();
    // Before each case: a fresh session, database file and TTools.
    void init();
    // After each case: tears down what init made, in reverse order.
    void cleanup();

    void endRequest_data();
    void endRequest();
    void execSqlCounts_data();
    void execSqlCounts();
    void execSqlRefusesCount();
    void execSqlTwoColumnsFails();
    void execSqlOtherStatements();
    void execSqlBoardRows_data();
    void execSqlBoardRows();
    void returnParameters();
    void createList();
    void tableExists_data();
    void tableExists();
    void exceptMessageCut();
    void questionAndInput();
    void questionBoxKeys_data();
    void questionBoxKeys();
    void inputBoxKeys_data();
    void inputBoxKeys();
    void waitBox();
    void dateMessages_data();
    void dateMessages();
    void textFiles();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void failedTraceWriteIsTold();
    void sqlText();
    void quoting_data();
    void quoting();
    void scriptComments_data();
    void scriptComments();
    void scriptBatches();
    void codePageText_data();
    void codePageText();
    void typedLetters_data();
    void typedLetters();
    void saveDialogTypes();
    void keyboardGoesBack();

private:
    // Reads the raw bytes of a trace file under paths::traceFile; a file that cannot be opened
    // gives an empty array, so a missing trace compares as empty.
    QByteArray traceBytes(const QString& name) const;

    // Owns the temporary folder holding farm.db and the other files of a case; deleted in cleanup.
    QTemporaryDir* m_dir = nullptr;
    // The unit under test, created anew for each case.
    TTools* m_tools = nullptr;
};

void TestServices::initTestCase() { testsupport::initGuiTest(); }

void TestServices::init()
{
    testsupport::resetSession();
    m_dir = new QTemporaryDir;
    // The name "farm" ties this connection to setServerConnection below and to removeDatabase in
    // cleanup.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("farm"));
    db.setDatabaseName(m_dir->filePath(QStringLiteral("farm.db")));
    QVERIFY(db.open());
    QSqlQuery q(db);
    // sysobjects stands in for a catalogue: names compare without case, so "p_work" matches, and
    // XType is 'U' for tables and 'V' for views. The three rows get ProID 1 to 3 with Serial 12,
    // 13, 12, which gives the counts 2, 3 and 1 in execSqlCounts.
    for (const char* sql : {
             "CREATE TABLE P_Work (ProID INTEGER PRIMARY KEY, ProName TEXT, Serial TEXT, POutDate TEXT)",
             "CREATE VIEW P_vWork AS SELECT * FROM P_Work",
             "CREATE VIEW sysobjects AS SELECT name COLLATE NOCASE AS name, CASE type WHEN 'table' THEN 'U' "
             "WHEN 'view' THEN 'V' END AS XType FROM sqlite_master",
             "INSERT INTO P_Work (ProName, Serial) VALUES ('Ovsynch', '12'), ('Ovsynch', '13'), ('B', '12')",
         })
        QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
    m_tools = new TTools;
    // FormCreate runs before the connection is handed over.
    m_tools->FormCreate();
    m_tools->setServerConnection(QStringLiteral("farm"), sqltext::TextLiterals::Plain);
}

void TestServices::cleanup()
{
    // TTools goes first, then the connection, then the folder holding its file; removeDatabase
    // warns if copies of the connection are still in use.
    delete m_tools;
    m_tools = nullptr;
    // The false argument looks up the connection without opening it again.
    QSqlDatabase::database(QStringLiteral("farm"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("farm"));
    delete m_dir;
    // closeLeftoverModals is true when it had to close a box, so a case that leaves a box open
    // fails here.
    QVERIFY(!testsupport::closeLeftoverModals());
}

QByteArray TestServices::traceBytes(const QString& name) const
{
    QFile file(paths::traceFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

namespace {
// Where the end request falls relative to an event loop.
enum class EndWhen { BeforeTheLoop, InsideALoop, BeforeALocalLoop };
}
Q_DECLARE_METATYPE(EndWhen)

void TestServices::endRequest_data()
{
    QTest::addColumn<EndWhen>("when");
    // Pending events served before the main loop runs (as the board does after each row) must not
    // swallow the request.
    QTest::newRow("asked while events are served before the main loop") << EndWhen::BeforeTheLoop;
    QTest::newRow("asked inside a modal box's loop") << EndWhen::InsideALoop;
    QTest::newRow("a modal box after the request") << EndWhen::BeforeALocalLoop;
}

void TestServices::endRequest()
{
    QFETCH(EndWhen, when);
    // Turned on so a request really ends loops; turned off again before the checks so later cases
    // are not ended.
    appcontrol::setQuitOnRequest(true);
    // A loop that has not ended after five seconds is ended with kHung and fails the case.
    constexpr int kHung = 99;
    // Parent of every timer here, so none outlives the case.
    QObject scope; // the timers die with the case
    QElapsedTimer clock;
    clock.start();
    int result = 0;
    switch (when) {
    case EndWhen::BeforeTheLoop:
        // The request is made and served by plain event processing before appcontrol::exec starts;
        // exec must still see it and return rather than wait for the kHung timer.
        QTimer::singleShot(0, &scope, [] { appcontrol::requestEnd(); });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(appcontrol::endRequested());
        QTimer::singleShot(5000, &scope, [] { QCoreApplication::exit(kHung); });
        result = appcontrol::exec();
        break;
    case EndWhen::InsideALoop: {
        QDialog box;
        // The request fires from inside the dialog's own exec; box.done(kHung) runs only if the
        // request did not end that loop first.
        QTimer::singleShot(0, &scope, [] { appcontrol::requestEnd(); });
        QTimer::singleShot(5000, &scope, [&box] { box.done(kHung); });
        result = box.exec();
        break;
    }
    case EndWhen::BeforeALocalLoop: {
        // Made before a plain QEventLoop starts; the loop must end as soon as it runs.
        appcontrol::requestEnd();
        QEventLoop loop;
        QTimer::singleShot(5000, &scope, [&loop] { loop.exit(kHung); });
        result = loop.exec();
        break;
    }
    }
    appcontrol::setQuitOnRequest(false);
    // Both checks are needed: the result shows which exit ended the loop, and the clock shows it
    // was not the five-second fallback.
    QVERIFY2(result != kHung, "the end request did not end the loop");
    QVERIFY(clock.elapsed() < 5000);
}

void TestServices::execSqlCounts_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("count");
    QTest::newRow("select star") << "Select * From P_Work Where Serial='12'" << 2;
    QTest::newRow("leading blanks, lower case") << "   select * from P_Work" << 3;
    QTest::newRow("one column") << "SELECT Serial FROM P_Work WHERE ProName='B'" << 1;
    // No standalone From in "FROMP_Work", so the count cannot be built: ExecSql returns 0 and asks
    // for the end.
    QTest::newRow("from inside a longer name") << "Select * FROMP_Work" << -1; // not counted: fails
}

void TestServices::execSqlCounts()
{
    QFETCH(QString, statement);
    QFETCH(int, count);
    // For a select, ExecSql returns the number of rows the statement matches.
    const int result = m_tools->ExecSql(statement);
    if (count < 0) {
        QCOMPARE(result, 0);
        QVERIFY(appcontrol::endRequested());
        return;
    }
    QCOMPARE(result, count);
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!appcontrol::endRequested());
}

void TestServices::execSqlRefusesCount()
{
    // The letters count anywhere, even inside a quoted value, are taken for a programming error.
    m_tools->ExecSql(QStringLiteral("Select * From P_Work Where ProName='Discount'"));
    QVERIFY(appcontrol::endRequested());
    QCOMPARE(Dialogs::shownTexts().value(0), QStringLiteral("اشكال در برنامه نويسي"));
}

void TestServices::execSqlTwoColumnsFails()
{
    // Removed first so the comparison below sees only this call's line.
    QFile::remove(paths::traceFile(QStringLiteral("SqlExecuteErrorLog.Txt")));
    const int result = m_tools->ExecSql(QStringLiteral("Select Serial, ProName From P_Work"));
    QCOMPARE(result, 0);
    QVERIFY(appcontrol::endRequested());
    // ExecSql wraps the selected columns as "Count( cols ) As Res" before From, with two blanks
    // before From; SQLite refuses a two-argument Count, which is the reason given below.
    const QString rewritten = QStringLiteral("Select Count( Serial, ProName ) As Res  From P_Work");
    // The trace file holds the rewritten statement in the code page encoding followed by CR LF.
    QCOMPARE(traceBytes(QStringLiteral("SqlExecuteErrorLog.Txt")), textfile::encode(rewritten) + "\r\n");
    // The message keeps the statement and adds the engine's own reason.
    QCOMPARE(Dialogs::shownTexts(),
             QStringList{TTools::withSystemMessage(kCountFailed + rewritten,
                                                   QStringLiteral("wrong number of arguments to function Count()"))});
}

void TestServices::execSqlOtherStatements()
{
    // Non-select statements give 0 when they run; a failing one gives -100 without a box or an end
    // request; an empty or blank statement gives 0.
    QCOMPARE(m_tools->ExecSql(QStringLiteral("UPDATE P_Work SET POutDate='' WHERE Serial='12'")), 0);
    QCOMPARE(m_tools->ExecSql(QStringLiteral("UPDATE NoSuchTable SET x=1")), -100);
    QCOMPARE(m_tools->ExecSql(QString()), 0);
    QCOMPARE(m_tools->ExecSql(QStringLiteral("     ")), 0);
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!appcontrol::endRequested());
}

// Rows reach the board only after StartRecording. Each failure gives two rows: the statement after
// the error prefix and '=', then the system-message label, '=' and the engine's reason. The count
// failure shows the rewritten statement, the update the statement as given.
void TestServices::execSqlBoardRows_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("boardShowing");
    QTest::addColumn<QStringList>("rows");
    const QString count = QStringLiteral("Select Serial, ProName From P_Work");
    const QString update = QStringLiteral("UPDATE NoSuchTable SET x=1");
    const QStringList countRows{
        QStringLiteral("خطا=Select Count( Serial, ProName ) As Res  From P_Work"),
        kSystemMessage + QStringLiteral("=wrong number of arguments to function Count()")};
    const QStringList updateRows{QStringLiteral("خطا=") + update,
                                 kSystemMessage + QStringLiteral("=no such table: NoSuchTable")};
    QTest::newRow("failed count, board showing") << count << true << countRows;
    QTest::newRow("failed count, board hidden") << count << false << QStringList();
    QTest::newRow("failed update, board showing") << update << true << updateRows;
    QTest::newRow("failed update, board hidden") << update << false << QStringList();
    QTest::newRow("count that runs") << QStringLiteral("Select * From P_Work") << true << QStringList();
}

void TestServices::execSqlBoardRows()
{
    QFETCH(QString, statement);
    QFETCH(bool, boardShowing);
    QFETCH(QStringList, rows);
    TMessageBoardForm board;
    // The board is detached before it goes out of scope, so m_tools keeps no pointer to a
    // destroyed board.
    m_tools->setBoard(&board);
    if (boardShowing)
        board.StartRecording(true, QStringLiteral("run"));
    m_tools->ExecSql(statement);
    m_tools->setBoard(nullptr);
    QCOMPARE(board.lines(), rows);
}

void TestServices::returnParameters()
{
    // Before any query, ReturnParams holds 50 entries.
    QCOMPARE(m_tools->ReturnParams().size(), 50);

    const QString persian = QStringLiteral("Select ProName, Serial, POutDate From P_Work Where ProName='خاتمه'");
    // A query matching no row still succeeds and yields one empty string per selected column,
    // three here; the statement is first written to the Try Do Sql trace.
    QVERIFY(m_tools->DoSqlAndReturnParameters(persian));
    QCOMPARE(m_tools->ReturnParams(), QStringList(3, QString()));
    QCOMPARE(traceBytes(QStringLiteral("Try Do Sql.Txt")), textfile::encode(persian) + "\r\n");

    // The first row's columns come back in order; the NULL POutDate comes back as an empty string.
    QVERIFY(m_tools->DoSqlAndReturnParameters(QStringLiteral("Select ProID, Serial, POutDate From P_Work")));
    QCOMPARE(m_tools->ReturnParams(), (QStringList{QStringLiteral("1"), QStringLiteral("12"), QString()}));

    // A failing query returns false and leaves a single empty entry.
    QVERIFY(!m_tools->DoSqlAndReturnParameters(QStringLiteral("Select nothing From Nowhere")));
    QCOMPARE(m_tools->ReturnParams(), QStringList{QString()});
}

void TestServices::createList()
{
    QStringList list{QStringLiteral("old")};
    // The old contents are cleared before filling, and the number of rows added is returned.
    QCOMPARE(m_tools->DoSqlForCreateList(QStringLiteral("Select Serial From P_Work Order By ProID"), list), 3);
    QCOMPARE(list, (QStringList{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("12")}));
    // Unlike ExecSql, a leading blank is not accepted here: the result is 0 and the list is left
    // empty.
    QCOMPARE(m_tools->DoSqlForCreateList(QStringLiteral(" Select Serial From P_Work"), list), 0);
    QVERIFY(list.isEmpty());
    QCOMPARE(m_tools->DoSqlForCreateList(QStringLiteral("Select x From Nowhere"), list), 0);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestServices::tableExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("table") << "P_Work" << true;
    QTest::newRow("table, other case") << "p_work" << true;
    QTest::newRow("view") << "P_vWork" << false;
    QTest::newRow("missing") << "P_ProtocolDesign" << false;
    // The quote must not turn the lookup into an error: the answer is false and no end is
    // requested.
    QTest::newRow("quote in the name") << "P'Work" << false;
}

void TestServices::tableExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QCOMPARE(m_tools->IsTableExist(name), exists);
    QVERIFY(!appcontrol::endRequested());
}

void TestServices::exceptMessageCut()
{
    // The tail after the statement: CR, 37 underscores, two CRs, the system-message label, CR and
    // the engine's reason.
    const QString tail = QString(u'\r') + QString(37, u'_') + QStringLiteral("\r\rپيام اصلي سيستم :\rdriver says");
    const QString exact(300, u'a');
    // Exactly 300 characters are kept whole; at 301 the text is cut to 300 and a notice line is
    // put before the tail.
    QCOMPARE(TTools::exceptMessageText(exact, QStringLiteral("driver says")), exact + tail);
    const QString longer(301, u'a');
    QCOMPARE(TTools::exceptMessageText(longer, QStringLiteral("driver says")),
             exact + u'\r' + QStringLiteral("(بدليل طولاني بودن ادامه دستور نمايش داده نمي شود)") + tail);
    m_tools->ShowExceptMsg(QStringLiteral("x"), QStringLiteral("y"));
    QCOMPARE(Dialogs::shown().value(0).caption, QStringLiteral("خطا"));
}

void TestServices::questionAndInput()
{
    Dialogs::queueButton(Dialogs::Yes);
    Dialogs::queueButton(Dialogs::Closed);
    // The scripted Yes comes back as 6 and a closed box as 2.
    QCOMPARE(m_tools->AskYesNo(QStringLiteral("?")), 6);
    QCOMPARE(m_tools->AskYesNo(QStringLiteral("?")), 2);

    // Blanks only: the box comes again; the accepted value is kept as typed.
    QString value = QStringLiteral("old");
    Dialogs::queueText(QStringLiteral("   "));
    Dialogs::queueText(QStringLiteral(" name "));
    QVERIFY(m_tools->InQuery(QStringLiteral("prompt"), value));
    QCOMPARE(value, QStringLiteral(" name "));
    // Four boxes in all: the two questions, then the input box twice, since blanks bring it back.
    QCOMPARE(Dialogs::shown().size(), 4);

    Dialogs::queueCancel();
    QVERIFY(!m_tools->InQuery(QStringLiteral("prompt"), value));
    QCOMPARE(value, QStringLiteral(" name "));
    // No queued answer is left, so the cancel was used by this call and not carried into the next.
    QCOMPARE(Dialogs::pendingAnswers(), 0);

    // The question of a run's cow takes its further answers; a plain question does not offer
    // them, so a script that gives one is told (unanswered, No).
    Dialogs::queueButton(Dialogs::YesToAll);
    Dialogs::queueButton(Dialogs::Stop);
    Dialogs::queueButton(Dialogs::NoToAll);
    QCOMPARE(m_tools->AskYesNoForAll(QStringLiteral("?")), Dialogs::YesToAll);
    QCOMPARE(m_tools->AskYesNoForAll(QStringLiteral("?")), Dialogs::Stop);
    // A plain question does not take NoToAll: it answers No and the record is marked unanswered.
    QCOMPARE(m_tools->AskYesNo(QStringLiteral("?")), Dialogs::No);
    QVERIFY(!Dialogs::shown().constLast().answered);
    QCOMPARE(Dialogs::pendingAnswers(), 0);
}

void TestServices::questionBoxKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("forAll"); // the question of a run's cow, with its five buttons
    for (const bool forAll : {false, true}) {
        const QByteArray box = forAll ? ", five answers" : "";
        // QByteArray concatenation gives each row its own name for the two box kinds.
        QTest::newRow("Return is Yes" + box) << int(Qt::Key_Return) << Dialogs::Yes << forAll;
        QTest::newRow("keypad Enter is Yes" + box) << int(Qt::Key_Enter) << Dialogs::Yes << forAll;
        QTest::newRow("Esc is No" + box) << int(Qt::Key_Escape) << Dialogs::No << forAll;
    }
}

void TestServices::questionBoxKeys()
{
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(bool, forAll);
    QString caption;
    QStringList buttons;
    // The only step records the caption and button texts, then presses the row's key on the box.
    ModalDriver driver({[&](QWidget* box) {
        caption = box->windowTitle();
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            buttons.append(button->text());
        QTest::keyClick(box, Qt::Key(key));
    }});
    // Scripting is turned off so a real box comes up for the driver, then turned back on for the
    // cases that follow.
    Dialogs::setScripted(false);
    const int result = forAll ? m_tools->AskYesNoForAll(QStringLiteral("?")) : m_tools->AskYesNo(QStringLiteral("?"));
    Dialogs::setScripted(true);
    QVERIFY(driver.done());
    QCOMPARE(caption, QStringLiteral("سوال"));
    QCOMPARE(result, answer);
    // Both lists are sorted, since findChildren does not give the buttons in their shown order.
    buttons.sort();
    QStringList expected{QStringLiteral("بله"), QStringLiteral("خير")};
    if (forAll)
        expected << QStringLiteral("بله براي همه") << QStringLiteral("خير براي همه") << QStringLiteral("توقف");
    expected.sort();
    QCOMPARE(buttons, expected);
}

void TestServices::inputBoxKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("value");
    QTest::newRow("typed, Return") << " name " << int(Qt::Key_Return) << true << " name ";
    QTest::newRow("typed, Esc keeps the value") << "name" << int(Qt::Key_Escape) << false << "old";
    // Nothing typed: Return accepts the selected value already shown.
    QTest::newRow("nothing typed, Return takes the value shown") << QString() << int(Qt::Key_Return) << true << "old";
    // Blanks and Return bring the box back with the blanks; Esc there leaves it.
    QTest::newRow("blanks, Return, then Esc") << "   " << int(Qt::Key_Return) << false << "old";
}

void TestServices::inputBoxKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, accepted);
    QFETCH(QString, value);
    // Blank input brings the box back, so a second step is added that reads what it shows and
    // closes it with Esc.
    const bool blank = !typed.isEmpty() && TTools::IsBlank(typed);
    QString shownAgain;
    QList<ModalDriver::Step> steps{[&](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("Edit"));
        QVERIFY(edit);
        // The old value is shown selected, so the typed text replaces it rather than being
        // appended.
        QCOMPARE(edit->selectedText(), QStringLiteral("old")); // typing replaces it
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key(key));
    }};
    if (blank)
        steps.append([&](QWidget* box) {
            auto* edit = box->findChild<QLineEdit*>(QStringLiteral("Edit"));
            QVERIFY(edit);
            shownAgain = edit->text();
            QTest::keyClick(edit, Qt::Key_Escape);
        });
    ModalDriver driver(steps);
    QString result = QStringLiteral("old");
    Dialogs::setScripted(false);
    const bool ok = m_tools->InQuery(QStringLiteral("prompt"), result);
    Dialogs::setScripted(true);
    QVERIFY(driver.done());
    QCOMPARE(ok, accepted);
    QCOMPARE(result, value);
    if (blank)
        QCOMPARE(shownAgain, typed);
}

void TestServices::waitBox()
{
    // With no argument the box shows the default text padded with blanks, at a height of 53.
    m_tools->ShowBoxMessage();
    QVERIFY(m_tools->waitBox());
    QCOMPARE(m_tools->waitBoxText(), QStringLiteral("           لطفا صبر كنيد               "));
    QCOMPARE(m_tools->waitBox()->height(), 53);
    // A second call replaces the text of the box already shown.
    m_tools->ShowBoxMessage(QStringLiteral("next"));
    QCOMPARE(m_tools->waitBoxText(), QStringLiteral("next"));
    m_tools->ShowBoxClose();
    // Closing twice does no harm, and no box remains afterwards.
    m_tools->ShowBoxClose();
    QVERIFY(!m_tools->waitBox());
}

void TestServices::dateMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The shape of an invalid-date message: the date as given, with blanks trimmed, then a CR and
    // the reason.
    auto invalid = [](const QString& s, const QString& reason) {
        return QStringLiteral(" تاريخ  ") + s + QStringLiteral("  صحيح نمي باشد") + u'\r' + reason;
    };
    QTest::newRow("valid") << " 1385/7/1 " << QString();
    QTest::newRow("slashes") << " 1385-07-01 " << invalid(QStringLiteral("1385-07-01"), QStringLiteral("تعداد / صحيح نيست"));
    QTest::newRow("digits") << "1385/07/0x"
                            << invalid(QStringLiteral("1385/07/0x"), QStringLiteral("جهت تاريخ از اعداد 0 تا 9 استفاده كنيد"));
    // An empty part gives its own message, without the date.
    QTest::newRow("empty part") << "1385//01" << QStringLiteral("اشكال در ورود تاريخ");
    QTest::newRow("month") << "1385/13/01" << invalid(QStringLiteral("1385/13/01"), QStringLiteral("ماه صحيح نيست"));
    QTest::newRow("day") << "1385/07/32" << invalid(QStringLiteral("1385/07/32"), QStringLiteral("روز صحيح نيست"));
}

void TestServices::dateMessages()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // IsValidDate shows at most one box: none for a valid date, the message for an invalid one.
    QCOMPARE(m_tools->IsValidDate(text), message.isEmpty());
    QCOMPARE(Dialogs::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    Dialogs::clearShown();
    // The valid " 1385/7/1 " comes back trimmed with month and day padded to two digits,
    // "1385/07/01"; invalid text comes back unchanged.
    const QString completed = m_tools->CompleateDate(text);
    QCOMPARE(completed, message.isEmpty() ? QStringLiteral("1385/07/01") : text);
}

void TestServices::textFiles()
{
    // "ماده" is e3 c7 cf e5 in code page 1256; lines end in CR LF and read back from any line end.
    QCOMPARE(textfile::encode(QStringLiteral("ماده")), QByteArray("\xe3\xc7\xcf\xe5"));
    const QString path = m_dir->filePath(QStringLiteral("lines.txt"));
    // An empty line still gets its own CR LF.
    QVERIFY(textfile::writeLines(path, {QStringLiteral("ماده"), QString(), QStringLiteral("b")}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\xe3\xc7\xcf\xe5\r\n\r\nb\r\n"));
    // LF, CR and CR LF each end a line, and a trailing line end adds no empty last entry.
    QCOMPARE(textfile::splitLines(QStringLiteral("a\nb\rc\r\n")),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QStringList lines;
    // A missing file makes readLines return false.
    QVERIFY(!textfile::readLines(m_dir->filePath(QStringLiteral("missing")), &lines));
}

void TestServices::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("folderInPlace");
    QTest::addColumn<QString>("reason");
    // A folder takes the file's path; the 1 MiB limit is high enough not to matter there.
    QTest::newRow("a folder of the file's name") << true << QStringLiteral("directory");
    // The 16-byte limit lets the 5-byte old file stand but refuses the ten lines.
    QTest::newRow("the disk takes no more") << false << QStringLiteral("File too large");
}

void TestServices::failedWriteKeepsOldFile()
{
    QFETCH(bool, folderInPlace);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Protocol.JSC"));
    const QByteArray old("old\r\n");
    if (folderInPlace) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Protocol.JSC")));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }
    QString error;
    {
        // The limit is scoped to this block, so it is lifted before the checks read the folder.
        testsupport::FileSizeLimit limit(folderInPlace ? 1 << 20 : 16);
        QVERIFY(limit.isSet());
        QVERIFY(!textfile::writeLines(path, QStringList(10, QStringLiteral("ماده ماده ماده")), &error));
    }
    QVERIFY2(error.contains(reason), qPrintable(error));
    // Nothing half-written: the old file (or folder) as it was, and no temporary file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Protocol.JSC"});
    if (!folderInPlace) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
}

void TestServices::failedTraceWriteIsTold()
{
    // The trace file's place is taken: the statement is not run, and the box says why.
    const QString trace = paths::traceFile(QStringLiteral("Try Do Sql.Txt"));
    QFile::remove(trace);
    // A folder at the trace path makes the trace write fail; it is removed before the checks so a
    // failing check does not leave it behind.
    QVERIFY(QDir().mkpath(trace));
    const bool done = m_tools->DoSqlAndReturnParameters(QStringLiteral("SELECT ProName FROM P_Work"));
    QVERIFY(QDir().rmdir(trace));
    QVERIFY(!done);
    QCOMPARE(m_tools->ReturnParams(), QStringList{QString()});
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
    QCOMPARE(Dialogs::shown().first().text,
             TTools::exceptMessageText(TTools::writeErrorMessage(trace), QStringLiteral("Filename refers to a directory")));
}

void TestServices::sqlText()
{
    // padBody pads with leading zeros to five digits; a longer body is left as it is.
    QCOMPARE(sqltext::padBody(QStringLiteral("12")), QStringLiteral("00012"));
    QCOMPARE(sqltext::padBody(QString()), QStringLiteral("00000"));
    QCOMPARE(sqltext::padBody(QStringLiteral("123456")), QStringLiteral("123456"));
    QVERIFY(sqltext::isWholeNumber(QStringLiteral("-12")));
    // Text with more than a number is refused, and so is the 11-digit value.
    QVERIFY(!sqltext::isWholeNumber(QStringLiteral("1 OR 1=1")));
    QVERIFY(!sqltext::isWholeNumber(QStringLiteral("99999999999")));
}

void TestServices::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("national");
    // Inner quotes are doubled and the value is wrapped in quotes; the National form adds an N
    // before the opening quote.
    QTest::newRow("word") << "Ovsynch" << "'Ovsynch'" << "N'Ovsynch'";
    QTest::newRow("inner quote") << "O'Neil" << "'O''Neil'" << "N'O''Neil'";
    QTest::newRow("Persian") << "ماده" << "'ماده'" << "N'ماده'";
    QTest::newRow("Persian in quotes") << "'ماده'" << "'''ماده'''" << "N'''ماده'''";
    QTest::newRow("empty") << "" << "''" << "N''";
}

// The helper's two forms; the services quote as the engine of their connection reads texts.
void TestServices::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, plain);
    QFETCH(QString, national);
    QCOMPARE(sqltext::quoted(value, sqltext::TextLiterals::Plain), plain);
    QCOMPARE(sqltext::quoted(value, sqltext::TextLiterals::National), national);
    QCOMPARE(m_tools->quoted(value), plain);
    // Changing the connection's literal form changes how m_tools quotes from then on.
    m_tools->setServerConnection(QStringLiteral("farm"), sqltext::TextLiterals::National);
    QCOMPARE(m_tools->quoted(value), national);
}

void TestServices::scriptComments_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), go = QStringLiteral("GO");
    QTest::newRow("comment in the middle") << QStringList{a, QStringLiteral("-- c"), b, go} << QStringList{a, b, go};
    QTest::newRow("first-line comment stays alone")
        << QStringList{QStringLiteral("-- c"), a, go} << QStringList{QStringLiteral("-- c"), a, go};
    QTest::newRow("first-line comment goes with a later one")
        << QStringList{QStringLiteral("// c"), a, QString(), go} << QStringList{a, go};
    QTest::newRow("every leading comment goes with a later one")
        << QStringList{QStringLiteral("-- c"), QString(), QStringLiteral("// d"), a, QStringLiteral("--"), go}
        << QStringList{a, go};
    QTest::newRow("indented comment stays") << QStringList{a, QStringLiteral("  -- c"), go}
                                            << QStringList{a, QStringLiteral("  -- c"), go};
}

void TestServices::scriptComments()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    // Works in place on the list.
    scripttext::removeCommentLines(lines);
    QCOMPARE(lines, kept);
}

void TestServices::codePageText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");
    const QString persian = QStringLiteral("دامداري كوثر");
    // Accepted: code-page bytes with CR LF and a tab, plain ASCII, and nothing at all; refused:
    // UTF-8 Persian, byte-order marks, NUL and escape.
    QTest::newRow("code page 1256 Persian") << textfile::encode(persian) + "\r\n\tb" << true;
    QTest::newRow("plain ASCII") << QByteArray("sqlite\r\nmaster\n") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("UTF-8 Persian") << persian.toUtf8() << false;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFsqlite") << false;
    QTest::newRow("UTF-16 mark") << QByteArray("\xFF\xFEs\0", 4) << false;
    QTest::newRow("NUL") << QByteArray("sql\0ite", 7) << false;
    QTest::newRow("escape") << QByteArray("\x1b[0m") << false;
}

void TestServices::codePageText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);
    QString why;
    QCOMPARE(textfile::isCodePageText(bytes, &why), text);
    // why is filled only when the bytes are refused.
    QCOMPARE(why.isEmpty(), text);
}

void TestServices::scriptBatches()
{
    // Each batch is given as its number, a colon and its text.
    auto texts = [](const QStringList& lines) {
        QStringList out;
        for (const auto& b : scripttext::batches(lines))
            out.append(QString::number(b.number) + u':' + b.text());
        return out;
    };
    // GO is matched without regard to case or surrounding blanks.
    QCOMPARE(texts({QStringLiteral("a"), QStringLiteral(" go "), QStringLiteral("b"), QStringLiteral("Go")}),
             (QStringList{QStringLiteral("1:a"), QStringLiteral("2:b")}));
    // The last line is never part of a batch; GO with more after it is no separator.
    QCOMPARE(texts({QStringLiteral("a"), QStringLiteral("GO 2"), QStringLiteral("b")}),
             (QStringList{QStringLiteral("1:a\nGO 2")}));
    // Two GO lines in a row: a blank batch that keeps its number.
    QCOMPARE(texts({QStringLiteral("a"), QStringLiteral("GO"), QStringLiteral("GO"), QStringLiteral("b"),
                    QStringLiteral("GO")}),
             (QStringList{QStringLiteral("1:a"), QStringLiteral("2:"), QStringLiteral("3:b")}));
    QCOMPARE(texts({}), QStringList());
}

void TestServices::typedLetters_data()
{
    // Every letter a keyboard or a pasted text may bring for the farm's Yeh and Kaf, each in the
    // middle of a name: the Farsi letters and every presentation form (isolated, final, initial,
    // medial) of the Yeh, the Keheh and the Kaf.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("farm");
    const QString yeh(QChar(0x064A));
    const QString kaf(QChar(0x0643));
    const auto add = [&](char16_t letter, const QString& expected) {
        // Each row is named after the code point, and the letter sits between Alef and Noon so it
        // is in the middle of a word.
        QTest::addRow("U+%04X", unsigned(letter)) << QStringLiteral("ا") + QChar(letter) + QStringLiteral("ن")
                                                  << QStringLiteral("ا") + expected + QStringLiteral("ن");
    };
    add(0x06CC, yeh);
    add(0x06A9, kaf);
    for (char16_t form = 0xFBFC; form <= 0xFBFF; ++form)
        add(form, yeh);
    for (char16_t form = 0xFEF1; form <= 0xFEF4; ++form)
        add(form, yeh);
    for (char16_t form = 0xFB8E; form <= 0xFB91; ++form)
        add(form, kaf);
    for (char16_t form = 0xFED9; form <= 0xFEDC; ++form)
        add(form, kaf);
    // Letters that only look alike stay as they are: the Alef Maksura's forms and the Gaf.
    for (char16_t other : {char16_t(0x0649), char16_t(0xFEEF), char16_t(0xFEF0), char16_t(0x06AF), char16_t(0xFB92)})
        add(other, QString(QChar(other)));
}

void TestServices::typedLetters()
{
    QFETCH(QString, typed);
    QFETCH(QString, farm);
    // farmLetters maps each form to U+064A or U+0643 and leaves other letters as they are.
    QCOMPARE(typedtext::farmLetters(typed), farm);
}

void TestServices::saveDialogTypes()
{
    // The type column of the save dialog in the program's words; a folder is no file to read.
    QDir(m_dir->path()).mkdir(QStringLiteral("PRep"));
    QFileDialog dialog;
    // prepare installs the icon provider whose type() gives the program's own word for a folder.
    savedialog::prepare(dialog, m_dir->filePath(QStringLiteral("list.pdf")));
    QAbstractFileIconProvider* types = dialog.iconProvider();
    QVERIFY(types);
    QCOMPARE(types->type(QFileInfo(m_dir->filePath(QStringLiteral("PRep")))), QStringLiteral("پوشه"));
}

void TestServices::keyboardGoesBack()
{
    // Which window gets the keys back when one closes: the one that opened it while it still
    // shows, else the one that had them last, with the control that had them.
    keyboard::followWindows();
    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    auto* field = new QLineEdit(&main);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    field->setFocus();
    QDialog first(&main);
    first.show();
    QTRY_VERIFY(first.isActiveWindow());
    QDialog second(&first);
    second.show();
    QTRY_VERIFY(second.isActiveWindow());
    // While its opener still shows, the closing window hands the keys back to it.
    QCOMPARE(keyboard::handBackTo(&second), &first);
    second.hide();
    QTRY_VERIFY(first.isActiveWindow());
    // The opener gone first: the window that had the keys before it.
    second.show();
    QTRY_VERIFY(second.isActiveWindow());
    first.hide();
    // With the opener hidden, the keys go to the window that had them before it.
    QCOMPARE(keyboard::handBackTo(&second), &main);
    second.hide();
    QTRY_VERIFY(main.isActiveWindow());
    // The field focused before the dialogs opened gets the keys again.
    QCOMPARE(QApplication::focusWidget(), field);
}

// QTEST_MAIN builds the application and runs every private slot; the moc include supplies
// Q_OBJECT's code for this file's class.
QTEST_MAIN(TestServices)
#include "tst_services.moc"

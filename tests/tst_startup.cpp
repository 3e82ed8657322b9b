/*
 * Drives the program's start-up on temporary farm folders and checks what the user is shown, what
 * ends the program and what is written to disk. Each test builds a folder and may damage or
 * rewrite its files. start() then creates the message board, the customer chooser and TTools, and
 * finally TDm, whose constructor connects, installs the tool's objects when they are missing and
 * opens the data sets. The halt handler throws Halted so a halt can be caught, and cleanup
 * destroys the objects in reverse order and fails if a modal dialog is left open. Results are read
 * from the recorded dialog texts, the board's lines, the end request and the files themselves.
 */
#include "data/ConnectDialog.h"
#include "data/ConnectionSettings.h"
#include "data/DataUnit.h"
#include "data/Installer.h"
#include "data/MultiUserUnit.h"
#include "data/WorkListModel.h"
#include "group/MessageBoardUnit.h"
#include "platform/Platform.h"
#include "services/AppControl.h"
#include "ui/Dialogs.h"
#include "services/Paths.h"
#include "services/TextFile.h"
#include "ui/ToolsUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QtTest>

namespace {
// Thrown by the halt handler set in initTestCase; missingSettingsFileHalts catches it.
struct Halted
{
};

// Message texts exactly as the program shows them; the tests compare whole texts, or their starts,
// with these.
const QString kConnectFailed = QStringLiteral("خطا در اتصال به ديتابيس");
const QString kNotInstalled =
    QStringLiteral("نرم افزار پروتكل روي اين سيستم نصب نشده است . با شركت نوپاسار تماس بگيريد ");
const QString kOpenFailed = QStringLiteral("خطا در باز كردن جداول و انتصاب نام استور پروس");
const QString kCountFailed = QStringLiteral("اشكال در اجرا دستور . با برنامه نويس تماس بگيريد.- شمارش - \r");
const QString kSystemMessage = QStringLiteral("پيام اصلي سيستم :");
const QString kInstallCaption = QStringLiteral("نصب نرم افزار پروتكل");
// The installation's table check, as the count runs it.
const QString kTableCheck =
    QStringLiteral("Select Count( * ) As Res  FROM sysobjects WHERE (name = 'P_ProtocolDesign') And XType='U'");

// The suite's program list, five lines: the tool's line goes before the fifth.
const QStringList kSuiteList{QStringLiteral("a=a.exe"), QStringLiteral("b=b.exe"), QStringLiteral("c=c.exe"),
                             QStringLiteral("d=d.exe"), QStringLiteral("e=e.exe")};

// The message after a script run with failed batches.
QString scriptErrorsMessage(const QString& caption, int errors)
{
    // The caption and the error count each sit on their own CR-separated line; with 2 errors, the
    // 2 comes directly before the fixed text.
    return QStringLiteral(" در مورد \r") + caption + u'\r' + QString::number(errors) +
           QStringLiteral(" خطا وجود داشته است . گزارش را ذخيره و با شركت نوپاسار براي هماهنگي بيشتر تماس بگيريد ");
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a comparison with expected bytes
    // then fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Overwrites the first page of a table in an SQLite file with bytes that are no page at all.
bool damageTablePages(const QString& farmFile, const QString& table)
{
    qint64 root = 0, pageSize = 0;
    {
        // A separate named connection reads the page size and the table's root page. The enclosing
        // block ends the database and query objects before removeDatabase, so the connection is no
        // longer in use when it is dropped.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(farmFile);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
            pageSize = q.value(0).toLongLong();
        // If the open failed, this query fails too and root stays 0, which the check below
        // rejects.
        q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
        q.addBindValue(table);
        if (q.exec() && q.next())
            root = q.value(0).toLongLong();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    QFile file(farmFile);
    // SQLite numbers pages from 1, so page root starts at (root - 1) * pageSize; root 3 with
    // 4096-byte pages starts at offset 8192. A root below 1 means the table was not found, and a
    // size below 512 means the page size was not read.
    if (root < 1 || pageSize < 512 || !file.open(QIODevice::ReadWrite) || !file.seek((root - 1) * pageSize))
        return false;
    // Filling the whole page with 0xFF leaves no valid page there, so reads of that table fail
    // while the rest of the file still opens.
    return file.write(QByteArray(pageSize, char(0xFF))) == pageSize;
}
} // namespace

// The start-up on real program folders: the services, the board and the chooser exist, then the
// data module is created as the program entry creates it.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scrambling_data();
    void scrambling();
    void settingsFileReadsBackOrRefuses_data();
    void settingsFileReadsBackOrRefuses();
    void singleSite();
    void settingsFileFaults_data();
    void settingsFileFaults();
    void missingSettingsFileHalts();
    void toolNotInstalled();
    void dataSetsFail();
    void setupScriptFailsHalfWay();
    void damagedFarm_data();
    void damagedFarm();
    void firstRunInstallation();
    void historyAddedToOlderFarm();
    void installedToolKeepsScript();
    void installationStopsOnDamage();
    void executerListShort();
    void executerListWriteFails();
    void scriptRun();
    void multiCustomerWithDialog();
    void multiCustomerNotConfirmed();
    void multiCustomerNoRegister();
    void registerFileNotCodePage_data();
    void registerFileNotCodePage();

private:
    void start();
    QStringList boardRows() const;
    void writeRegister(const QString& folder, const QStringList& names);
    void verifyInstallationLeftAlone(const testsupport::FarmFolder& folder);

    std::unique_ptr<TMessageBoardForm> m_board;
    std::unique_ptr<TMultiUserForm> m_chooser;
    std::unique_ptr<TTools> m_tools;
    std::unique_ptr<TDm> m_dm;
};

void TestStartup::initTestCase()
{
    testsupport::initGuiTest();
    // Halts become Halted exceptions, so a test can catch one and carry on checking.
    appcontrol::setHaltHandler([] { throw Halted{}; });
}

void TestStartup::init() { testsupport::resetSession(); }

void TestStartup::cleanup()
{
    // This is the reverse of the creation order in start(): the data module goes before the tools
    // and the forms.
    m_dm.reset();
    m_tools.reset();
    m_chooser.reset();
    m_board.reset();
    // The test fails when a modal dialog was still open after it.
    QVERIFY(!testsupport::closeLeftoverModals());
}

void TestStartup::start()
{
    // Same order as the program entry: the board and chooser exist first, TTools is attached to
    // the board and formed, and only then does TDm run the start-up in its constructor.
    m_board = std::make_unique<TMessageBoardForm>();
    m_chooser = std::make_unique<TMultiUserForm>();
    m_tools = std::make_unique<TTools>();
    m_tools->setBoard(m_board.get());
    m_tools->FormCreate();
    m_dm = std::make_unique<TDm>();
}

QStringList TestStartup::boardRows() const { return m_board->lines(); }

void TestStartup::scrambling_data()
{
    QTest::addColumn<QByteArray>("clear");
    QTest::addColumn<QByteArray>("stored");
    // Worked through: a XOR 2 = c, b XOR 4 = f, c XOR 6 = e.
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("cfe");
    QByteArray longLine(130, 'x');
    QByteArray stored = longLine;
    // Byte i is XORed with 2 * (i + 1) mod 256.
    for (int i = 0; i < stored.size(); ++i)
        stored[i] = char(uchar('x') ^ uchar((2 * (i + 1)) % 256));
    QTest::newRow("130 characters") << longLine << stored;
}

void TestStartup::scrambling()
{
    QFETCH(QByteArray, clear);
    QFETCH(QByteArray, stored);
    QCOMPARE(connsettings::scrambleLine(clear), stored);
    // XOR with the same key restores the bytes, so scrambling twice gives back the clear line.
    QCOMPARE(connsettings::scrambleLine(stored), clear);
    if (clear.size() >= 128)
        QCOMPARE(stored.at(127), clear.at(127)); // 2*128 mod 256 is 0
}

void TestStartup::settingsFileReadsBackOrRefuses_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("refusedValue"); // empty when the values are stored
    // An empty refusedValue means the values must be written and read back unchanged; otherwise
    // the write is refused with an error naming that field.
    QTest::newRow("the demo's values") << QString() << QStringLiteral("sqlite") << QString();
    QTest::newRow("Persian password")
        << QStringLiteral("رمز عبور") << QStringLiteral("FARM\\SQL") << QString();
    // Scrambled, "-" as byte 16 is a CR, and "n" as byte 50 an LF: the reader would cut the line.
    QTest::newRow("folder with - as byte 16")
        << QString() << QStringLiteral("sqlite:/work/wt-fuzz/build-bench") << QStringLiteral("server");
    // Worked through: '-' is 0x2D, and 2 * 16 = 32 is 0x20, giving 0x0D; 'n' is 0x6E, and 2 * 50 =
    // 100 is 0x64, giving 0x0A.
    QTest::newRow("n as byte 50") << QString(49, u'x') + u'n' << QStringLiteral("sqlite")
                                  << QStringLiteral("password");
    QTest::newRow("Persian digits") << QStringLiteral("۱۲۳") << QStringLiteral("sqlite")
                                    << QStringLiteral("password");
}

void TestStartup::settingsFileReadsBackOrRefuses()
{
    QFETCH(QString, password);
    QFETCH(QString, server);
    QFETCH(QString, refusedValue);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WTimes.DLL"));
    ConnectionValues values = ConnectionValues::sqliteFile(QStringLiteral("farm.db"));
    values.password = password;
    values.server = server;
    QString error;
    const bool written = connsettings::writeScrambledFile(path, values, &error);
    // A refused write leaves no file behind and an error containing the field's name.
    if (!refusedValue.isEmpty()) {
        QVERIFY(!written);
        QVERIFY2(error.contains(refusedValue), qPrintable(error));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY2(written, qPrintable(error));
    ConnectionValues read;
    // Every field read back must equal what was written, the Persian password included.
    QVERIFY2(connsettings::readScrambledFile(path, &read, &error), qPrintable(error));
    QCOMPARE(read.password, values.password);
    QCOMPARE(read.server, values.server);
    QCOMPARE(read.database, values.database);
    QCOMPARE(read.userName, values.userName);
}

void TestStartup::singleSite()
{
    testsupport::FarmFolder folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.error()));
    start();
    QVERIFY(m_dm->isOpen());
    QVERIFY(!appcontrol::endRequested());
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(m_tools->waitBox()); // the main window's show step closes it
    QVERIFY(m_dm->TP_VWork()->rowCount() > 0);
    QVERIFY(m_dm->MP_ProtocolDesign()->rowCount() > 0);
    QVERIFY(m_dm->Sp1(m_tools->FarsiToday()));
    // After a good start, the keyboard layout has been switched to 00000429.
    QCOMPARE(platform::lastKeyboardLayout(), QStringLiteral("00000429"));
}

void TestStartup::settingsFileFaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Lines stored clear are garbled by the descrambling: the connection fails.
    QTest::newRow("clear lines") << QByteArray("\r\nsqlite\r\nfarm.db\r\nsa\r\n") << kConnectFailed;
    // Every line is scrambled, but the database names a file other than the farm's, so the
    // connection itself fails.
    QTest::newRow("wrong database") << connsettings::scrambleLine("") + "\r\n" + connsettings::scrambleLine("sqlite") +
                                           "\r\n" + connsettings::scrambleLine("other.db") + "\r\n" +
                                           connsettings::scrambleLine("sa") + "\r\n"
                                    << kConnectFailed;
    // Fewer than four lines: refused before any connection, with the reason.
    QTest::newRow("three lines") << connsettings::scrambleLine("") + "\r\n" + connsettings::scrambleLine("sqlite") +
                                        "\r\n" + connsettings::scrambleLine("farm.db") + "\r\n"
                                 << TTools::exceptMessageText(kConnectFailed, QString()).section(u'\r', 0, 0);
}

void TestStartup::settingsFileFaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    testsupport::FarmFolder folder;
    // The fixture's settings file is replaced by the row's bytes before start.
    QFile file(folder.filePath(QStringLiteral("WTimes.DLL")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    start();
    // Each fault ends the program without opening the data module, and the first box starts with
    // the row's message.
    QVERIFY(!m_dm->isOpen());
    QVERIFY(appcontrol::endRequested());
    QVERIFY(!Dialogs::shownTexts().isEmpty());
    QVERIFY(Dialogs::shownTexts().first().startsWith(message));
}

void TestStartup::missingSettingsFileHalts()
{
    testsupport::FarmFolder folder;
    QFile::remove(folder.filePath(QStringLiteral("WTimes.DLL")));
    // Only TTools is created, so TDm's constructor must halt before anything is shown.
    m_tools = std::make_unique<TTools>();
    m_tools->FormCreate();
    bool halted = false;
    try {
        // The halt handler throws here, so m_dm is never assigned.
        m_dm = std::make_unique<TDm>();
    } catch (const Halted&) {
        halted = true;
    }
    QVERIFY(halted);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TestStartup::toolNotInstalled()
{
    testsupport::FarmOptions options;
    options.installTool = false;
    testsupport::FarmFolder folder(options);
    start();
    QCOMPARE(Dialogs::shownTexts(), QStringList{kNotInstalled});
    QVERIFY(appcontrol::endRequested());
    QVERIFY(!m_board->isVisible()); // nothing was installed
}

void TestStartup::dataSetsFail()
{
    // The tool's objects are all there but the view no longer reads.
    testsupport::FarmFolder folder;
    {
        // A named side connection rewrites the view to read a missing table, then closes and is
        // removed before start.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("break"));
        db.setDatabaseName(folder.farmFile());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP VIEW P_vWork")));
        QVERIFY(q.exec(QStringLiteral("CREATE VIEW P_vWork AS SELECT * FROM NoSuchTable")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("break"));
    start();
    QCOMPARE(Dialogs::shownTexts().size(), 1);
    // Exactly one box: the open failure, a CR, and the engine's message after kSystemMessage.
    QVERIFY(Dialogs::shownTexts().first().startsWith(kOpenFailed + u'\r'));
    QVERIFY(Dialogs::shownTexts().first().contains(kSystemMessage));
    QVERIFY(appcontrol::endRequested());
}

void TestStartup::setupScriptFailsHalfWay()
{
    // The script's view batch is refused on the first start: the other batches still run, the
    // failures are counted, and the start-up names what is missing and ends.
    testsupport::FarmOptions options;
    options.installTool = false;
    options.setupScript = true;
    testsupport::FarmFolder folder(options);
    const QString script = folder.filePath(QStringLiteral("ProSetup.Cmd"));
    QString text;
    QVERIFY(textfile::readText(script, &text));
    const QString view = QStringLiteral("CREATE VIEW IF NOT EXISTS P_vWork AS");
    QVERIFY(text.contains(view));
    // The misspelt keyword makes the view's batch fail while the rest of the script stays as it
    // was.
    text.replace(view, QStringLiteral("CREATE VIEWW P_vWork AS"));
    QVERIFY(writeBytes(script, textfile::encode(text)));

    start();
    QVERIFY(appcontrol::endRequested());
    QVERIFY(!m_dm->isOpen());
    const QStringList shown = Dialogs::shownTexts();
    QCOMPARE(shown.size(), 2);
    // The view and its update trigger failed.
    QCOMPARE(shown.at(0), scriptErrorsMessage(kInstallCaption, 2));
    // The second box appends the objects still missing after the run.
    QCOMPARE(shown.at(1), kNotInstalled + u'\r' + QStringLiteral("اين اجزا در بانك اطلاعاتي ساخته نشده است : P_vWork"));
    // The script is deleted even though some of its batches failed.
    QVERIFY(!QFile::exists(script));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(folder.farmFile());
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        // The farm stays consistent, and P_Work, whose table was still created, holds no rows.
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM P_Work")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    db.close();
    // The last handle is dropped before removeDatabase, so the connection is not still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

namespace {
// Three ways to damage the farm file before start.
enum class Damage { NotADatabase, CutShort, EnrolmentPages };
}
// Lets Damage be a column type for the data rows.
Q_DECLARE_METATYPE(Damage)

void TestStartup::damagedFarm_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("scriptWaiting");
    QTest::addColumn<QString>("message");
    // kTableCheck is the count that looks for the tool's table. On a file that cannot be read it
    // fails first, so the message names that query and the engine's reason.
    const QString malformed = QStringLiteral("database disk image is malformed");
    // The farm file cannot even be checked: the installation must not run on it.
    QTest::newRow("not a database, script waiting")
        << Damage::NotADatabase << true
        << TTools::withSystemMessage(kCountFailed + kTableCheck, QStringLiteral("file is not a database"));
    QTest::newRow("cut short, script waiting")
        << Damage::CutShort << true << TTools::withSystemMessage(kCountFailed + kTableCheck, malformed);
    QTest::newRow("cut short, no script")
        << Damage::CutShort << false << TTools::withSystemMessage(kCountFailed + kTableCheck, malformed);
    // The check passes, the enrolments cannot be read.
    QTest::newRow("enrolment pages damaged")
        << Damage::EnrolmentPages << false << TTools::withSystemMessage(kOpenFailed, malformed);
}

void TestStartup::damagedFarm()
{
    QFETCH(Damage, damage);
    QFETCH(bool, scriptWaiting);
    QFETCH(QString, message);
    testsupport::FarmOptions options;
    // Only the enrolment case installs the tool, so its table check passes and the failure comes
    // from reading P_Work.
    options.installTool = damage == Damage::EnrolmentPages;
    options.setupScript = scriptWaiting;
    testsupport::FarmFolder folder(options);
    QVERIFY2(folder.isValid(), qPrintable(folder.error()));
    switch (damage) {
    case Damage::NotADatabase:
        // 4096 copies of an 11-byte line give 45056 bytes with no SQLite header.
        QVERIFY(writeBytes(folder.farmFile(), QByteArray("not a farm\n").repeated(4096)));
        break;
    case Damage::CutShort: {
        const QByteArray whole = fileBytes(folder.farmFile());
        // The file must be larger than 8192 bytes, so the cut half keeps the header but loses
        // later pages.
        QVERIFY(whole.size() > 8192);
        QVERIFY(writeBytes(folder.farmFile(), whole.left(whole.size() / 2)));
        break;
    }
    case Damage::EnrolmentPages:
        QVERIFY(damageTablePages(folder.farmFile(), QStringLiteral("P_Work")));
        break;
    }
    // Snapshot of the damaged bytes, compared once the program has let go of the file.
    const QByteArray damaged = fileBytes(folder.farmFile());

    start();
    QCOMPARE(Dialogs::shownTexts(), QStringList{message}); // told once, with the engine's reason
    QVERIFY(appcontrol::endRequested());
    QVERIFY(!m_dm->isOpen());
    QVERIFY(!m_board->isVisible());
    // A waiting script is kept, and the installation marker is not made.
    QCOMPARE(QFile::exists(folder.filePath(QStringLiteral("ProSetup.Cmd"))), scriptWaiting);
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("P_Install"))));
    // cleanup is called here so TDm closes the file before its bytes are compared; the framework's
    // own cleanup afterwards finds nothing left to release.
    cleanup();
    QVERIFY(fileBytes(folder.farmFile()) == damaged); // nothing was written into the damage
}

void TestStartup::firstRunInstallation()
{
    testsupport::FarmOptions options;
    options.installTool = false;
    options.setupScript = true;
    testsupport::FarmFolder folder(options);
    // Five suite lines, so the tool's line has a place before the fifth.
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("Executer.List")), kSuiteList));

    start();
    QVERIFY2(m_dm->isOpen(), qPrintable(Dialogs::shownTexts().join(u'|')));
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("ProSetup.Cmd"))));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("P_Install"))));
    QStringList lines;
    QVERIFY(textfile::readLines(folder.filePath(QStringLiteral("Executer.List")), &lines));
    // Six lines: the tool's line at index 4, and e=e.exe moved to index 5.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(4), installer::executerListLine());
    QCOMPARE(lines.at(5), QStringLiteral("e=e.exe"));
    // Every batch is logged as a success on the board.
    QVERIFY(!boardRows().isEmpty());
    for (const QString& row : boardRows())
        QVERIFY2(row.startsWith(QStringLiteral("موفقيت در=")), qPrintable(row));
    // The setup script created both the design table and the enrolment table.
    for (const char* object : {"P_ProtocolDesign", "P_Work"})
        QVERIFY(m_tools->IsTableExist(QString::fromLatin1(object)));

    // The marker keeps a second installation from adding the line again.
    installer::addToExecuterList(folder.path());
    QVERIFY(textfile::readLines(folder.filePath(QStringLiteral("Executer.List")), &lines));
    // Still six lines.
    QCOMPARE(lines.size(), 6);
}

void TestStartup::historyAddedToOlderFarm()
{
    // A farm installed before the history existed.
    testsupport::FarmFolder folder;
    QVector<QPair<QString, QString>> made;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older-farm"));
        db.setDatabaseName(folder.farmFile());
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Records each object tied to P_WorkHistory with its SQL text, then drops the table, which
        // in SQLite also drops its indexes and triggers.
        QVERIFY(query.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE tbl_name = 'P_WorkHistory' ORDER BY name")));
        while (query.next())
            made.append({query.value(0).toString(), query.value(1).toString()});
        QVERIFY(query.exec(QStringLiteral("DROP TABLE P_WorkHistory")));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older-farm"));
    QCOMPARE(made.size(), 6); // the table, its three indexes and two triggers

    start();
    QVERIFY2(m_dm->isOpen(), qPrintable(Dialogs::shownTexts().join(u'|')));
    QVERIFY(Dialogs::shown().isEmpty());
    // Told on the board batch by batch, and made as the setup script makes it.
    QCOMPARE(boardRows().size(), 6);
    for (const QString& row : boardRows())
        QVERIFY2(row.startsWith(QStringLiteral("موفقيت در=")), qPrintable(row));
    QSqlQuery query(m_dm->OstreloPasturaCon());
    QVERIFY(query.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE tbl_name = 'P_WorkHistory' ORDER BY name")));
    QVector<QPair<QString, QString>> now;
    while (query.next())
        now.append({query.value(0).toString(), query.value(1).toString()});
    // Same names and the same SQL text as before the drop.
    QCOMPARE(now, made);

    // The next start finds it and logs nothing.
    cleanup();
    start();
    QVERIFY(boardRows().isEmpty());
}

// The script is still there and the suite's list unchanged, without the marker.
void TestStartup::verifyInstallationLeftAlone(const testsupport::FarmFolder& folder)
{
    // The folder's script must still be there.
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("ProSetup.Cmd"))));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("P_Install"))));
    QStringList lines;
    QVERIFY(textfile::readLines(folder.filePath(QStringLiteral("Executer.List")), &lines));
    QCOMPARE(lines, kSuiteList);
}

void TestStartup::installedToolKeepsScript()
{
    // The tool's table is there: the script is neither run nor deleted, the suite's list is left
    // alone even without the marker.
    testsupport::FarmOptions options;
    options.setupScript = true;
    testsupport::FarmFolder folder(options);
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("Executer.List")), kSuiteList));
    start();
    QVERIFY(m_dm->isOpen());
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!m_board->isVisible());
    QVERIFY(boardRows().isEmpty());
    verifyInstallationLeftAlone(folder);
}

void TestStartup::installationStopsOnDamage()
{
    // The check passes, but the second batch reads a damaged table: no batch after it is sent, and
    // the script is kept for a start on the repaired farm.
    testsupport::FarmOptions options;
    options.installTool = false;
    testsupport::FarmFolder folder(options);
    // This batch reads Main, whose first page is damaged below, so the table check passes but this
    // batch fails.
    const QString copy = QStringLiteral("INSERT INTO P_Copy SELECT Sex FROM Main");
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("ProSetup.Cmd")),
                                 {QStringLiteral("CREATE TABLE P_Copy (Sex TEXT)"), QStringLiteral("GO"), copy,
                                  QStringLiteral("GO"), QStringLiteral("CREATE TABLE P_After (a INTEGER)"),
                                  QStringLiteral("GO")}));
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("Executer.List")), kSuiteList));
    // Main's root page is overwritten, and the tool is not installed, so start tries the script.
    QVERIFY(damageTablePages(folder.farmFile(), QStringLiteral("Main")));

    start();
    // Batch 1 succeeds, batch 2 is logged with its text and the engine's message, and batch 3 is
    // never sent, so P_After does not exist.
    QCOMPARE(boardRows(), (QStringList{QStringLiteral("موفقيت در=1"), QStringLiteral("خطا در 2=") + copy,
                                       kSystemMessage + QStringLiteral("=database disk image is malformed")}));
    QVERIFY(!m_tools->IsTableExist(QStringLiteral("P_After")));
    // Two boxes: one counted error, then the not-installed message.
    QCOMPARE(Dialogs::shownTexts(), (QStringList{scriptErrorsMessage(kInstallCaption, 1), kNotInstalled}));
    QVERIFY(appcontrol::endRequested());
    verifyInstallationLeftAlone(folder);
}

void TestStartup::executerListShort()
{
    testsupport::FarmOptions options;
    options.installTool = false;
    options.setupScript = true;
    testsupport::FarmFolder folder(options);
    // With fewer lines than the fifth, the tool's line goes at the end.
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("Executer.List")), {QStringLiteral("a=a.exe")}));
    start();
    QVERIFY(m_dm->isOpen());
    QStringList lines;
    QVERIFY(textfile::readLines(folder.filePath(QStringLiteral("Executer.List")), &lines));
    QCOMPARE(lines, (QStringList{QStringLiteral("a=a.exe"), installer::executerListLine()}));
}

void TestStartup::executerListWriteFails()
{
    // The disk takes no more than the old list: the list stays as it was and no marker is set.
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QStringList suiteList{QStringLiteral("a=a.exe"), QStringLiteral("b=b.exe")};
    QVERIFY(textfile::writeLines(folder + QStringLiteral("Executer.List"), suiteList));
    QString failedFile, error;
    bool added = true;
    {
        // The limit equals the old list's size, so any longer write fails; leaving the block lifts
        // the limit before the list is read back.
        testsupport::FileSizeLimit limit(QFileInfo(folder + QStringLiteral("Executer.List")).size());
        QVERIFY(limit.isSet());
        // Reports the file that failed and the system's error text.
        added = installer::addToExecuterList(folder, &failedFile, &error);
    }
    QVERIFY(!added);
    QCOMPARE(failedFile, folder + QStringLiteral("Executer.List"));
    QCOMPARE(error, QStringLiteral("File too large"));
    QStringList lines;
    QVERIFY(textfile::readLines(folder + QStringLiteral("Executer.List"), &lines));
    // The old list is intact, and no marker exists.
    QCOMPARE(lines, suiteList);
    QVERIFY(!QFile::exists(folder + QStringLiteral("P_Install")));
}

void TestStartup::scriptRun()
{
    testsupport::FarmFolder folder;
    start();
    QVERIFY(m_dm->isOpen());
    const QString script = folder.filePath(QStringLiteral("script.sql"));
    // A comment, a failing second batch, a mixed-case GO, two GO lines in a row, a last line
    // that is not GO and is therefore never run.
    QVERIFY(textfile::writeLines(script, {
                                             QStringLiteral("CREATE TABLE T1 (a INTEGER)"),
                                             QStringLiteral("-- a comment"),
                                             QStringLiteral("GO"),
                                             QStringLiteral("INSERT INTO Missing VALUES (1)"),
                                             QStringLiteral(" gO "),
                                             QStringLiteral("GO"),
                                             QStringLiteral("CREATE TABLE T2 (a INTEGER)"),
                                             QStringLiteral("GO"),
                                             QStringLiteral("CREATE TABLE T3 (a INTEGER)"),
                                         }));
    // Batches are split at lines that read GO after trimming, in any case.
    QVERIFY(m_tools->DoScriptFromfile(QStringLiteral("caption"), script));
    // A refused batch is logged with the engine's reason and the run goes on; batch 3 was blank.
    QCOMPARE(boardRows(), (QStringList{QStringLiteral("موفقيت در=1"),
                                       QStringLiteral("خطا در 2=INSERT INTO Missing VALUES (1)"),
                                       kSystemMessage + QStringLiteral("=no such table: Missing"),
                                       QStringLiteral("موفقيت در=4")}));
    // T2 came from batch 4; T3 has no GO after it.
    QVERIFY(m_tools->IsTableExist(QStringLiteral("T2")));
    QVERIFY(!m_tools->IsTableExist(QStringLiteral("T3")));
    QCOMPARE(Dialogs::shownTexts(), QStringList{scriptErrorsMessage(QStringLiteral("caption"), 1)});

    QStringList copy;
    // Temp.Txt under the trace path holds nine lines, as many as the script.
    QVERIFY(textfile::readLines(paths::traceFile(QStringLiteral("Temp.Txt")), &copy));
    QCOMPARE(copy.size(), 9);

    Dialogs::clearShown();
    // A missing file returns false, and one box names the caption and the path.
    QVERIFY(!m_tools->DoScriptFromfile(QStringLiteral("caption"), folder.filePath(QStringLiteral("none.sql"))));
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("فايل پيدا نشد\r") + QStringLiteral("caption\r") +
                                                folder.filePath(QStringLiteral("none.sql"))});
}

void TestStartup::writeRegister(const QString& folderPath, const QStringList& names)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("register"));
        // Masters.db in the folder gets one row per name; the first points at the fixture's
        // farm.db and the rest at a file that does not exist.
        db.setDatabaseName(folderPath + QStringLiteral("Masters.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Masters (DName TEXT, SName TEXT, SPass TEXT, EngDName TEXT)")));
        for (const QString& n : names) {
            q.prepare(QStringLiteral("INSERT INTO Masters VALUES (?, 'sqlite', '', ?)"));
            q.addBindValue(n);
            q.addBindValue(n == names.first() ? QStringLiteral("farm.db") : QStringLiteral("missing.db"));
            QVERIFY(q.exec());
        }
        db.close();
    }
    // Removed only after the block has ended the database and query objects.
    QSqlDatabase::removeDatabase(QStringLiteral("register"));
}

void TestStartup::multiCustomerWithDialog()
{
    testsupport::FarmFolder folder;
    writeRegister(folder.path(), {QStringLiteral("دامداري الف"), QStringLiteral("دامداري ب")});
    // An empty Multiusers.Dat makes start-up choose among the register's customers.
    QFile marker(folder.filePath(QStringLiteral("Multiusers.Dat")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QFile::remove(folder.filePath(QStringLiteral("WTimes.DLL"))); // not read in this mode

    QString layoutDuringDialog;
    // Handlers are queued before start; each runs when its dialog is shown modally.
    testsupport::onModal<ConnectDialog>([&](ConnectDialog* dialog) {
        layoutDuringDialog = platform::lastKeyboardLayout();
        // Fills in server and user, leaves the password empty, and connects.
        dialog->findChild<QLineEdit*>(QStringLiteral("Server"))->setText(QStringLiteral("sqlite"));
        dialog->findChild<QLineEdit*>(QStringLiteral("UserName"))->setText(QStringLiteral("sa"));
        dialog->findChild<QPushButton*>(QStringLiteral("ConnectButton"))->click();
    });
    bool pressedWithoutSelection = false;
    testsupport::onModal<TMultiUserForm>([&](TMultiUserForm* chooser) {
        chooser->dxButton1Click(); // nothing selected: stays open
        pressedWithoutSelection = chooser->isVisible();
        chooser->RadioGroup1()->setCurrentRow(0);
        // Double-clicking the first customer confirms the choice.
        chooser->RadioGroup1DblClick();
    });
    start();
    QVERIFY2(m_dm->isOpen(), qPrintable(Dialogs::shownTexts().join(u'|')));
    QVERIFY(pressedWithoutSelection);
    // The layout is 00000409 while the connection dialog is open and 00000429 once start-up has
    // finished.
    QCOMPARE(layoutDuringDialog, QStringLiteral("00000409"));
    QCOMPARE(platform::lastKeyboardLayout(), QStringLiteral("00000429"));
    QStringList lines;
    QVERIFY(textfile::readLines(folder.filePath(QStringLiteral("MultiConnect.Dat")), &lines));
    // The login entered is saved as four lines: server, master, user and an empty password.
    QCOMPARE(lines, (QStringList{QStringLiteral("sqlite"), QStringLiteral("master"), QStringLiteral("sa"), QString()}));

    // The next start reads the file, asks for nothing, and the file grows by four lines.
    cleanup();
    testsupport::onModal<TMultiUserForm>([](TMultiUserForm* chooser) {
        chooser->RadioGroup1()->setCurrentRow(0);
        chooser->dxButton1Click();
    });
    start();
    QVERIFY(m_dm->isOpen());
    QVERIFY(textfile::readLines(folder.filePath(QStringLiteral("MultiConnect.Dat")), &lines));
    QCOMPARE(lines.size(), 8);
}

void TestStartup::multiCustomerNotConfirmed()
{
    testsupport::FarmFolder folder;
    writeRegister(folder.path(), {QStringLiteral("دامداري الف")});
    // With a saved login, no connection dialog is shown, and rejecting the chooser ends the
    // program.
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("Multiusers.Dat")), {}));
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("MultiConnect.Dat")),
                                 {QStringLiteral("sqlite"), QStringLiteral("master"), QStringLiteral("sa"), QString()}));
    testsupport::onModal<TMultiUserForm>([](TMultiUserForm* chooser) { chooser->reject(); });
    start();
    QVERIFY(appcontrol::endRequested());
    QVERIFY(!m_dm->isOpen());
}

void TestStartup::multiCustomerNoRegister()
{
    // The register connection is refused (no such SQLite file): the keyboard stays US English.
    testsupport::FarmFolder folder;
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("Multiusers.Dat")), {}));
    // The login names the database 'nothing', for which no register file exists.
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("MultiConnect.Dat")),
                                 {QStringLiteral("sqlite"), QStringLiteral("nothing"), QStringLiteral("sa"), QString()}));
    start();
    QVERIFY(appcontrol::endRequested());
    QCOMPARE(platform::lastKeyboardLayout(), QStringLiteral("00000409"));
}

void TestStartup::registerFileNotCodePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Login lines shared by every row; each row breaks the file's encoding in one way.
    const QByteArray login = "sqlite\r\nmaster\r\nsa\r\n";
    // The password typed in Persian, saved by an editor in another encoding.
    const QString password = QStringLiteral("رمز");
    QTest::newRow("utf-8") << login + password.toUtf8() + "\r\n";
    // A UTF-8 mark, then the login and an empty password line.
    QTest::newRow("utf-8 with mark") << "\xEF\xBB\xBF" + login + "\r\n";
    // UTF-16 little-endian: the FF FE mark, then each ASCII character followed by a zero byte.
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : QString::fromLatin1(login))
        utf16 += char(c.unicode()) + QByteArray(1, '\0');
    QTest::newRow("utf-16") << utf16;
    // The plain login followed by a NUL and two control bytes.
    QTest::newRow("binary") << login + QByteArray("\0\x01\x02", 3);
}

void TestStartup::registerFileNotCodePage()
{
    QFETCH(QByteArray, bytes);
    testsupport::FarmFolder folder;
    writeRegister(folder.path(), {QStringLiteral("دامداري الف")});
    QVERIFY(textfile::writeLines(folder.filePath(QStringLiteral("Multiusers.Dat")), {}));
    const QString file = folder.filePath(QStringLiteral("MultiConnect.Dat"));
    QVERIFY(writeBytes(file, bytes));
    start();
    // Told and ended: no other login tried, no dialog asked, the file left as it was.
    QVERIFY(appcontrol::endRequested());
    QVERIFY(!m_dm->isOpen());
    // The first box says why (what follows the end request is not waited for).
    const QStringList shown = Dialogs::shownTexts();
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.first().startsWith(QStringLiteral("فايل تنظيمات اتصال به بانك اصلي (MultiConnect.Dat)")),
             qPrintable(shown.first()));
    QVERIFY(shown.first().contains(QStringLiteral("not code page 1256 text")));
    // The file is not rewritten.
    QCOMPARE(fileBytes(file), bytes);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

/*
 * Checks, without any server, how Engine picks an engine from the server text, how each engine
 * quotes a text literal, how the Enrolments look-up statements embed those literals, and how
 * Engine::odbcConnectionText writes each ODBC field. The first two tests share one data table, so
 * each row carries a server and the literal expected for it. The connection test changes one field
 * per row from a fixed set of defaults and builds the expected text from the same defaults, so
 * each row checks only that field's escaping.
 */
#include "data/ConnectionSettings.h"
#include "data/Engine.h"
#include "data/Enrolments.h"

#include <QtTest>

// What differs between the engines and can be checked without a server: the choice of engine,
// its text literals and the ODBC connection text.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void engineOfServer_data();
    void engineOfServer();
    // Reuses the rows of engineOfServer_data; its test fetches only the server and literal columns
    // and leaves the engine column unread.
    void lookupsQuoteForTheEngine_data() { engineOfServer_data(); }
    void lookupsQuoteForTheEngine();
    void odbcConnectionText_data();
    void odbcConnectionText();
};

void TestEngine::engineOfServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("literal");
    QTest::newRow("sqlite") << "sqlite" << "sqlite" << "'ماده'";
    // Case and surrounding blanks do not change the choice of SQLite.
    QTest::newRow("any case, blanks around") << " SQLite " << "sqlite" << "'ماده'";
    // Text after a colon does not change the choice, so a folder can follow the engine name.
    QTest::newRow("sqlite with a folder") << "sqlite:/farm" << "sqlite" << "'ماده'";
    QTest::newRow("server name") << "FARM\\SQLEXPRESS" << "sqlserver" << "N'ماده'";
    // A longer name that only starts with sqlite is taken as a SQL Server name.
    QTest::newRow("server named like sqlite") << "sqlite2" << "sqlserver" << "N'ماده'";
}

// Persian texts reach SQL Server as national literals; SQLite takes plain ones.
void TestEngine::engineOfServer()
{
    QFETCH(QString, server);
    QFETCH(QString, engine);
    QFETCH(QString, literal);
    // forServer hands back an owning pointer; its name and its quoting are both checked against
    // the row.
    const auto chosen = Engine::forServer(server);
    QCOMPARE(chosen->name(), engine);
    QCOMPARE(chosen->quoted(QStringLiteral("ماده")), literal);
}

// The enrolments' look-ups quote as their engine reads texts.
void TestEngine::lookupsQuoteForTheEngine()
{
    QFETCH(QString, server);
    QFETCH(QString, literal);
    const auto engine = Engine::forServer(server);
    // A default, unopened database is enough because only statement texts are built here; the
    // third argument, a callable in the other test, is left empty.
    const Enrolments enrolments(QSqlDatabase(), engine.get(), {});
    // The literal must close the count statement, and in the others a blank must follow it, so it
    // is matched whole and not as the start of a longer text.
    QVERIFY(enrolments.openCountStatement(QStringLiteral("ماده")).endsWith(u'=' + literal));
    QVERIFY(enrolments.openEnrolmentStatement(QStringLiteral("ماده")).contains(u'=' + literal + u' '));
    QVERIFY(enrolments.entryLevelStatement(QStringLiteral("ماده"), QStringLiteral("1"))
                .contains(u'=' + literal + u' '));
    QVERIFY(enrolments.nextLevelStatement(QStringLiteral("ماده"), 1).contains(u'=' + literal + u' '));
}

namespace {
// Indexes into both targets and parts in odbcConnectionText, in the order the connection text
// writes the fields.
enum Field { Driver, Server, Database, User, Password };
}

void TestEngine::odbcConnectionText_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");

    // Values that need no quoting stay bare.
    QTest::newRow("plain") << int(Password) << "s3cret" << "s3cret";
    // Non-ASCII letters and an inner blank do not force braces.
    QTest::newRow("Persian") << int(Password) << "رمز عبور" << "رمز عبور";
    QTest::newRow("empty") << int(Password) << "" << "";
    // A backslash needs no escaping.
    QTest::newRow("instance name") << int(Server) << "FARM\\SQLEXPRESS" << "FARM\\SQLEXPRESS";
    // A ";" would end the value, a "}" would end a braced one, a "{" would open one.
    QTest::newRow("semicolon and brace") << int(Password) << "pa;ss}w" << "{pa;ss}}w}";
    // A lone ";" is braced even though nothing in it is doubled.
    QTest::newRow("semicolon") << int(Password) << ";" << "{;}";
    // Two closing braces double to four inside one pair of braces.
    QTest::newRow("closing braces") << int(Password) << "}}" << "{}}}}}";
    // A "{" stays as it is inside the braces; only "}" is doubled.
    QTest::newRow("opening brace") << int(Password) << "{abc" << "{{abc}";
    // Only the final "}" doubles, so a value that already looks braced gains a second pair.
    QTest::newRow("braced already") << int(Password) << "{abc}" << "{{abc}}}";
    QTest::newRow("equals") << int(Password) << "a=b" << "{a=b}";
    // Blanks around a bare value would be dropped.
    QTest::newRow("leading blank") << int(Password) << " abc" << "{ abc}";
    QTest::newRow("trailing blank") << int(Password) << "abc " << "{abc }";
    QTest::newRow("only blanks") << int(Password) << "  " << "{  }";
    QTest::newRow("Persian with semicolon") << int(Password) << "رمز;عبور" << "{رمز;عبور}";
    // Left bare, this value would add a second DATABASE key to the connection text.
    QTest::newRow("server") << int(Server) << "farm;DATABASE=master" << "{farm;DATABASE=master}";
    QTest::newRow("database") << int(Database) << "Farm}1" << "{Farm}}1}";
    QTest::newRow("user name") << int(User) << "sa;x" << "{sa;x}";
    // The driver's name is always braced.
    QTest::newRow("driver") << int(Driver) << "Odd}Driver" << "{Odd}}Driver}";
}

void TestEngine::odbcConnectionText()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, written);

    // Defaults for every field; the row's field then replaces one of them.
    QString driver = QStringLiteral("ODBC Driver 18 for SQL Server");
    ConnectionValues values{QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("farm"),
                            QStringLiteral("OstreloPasturaF"), QString()};
    // Pointers in Field order, so the row's field index picks the string to overwrite.
    QString* const targets[] = {&driver, &values.server, &values.database, &values.userName, &values.password};
    // The expected parts for the defaults: the driver braced, the rest bare, which holds because
    // none of the defaults needs quoting.
    QStringList parts = {u'{' + driver + u'}', values.server, values.database, values.userName,
                         values.password};
    *targets[field] = value;
    parts[field] = written;
    // The whole text is compared, so the order of the keys and the closing TrustServerCertificate
    // setting are fixed too.
    QCOMPARE(Engine::odbcConnectionText(driver, values),
             QStringLiteral("DRIVER=%1;SERVER=%2;DATABASE=%3;UID=%4;PWD=%5;TrustServerCertificate=yes")
                 .arg(parts.at(0), parts.at(1), parts.at(2), parts.at(3), parts.at(4)));
}

// Runs the tests on a core application, with no GUI.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"

/*
 * Tests for the farmfolder functions. decide() picks a step and a folder from the command line,
 * the executable's folder and the remembered folder. makeFarmFolder() writes the settings, setup
 * script and sample filters, and remember() and rememberedFolder() keep the user's choice. QtTest
 * runs init() before every data row, so each row starts in a fresh temporary folder with its own
 * layouts. The XDG config and data homes point into that folder, so remembered settings and the
 * default farm folder stay inside it. Folder names in the data tables are relative to it.
 */
#include "app/FarmFolder.h"
#include "data/ConnectionSettings.h"
#include "services/TextFile.h"

#include <QtTest>

// Which farm folder the desktop program works on: a program folder as always; installed in
// <prefix>/bin, --folder, the user's settings or the folder made from the connection asked for.
class TestFarmFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void decide_data();
    void decide();
    void makesAFarmFolder_data();
    void makesAFarmFolder();
    void leavesNoSettingsOnAFailure_data();
    void leavesNoSettingsOnAFailure();
    void remembersTheFolder();

private:
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    // Creates the parent folders first, so a nested name such as made/PRep/Sug.CPro needs no
    // separate mkpath; the file is written empty unless bytes are given.
    void makeFile(const QString& relative, const QByteArray& bytes = {}) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Replaced on every init(), which drops the previous row's temporary folder along with its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFarmFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Redirecting the config home makes rememberedFolder() start empty in each row, and lets
    // remembersTheFolder aim it under a file.
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
    // An installed layout, a program folder, a plain build folder, two farm folders.
    QVERIFY(QDir().mkpath(path(QStringLiteral("usr/bin"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("usr/share/vetrilo/PRep"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("build/app"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("bare"))));
    // WTimes.DLL marks the program folder and farm as holding settings, customers holds
    // Multiusers.Dat instead, and bare holds neither.
    makeFile(QStringLiteral("program/WTimes.DLL"));
    makeFile(QStringLiteral("farm/WTimes.DLL"));
    makeFile(QStringLiteral("customers/Multiusers.Dat"));
}

void TestFarmFolder::decide_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("remembered"); // what the user's settings name
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("folder"); // relative to the test's folder; "~" the default farm folder
    // Steps travel through the data table as int, and decide() compares them the same way.
    const int use = int(farmfolder::Step::Use), asToday = int(farmfolder::Step::AsToday),
              ask = int(farmfolder::Step::Ask), refuse = int(farmfolder::Step::Refuse);
    // A program folder gives AsToday with no folder even though "farm" is remembered, so the
    // remembered folder counts only for the installed layout.
    QTest::newRow("program folder") << "program" << QStringList{} << "farm" << asToday << "";
    QTest::newRow("build folder: as always, no question") << "build/app" << QStringList{} << "farm" << asToday << "";
    QTest::newRow("installed, nothing named") << "usr/bin" << QStringList{} << "" << ask << "~";
    QTest::newRow("installed, the user's folder") << "usr/bin" << QStringList{} << "farm" << use << "farm";
    QTest::newRow("installed, multi-customer folder") << "usr/bin" << QStringList{} << "customers" << use << "customers";
    // A remembered folder without settings is still proposed, but as Ask rather than Use.
    QTest::newRow("installed, the user's folder lost its settings") << "usr/bin" << QStringList{} << "bare" << ask << "bare";
    // An option starting with '@' becomes a path in the test's folder, so "@farm" is passed as
    // <tmp>/farm and wins over the remembered customers.
    QTest::newRow("--folder DIR wins") << "usr/bin" << QStringList{"--folder", "@farm"} << "customers" << use << "farm";
    QTest::newRow("--folder=DIR") << "usr/bin" << QStringList{"--folder=@farm"} << "" << use << "farm";
    QTest::newRow("--folder in a program folder") << "program" << QStringList{"--folder", "@farm"} << "" << use << "farm";
    // A named folder that is empty, missing or not given at all is refused outright, never asked
    // about.
    QTest::newRow("--folder without settings") << "usr/bin" << QStringList{"--folder", "@bare"} << "farm" << refuse << "bare";
    QTest::newRow("--folder of no folder") << "usr/bin" << QStringList{"--folder", "@nowhere"} << "farm" << refuse << "nowhere";
    QTest::newRow("--folder without a value") << "usr/bin" << QStringList{"--folder"} << "farm" << refuse << "";
}

void TestFarmFolder::decide()
{
    QFETCH(QString, executable);
    QFETCH(QStringList, options);
    QFETCH(QString, remembered);
    QFETCH(int, step);
    QFETCH(QString, folder);
    if (!remembered.isEmpty()) {
        QString error;
        QVERIFY2(farmfolder::remember(path(remembered), &error), qPrintable(error));
    }
    QStringList arguments{path(executable) + QStringLiteral("/vetrilo")};
    for (const QString& option : options)
        arguments << (option.startsWith(u'@') ? path(option.mid(1)) : QString(option).replace(u'@', m_dir->path() + u'/'));
    const farmfolder::Decision decision = farmfolder::decide(arguments, path(executable));
    QCOMPARE(int(decision.step), step);
    // "~" maps to defaultFarmFolder(), which lies under the redirected data home, and an empty
    // entry expects a null folder.
    const QString expected = folder == u"~" ? farmfolder::defaultFarmFolder() : folder.isEmpty() ? QString() : path(folder);
    QCOMPARE(QDir::cleanPath(decision.folder), QDir::cleanPath(expected));
    // A reason is given exactly when the step is Refuse, and for every other step why stays empty.
    QCOMPARE(decision.why.isEmpty(), step != int(farmfolder::Step::Refuse));
}

void TestFarmFolder::makesAFarmFolder_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("script");
    QTest::newRow("SQL Server") << "FARM\\SQLEXPRESS" << "sqlserver";
    // The spaces around SQLite are part of the row, and it still expects the sqlite setup script.
    QTest::newRow("SQLite") << " SQLite " << "sqlite";
}

// The asked values, the engine's setup script and the sample filters, each as the tool reads
// them; a filter the folder has already is kept as it is.
void TestFarmFolder::makesAFarmFolder()
{
    QFETCH(QString, server);
    QFETCH(QString, script);
    makeFile(QStringLiteral("usr/share/vetrilo/PRep/سررسيد.Pro"), QStringLiteral("PNextDate<=':SDATE'\n").toUtf8());
    makeFile(QStringLiteral("usr/share/vetrilo/PRep/Sug.CPro"), QStringLiteral("Select * From cowStatusView\n").toUtf8());
    makeFile(QStringLiteral("made/PRep/Sug.CPro"), "mine");
    // The password holds a quote and Arabic letters, checking that both survive the scrambled
    // settings file.
    const ConnectionValues values{QStringLiteral("sa"), QStringLiteral("رمز'1"), server, QStringLiteral("Farm"), QString()};
    QString error;
    QVERIFY2(farmfolder::makeFarmFolder(path(QStringLiteral("made")), values, path(QStringLiteral("usr/share/vetrilo")), &error),
             qPrintable(error));

    ConnectionValues read;
    QVERIFY2(connsettings::readScrambledFile(path(QStringLiteral("made/WTimes.DLL")), &read, &error), qPrintable(error));
    QCOMPARE(read.password, values.password);
    QCOMPARE(read.server, values.server);
    QCOMPARE(read.database, values.database);
    QStringList setup, source;
    QVERIFY(textfile::readLines(path(QStringLiteral("made/ProSetup.Cmd")), &setup));
    // The written script must equal the engine's own script line by line, read through the same
    // line splitting.
    QFile original(QStringLiteral(VETRILO_SQL_DIR "/") + script + QStringLiteral("/ProSetup.Cmd"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    source = textfile::splitLines(QString::fromUtf8(original.readAll()));
    QCOMPARE(setup, source);
    QStringList filter;
    QVERIFY(textfile::readLines(path(QStringLiteral("made/PRep/سررسيد.Pro")), &filter));
    QCOMPARE(filter, QStringList{QStringLiteral("PNextDate<=':SDATE'")});
    QFile kept(path(QStringLiteral("made/PRep/Sug.CPro")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("mine"));
}

void TestFarmFolder::leavesNoSettingsOnAFailure_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sample"); // a sample filter's text in the share folder
    // The target lies under a file, so its folder cannot be made.
    QTest::newRow("folder under a file") << "program/WTimes.DLL/farm" << "pw" << "";
    // The next two rows fail only on text conversion, one in a connection value and one in a
    // sample filter, after the folder itself could be made.
    QTest::newRow("value outside code page 1256") << "made" << QStringLiteral("密码") << "";
    QTest::newRow("sample outside code page 1256") << "made" << "pw" << QStringLiteral("Select '密'");
}

void TestFarmFolder::leavesNoSettingsOnAFailure()
{
    QFETCH(QString, folder);
    QFETCH(QString, password);
    QFETCH(QString, sample);
    // Bad.Pro is added to the share folder only for the sample row; the others use the share
    // folder as init() left it.
    if (!sample.isEmpty())
        makeFile(QStringLiteral("usr/share/vetrilo/PRep/Bad.Pro"), sample.toUtf8());
    QString error;
    QVERIFY(!farmfolder::makeFarmFolder(path(folder), {QStringLiteral("sa"), password, QStringLiteral("FARM"), QStringLiteral("Farm"), QString()},
                                        path(QStringLiteral("usr/share/vetrilo")), &error));
    QVERIFY(!error.isEmpty());
    // Failing makes no settings file, whichever step failed, so the folder is not taken for a farm
    // afterwards.
    QVERIFY(!QFileInfo::exists(path(folder) + QStringLiteral("/WTimes.DLL")));
    QVERIFY(!farmfolder::hasSettings(path(folder)));
}

void TestFarmFolder::remembersTheFolder()
{
    QCOMPARE(farmfolder::rememberedFolder(), QString());
    QString error;
    // The trailing slash is dropped on the way in, since the next line expects the folder without
    // it.
    QVERIFY2(farmfolder::remember(path(QStringLiteral("farm/")), &error), qPrintable(error));
    QCOMPARE(farmfolder::rememberedFolder(), path(QStringLiteral("farm")));
    // A folder without settings is still remembered, and it replaces the previous one.
    QVERIFY(farmfolder::remember(path(QStringLiteral("bare")), &error));
    QCOMPARE(farmfolder::rememberedFolder(), path(QStringLiteral("bare")));
    // A settings folder that cannot be made is told, not passed over.
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("program/WTimes.DLL")).toUtf8());
    QVERIFY(!farmfolder::remember(path(QStringLiteral("farm")), &error));
    QVERIFY(error.contains(QStringLiteral("WTimes.DLL")));
}

QTEST_GUILESS_MAIN(TestFarmFolder)
#include "tst_farmfolder.moc"

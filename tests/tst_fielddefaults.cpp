/*
 * Tests TTools::LoadDefField and SaveDefField, which read and write remembered entry values as
 * name~value lines in a code page 1256 file inside the farm folder. init reads P_Work's record
 * from a fresh farm through a short-lived connection, so new rows take that table's column types,
 * and creates a TTools form. Dialog answers are queued through Dialogs before each call and the
 * texts shown are checked after it.
 */
#include "group/GroupEntry.h"
#include "ui/Dialogs.h"
#include "services/FieldDefaults.h"
#include "services/Paths.h"
#include "services/TextFile.h"
#include "ui/ToolsUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {
// Passed as the form name; the defaults file adds a second .Ini to it.
const QString kName = QStringLiteral("Sel1CowForm.Ini");
const QString kVet = QStringLiteral("دكتر مرادي");
} // namespace

// The entry dialog's remembered field values, on a new enrolment row of a real farm's P_Work
// (its column types decide what a number field takes) and real code page 1256 files.
class TestFieldDefaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initGuiTest(); }
    void init();
    void cleanup();

    void fileName();
    void missingFile_data();
    void missingFile();
    void load_data();
    void load();
    void saveRewritesNamedLines();
    void saveNeverMakesTheFile();
    void saveFailureKeepsTheFile();

private:
    // Where the defaults file lies; fileName checks that TTools::defaultsFile builds the same
    // path.
    QString file() const { return m_farm->path() + QStringLiteral("ini/Sel1CowForm.Ini.Ini"); }
    void writeFile(const QStringList& lines) const;
    QByteArray fileBytes() const;
    fielddefaults::Row newRow() const;

    std::unique_ptr<testsupport::FarmFolder> m_farm;
    std::unique_ptr<TTools> m_tools;
    // P_Work's columns, read once per test in init, from which newRow builds each enrolment row.
    QSqlRecord m_table;
};

void TestFieldDefaults::init()
{
    testsupport::resetSession();
    m_farm = std::make_unique<testsupport::FarmFolder>();
    QVERIFY2(m_farm->isValid(), qPrintable(m_farm->error()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("defaults"));
        db.setDatabaseName(m_farm->farmFile());
        // The handle is scoped so it is gone before removeDatabase drops the connection.
        QVERIFY(db.open());
        m_table = db.record(QStringLiteral("P_Work"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("defaults"));
    // The tests read and set PDoc, so the farm's table must have it.
    QVERIFY(m_table.contains(QStringLiteral("PDoc")));
    m_tools = std::make_unique<TTools>();
    // FormCreate runs before any load or save on the tools object.
    m_tools->FormCreate();
}

void TestFieldDefaults::cleanup()
{
    m_tools.reset();
    m_farm.reset();
    QVERIFY(!testsupport::closeLeftoverModals());
}

void TestFieldDefaults::writeFile(const QStringList& lines) const
{
    // The ini folder is made first, since a new farm has none, as missingFile checks.
    QVERIFY(QDir().mkpath(m_farm->path() + QStringLiteral("ini")));
    QVERIFY(textfile::writeLines(file(), lines));
}

QByteArray TestFieldDefaults::fileBytes() const
{
    QFile f(file());
    // A missing file reads as a marker, so it never equals empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

fielddefaults::Row TestFieldDefaults::newRow() const { return groupentry::newEnrolmentRow(m_table); }

void TestFieldDefaults::fileName()
{
    // The name keeps its own extension: the file carries it twice.
    QCOMPARE(TTools::defaultsFile(kName), m_farm->path() + QStringLiteral("ini/Sel1CowForm.Ini.Ini"));
}

void TestFieldDefaults::missingFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("no") << Dialogs::No;
    QTest::newRow("yes") << Dialogs::Yes;
}

void TestFieldDefaults::missingFile()
{
    QFETCH(int, answer);
    const QString question =
        QStringLiteral("فايل مقادير زير كه براي اين بخش ميتواند وجود داشته باشد پيدا نشد \r") +
        QDir::toNativeSeparators(file()) + QStringLiteral("آيا تمايل داريد وجود آن در دفعات ديگر كنترل نشود؟") +
        u'\r' + QStringLiteral("با جواب بله ديگر اين پيام را مشاهده نخواهيد كرد");
    QVERIFY(!QFileInfo::exists(m_farm->path() + QStringLiteral("ini"))); // the folder is missing too

    fielddefaults::Row row = newRow();
    // The queued button answers the question the load asks about the missing file.
    Dialogs::queueButton(answer);
    m_tools->LoadDefField(row, kName);
    QCOMPARE(Dialogs::shownTexts(), QStringList{question});
    // Without a file the field keeps the empty value of a new row.
    QCOMPARE(row.value(QStringLiteral("PDoc")), QString());

    // The next load asks again after No; after Yes the empty file stands for "no defaults".
    Dialogs::clearShown();
    Dialogs::queueButton(Dialogs::No);
    m_tools->LoadDefField(row, kName);
    // After No the file is still absent and the same question comes back.
    if (answer == Dialogs::No) {
        QVERIFY(!QFileInfo::exists(file()));
        QCOMPARE(Dialogs::shownTexts(), QStringList{question});
        return;
    }
    QCOMPARE(Dialogs::shownTexts(), QStringList());
    Dialogs::clearQueue();
    // After Yes an empty file was made, and the second load asked nothing.
    QCOMPARE(fileBytes(), QByteArray());
    row.setValue(QStringLiteral("PDoc"), kVet);
    QVERIFY(m_tools->SaveDefField(row, kName));
    // Saving rewrites only lines the file already has, so an empty file stays empty even with PDoc
    // set.
    QCOMPARE(fileBytes(), QByteArray());
}

void TestFieldDefaults::load_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("refused"); // the lines told as not suiting their field

    // Names are matched ignoring case, and only the first ~ splits name from value.
    QTest::newRow("name in another case") << QStringList{QStringLiteral("pdoc~x")} << "PDoc" << "x" << QStringList();
    QTest::newRow("value holding ~") << QStringList{QStringLiteral("PDoc~a~b~")} << "PDoc" << "a~b~" << QStringList();
    QTest::newRow("last line wins") << QStringList{QStringLiteral("PDoc~a"), QStringLiteral("PDOC~b")} << "PDoc"
                                    << "b" << QStringList();
    QTest::newRow("persian value") << QStringList{QStringLiteral("PDoc~") + kVet} << "PDoc" << kVet << QStringList();
    QTest::newRow("empty value") << QStringList{QStringLiteral("PDoc~x"), QStringLiteral("PDoc~")} << "PDoc" << ""
                                 << QStringList();
    // A line without ~, one starting with ~, an empty line, an unknown name and a name with a
    // leading space all set nothing.
    QTest::newRow("other lines passed over")
        << QStringList{QStringLiteral("PDoc"), QStringLiteral("~PDoc~x"), QStringLiteral(""), QStringLiteral("Nothing~1"),
                       QStringLiteral(" PDoc~y")}
        << "PDoc" << "" << QStringList();
    QTest::newRow("whole number") << QStringList{QStringLiteral("PCurLevel~ 3 ")} << "PCurLevel" << "3" << QStringList();
    // Text or a fraction for a whole-number column is refused, and the earlier valid line's value
    // stands.
    QTest::newRow("letters for a number")
        << QStringList{QStringLiteral("PCurLevel~2"), QStringLiteral("PCurLevel~abc"), QStringLiteral("PDoc~x"),
                       QStringLiteral("pcurlevel~1.5")}
        << "PCurLevel" << "2" << QStringList{QStringLiteral("سطر 2 : PCurLevel~abc"), QStringLiteral("سطر 4 : pcurlevel~1.5")};
}

void TestFieldDefaults::load()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(QStringList, refused);
    writeFile(lines);
    fielddefaults::Row row = newRow();
    // The result tells whether every line was taken.
    QCOMPARE(m_tools->LoadDefField(row, kName), refused.isEmpty());
    QCOMPARE(row.value(field), expected);
    if (refused.isEmpty()) {
        QCOMPARE(Dialogs::shownTexts(), QStringList());
        return;
    }
    // One message names the file and each line passed over; the other lines are taken.
    const QStringList shown = Dialogs::shownTexts();
    QCOMPARE(shown.size(), 1);
    // The message's parts are split on CR: the first is left out, then the file path, then each
    // refused line.
    const QStringList parts = shown.first().split(u'\r');
    QCOMPARE(parts.mid(1), QStringList{QDir::toNativeSeparators(file())} + refused);
    // PDoc~x is only in the refusing row; it is taken despite the refusals.
    QCOMPARE(row.value(QStringLiteral("PDoc")), QStringLiteral("x"));
}

void TestFieldDefaults::saveRewritesNamedLines()
{
    // Lines with no known name, and the empty line, must come back unchanged; PDoc appears twice
    // and both lines take the new value.
    writeFile({QStringLiteral("pdoc~old"), QString(), QStringLiteral("no separator"), QStringLiteral("Unknown~u~v"),
               QStringLiteral("PCurLevel~9"), QStringLiteral("ProName~a~b"), QStringLiteral("PDoc~twice")});
    fielddefaults::Row row = newRow();
    QVERIFY(row.setValue(QStringLiteral("PDoc"), kVet));
    QVERIFY(row.setValue(QStringLiteral("PCurLevel"), QStringLiteral("3")));
    QVERIFY(row.setValue(QStringLiteral("ProName"), QStringLiteral("T")));
    QVERIFY(m_tools->SaveDefField(row, kName));
    // Same lines in the same order, the named ones with the row's values, the name spelled as
    // the file spells it; code page 1256 with CR LF.
    QCOMPARE(fileBytes(), textfile::encode(QStringLiteral("pdoc~") + kVet + QStringLiteral("\r\n\r\nno separator\r\n"
                                                                                           "Unknown~u~v\r\nPCurLevel~3\r\n"
                                                                                           "ProName~T\r\nPDoc~") +
                                           kVet + QStringLiteral("\r\n")));
    QCOMPARE(Dialogs::shownTexts(), QStringList());
}

void TestFieldDefaults::saveNeverMakesTheFile()
{
    fielddefaults::Row row = newRow();
    QVERIFY(row.setValue(QStringLiteral("PDoc"), kVet));
    // Saving with no file succeeds and creates neither the file nor its folder.
    QVERIFY(m_tools->SaveDefField(row, kName));
    QVERIFY(!QFileInfo::exists(file()));
    QVERIFY(!QFileInfo::exists(m_farm->path() + QStringLiteral("ini")));
    QCOMPARE(Dialogs::shownTexts(), QStringList());
}

void TestFieldDefaults::saveFailureKeepsTheFile()
{
    writeFile({QStringLiteral("PDoc~x")});
    const QByteArray before = fileBytes();
    fielddefaults::Row row = newRow();
    // Sixty-four characters cannot fit under the limit set below.
    QVERIFY(row.setValue(QStringLiteral("PDoc"), QString(64, u'y')));
    {
        // Writes within this block are capped, so the save must fail.
        testsupport::FileSizeLimit limit(16);
        QVERIFY(limit.isSet());
        QVERIFY(!m_tools->SaveDefField(row, kName));
    }
    // A failed save leaves the earlier bytes in place.
    QCOMPARE(fileBytes(), before);
    const QList<Dialogs::Shown> shown = Dialogs::shown();
    QCOMPARE(shown.size(), 1);
    // One error box, opening with the write error text for the file and naming the size as the
    // cause.
    QCOMPARE(shown.first().kind, Dialogs::Kind::Error);
    QVERIFY2(shown.first().text.startsWith(TTools::writeErrorMessage(file())), qPrintable(shown.first().text));
    QVERIFY2(shown.first().text.contains(QStringLiteral("large"), Qt::CaseInsensitive), qPrintable(shown.first().text));
}

QTEST_MAIN(TestFieldDefaults)
#include "tst_fielddefaults.moc"

#include "app/Program.h"
#include "calendar/Clock.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "ui/Dialogs.h"
#include "ui/SideBar.h"
#include "services/SqlFailure.h"
#include "tests/EnrolmentProgram.h"
#include "tests/TestSupport.h"
#include "worklist/MainUnit.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kOpenEnrolment =
    QStringLiteral("SELECT MIN(ProID) FROM P_Work WHERE POutDate IS NULL OR trim(POutDate) = ''");

// The locks /proc/locks lists for this process on the file's inode.
int locksOn(const QString& path)
{
    struct stat file {};
    if (stat(QFile::encodeName(path).constData(), &file) != 0)
        return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pid = QByteArray::number(qint64(getpid()));
    const QByteArray inode = ':' + QByteArray::number(quint64(file.st_ino));
    int count = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!line.contains("->") && fields.size() >= 6 && fields.at(4) == pid && fields.at(5).endsWith(inode))
            ++count;
    }
    return count;
}

// A second program on the farm (a backup, the shell): the query's first value; it then
// checkpoints the log into the database and closes, deleting the log where it is the last one.
QString readBySecondProgram(const QString& farmFile, const QString& query)
{
    QProcess racer;
    racer.start(QStringLiteral(FARM_RACER), {farmFile, farmFile, QStringLiteral("read"), query});
    if (!racer.waitForFinished(30000) || racer.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(racer.readAllStandardError()));
    return QString::fromUtf8(racer.readAllStandardOutput()).trimmed();
}

} // namespace

// The farm file stays the program's: the save dialogs list the program folder, where the farm
// lies, without dropping SQLite's locks on it, and a write is refused once the program no longer
// holds the file it opened. On the enrolment farm of tests/EnrolmentFarm.h.
class TestFarmHold : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveDialogsKeepTheLocks_data();
    void saveDialogsKeepTheLocks();
    void writeRefusedOnceTheFarmIsNotHeld_data();
    void writeRefusedOnceTheFarmIsNotHeld();

private:
    TMainForm* mainForm() const { return m_run.program()->mainForm(); }
    Enrolments* enrolments() const { return m_run.program()->dm()->TP_Work(); }
    QString farmFile() const { return m_run.farmFile(); }
    qint64 openEnrolment() const { return m_run.value(kOpenEnrolment).toLongLong(); }
    QString outDate(qint64 proId) const
    {
        return m_run.value(QStringLiteral("SELECT POutDate FROM P_Work WHERE ProID = %1").arg(proId)).toString();
    }

    testsupport::EnrolmentProgram m_run;
};

void TestFarmHold::initTestCase()
{
    testsupport::initGuiTest();
    appclock::setToday(QDate(2026, 12, 11));
}

void TestFarmHold::init()
{
    testsupport::resetSession();
    QString error;
    QVERIFY2(m_run.start(&error), qPrintable(error));
    QDir::setCurrent(QFileInfo(farmFile()).absolutePath());
}

void TestFarmHold::cleanup()
{
    Dialogs::setScripted(true);
    testsupport::closeLeftoverModals();
    QVERIFY(m_run.stop());
}

void TestFarmHold::saveDialogsKeepTheLocks_data()
{
    QTest::addColumn<QString>("item"); // the side-bar item, or empty for the board's bare name
    QTest::newRow("PDF") << QStringLiteral("ذخيره PDF");
    QTest::newRow("CSV") << QStringLiteral("ذخيره CSV");
    QTest::newRow("board report") << QString();
}

void TestFarmHold::saveDialogsKeepTheLocks()
{
    QFETCH(QString, item);
    const QString farm = farmFile();
    QVERIFY(locksOn(farm) > 0);
    QVERIFY(locksOn(farm + QStringLiteral("-shm")) > 0);

    // The real dialog, shown until its list holds the farm's files, then cancelled.
    Dialogs::setScripted(false);
    bool listed = false;
    QTimer::singleShot(0, this, [&] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        const auto* files = dialog->findChild<QFileSystemModel*>();
        QVERIFY(files);
        for (const QString& name : {farm, farm + QStringLiteral("-wal"), farm + QStringLiteral("-shm")}) {
            QTRY_VERIFY(files->index(name).isValid());
            // Its type, as the list's column shows it.
            QTRY_VERIFY(!files->type(files->index(name)).isEmpty());
        }
        QTest::qWait(300); // the list's reader works in a thread of its own
        listed = true;
        dialog->reject();
    });
    if (item.isEmpty()) {
        // The board proposes a bare name: the dialog lists the working folder.
        QCOMPARE(Dialogs::saveFileName(mainForm(), QString(), QStringLiteral("report 1"), QStringLiteral("*.txt")),
                 QString());
    } else {
        SideBar* bar = mainForm()->dxWinXPBar1();
        int index = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->caption(i) == item)
                index = i;
        QVERIFY(index >= 0);
        bar->click(index);
    }
    Dialogs::setScripted(true);
    QVERIFY(listed);

    // SQLite's locks on the database and its index are still the program's.
    QVERIFY(locksOn(farm) > 0);
    QVERIFY(locksOn(farm + QStringLiteral("-shm")) > 0);

    // A second program reads the farm and checkpoints; the program's next change then reaches the
    // files on disk: the second program reads it, and so does a copy of the files as they lie
    // (what a SIGKILL of the program leaves behind).
    const qint64 proId = openEnrolment();
    QVERIFY(proId > 0);
    const QString query = QStringLiteral("SELECT POutDate FROM P_Work WHERE ProID = %1").arg(proId);
    QCOMPARE(readBySecondProgram(farm, query), QString());
    const Enrolments::Result result = enrolments()->takeOut(proId, QStringLiteral("1405/09/20"), QStringLiteral("sold"));
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(readBySecondProgram(farm, query), QStringLiteral("1405/09/20"));
    QTemporaryDir crashed;
    for (const QString& suffix : {QString(), QStringLiteral("-wal")})
        QFile::copy(farm + suffix, crashed.filePath(QStringLiteral("farm.db")) + suffix);
    QCOMPARE(readBySecondProgram(crashed.filePath(QStringLiteral("farm.db")), query), QStringLiteral("1405/09/20"));
}

void TestFarmHold::writeRefusedOnceTheFarmIsNotHeld_data()
{
    QTest::addColumn<QString>("inflicted");
    QTest::addColumn<int>("fault");
    // Another handle of the database closed in this process: SQLite's lock on it is gone.
    QTest::newRow("lock dropped") << "lock" << int(sqlfailure::Fault::Detached);
    // The log deleted under the program: what it wrote next would go nowhere.
    QTest::newRow("log deleted") << "log" << int(sqlfailure::Fault::Detached);
    // Another file put in the database's place.
    QTest::newRow("database replaced") << "database" << int(sqlfailure::Fault::Gone);
}

void TestFarmHold::writeRefusedOnceTheFarmIsNotHeld()
{
    QFETCH(QString, inflicted);
    QFETCH(int, fault);
    const QString farm = farmFile();
    const qint64 proId = openEnrolment();
    QVERIFY(proId > 0);
    QCOMPARE(outDate(proId), QString());
    if (inflicted == QLatin1String("lock")) {
        QFile other(farm);
        QVERIFY(other.open(QIODevice::ReadOnly));
        other.close();
        QCOMPARE(locksOn(farm), 0);
    } else if (inflicted == QLatin1String("log")) {
        QVERIFY(QFile::remove(farm + QStringLiteral("-wal")));
    } else {
        QVERIFY(QFile::copy(farm, farm + QStringLiteral(".copy")));
        QVERIFY(QFile::remove(farm));
        QVERIFY(QFile::rename(farm + QStringLiteral(".copy"), farm));
    }
    const qint64 sizeBefore = QFileInfo(farm).size();

    const Enrolments::Result result = enrolments()->takeOut(proId, QStringLiteral("1405/09/20"), QStringLiteral("sold"));
    QCOMPARE(result.status, Enrolments::Status::Failed);
    QCOMPARE(int(sqlfailure::faultOf(result.reason)), fault);
    // The user reads why and that a restart is needed.
    QVERIFY(sqlfailure::explained(QString(), result.reason).contains(QStringLiteral("برنامه را ببنديد")));
    // Nothing written: not in the program's own view, not in the files on disk.
    QCOMPARE(outDate(proId), QString());
    QCOMPARE(QFileInfo(farm).size(), sizeBefore);
    QCOMPARE(QFile::exists(farm + QStringLiteral("-wal")), inflicted != QLatin1String("log"));
    QCOMPARE(readBySecondProgram(farm, QStringLiteral("SELECT COUNT(*) FROM P_Work WHERE POutDate = '1405/09/20'")),
             QStringLiteral("0"));
}

QTEST_MAIN(TestFarmHold)
#include "tst_farmhold.moc"

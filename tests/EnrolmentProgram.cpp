/*
 * Runs the whole program on a fresh enrolment farm for tests that drive its dialogs, and provides
 * helpers for tests that kill a child process mid-write. start builds the farm folder without demo
 * protocols, fills it, opens the program, waits for its main window, and arms a 30-second
 * single-shot watchdog. stop disarms the watchdog, destroys the program before the farm, and
 * reports whether the watchdog fired. The query helpers run SQL on the program's own connection.
 * tellFirstBoardRow runs in the child and killWhileWriting in the parent: the child prints a line
 * at its first board row, and the parent waits for that line before killing.
 */
#include "tests/EnrolmentProgram.h"

#include "app/Program.h"
#include "data/DataUnit.h"
#include "tests/FarmFixture.h"
#include "tests/TestSupport.h"
#include "worklist/MainUnit.h"

#include "group/MessageBoardUnit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QSqlRecord>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace testsupport {

EnrolmentProgram::EnrolmentProgram()
{
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(30000);
    // When a case stalls, modals are closed so that their exec() loops return and the case can
    // end; stop() then reports false.
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        closeLeftoverModals();
    });
}

// Defined here so that Program and FarmFolder are complete types when the unique_ptrs destroy
// them.
EnrolmentProgram::~EnrolmentProgram() = default;

bool EnrolmentProgram::start(QString* error)
{
    FarmOptions options;
    // prepareEnrolmentFarm adds its own protocol "T" and expects a farm without the sample
    // protocols.
    options.demoProtocols = false;
    m_farm = std::make_unique<FarmFolder>(options);
    if (!m_farm->isValid()) {
        *error = m_farm->error();
        return false;
    }
    if (!prepareEnrolmentFarm(m_farm->farmFile(), &m_cows, error))
        return false;
    m_program = std::make_unique<Program>();
    if (!m_program->dm()->isOpen()) {
        *error = QStringLiteral("the farm did not open");
        return false;
    }
    m_program->showMainWindow();
    if (!QTest::qWaitForWindowExposed(m_program->mainForm())) {
        *error = QStringLiteral("the main window did not show");
        return false;
    }
    // Cleared before arming, so a timeout in an earlier case does not make this one fail.
    m_timedOut = false;
    m_watchdog.start();
    return true;
}

bool EnrolmentProgram::stop()
{
    m_watchdog.stop();
    // The program is destroyed before the farm folder it has open.
    m_program.reset();
    m_farm.reset();
    return !m_timedOut;
}

// Returns an empty string when no farm has been started.
QString EnrolmentProgram::farmFile() const { return m_farm ? m_farm->farmFile() : QString(); }

// Needs a started program, since it dereferences m_program.
QSqlDatabase EnrolmentProgram::db() const { return m_program->dm()->OstreloPasturaCon(); }

QVariant EnrolmentProgram::value(const QString& sql) const
{
    QSqlQuery query(db());
    // A failed query or one with no row gives a null QVariant.
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

bool EnrolmentProgram::addOpenEnrolments(int count, QString* error) const
{
    QSqlQuery query(db());
    // The recursive CTE yields i = 1 to count, and row i takes the serial of enrolment 301 + i %
    // 30. So i = 1 uses key 302, i = 29 uses key 330, and i = 30 uses key 301.
    if (query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "INSERT INTO P_Work (ProName, Serial, PCurLevel, PInDate, StartCurActDate, PLastAct, "
                                  "PNextAct, NextLvlDays, NextLvlDate) SELECT 'T', (SELECT Serial FROM P_Work WHERE "
                                  "ProID = 301 + i % 30), 1, '1405/09/01', '1405/09/01', 'a1', 'a2', '0', '1405/09/03' FROM n")
                       .arg(count)))
        return true;
    *error = query.lastError().text();
    return false;
}

QString EnrolmentProgram::columns(qint64 proId, const QString& names) const
{
    QSqlQuery query(db());
    query.exec(QStringLiteral("SELECT %1 FROM P_Work WHERE ProID = %2").arg(names).arg(proId));
    if (!query.next())
        return QStringLiteral("<none>");
    QStringList columns;
    for (int i = 0; i < query.record().count(); ++i)
        columns.append(query.record().fieldName(i) + u'=' + query.value(i).toString());
    return columns.join(u'|');
}

void tellFirstBoardRow(TMessageBoardForm* board)
{
    QObject::connect(board->findChild<BoardRowModel*>(), &QAbstractItemModel::rowsInserted, [] {
        // The flag is static, so the line is printed once per process however many rows or boards
        // follow.
        static bool told = false;
        if (!told) {
            told = true;
            fputs("written\n", stdout);
            // Flushing makes the line reach the parent's waitForReadyRead at once instead of
            // staying in the buffer.
            fflush(stdout);
        }
    });
}

bool killWhileWriting(QProcess& child, const QString& farmFile, QString* why)
{
    if (!child.waitForReadyRead(60000)) {
        *why = QStringLiteral("the child wrote nothing");
        return false;
    }
    // A farm in write-ahead logging keeps its log while any program has it open: the next batch
    // is written there.
    const QString journal = farmFile + QStringLiteral("-journal");
    const QString log = farmFile + QStringLiteral("-wal");
    QElapsedTimer waiting;
    waiting.start();
    // Polls every 200 microseconds, for up to 20 seconds, until a rollback journal or a
    // write-ahead log appears or the child exits. The kill is sent in every case.
    while (!QFile::exists(journal) && !QFile::exists(log) && waiting.elapsed() < 20000 &&
           child.state() == QProcess::Running)
        QThread::usleep(200);
    ::kill(pid_t(child.processId()), SIGKILL);
    // A SIGKILL shows as CrashExit; a normal exit means the child finished before it was killed.
    if (!child.waitForFinished(10000) || child.exitStatus() != QProcess::CrashExit) {
        *why = QStringLiteral("the child was not killed");
        return false;
    }
    return true;
}

} // namespace testsupport

#include "barn/BarnFarm.h"

#include "barn/BarnPeople.h"
#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/ConnectionSettings.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "data/Installer.h"
#include "services/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

BarnFarm::BarnFarm()
{
    // Each farm opened in the process has a connection of its own.
    static int opened = 0;
    m_connection = QString::fromLatin1(kConnectionName) + QString::number(++opened);
}

BarnFarm::~BarnFarm()
{
    m_people.reset();
    m_enrolments.reset();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QSqlDatabase BarnFarm::db() const { return QSqlDatabase::database(m_connection, false); }

bool BarnFarm::open(const QString& folder, QString* error)
{
    const QFileInfo info(folder);
    if (!info.isDir()) {
        *error = QStringLiteral("no program folder: ") + folder;
        return false;
    }
    QString path = QDir::cleanPath(info.absoluteFilePath());
    if (!path.endsWith(u'/'))
        path += u'/';
    paths::setProgramFolder(path);
    QDir().mkpath(paths::traceFolder()); // a failure shows later, when a trace file is written
    // The customer register of a multi-customer installation is chosen in the desktop program.
    if (QFileInfo::exists(path + QStringLiteral("Multiusers.Dat"))) {
        *error = QStringLiteral("a multi-customer installation: the barn serves one farm's folder");
        return false;
    }
    ConnectionValues values;
    if (!connsettings::readScrambledFile(path + QStringLiteral("WTimes.DLL"), &values, error))
        return false;
    m_engine = Engine::forServer(values.server);
    if (!m_engine->open(m_connection, values, error))
        return false;
    const QStringList missing = installer::missingObjects(db(), *m_engine);
    if (!missing.isEmpty()) {
        *error = QStringLiteral("the tool is not installed in this farm (start the desktop program first); missing: ") +
                 missing.join(QStringLiteral(", "));
        return false;
    }
    if (!m_engine->procedureReady(db(), error))
        return false;
    m_engine->shareWithOtherPrograms(db());
    // A phone's change waits only a moment for another program's write lock, so that the
    // serving thread is never held: the site tries it again between other requests.
    if (m_engine->name() == QStringLiteral("sqlite"))
        QSqlQuery(db()).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyWaitMs));
    m_enrolments = std::make_unique<Enrolments>(db(), m_engine.get(), [] { return solar::fromDate(appclock::today()); });
    // The server answers whatever its disk does: a trace that cannot be written fails nothing.
    m_enrolments->setStatementTraceRequired(false);
    m_people = std::make_unique<BarnPeople>(db(), *m_engine);
    return m_people->ensureTable(error);
}

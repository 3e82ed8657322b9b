/*
 * TDm owns the farm connection, named kConnectionName, and the models every window shares. Its
 * constructor runs DataModuleCreate, which finds the connection values, opens the engine and hands
 * the connection to TTools. It then runs the first-run installation, checks the protocol table and
 * objects, and opens the data sets; any early return leaves isOpen false. Changes made through
 * Enrolments drop the work list's cached pages and re-read the list when the change ends. The
 * destructor deletes the models, then closes and removes both the farm connection and the register
 * connection.
 */
#include "data/DataUnit.h"

#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/ConnectionFinder.h"
#include "data/Engine.h"
#include "data/Enrolments.h"
#include "data/FirstRun.h"
#include "data/Installer.h"
#include "data/WorkListModel.h"
#include "services/AppControl.h"
#include "services/Paths.h"
#include "services/SqlFailure.h"
#include "ui/ToolsUnit.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlTableModel>

namespace {
TDm* g_instance = nullptr;
} // namespace

QString TDm::defaultAskCh(const Engine& engine)
{
    // The literals go through engine.quoted so each engine quotes them its own way; the rest of
    // the text is the same for every engine.
    return QStringLiteral("Select * From \n"
                          "cowStatusView Where Existcode<2\n"
                          "and Sex Like ") +
           engine.quoted(QStringLiteral("%ماده%")) + QStringLiteral(" And LastBriding<>") +
           engine.quoted(QStringLiteral("آبستن")) + QStringLiteral(" And DisZ>40");
}

TDm::TDm(QObject* parent)
    : QObject(parent)
{
    // Set before DataModuleCreate so that instance() already answers while creation is running.
    g_instance = this;
    m_askCh = new QSqlQueryModel(this);
    DataModuleCreate();
}

TDm::~TDm()
{
    // The models use the connection, so they are deleted before the connection is removed below.
    delete m_vwork;
    delete m_work;
    delete m_design;
    delete m_askCh;
    m_vwork = nullptr;
    m_work = nullptr;
    m_design = nullptr;
    m_askCh = nullptr;
    // The farm connection and, in multi-customer installations, the register's.
    for (const char* name : {kConnectionName, kMulticonnection}) {
        if (QSqlDatabase::contains(QString::fromLatin1(name))) {
            QSqlDatabase::database(QString::fromLatin1(name), false).close();
            QSqlDatabase::removeDatabase(QString::fromLatin1(name));
        }
    }
    if (g_instance == this)
        g_instance = nullptr;
}

TDm* TDm::instance() { return g_instance; }

QSqlDatabase TDm::OstreloPasturaCon() const
{
    return QSqlDatabase::database(QString::fromLatin1(kConnectionName), false);
}

void TDm::DataModuleCreate()
{
    TTools* tools = TTools::instance();
    tools->ShowBoxMessage(QStringLiteral("لطفا صبر كنيد \rنرم افزاركنترل دام در پروتكل"));

    const ConnectionValues values = FindConStr();
    m_customer = values.customer;
    m_engine = Engine::forServer(values.server);
    // The default query text is set even when the open below fails.
    m_askChSql = defaultAskCh(*m_engine);
    QString error;
    if (!m_engine->open(QString::fromLatin1(kConnectionName), values, &error)) {
        tools->ShowMsg(TTools::withSystemMessage(QStringLiteral("خطا در اتصال به ديتابيس"), error));
        appcontrol::requestEnd();
        return;
    }
    tools->setServerConnection(QString::fromLatin1(kConnectionName), m_engine->textLiterals());
    tools->setInfoTable(m_engine->tableName(QStringLiteral("Dbo.Info")));

    if (installer::runFirstRunInstallation(*tools, paths::programFolder()) == installer::Outcome::CheckFailed)
        return; // the failed check has told why and asked for the end

    bool checked = false;
    // When checked is false, the existence check itself failed: the method returns without asking
    // for the end, and isOpen stays false.
    if (!tools->IsTableExist(QStringLiteral("P_ProtocolDesign"), &checked)) {
        if (checked) {
            tools->ShowMsg(QStringLiteral("نرم افزار پروتكل روي اين سيستم نصب نشده است . با شركت نوپاسار تماس بگيريد "));
            appcontrol::requestEnd();
        }
        return;
    }
    // A setup script that failed half-way: say what it left out rather than fail on it later.
    const QStringList missing = installer::missingObjects(OstreloPasturaCon(), *m_engine);
    if (!missing.isEmpty()) {
        tools->ShowMsg(QStringLiteral("نرم افزار پروتكل روي اين سيستم نصب نشده است . با شركت نوپاسار تماس بگيريد ") +
                       u'\r' + QStringLiteral("اين اجزا در بانك اطلاعاتي ساخته نشده است : ") +
                       missing.join(QStringLiteral(" , ")));
        appcontrol::requestEnd();
        return;
    }
    installer::addMissingHistory(*tools, OstreloPasturaCon(), *m_engine);
    if (!openDataSets(&error)) {
        tools->ShowMsg(TTools::withSystemMessage(QStringLiteral("خطا در باز كردن جداول و انتصاب نام استور پروس"), error));
        appcontrol::requestEnd();
        return;
    }
    // m_open is set only here, after every earlier step has succeeded.
    m_engine->shareWithOtherPrograms(OstreloPasturaCon());
    m_open = true;
}

bool TDm::openDataSets(QString* error)
{
    const QSqlDatabase db = OstreloPasturaCon();
    m_design = new QSqlTableModel(this, db);
    m_design->setTable(QStringLiteral("P_ProtocolDesign"));
    // With OnManualSubmit, edits to the design table stay in the model until they are submitted.
    m_design->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (!m_design->select()) {
        *error = sqlfailure::reason(m_design->lastError());
        return false;
    }
    m_vwork = new WorkListModel(db, this);
    m_vwork->setEngine(m_engine.get());
    if (!m_vwork->setTable(QStringLiteral("P_vWork")) || !m_vwork->refresh()) {
        *error = sqlfailure::reason(m_vwork->lastError());
        return false;
    }
    // When no TTools instance exists, the today function falls back to the clock's date in solar
    // form.
    m_work = new Enrolments(db, m_engine.get(), [] {
        const TTools* tools = TTools::instance();
        return tools ? tools->FarsiToday() : solar::fromDate(appclock::today());
    }, this);
    // Rows read before a change may be stale: they are dropped at once, and the list is read
    // anew when the change (or a run of changes) ends.
    connect(m_work, &Enrolments::written, m_vwork, &WorkListModel::dropPages);
    connect(m_work, &Enrolments::changed, this, &TDm::refreshWork);
    return m_engine->procedureReady(db, error);
}

bool TDm::openQAskCh(const QString& sql, QString* error)
{
    m_askChSql = sql;
    // The new text is kept even when the query fails, so QAskChSql returns the text that failed.
    m_askCh->clear();
    m_askCh->setQuery(sql, OstreloPasturaCon());
    if (m_askCh->lastError().isValid()) {
        if (error)
            *error = sqlfailure::reason(m_askCh->lastError());
        return false;
    }
    return true;
}

void TDm::closeQAskCh() { m_askCh->clear(); }

bool TDm::Sp1(const QString& today, QString* error)
{
    QString ignored;
    // Without an engine Sp1 fails and leaves error untouched; a null error is replaced by a local
    // string, so computeDis always has somewhere to write.
    return m_engine && m_engine->computeDis(OstreloPasturaCon(), today, error ? error : &ignored);
}

void TDm::refreshWork()
{
    // Guards against a call made before openDataSets has created the work list.
    if (m_vwork)
        m_vwork->refresh();
}

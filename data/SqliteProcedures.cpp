#include "data/SqliteProcedures.h"

#include "calendar/Clock.h"
#include "calendar/SolarDate.h"
#include "data/SolarArithmetic.h"
#include "services/SqlWrite.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace sqliteproc {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Day numbers of the date texts seen on one connection, and date texts of day numbers, from the
// server's arithmetic. A work list holds few distinct dates, and evaluating the arithmetic costs
// far more than a look-up. One cache serves every function of a connection.
class SolarCache
{
public:
    bool isValid() const { return m_arithmetic.isValid(); }
    QString error() const { return m_arithmetic.error(); }

    // False when the arithmetic failed; its reason is error().
    bool dayNumber(sqlite3_value* value, std::optional<qint64>* number)
    {
        // The look-up reads SQLite's bytes in place; a new entry keeps a copy.
        const QByteArray text = QByteArray::fromRawData(
            reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
        return remembered(m_numbers, text, number,
                          [this](const QByteArray& key, std::optional<qint64>* result) {
                              return m_arithmetic.dayNumber(key, result);
                          });
    }

    // The text of a day number, empty when the calendar has none; false when the arithmetic
    // failed.
    bool text(qint64 number, QByteArray* text)
    {
        return remembered(m_texts, number, text,
                          [this](qint64 key, QByteArray* result) { return m_arithmetic.text(key, result); });
    }

private:
    static QByteArray owned(const QByteArray& key) { return QByteArray(key.constData(), key.size()); }
    static qint64 owned(qint64 key) { return key; }

    template <class Key, class Value, class Compute>
    static bool remembered(QHash<Key, Value>& memo, const Key& key, Value* value, Compute compute)
    {
        const auto found = memo.constFind(key);
        if (found != memo.cend()) {
            *value = *found;
            return true;
        }
        const Key kept = owned(key);
        if (!compute(kept, value))
            return false;
        if (memo.size() >= kLimit)
            memo.clear();
        memo.insert(kept, *value);
        return true;
    }

    static constexpr qsizetype kLimit = 100000;
    SolarArithmetic m_arithmetic;
    QHash<QByteArray, std::optional<qint64>> m_numbers;
    QHash<qint64, QByteArray> m_texts;
};

using SharedCache = std::shared_ptr<SolarCache>;

SolarCache& cacheOf(sqlite3_context* context)
{
    return **static_cast<SharedCache*>(sqlite3_user_data(context));
}

void releaseCache(void* cache)
{
    delete static_cast<SharedCache*>(cache);
}

void resultError(sqlite3_context* context, const SolarCache& cache)
{
    const QByteArray reason = cache.error().toUtf8();
    sqlite3_result_error(context, reason.constData(), int(reason.size()));
}

std::optional<qint64> wholeArgument(sqlite3_value* value)
{
    switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(value);
    case SQLITE_FLOAT: {
        const double number = sqlite3_value_double(value);
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return qint64(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void solarAddDays(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto days = wholeArgument(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || !days) {
        sqlite3_result_null(context);
        return;
    }
    SolarCache& cache = cacheOf(context);
    std::optional<qint64> number;
    QByteArray text;
    if (!cache.dayNumber(argv[0], &number) || (number && !cache.text(*number + *days, &text))) {
        resultError(context, cache);
        return;
    }
    if (text.isEmpty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void solarDaysBetween(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    SolarCache& cache = cacheOf(context);
    std::optional<qint64> from;
    std::optional<qint64> to;
    if (!cache.dayNumber(argv[0], &from) || (from && !cache.dayNumber(argv[1], &to))) {
        resultError(context, cache);
        return;
    }
    if (from && to)
        sqlite3_result_int64(context, *to - *from);
    else
        sqlite3_result_null(context);
}

void solarToday(sqlite3_context* context, int, sqlite3_value**)
{
    const QByteArray text = solar::fromDate(appclock::today()).toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The next level is the design row of PCurLevel + 1: a protocol whose levels skip a number ends
// at the level before the gap. Both look-ups go through the unique key on (ProName, PLevel).
const char kNextLevelDate[] = "COALESCE(solar_add_days(StartCurActDate,"
                              " (SELECT n.PDays FROM P_ProtocolDesign n"
                              "   WHERE n.ProName = P_Work.ProName AND n.PLevel = P_Work.PCurLevel + 1)"
                              " - (SELECT c.PDays FROM P_ProtocolDesign c"
                              "   WHERE c.ProName = P_Work.ProName AND c.PLevel = P_Work.PCurLevel)), '')";

const char kDaysInTreatment[] =
    "solar_days_between(PInDate,"
    " CASE WHEN POutDate IS NULL OR trim(POutDate) = '' THEN :today ELSE POutDate END)";

} // namespace

bool registerSolarFunctions(QSqlDatabase db, QString* error)
{
    return registerSolarFunctions(sqlwrite::sqliteHandle(db), error);
}

bool registerSolarFunctions(sqlite3* handle, QString* error)
{
    if (!handle) {
        setError(error, QStringLiteral("solar functions need an open SQLite connection"));
        return false;
    }
    const auto cache = std::make_shared<SolarCache>();
    if (!cache->isValid()) {
        setError(error, cache->error());
        return false;
    }
    constexpr int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Function
    {
        const char* name;
        int arguments;
        int flags;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
        bool cached;
    };
    const Function functions[] = {
        {"solar_add_days", 2, pure, solarAddDays, true},
        {"solar_days_between", 2, pure, solarDaysBetween, true},
        // Not deterministic: the clock moves, and tests set it.
        {"solar_today", 0, SQLITE_UTF8, solarToday, false},
    };
    for (const Function& f : functions) {
        // SQLite owns its share of the cache from here on, also when the registration fails.
        const int rc = sqlite3_create_function_v2(handle, f.name, f.arguments, f.flags,
                                                  f.cached ? new SharedCache(cache) : nullptr, f.call,
                                                  nullptr, nullptr, f.cached ? releaseCache : nullptr);
        if (rc != SQLITE_OK) {
            setError(error, QStringLiteral("%1: %2").arg(QLatin1String(f.name),
                                                         QString::fromUtf8(sqlite3_errstr(rc))));
            return false;
        }
    }
    return true;
}

namespace {

bool exec(QSqlQuery& query, const QString& statement, const QString& today, QString* error)
{
    if (!query.prepare(statement)) {
        setError(error, query.lastError().text());
        return false;
    }
    if (statement.contains(QLatin1String(":today")))
        query.bindValue(QStringLiteral(":today"), today);
    if (!query.exec()) {
        setError(error, query.lastError().text());
        return false;
    }
    return true;
}

// The statements of one run, in the order they may be needed. Each writes only the rows whose
// values change.
QString everyEnrolment()
{
    return QStringLiteral("UPDATE P_Work SET NextLvlDate = %1, DisIn = %2 WHERE NextLvlDate IS NOT %1 OR DisIn IS NOT %2")
        .arg(QLatin1String(kNextLevelDate), QLatin1String(kDaysInTreatment));
}

// Only the open enrolments count their days to today; the condition is that of the index
// P_Work_Open.
QString openEnrolments()
{
    return QStringLiteral("UPDATE P_Work SET DisIn = %1 WHERE (POutDate IS NULL OR trim(POutDate) = '') AND DisIn IS NOT %1")
        .arg(QLatin1String(kDaysInTreatment));
}

QString changedEnrolments()
{
    return QStringLiteral("UPDATE P_Work SET NextLvlDate = %1, DisIn = %2 WHERE ProID IN (SELECT ProID FROM "
                          "P_ComputeDirty) AND (NextLvlDate IS NOT %1 OR DisIn IS NOT %2)")
        .arg(QLatin1String(kNextLevelDate), QLatin1String(kDaysInTreatment));
}

} // namespace

bool computeDis(QSqlDatabase db, const QString& today, QString* error)
{
    // One unit of work, inside the caller's transaction or on its own: nothing is computed half.
    // On its own it is a write that no transaction's start has checked.
    if (sqlite3* handle = sqlwrite::sqliteHandle(db); handle && sqlite3_get_autocommit(handle) && !sqlwrite::mayWrite(db, error))
        return false;
    QSqlQuery query(db);
    if (!exec(query, QStringLiteral("SAVEPOINT computedis"), today, error))
        return false;
    auto undo = [&] {
        QSqlQuery back(db);
        back.exec(QStringLiteral("ROLLBACK TO computedis"));
        back.exec(QStringLiteral("RELEASE computedis"));
        return false;
    };

    // The day of the last run; a farm set up without the bookkeeping has every enrolment
    // computed every time.
    query.setForwardOnly(true);
    const bool bookkept = query.exec(QStringLiteral("SELECT Today FROM P_ComputeState WHERE Id = 1"));
    const bool known = bookkept && query.next();
    const QString lastDay = known ? query.value(0).toString() : QString();
    query.finish();

    QStringList statements;
    if (!known) {
        statements = {everyEnrolment()};
    } else {
        if (lastDay != today)
            statements.append(openEnrolments());
        statements.append(changedEnrolments());
    }
    if (bookkept)
        statements += {QStringLiteral("DELETE FROM P_ComputeDirty"),
                       QStringLiteral("INSERT OR REPLACE INTO P_ComputeState (Id, Today) VALUES (1, :today)")};
    for (const QString& statement : std::as_const(statements))
        if (!exec(query, statement, today, error))
            return undo();
    return exec(query, QStringLiteral("RELEASE computedis"), today, error) || undo();
}

} // namespace sqliteproc

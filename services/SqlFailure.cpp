/*
 * Turns a failed statement into what the user is told. reason picks the engine's own words, and
 * damagedDatabase reads SQLite's native code. faultOf scans kSigns in table order for the first
 * phrase found anywhere in the lowered engine text. faultMessage gives that fault's fixed message,
 * and explained puts it under the caller's message. Phrases from both engines share one table, so
 * one text is matched against all of them whichever engine gave it.
 */
#include "services/SqlFailure.h"

#include <QSqlError>

namespace sqlfailure {

namespace {
// SQLite's primary result codes SQLITE_CORRUPT and SQLITE_NOTADB; an extended code carries the
// primary one in its low byte.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
} // namespace

QString reason(const QSqlError& error)
{
    // Trimmed first, so a database text of blanks only counts as empty and the driver's text is
    // used instead.
    const QString own = error.databaseText().trimmed();
    return own.isEmpty() ? error.driverText().trimmed() : own;
}

bool damagedDatabase(const QSqlError& error, const QString& driverName)
{
    // A NoError error answers false even if it carries a native code, and so does any driver other
    // than QSQLITE.
    if (driverName != QLatin1String("QSQLITE") || error.type() == QSqlError::NoError)
        return false;
    bool numeric = false;
    // An empty or non-numeric native code leaves numeric false. Masking keeps the primary code: an
    // extended code of 267 gives 267 & 0xff = 11, which counts as corrupt.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    return numeric && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

namespace {

// One phrase of an engine's error text and the fault it signals.
struct Sign
{
    Fault fault;
    // Must be lower case: only the engine text is lowered before the search, so a capital letter
    // here would never match.
    const char* text; // lower case, found anywhere in the engine's text
};

// SQLite's texts first, then the SQL Server driver's; within a fault, one line per message.
const Sign kSigns[] = {
    // SQLite
    {Fault::Refused, "attempt to write a readonly database"},
    {Fault::Refused, "access permission denied"},
    {Fault::Refused, "authorization denied"},
    {Fault::Busy, "database is locked"},
    {Fault::Busy, "database table is locked"},
    {Fault::Busy, "database schema is locked"},
    {Fault::Gone, "unable to open database file"},
    {Fault::Gone, "disk i/o error"},
    {Fault::Gone, "the database file was removed or moved"}, // sqlwrite::fileInPlace
    {Fault::Detached, "the database file is no longer held by this program"}, // sqlwrite::farmHeld
    {Fault::Gone, "database file not found"},                 // the SQLite engine's open
    {Fault::Full, "database or disk is full"},
    {Fault::Damaged, "database disk image is malformed"},
    {Fault::Damaged, "file is not a database"},
    // SQL Server: 18456, 4060, 229/230, 3906
    {Fault::Refused, "login failed for user"},
    {Fault::Refused, "cannot open database"},
    {Fault::Refused, "permission was denied"},
    {Fault::Refused, "because the database is read-only"},
    // 1205, 1222
    {Fault::Busy, "chosen as the deadlock victim"},
    {Fault::Busy, "lock request time out period exceeded"},
    // SQLSTATE 08S01 and 08001 and the network libraries' own words
    {Fault::Gone, "08s01"},
    {Fault::Gone, "08001"},
    {Fault::Gone, "communication link failure"},
    {Fault::Gone, "tcp provider"},
    {Fault::Gone, "named pipes provider"},
    {Fault::Gone, "server was not found or was not accessible"},
    {Fault::Gone, "sql server does not exist or access denied"},
    {Fault::Gone, "login timeout expired"},
    {Fault::Gone, "general network error"},
    // 1105, 9002, 1101
    {Fault::Full, "could not allocate space for object"},
    {Fault::Full, "could not allocate a new page for database"},
    {Fault::Full, "the transaction log for database"},
};

} // namespace

Fault faultOf(const QString& engineText)
{
    // An empty text matches no phrase and gives None.
    const QString text = engineText.toLower();
    // The first matching entry wins. A text holding phrases of two faults gets the fault of the
    // one listed earlier.
    for (const Sign& sign : kSigns)
        if (text.contains(QLatin1String(sign.text)))
            return sign.fault;
    return Fault::None;
}

QString faultMessage(Fault fault)
{
    // Every enumerator has its case, so the final return is reached only by a value outside the
    // enum.
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::Refused:
        return QStringLiteral("بانك اطلاعاتي اجازه نوشتن نمي دهد (فايل فقط خواندني است و يا كاربر اجازه ندارد) و چيزي ذخيره نشد");
    case Fault::Busy:
        return QStringLiteral("بانك اطلاعاتي در اختيار برنامه ديگري بود و آزاد نشد و چيزي ذخيره نشد . چند لحظه بعد دوباره سعي كنيد");
    case Fault::Gone:
        return QStringLiteral("بانك اطلاعاتي در دسترس نيست (فايل يا پوشه آن حذف و يا جابجا شده و يا ارتباط با سرور قطع است) و چيزي ذخيره نشد . برنامه را ببنديد و پس از رفع مشكل دوباره باز كنيد");
    case Fault::Detached:
        return QStringLiteral("اين برنامه ديگر فايل بانك اطلاعاتي را در دست ندارد (فايل عوض شده و يا قفل آن آزاد شده است) و چيزي ذخيره نشد . تا تغييري از دست نرفته است برنامه را ببنديد و دوباره باز كنيد");
    case Fault::Full:
        return QStringLiteral("جاي خالي ديسك و يا بانك اطلاعاتي تمام شده است و چيزي ذخيره نشد . جا باز كنيد و دوباره سعي كنيد");
    case Fault::Damaged:
        return QStringLiteral("فايل بانك اطلاعاتي آسيب ديده است و چيزي ذخيره نشد . از نسخه پشتيبان استفاده كنيد");
    }
    return QString();
}

QString explained(const QString& message, const QString& engineText)
{
    const QString why = faultMessage(faultOf(engineText));
    // A carriage return separates the two parts. When the text tells no fault, the caller's
    // message comes back unchanged.
    return why.isEmpty() ? message : message + u'\r' + why;
}

} // namespace sqlfailure

/*
 * Keeps the barn's sign-in people in one table. Names and PINs are first normalised and checked by
 * readName and readPin, PINs are turned into Argon2id text by hashPin, and add, remove and the
 * lookups bind those values into fixed statements. The least PIN length is read from the farm's
 * Info table each time add runs. Verification goes from name to stored hash (storedHash, then
 * hashOf), then from hash and PIN to checkPin, which spends a full Argon2id check even when there
 * is no hash to compare.
 */
#include "barn/BarnPeople.h"

#include "barn/PeopleTable.h"
#include "data/Engine.h"
#include "data/FarmSchema.h"
#include "data/Transaction.h"
#include "services/InfoSettings.h"
#include "text/TypedText.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sodium.h>

namespace {

// readName turns down a longer name rather than shortening it.
constexpr int kNameWidth = 50; // the server's column
// Both bounds clamp the farm's setting and any leastDigits passed in, so an accepted PIN is always
// within this range.
constexpr int kPinMin = 4;
constexpr int kPinMax = 8;

// libsodium is started once, before its first use; it may be asked again at no cost.
bool sodiumReady() { return sodium_init() >= 0; }

// Runs a prepared query. On failure it copies the driver's message into error when one is given,
// so callers can simply return false.
bool ran(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

BarnPeople::BarnPeople(const QSqlDatabase& db, const Engine& engine)
    : m_db(db)
    , m_create(createStatement(engine))
    , m_infoTable(engine.tableName(QStringLiteral("Dbo.Info")))
{
}

// Falls back to 4 when the setting can't be read, has no answer or is not a number; otherwise it
// is clamped, so a stored "12" gives 8 and "3" gives 4.
int BarnPeople::leastPinDigits() const
{
    QString read;
    if (!infosettings::read(m_db, m_infoTable, QStringLiteral("BarnServer"), QStringLiteral("PinDigits"), &read) ||
        read == infosettings::noAnswer())
        return kPinMin;
    bool number = false;
    const int digits = typedtext::latinDigits(read.trimmed()).toInt(&number);
    return number ? qBound(kPinMin, digits, kPinMax) : kPinMin;
}

bool BarnPeople::readName(const QString& typed, QString* name, QString* why)
{
    // The name is trimmed and its letters replaced before any check, so the 50-character limit and
    // the control test apply to the stored form.
    const QString text = typedtext::farmLetters(typed.trimmed());
    QString reason;
    if (text.isEmpty())
        reason = QStringLiteral("نام خالي است");
    else if (text.size() > kNameWidth)
        reason = QStringLiteral("نام بيش از %1 حرف است").arg(kNameWidth);
    else if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        reason = QStringLiteral("نام حرف غير مجاز دارد");
    if (!reason.isEmpty()) {
        if (why)
            *why = reason;
        return false;
    }
    *name = text;
    return true;
}

bool BarnPeople::readPin(const QString& typed, QString* pin, QString* why, int leastDigits)
{
    // The caller's least is clamped too, so leastDigits 2 still asks for 4 digits and 10 asks for
    // 8. With 6, "12345" fails and the message names 6 to 8.
    const int least = qBound(kPinMin, leastDigits, kPinMax);
    const QString text = typedtext::latinDigits(typed.trimmed());
    const bool digitsOnly =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly || text.size() < least || text.size() > kPinMax) {
        if (why)
            *why = QStringLiteral("رمز بايد %1 تا %2 رقم باشد").arg(least).arg(kPinMax);
        return false;
    }
    *pin = text;
    return true;
}

QString BarnPeople::createStatement(const Engine& engine)
{
    // SQLite gets the schema's own table text; every other engine gets the shared expression,
    // trimmed of surrounding blanks.
    if (engine.name() == QStringLiteral("sqlite"))
        return farm::barnPeopleTable();
    return QString::fromUtf8(sqlexpr::kBarnPeople).trimmed();
}

QString BarnPeople::insertStatement()
{
    return QStringLiteral("INSERT INTO P_BarnPeople (PersonName, PinHash) VALUES (?, ?)");
}

QString BarnPeople::changeStatement()
{
    return QStringLiteral("UPDATE P_BarnPeople SET PinHash = ? WHERE PersonName = ?");
}

QString BarnPeople::removeStatement() { return QStringLiteral("DELETE FROM P_BarnPeople WHERE PersonName = ?"); }

QString BarnPeople::hashStatement() { return QStringLiteral("SELECT PinHash FROM P_BarnPeople WHERE PersonName = ?"); }

QString BarnPeople::namesStatement() { return QStringLiteral("SELECT PersonName FROM P_BarnPeople ORDER BY PersonName"); }

bool BarnPeople::ensureTable(QString* error) const
{
    QSqlQuery query(m_db);
    if (query.exec(m_create))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

bool BarnPeople::add(const QString& typedName, const QString& typedPin, QString* error)
{
    QString name, pin;
    if (!readName(typedName, &name, error) || !readPin(typedPin, &pin, error, leastPinDigits()))
        return false;
    // The hash is made before the transaction opens, so the slow Argon2id work is not done inside
    // it. An empty result means libsodium could not start or could not hash.
    const QString hash = hashPin(pin);
    if (hash.isEmpty()) {
        *error = QStringLiteral("Argon2id: not enough memory");
        return false;
    }
    Transaction transaction(m_db);
    if (!transaction.isOpen()) {
        *error = transaction.error();
        return false;
    }
    QSqlQuery change(m_db);
    change.prepare(changeStatement());
    change.addBindValue(hash);
    change.addBindValue(name);
    if (!ran(change, error))
        return false;
    // No row changed means the name is new, so it is inserted. Both statements run in the one
    // transaction, and any failure returns before commit.
    if (change.numRowsAffected() == 0) {
        QSqlQuery insert(m_db);
        insert.prepare(insertStatement());
        insert.addBindValue(name);
        insert.addBindValue(hash);
        if (!ran(insert, error))
            return false;
    }
    if (transaction.commit())
        return true;
    *error = transaction.error();
    return false;
}

bool BarnPeople::remove(const QString& typedName, bool* found, QString* error)
{
    *found = false;
    QString name;
    if (!readName(typedName, &name, error))
        return false;
    QSqlQuery query(m_db);
    query.prepare(removeStatement());
    query.addBindValue(name);
    if (!ran(query, error))
        return false;
    *found = query.numRowsAffected() > 0;
    return true;
}

bool BarnPeople::hashOf(const QString& name, QString* hash, QString* error) const
{
    hash->clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(hashStatement());
    query.addBindValue(name);
    if (!ran(query, error))
        return false;
    // A missing name leaves hash empty and still returns true; only a failed query returns false.
    if (query.next())
        *hash = query.value(0).toString();
    return true;
}

bool BarnPeople::contains(const QString& name, bool* found, QString* error) const
{
    QString hash;
    if (!hashOf(name, &hash, error))
        return false;
    *found = !hash.isEmpty();
    return true;
}

bool BarnPeople::names(QStringList* names, QString* error) const
{
    names->clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(namesStatement())) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next())
        names->append(query.value(0).toString());
    return true;
}

bool BarnPeople::storedHash(const QString& typedName, QString* hash, QString* error) const
{
    hash->clear();
    QString name;
    // An unreadable name short-circuits to true with an empty hash and no query, so checkPin
    // treats it the same way as an unknown name.
    return !readName(typedName, &name) || hashOf(name, hash, error);
}

bool BarnPeople::checkPin(const QString& hash, const QString& typedPin)
{
    QString pin;
    const bool readable = readPin(typedPin, &pin);
    if (hash.isEmpty() || !readable) {
        // The same work as for a known name, against a hash that no PIN matches.
        static const QString decoy = hashPin(QStringLiteral("decoy-no-pin"));
        // The decoy is hashed once, on first need. An unreadable PIN is replaced by "0000" so the
        // check still has input, and its result is ignored.
        pinMatches(decoy, pin.isEmpty() ? QStringLiteral("0000") : pin);
        return false;
    }
    return pinMatches(hash, pin);
}

BarnPeople::Check BarnPeople::verify(const QString& typedName, const QString& typedPin, QString* error) const
{
    QString hash;
    // Failed comes only from a failed query. An unknown or unreadable name reaches checkPin with
    // an empty hash and ends as Mismatch.
    if (!storedHash(typedName, &hash, error))
        return Check::Failed;
    return checkPin(hash, typedPin) ? Check::Match : Check::Mismatch;
}

QString BarnPeople::hashPin(const QString& pin)
{
    // sodium_init is called on every hash; after the first success it returns without doing the
    // work again.
    if (!sodiumReady())
        return QString();
    const QByteArray bytes = pin.toUtf8();
    // libsodium writes a zero-terminated ASCII text into this fixed buffer, holding the algorithm,
    // the costs, the salt and the hash, so Latin-1 reads it exactly.
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, bytes.constData(), quint64(bytes.size()),
                                   crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                   crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool BarnPeople::pinMatches(const QString& hash, const QString& pin)
{
    if (!sodiumReady())
        return false;
    // The stored text is ASCII, so Latin-1 gives back the bytes libsodium wrote. The PIN is UTF-8
    // as in hashPin, so both sides hash the same bytes.
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = pin.toUtf8();
    return crypto_pwhash_argon2id_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

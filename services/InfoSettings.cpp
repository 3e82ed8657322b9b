/*
 * Reads and writes settings rows (GroupSec, KeyName, KeyValue) in a table the caller names, and
 * records comment-group captions under numbered keys. find() narrows the rows in SQL and then
 * insists on an exact match in code. writeRow() updates or inserts on that result. read() and
 * write() add the DEFAULT group for a blank one, and write() runs in its own Transaction.
 * recordCommentGroup() takes the write lock with a no-op update before it reads and raises the
 * group counter. activeComments() reads FrComments.
 */
#include "services/InfoSettings.h"

#include "data/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace infosettings {

namespace {

const QString kDefaultGroup = QStringLiteral("DEFAULT");
const QString kCounterKey = QStringLiteral("NextGroupNumber");
const QString kGroupsGroup = QStringLiteral("FrGroups");
// The counter's value when the suite has recorded no group yet: the first group is Group21.
const QString kFirstCounter = QStringLiteral("20");

bool failed(const QSqlQuery& query, QString* error)
{
    // Always returns false, so callers can write "return failed(...)"; the error text is kept only
    // when asked for.
    if (error)
        *error = query.lastError().text();
    return false;
}

// Values are bound by position, in the order of the "?" marks.
bool run(QSqlQuery& query, const QString& statement, const QVariantList& values, QString* error)
{
    if (!query.prepare(statement))
        return failed(query, error);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec() || failed(query, error);
}

// Whether a row with exactly that group and key is there, and its value. The engine's own
// comparison may ignore case or trailing blanks; the setting is the one that matches letter for
// letter.
bool find(const QSqlDatabase& db, const QString& table, const QString& group, const QString& key, bool* found,
          QString* value, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(query,
             QStringLiteral("SELECT GroupSec, KeyName, KeyValue FROM ") + table +
                 QStringLiteral(" WHERE GroupSec = ? AND KeyName = ?"),
             {group, key}, error))
        return false;
    *found = false;
    // Several rows may pass the engine's comparison; the first that matches exactly is taken, and
    // *found stays false when none does.
    while (query.next()) {
        if (query.value(0).toString() == group && query.value(1).toString() == key) {
            *found = true;
            *value = query.value(2).toString();
            break;
        }
    }
    // An error raised while stepping through the rows is reported even after a match.
    return !query.lastError().isValid() || failed(query, error);
}

// Writing inside the caller's transaction.
bool writeRow(const QSqlDatabase& db, const QString& table, const QString& group, const QString& key,
              const QString& value, const QString& description, QString* error)
{
    bool found = false;
    QString old;
    if (!find(db, table, group, key, &found, &old, error))
        return false;
    QSqlQuery query(db);
    // An exact match is updated; otherwise a row is inserted with the description, and an empty
    // description is stored as NULL.
    if (found)
        return run(query,
                   QStringLiteral("UPDATE ") + table +
                       QStringLiteral(" SET KeyValue = ? WHERE GroupSec = ? AND KeyName = ?"),
                   {value, group, key}, error);
    return run(query,
               QStringLiteral("INSERT INTO ") + table +
                   QStringLiteral(" (GroupSec, KeyName, KeyValue, Discription) VALUES (?, ?, ?, ?)"),
               {group, key, value, description.isEmpty() ? QVariant() : QVariant(description)}, error);
}

// The settings whose value is the text, of any group and key.
bool countValues(const QSqlDatabase& db, const QString& table, const QString& value, int* count, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(query, QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE KeyValue = ?"), {value},
             error))
        return false;
    // COUNT(*) yields one row, so getting no row is treated as a failure.
    if (!query.next())
        return failed(query, error);
    *count = query.value(0).toInt();
    return true;
}

bool commit(Transaction& transaction, QString* error)
{
    if (transaction.commit())
        return true;
    if (error)
        *error = transaction.error();
    return false;
}

} // namespace

// The value read() gives for a setting that does not exist.
QString noAnswer() { return QStringLiteral("NOTANSWER"); }

QString groupOf(const QString& group)
{
    // Only a blank or all-space group becomes DEFAULT; any other group is used as given, not
    // trimmed.
    return group.trimmed().isEmpty() ? kDefaultGroup : group;
}

bool read(const QSqlDatabase& db, const QString& table, const QString& group, const QString& key, QString* value,
          QString* error)
{
    bool found = false;
    QString text;
    if (!find(db, table, groupOf(group), key, &found, &text, error))
        return false;
    *value = found ? text : noAnswer();
    return true;
}

bool write(const QSqlDatabase& db, const QString& table, const QString& group, const QString& key,
           const QString& value, const QString& description, QString* error)
{
    Transaction transaction(db);
    if (!transaction.isOpen()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    // The transaction is committed only after writeRow() has succeeded.
    return writeRow(db, table, groupOf(group), key, value, description, error) && commit(transaction, error);
}

bool recordCommentGroup(const QSqlDatabase& db, const QString& table, const QString& caption, QString* error)
{
    // A caption the suite knows costs one read; only a new one takes the write lock.
    int known = 0;
    if (!countValues(db, table, caption, &known, error))
        return false;
    if (known > 0)
        return true;

    // The caption is counted again under the lock, since another program may have recorded it
    // between the first count and this point.
    Transaction transaction(db);
    if (!transaction.isOpen()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    QSqlQuery query(db);
    // A write first: from here on another program recording a group waits for this one's
    // commit, so that both never read the same counter, nor both record the caption.
    if (!run(query,
             QStringLiteral("UPDATE ") + table +
                 QStringLiteral(" SET KeyValue = KeyValue WHERE GroupSec = ? AND KeyName = ?"),
             {kDefaultGroup, kCounterKey}, error) ||
        !countValues(db, table, caption, &known, error))
        return false;
    // The caption came in meanwhile, so only the no-op update is committed.
    if (known > 0)
        return commit(transaction, error);

    bool found = false;
    QString counter;
    if (!find(db, table, kDefaultGroup, kCounterKey, &found, &counter, error))
        return false;
    // A missing counter is created as "20" inside the same transaction, so the first group
    // recorded is Group21.
    if (!found) {
        if (!writeRow(db, table, kDefaultGroup, kCounterKey, kFirstCounter, QString(), error))
            return false;
        counter = kFirstCounter;
    }
    bool isNumber = false;
    // Blanks are removed before parsing, e.g. "2 5" reads as 25, which gives next "26" and key
    // Group26. A counter that is no number stops the call without committing.
    const int last = QString(counter).remove(u' ').toInt(&isNumber, 10);
    if (!isNumber) {
        if (error)
            *error = kCounterKey + QStringLiteral(": '") + counter + QStringLiteral("' is not a whole number");
        return false;
    }
    const QString next = QString::number(last + 1);
    // The caption under FrGroups/Group<next> and the raised counter are committed together, or
    // neither is.
    return writeRow(db, table, kGroupsGroup, QStringLiteral("Group") + next, caption, QString(), error) &&
           writeRow(db, table, kDefaultGroup, kCounterKey, next, QString(), error) && commit(transaction, error);
}

bool activeComments(const QSqlDatabase& db, const QString& caption, QStringList* comments, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Only active comments of the caption's group are read. A blank comment becomes "-", and
    // *comments is left unchanged on failure.
    if (!run(query, QStringLiteral("SELECT Comment FROM FrComments WHERE IsActive = 1 AND GroupSec = ?"), {caption},
             error))
        return false;
    QStringList list;
    while (query.next()) {
        const QString comment = query.value(0).toString();
        list.append(comment.trimmed().isEmpty() ? QStringLiteral("-") : comment);
    }
    if (query.lastError().isValid())
        return failed(query, error);
    *comments = list;
    return true;
}

} // namespace infosettings

/*
 * Checks typed protocol levels and writes them to the protocol design table so that each
 * protocol's levels stay consecutive. add and change parse the four texts into Values; write then
 * refuses a repeated number, asks mayLeave before a level leaves its place, and inserts, or
 * updates only while the row still holds what was read. When a level leaves its place, closeGap
 * moves the later levels down by one and followDesign brings the open enrolments of every protocol
 * touched to the new design, all before the transaction commits. remove runs the same steps around
 * a conditional delete. Enrolments hear which keys followed only after the commit.
 */
#include "protocols/LevelStore.h"

#include "data/Engine.h"
#include "data/Enrolments.h"
#include "data/Transaction.h"
#include "services/SqlText.h"
#include "text/TypedText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kTable = QStringLiteral("P_ProtocolDesign");
const QString kKey = QStringLiteral("PDesignID");
const QString kProName = QStringLiteral("ProName");
const QString kPAct = QStringLiteral("PAct");
// The columns a level's values live in, in the order of the dialog's fields.
const QStringList kColumns{kProName, QStringLiteral("PLevel"), QStringLiteral("PDays"), kPAct};

const QString kDuplicate = QStringLiteral("خطا در ذخيره سازي . شماره مرحله تكراري است ");
const QString kBlankName = QStringLiteral("نام پروتكل خالي است");
// The %1 in the length messages takes the column's declared width.
const QString kLongName = QStringLiteral("نام پروتكل طولاني است . حداكثر %1 حرف");
const QString kBadLevel = QStringLiteral("مرحله بايد عددي صحيح و بزرگتر از صفر باشد");
const QString kBadDays = QStringLiteral("روز پس از شروع درمان بايد عددي صحيح باشد");
const QString kBlankAction = QStringLiteral("عمل بايد دست كم يك حرف داشته باشد");
const QString kLongAction = QStringLiteral("عمل طولاني است . حداكثر %1 حرف");
const QString kGone = QStringLiteral("اين مرحله در جاي ديگري حذف يا تغيير داده شده است . جدول دوباره خوانده شد");
const QString kPLevel = QStringLiteral("PLevel");
// A level that cows hold in its place.
const QString kHeldOn = QStringLiteral(
    "%1 دام با پروتكل باز در اين مرحله قرار دارند . تا دامي در اين مرحله است ، مرحله حذف نمي شود و شماره آن "
    "تغيير نمي كند . ابتدا آنها را به مرحله بعد منتقل كنيد يا از پروتكل خارج كنيد");
const QString kHeldBefore = QStringLiteral(
    "%1 دام با پروتكل باز در مرحله قبل قرار دارند و كار بعدي آنها اين مرحله است . تا دامي در مرحله قبل "
    "است ، آخرين مرحله حذف نمي شود و شماره آن تغيير نمي كند . ابتدا آنها را به مرحله بعد منتقل كنيد يا از "
    "پروتكل خارج كنيد");

// Blanks, line breaks, joiners and other marks that print nothing do not make a text.
bool hasVisibleCharacter(const QString& text)
{
    // isPrint is false for format characters such as zero-width joiners, and isSpace catches
    // blanks and line breaks, so a text of only those gives false.
    for (const QChar c : text)
        if (c.isPrint() && !c.isSpace())
            return true;
    return false;
}

// The condition that the row still holds what was read: its key and its four values; the values
// to bind are appended to binds.
QString asReadCondition(const QSqlRecord& read, QVariantList* binds)
{
    // A null value never matches "= ?" in SQL, so it is matched with IS NULL and binds nothing.
    // For example, a read row with PDays null gives "PDesignID = ? AND ProName = ? AND PLevel = ?
    // AND PDays IS NULL AND PAct = ?" and appends four binds.
    QStringList terms{kKey + QStringLiteral(" = ?")};
    binds->append(read.value(kKey));
    for (const QString& column : kColumns) {
        const QVariant value = read.value(column);
        if (value.isNull()) {
            terms.append(column + QStringLiteral(" IS NULL"));
        } else {
            terms.append(column + QStringLiteral(" = ?"));
            binds->append(value);
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

} // namespace

// A level's values once every rule holds.
struct LevelStore::Values
{
    // As parse leaves them: the name trimmed and in the farm's letters, the level at least 1, days
    // any whole number including zero or negative.
    QString proName;
    int level = 0;
    int days = 0;
    QString action;
};

LevelStore::LevelStore(const QSqlDatabase& db, const Engine* engine, Enrolments* enrolments)
    : m_db(db)
    , m_engine(engine)
    , m_enrolments(enrolments)
{
}

// Used both by parse and by leavesPlace, so a typed name is compared with the stored one in the
// same form it would be written in.
QString LevelStore::protocolName(const QString& typed) { return typedtext::farmLetters(typed).trimmed(); }

LevelStore::Result LevelStore::mayLeave(const QSqlRecord& read) const
{
    // Without enrolments nothing can stand on a level, so leaving is always allowed.
    if (!m_enrolments)
        return {};
    const QString proName = read.value(kProName).toString();
    const int level = read.value(kPLevel).toInt();
    QString error;
    // A negative count is a failure, with its reason in error.
    const int on = m_enrolments->openOnLevel(proName, level, &error);
    if (on < 0)
        return failed(error);
    if (on > 0)
        return refused(Field::Level, kHeldOn.arg(on));
    // The last level is the next one of the cows before it: without it they would have nothing due.
    const QVariant after = keyOf(proName, level + 1, &error);
    if (!error.isEmpty())
        return failed(error);
    // Level 1 has no level before it. For example, with levels 1..3 and two cows on level 2,
    // leaving level 3 is refused with the count 2, while leaving level 2 only asks about level 2
    // itself, since level 3 moves down to follow.
    if (after.isValid() || level <= 1)
        return {};
    const int before = m_enrolments->openOnLevel(proName, level - 1, &error);
    if (before < 0)
        return failed(error);
    return before > 0 ? refused(Field::Level, kHeldBefore.arg(before)) : Result{};
}

bool LevelStore::movesAfter(const QSqlRecord& read, Moves* moves, QString* error) const
{
    *moves = {};
    const QString proName = read.value(kProName).toString();
    const int level = read.value(kPLevel).toInt();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Counts the protocol's levels numbered above this one, which are the ones closeGap would move
    // down.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + kTable + QStringLiteral(" WHERE ProName = ? AND PLevel > ?"));
    query.addBindValue(proName);
    query.addBindValue(level);
    if (!query.exec() || !query.next()) {
        *error = query.lastError().text();
        return false;
    }
    moves->levels = query.value(0).toInt();
    // Cows are only counted when some level moves and enrolments are given; a negative count from
    // openAfterLevel is the failure.
    if (moves->levels == 0 || !m_enrolments)
        return true;
    moves->cows = m_enrolments->openAfterLevel(proName, level, error);
    return moves->cows >= 0;
}

bool LevelStore::leavesPlace(const QSqlRecord& read, const TypedLevel& typed)
{
    int number = 0;
    // An unreadable level number counts as leaving, as does a different number or a different name
    // after protocolName. For example, a row read as "A", 2 and typed as " A ", "2" stays in its
    // place.
    return !readNumber(typed.level, &number) || number != read.value(kPLevel).toInt() ||
           protocolName(typed.proName) != read.value(kProName).toString();
}

bool LevelStore::dueShift(const QSqlRecord& read, const TypedLevel& typed, Enrolments::DueShift* shift,
                          QString* error) const
{
    *shift = {};
    int days = 0;
    // In each of these cases shift stays empty and the answer is true; only the enrolments' own
    // calculation can fail.
    if (!m_enrolments || leavesPlace(read, typed) || !readNumber(typed.days, &days))
        return true;
    return m_enrolments->dueShift(read.value(kProName).toString(), read.value(kPLevel).toInt(), days, shift, error);
}

QStringList LevelStore::moveDownStatements()
{
    // Moving each later level down by one in place could meet the unique key on protocol and level
    // partway through. The first statement negates them instead (3, 4 become -3, -4), and the
    // second maps every negative to -PLevel - 1 (-3 to 2, -4 to 3). This relies on real levels
    // being at least 1. The row itself is left out by key because it has already been written with
    // its new number.
    return {QStringLiteral("UPDATE ") + kTable +
                QStringLiteral(" SET PLevel = -PLevel WHERE ProName = ? AND PLevel > ? AND ") + kKey + QStringLiteral(" <> ?"),
            QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET PLevel = -PLevel - 1 WHERE ProName = ? AND PLevel < 0")};
}

LevelStore::Result LevelStore::closeGap(const QSqlRecord& read, QList<qint64>* keys)
{
    const QString proName = read.value(kProName).toString();
    const int level = read.value(kPLevel).toInt();
    // The first statement binds the name, the old level and the row's key; the second binds only
    // the name.
    const QStringList statements = moveDownStatements();
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QSqlQuery query(m_db);
        query.prepare(statements.at(i));
        query.addBindValue(proName);
        if (i == 0) {
            query.addBindValue(level);
            query.addBindValue(read.value(kKey));
        }
        if (!query.exec())
            return failed(query.lastError().text());
    }
    if (!m_enrolments)
        return {};
    // The open enrolments on the moved levels follow them down, and their keys are collected for
    // designFollowed.
    const Enrolments::Result moved = m_enrolments->followLevelsDown(proName, level, keys);
    return moved.ok() ? Result{} : failed(moved.reason);
}

LevelStore::Result LevelStore::followDesign(const QStringList& proNames, QList<qint64>* keys)
{
    if (!m_enrolments)
        return {};
    for (const QString& proName : proNames) {
        // Stops at the first protocol whose enrolments fail to follow, and returns that reason.
        const Enrolments::Result followed = m_enrolments->followDesign(proName, keys);
        if (!followed.ok())
            return failed(followed.reason);
    }
    return {};
}

bool LevelStore::readNumber(const QString& text, int* value) { return sqltext::readWholeNumber(text, value); }

LevelStore::Result LevelStore::refused(Field field, const QString& reason) const
{
    return {Status::Refused, reason, field, 0};
}

LevelStore::Result LevelStore::failed(const QString& reason) const { return {Status::Failed, reason, Field::None, 0}; }

int LevelStore::width(const QString& column) const
{
    // Without an engine the width is 0, and checkName and parse then skip their length rules.
    return m_engine ? m_engine->textWidth(m_db, kTable, column) : 0;
}

LevelStore::Result LevelStore::check(const TypedLevel& typed) const
{
    Values values;
    // Parses into a throwaway Values, so the answer is the same one add and change would reach
    // before touching the database.
    return parse(typed, &values);
}

LevelStore::Result LevelStore::checkName(const QString& proName) const
{
    if (!hasVisibleCharacter(proName))
        return refused(Field::Name, kBlankName);
    // The length is counted in UTF-16 units of the trimmed name.
    if (const int w = width(kProName); w > 0 && proName.size() > w)
        return refused(Field::Name, kLongName.arg(w));
    return {};
}

LevelStore::Result LevelStore::parse(const TypedLevel& typed, Values* values) const
{
    // The name is kept without blanks around it: "A " would be a second protocol that looks
    // like "A" (and on the suite's server compares equal to it).
    values->proName = protocolName(typed.proName);
    if (const Result name = checkName(values->proName); !name.ok())
        return name;
    // The next level is found as PLevel + 1 from level 1 on: 0 and below are no levels.
    if (!readNumber(typed.level, &values->level) || values->level < 1)
        return refused(Field::Level, kBadLevel);
    // A day before the start of treatment is allowed.
    if (!readNumber(typed.days, &values->days))
        return refused(Field::Days, kBadDays);
    // The action keeps the blanks around it; only the name is trimmed.
    values->action = typedtext::farmLetters(typed.action);
    if (!hasVisibleCharacter(values->action))
        return refused(Field::Action, kBlankAction);
    if (const int w = width(kPAct); w > 0 && values->action.size() > w)
        return refused(Field::Action, kLongAction.arg(w));
    return {};
}

QString LevelStore::keyStatement()
{
    return QStringLiteral("SELECT ") + kKey + QStringLiteral(" FROM ") + kTable +
           QStringLiteral(" WHERE ProName = ? AND PLevel = ?");
}

QString LevelStore::insertStatement()
{
    return QStringLiteral("INSERT INTO ") + kTable +
           QStringLiteral(" (ProName, PLevel, PDays, PAct) VALUES (?, ?, ?, ?)");
}

QString LevelStore::updateStatement(const QSqlRecord& read, QVariantList* binds)
{
    return QStringLiteral("UPDATE ") + kTable +
           QStringLiteral(" SET ProName = ?, PLevel = ?, PDays = ?, PAct = ? WHERE ") +
           asReadCondition(read, binds);
}

QString LevelStore::deleteStatement(const QSqlRecord& read, QVariantList* binds)
{
    return QStringLiteral("DELETE FROM ") + kTable + QStringLiteral(" WHERE ") + asReadCondition(read, binds);
}

QVariant LevelStore::keyOf(const QString& proName, int level, QString* error) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(keyStatement());
    query.addBindValue(proName);
    query.addBindValue(level);
    if (!query.exec()) {
        *error = query.lastError().text();
        return {};
    }
    // When no row matches, this returns an invalid QVariant and leaves error untouched. Callers
    // tell a failure by a non-empty error, and a missing row by isValid.
    return query.next() ? query.value(0) : QVariant();
}

LevelStore::Result LevelStore::write(const Values& values, const QSqlRecord* read)
{
    // Everything from the duplicate check to the follow-up of enrolments runs inside this one
    // transaction.
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    // The unique key on protocol and level would refuse the row as well; asked first, a
    // repeated level is told as such and every other refusal with the database's reason.
    QString error;
    const QVariant taken = keyOf(values.proName, values.level, &error);
    if (!error.isEmpty())
        return failed(error);
    // A match on the row's own key means the number is unchanged, not repeated. A Duplicate
    // carries the key of the row that holds the number.
    if (taken.isValid() && (!read || taken != read->value(kKey)))
        return {Status::Duplicate, kDuplicate, Field::Level, taken.toLongLong()};

    // A level that leaves its place takes the levels after it one down, and the cows on them.
    QList<qint64> followed;
    // Leaving is judged on the parsed values, so blanks typed around an unchanged name do not
    // count as a move.
    const bool leaves = read && (read->value(kPLevel).toInt() != values.level ||
                                 read->value(kProName).toString() != values.proName);
    if (leaves) {
        if (const Result may = mayLeave(*read); !may.ok())
            return may;
        // The number must be free once the levels after the old place have moved down as well.
        const int from = read->value(kPLevel).toInt();
        // After the gap closes, the row numbered values.level + 1 would come down onto the new
        // number. For example, with levels 1..3 and a stray 5, moving 2 to 4 would meet 5 once it
        // drops to 4.
        if (read->value(kProName).toString() == values.proName && values.level > from) {
            const QVariant next = keyOf(values.proName, values.level + 1, &error);
            if (!error.isEmpty())
                return failed(error);
            if (next.isValid())
                return {Status::Duplicate, kDuplicate, Field::Level, next.toLongLong()};
        }
    }

    QSqlQuery query(m_db);
    QVariantList binds{values.proName, values.level, values.days, values.action};
    // The order of binds matters: the four new values fill the SET list, then updateStatement
    // appends the values of the read condition after them.
    query.prepare(read ? updateStatement(*read, &binds) : insertStatement());
    for (const QVariant& value : binds)
        query.addBindValue(value);
    if (!query.exec())
        return failed(query.lastError().text());
    // No row matched the condition, so the row was deleted or changed since it was read; it is
    // reported with the key as read.
    if (read && query.numRowsAffected() == 0)
        return {Status::Gone, kGone, Field::None, read->value(kKey).toLongLong()};
    if (leaves) {
        // Runs after the update, so the moved row already has its new number and is kept out of
        // the renumbering by its key.
        if (const Result closed = closeGap(*read, &followed); !closed.ok())
            return closed;
    }
    // Read back because the insert does not hand back the new row's key here.
    const QVariant key = keyOf(values.proName, values.level, &error);
    if (!error.isEmpty())
        return failed(error);
    // When the row moved to another protocol, the old protocol lost a level too, so its enrolments
    // must follow as well.
    QStringList changed{values.proName};
    if (read && read->value(kProName).toString() != values.proName)
        changed.append(read->value(kProName).toString());
    if (const Result design = followDesign(changed, &followed); !design.ok())
        return design;
    if (!transaction.commit())
        return failed(transaction.error());
    // Told only after a successful commit, with the keys gathered by both closeGap and
    // followDesign.
    if (m_enrolments)
        m_enrolments->designFollowed(followed);
    return {Status::Done, QString(), Field::None, key.toLongLong()};
}

LevelStore::Result LevelStore::add(const TypedLevel& typed)
{
    Values values;
    const Result checked = parse(typed, &values);
    return checked.ok() ? write(values, nullptr) : checked;
}

LevelStore::Result LevelStore::change(const QSqlRecord& read, const TypedLevel& typed)
{
    Values values;
    const Result checked = parse(typed, &values);
    return checked.ok() ? write(values, &read) : checked;
}

LevelStore::Result LevelStore::remove(const QSqlRecord& read)
{
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return failed(transaction.error());
    QSqlQuery query(m_db);
    QVariantList binds;
    query.prepare(deleteStatement(read, &binds));
    for (const QVariant& value : binds)
        query.addBindValue(value);
    if (!query.exec())
        return failed(query.lastError().text());
    const qint64 key = read.value(kKey).toLongLong();
    // Nothing was deleted, so the row was changed or removed since it was read.
    if (query.numRowsAffected() == 0)
        return {Status::Gone, kGone, Field::None, key};
    // Asked inside the transaction: a cow entered since the question holds the level too.
    if (const Result may = mayLeave(read); !may.ok())
        return may;
    QList<qint64> followed;
    if (const Result closed = closeGap(read, &followed); !closed.ok())
        return closed;
    // Only the row's own protocol changed, so only its enrolments follow.
    if (const Result design = followDesign({read.value(kProName).toString()}, &followed); !design.ok())
        return design;
    if (!transaction.commit())
        return failed(transaction.error());
    if (m_enrolments)
        m_enrolments->designFollowed(followed);
    return {Status::Done, QString(), Field::None, key};
}

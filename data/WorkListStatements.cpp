/*
 * Builds the SQL text that WorkListModel runs over one view. The WHERE clause joins the filter and
 * an extra condition, and the ORDER BY sorts on the sort field, then on the key. Keyset conditions
 * select the rows after, from or before a position, and position() supplies their bound values in
 * matching count and order. Limits use the engine's syntax when one is set, and LIMIT otherwise.
 * setColumns must run before any statement is built, since every statement names m_view,
 * m_fieldList or m_key.
 */
#include "data/WorkListStatements.h"

#include "data/Engine.h"

void WorkListStatements::setColumns(const QString& view, const QStringList& fields, int key)
{
    m_view = view;
    m_fieldList = fields.join(QStringLiteral(", "));
    // A key index out of range leaves m_key empty.
    m_key = key >= 0 && key < fields.size() ? fields.at(key) : QString();
}

QString WorkListStatements::where(const QString& extra) const
{
    // The filter may come from a file that ends in a comment line: its bracket closes on a new line.
    if (m_filter.isEmpty())
        return extra.isEmpty() ? QString() : QStringLiteral(" WHERE ") + extra;
    // The brackets keep an OR inside the filter from combining with the extra condition.
    return QStringLiteral(" WHERE (") + m_filter + QStringLiteral("\n)") +
           (extra.isEmpty() ? QString() : QStringLiteral(" AND ") + extra);
}

void WorkListStatements::setOrder(const QString& field, bool descending)
{
    m_sortField = field;
    // A descending order without a sort field is dropped, so an unsorted list always runs up the
    // key.
    m_descending = !field.isEmpty() && descending;
}

QVariantList WorkListStatements::position(const QVariant& sortValue, const QVariant& key) const
{
    // One value for the single key comparison; three for the form sort > ? OR (sort = ? AND key >
    // ?).
    if (!sorted() || sortValue.isNull())
        return {key};
    return {sortValue, sortValue, key};
}

QString WorkListStatements::beyond(bool reversed, bool inclusive, bool nullSortValue) const
{
    // reversed flips the direction to read backwards from a position; inclusive also takes the
    // position's own row.
    const bool ascending = m_descending == reversed;
    const QString keyAfter = m_key + (ascending ? QStringLiteral(" >") : QStringLiteral(" <")) +
                             (inclusive ? QStringLiteral("= ?") : QStringLiteral(" ?"));
    if (!sorted())
        return keyAfter;
    const QString& f = m_sortField;
    // NULL sorts before every value: first when ascending, last when descending.
    if (ascending) {
        // Example, ascending from value 5 and key 40: rows above 5, or equal to 5 with a key above
        // 40. From a null value: the remaining nulls with larger keys, then every non-null row.
        return nullSortValue ? QStringLiteral("((") + f + QStringLiteral(" IS NULL AND ") + keyAfter +
                                   QStringLiteral(") OR ") + f + QStringLiteral(" IS NOT NULL)")
                             : QStringLiteral("(") + f + QStringLiteral(" > ? OR (") + f +
                                   QStringLiteral(" = ? AND ") + keyAfter + QStringLiteral("))");
    }
    // Descending from a null value, only nulls with smaller keys are left. From a value: smaller
    // values, equal values with smaller keys, then every null.
    return nullSortValue ? QStringLiteral("(") + f + QStringLiteral(" IS NULL AND ") + keyAfter + u')'
                         : QStringLiteral("(") + f + QStringLiteral(" < ? OR (") + f + QStringLiteral(" = ? AND ") +
                               keyAfter + QStringLiteral(") OR ") + f + QStringLiteral(" IS NULL)");
}

QString WorkListStatements::orderBy(bool reversed) const
{
    const bool ascending = m_descending == reversed;
    const QString direction = ascending ? QString() : QStringLiteral(" DESC");
    // With the key as the last term the order is total, so a position of sort value and key fixes
    // exactly one row.
    return QStringLiteral(" ORDER BY ") + (sorted() ? m_sortField + direction + QStringLiteral(", ") : QString()) +
           m_key + direction;
}

QString WorkListStatements::select(const QString& columns, const QString& condition, bool descending) const
{
    // The last argument reverses the order, for reading backwards.
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + m_view + where(condition) +
           orderBy(descending);
}

QString WorkListStatements::limited(const QString& select, int count, int offset) const
{
    return m_engine ? m_engine->limited(select, count, offset)
                    : Engine::limitedWithLimit(select, count, offset);
}

QString WorkListStatements::countWhere(const QString& condition) const
{
    return QStringLiteral("SELECT COUNT(*) FROM ") + m_view + where(condition);
}

QString WorkListStatements::rowsAt(int offset, int count) const
{
    return limited(select(m_fieldList, QString(), false), count, offset);
}

QString WorkListStatements::rowsAfterKey(int count, bool nullSortValue) const
{
    return limited(select(m_fieldList, beyond(false, false, nullSortValue), false), count);
}

QString WorkListStatements::rowsFromKey(int count, bool nullSortValue) const
{
    return limited(select(m_fieldList, beyond(false, true, nullSortValue), false), count);
}

QString WorkListStatements::rowsBeforeKey(int count, bool nullSortValue) const
{
    return limited(select(m_fieldList, beyond(true, false, nullSortValue), true), count);
}

QString WorkListStatements::keyWhere(const QString& field) const
{
    // The first key, in the list's order and under the filter, whose field equals the bound value.
    return limited(select(m_key, field + QStringLiteral(" = ?"), false), 1);
}

QString WorkListStatements::lastKey() const
{
    // The last key of the list, found by reading the reversed order for one row.
    return limited(select(m_key, QString(), true), 1);
}

QString WorkListStatements::sortValueOfKey() const
{
    // Reads without the filter. When unsorted, it gives back the key itself.
    return QStringLiteral("SELECT ") + (sorted() ? m_sortField : m_key) + QStringLiteral(" FROM ") + m_view +
           QStringLiteral(" WHERE ") + m_key + QStringLiteral(" = ?");
}

QString WorkListStatements::columnValues(const QString& field) const
{
    return select(field, QString(), false);
}

QString WorkListStatements::allRows(const QString& columns) const
{
    return select(columns, QString(), false);
}

QString WorkListStatements::summary(const QString& columns, const QString& condition, const QString& groupBy) const
{
    // No ORDER BY: result rows come in whatever order the engine returns them.
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + m_view + where(condition) +
           (groupBy.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + groupBy);
}

#include "data/WorkListStatements.h"

#include "data/Engine.h"

void WorkListStatements::setColumns(const QString& view, const QStringList& fields, int key)
{
    m_view = view;
    m_fieldList = fields.join(QStringLiteral(", "));
    m_key = key >= 0 && key < fields.size() ? fields.at(key) : QString();
}

QString WorkListStatements::where(const QString& extra) const
{
    // The filter may come from a file that ends in a comment line: its bracket closes on a new line.
    if (m_filter.isEmpty())
        return extra.isEmpty() ? QString() : QStringLiteral(" WHERE ") + extra;
    return QStringLiteral(" WHERE (") + m_filter + QStringLiteral("\n)") +
           (extra.isEmpty() ? QString() : QStringLiteral(" AND ") + extra);
}

QString WorkListStatements::select(const QString& columns, const QString& condition, bool descending) const
{
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + m_view + where(condition) +
           QStringLiteral(" ORDER BY ") + m_key + (descending ? QStringLiteral(" DESC") : QString());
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

QString WorkListStatements::rowsAfterKey(int count) const
{
    return limited(select(m_fieldList, m_key + QStringLiteral(" > ?"), false), count);
}

QString WorkListStatements::rowsFromKey(int count) const
{
    return limited(select(m_fieldList, m_key + QStringLiteral(" >= ?"), false), count);
}

QString WorkListStatements::rowsBeforeKey(int count) const
{
    return limited(select(m_fieldList, m_key + QStringLiteral(" < ?"), true), count);
}

QString WorkListStatements::keyWhere(const QString& field) const
{
    return limited(select(m_key, field + QStringLiteral(" = ?"), false), 1);
}

QString WorkListStatements::lastKey() const
{
    return limited(select(m_key, QString(), true), 1);
}

QString WorkListStatements::columnValues(const QString& field) const
{
    return select(field, QString(), false);
}

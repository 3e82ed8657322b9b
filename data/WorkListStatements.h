#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class Engine;

// The SQL texts of the work list: its pages, counts and look-ups over one view, restricted by
// the list's filter and paged in the engine's syntax. Only texts; the work list's model runs
// them. Every "?" is one bound value: the key, or the value a column is compared with.
class WorkListStatements
{
public:
    // The engine's paging syntax; without one the texts page with LIMIT.
    void setEngine(const Engine* engine) { m_engine = engine; }
    // fields: the view's column names as its driver writes them; key: the index of the key.
    void setColumns(const QString& view, const QStringList& fields, int key);
    // The condition in force; empty for none. It may come from a file that ends in a comment
    // line, which the texts close on a new line.
    void setFilter(const QString& condition) { m_filter = condition; }
    // The order of the rows: by a field (as written in fields), then by the key; an empty field
    // orders by the key alone. Both engines put empty values (NULL) first when ascending.
    void setOrder(const QString& field, bool descending);
    bool sorted() const { return !m_sortField.isEmpty(); }
    const QString& sortField() const { return m_sortField; }
    bool descending() const { return m_descending; }

    // A row's place in the order is its sort value and its key. The texts that start from a place
    // differ by whether the sort value is empty (NULL): pass nullSortValue for such a place, and
    // bind the values that position() gives.
    QVariantList position(const QVariant& sortValue, const QVariant& key) const;

    // Rows in the key's order: the first count, or count from offset on.
    QString firstRows(int count) const { return rowsAt(0, count); }
    QString rowsAt(int offset, int count) const;
    // count rows after, from (the place itself included) or before (in the reversed order) a place.
    QString rowsAfterKey(int count, bool nullSortValue = false) const;
    QString rowsFromKey(int count, bool nullSortValue = false) const;
    QString rowsBeforeKey(int count, bool nullSortValue = false) const;
    // The key alone: of the first row whose field equals ? (field as written in fields), of the
    // row with the key ?, and of the last row.
    QString keyWhere(const QString& field) const;
    QString keyOfKey() const { return keyWhere(key()); }
    QString lastKey() const;
    // The sort value of the row with the key ?.
    QString sortValueOfKey() const;
    // The number of rows: all, those before a place, those from a place on.
    QString count() const { return countWhere(QString()); }
    QString countBeforeKey(bool nullSortValue = false) const { return countWhere(beyond(true, false, nullSortValue)); }
    QString countFromKey(bool nullSortValue = false) const { return countWhere(beyond(false, true, nullSortValue)); }
    // One column of every row, in the list's order.
    QString columnValues(const QString& field) const;
    // The given columns (an SQL select list) of every row, in the list's order.
    QString allRows(const QString& columns) const;
    // columns over the rows that pass the filter and the condition, grouped when groupBy is given.
    QString summary(const QString& columns, const QString& condition, const QString& groupBy = QString()) const;

    const QString& key() const { return m_key; }

private:
    // The rows beyond a place: after it in the list's order, or before it (reversed), the place
    // itself included or not.
    QString beyond(bool reversed, bool inclusive, bool nullSortValue) const;
    QString orderBy(bool reversed) const;
    QString select(const QString& columns, const QString& condition, bool descending) const;
    QString where(const QString& extra) const;
    QString limited(const QString& select, int count, int offset = 0) const;
    QString countWhere(const QString& condition) const;

    const Engine* m_engine = nullptr;
    QString m_view;
    QString m_fieldList;
    QString m_key;
    QString m_filter;
    QString m_sortField;
    bool m_descending = false;
};

#pragma once

#include <QString>
#include <QStringList>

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

    // Rows in the key's order: the first count, or count from offset on.
    QString firstRows(int count) const { return rowsAt(0, count); }
    QString rowsAt(int offset, int count) const;
    // count rows after (key > ?), from (key >= ?) or before (key < ?, in descending order) a key.
    QString rowsAfterKey(int count) const;
    QString rowsFromKey(int count) const;
    QString rowsBeforeKey(int count) const;
    // The key alone: of the first row whose field equals ? (field as written in fields), of the
    // row with the key ?, and of the last row.
    QString keyWhere(const QString& field) const;
    QString keyOfKey() const { return keyWhere(key()); }
    QString lastKey() const;
    // The number of rows: all, those before a key (key < ?), those from a key on (key >= ?).
    QString count() const { return countWhere(QString()); }
    QString countBeforeKey() const { return countWhere(key() + QStringLiteral(" < ?")); }
    QString countFromKey() const { return countWhere(key() + QStringLiteral(" >= ?")); }
    // One column of every row, in the key's order.
    QString columnValues(const QString& field) const;

    const QString& key() const { return m_key; }

private:
    QString select(const QString& columns, const QString& condition, bool descending) const;
    QString where(const QString& extra) const;
    QString limited(const QString& select, int count, int offset = 0) const;
    QString countWhere(const QString& condition) const;

    const Engine* m_engine = nullptr;
    QString m_view;
    QString m_fieldList;
    QString m_key;
    QString m_filter;
};

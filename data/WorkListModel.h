#pragma once

#include "data/WorkListStatements.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

#include <functional>

class QSqlQuery;

class Engine;

// The work list: the rows of the view P_vWork that pass the list's filter, in the order of the
// enrolment's key ProID, or sorted by one of the view's columns (then by the key). The model only reads; an enrolment is changed through its key by the
// enrolment unit, after which the list is read anew.
//
// The list can hold a whole herd's history (a million rows), so it is read in pages: a refresh
// reads the first page and the grid shows it at once; the rows are counted afterwards, when the
// event loop next runs (or at once when a caller needs the count). Further pages are read when a
// view or a caller asks for their rows. A page is found from its neighbour's last key, so
// scrolling and searching never read the rows in between.
class WorkListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkListModel)

public:
    static constexpr int kPageSize = 256;

    explicit WorkListModel(const QSqlDatabase& db, QObject* parent = nullptr);
    ~WorkListModel() override;

    // The engine's paging syntax; without one the list pages with LIMIT.
    void setEngine(const Engine* engine) { m_statements.setEngine(engine); }

    // Reads the view's columns (no rows); false when it has no column ProID.
    bool setTable(const QString& viewName);
    QString tableName() const { return m_table; }
    // The view's columns, without values.
    QSqlRecord record() const { return m_record; }
    int fieldIndex(const QString& name) const { return m_record.indexOf(name); }
    QSqlError lastError() const { return m_lastError; }

    // The filter: an SQL condition over the view's columns, and whether it is in force.
    QString filterText() const { return m_filterText; }
    bool filtered() const { return m_filtered; }
    // Sets the text and switches the filter on with one read; a blank text switches it off and
    // keeps the earlier text. False, with lastError(), when the engine refused the text: the list
    // is then empty until the next successful read.
    bool applyFilter(const QString& text);
    // Switching the filter on or off reads the list anew; a blank filter text leaves it off.
    bool setFiltered(bool on);
    // Sorts the list by a column of the view (then by the key) and reads it anew; an empty
    // column goes back to the key's order. False, with lastError(), for an unknown column.
    bool setSort(const QString& column, Qt::SortOrder order);
    QString sortColumn() const { return m_sortColumn < 0 ? QString() : m_record.fieldName(m_sortColumn); }
    Qt::SortOrder sortOrder() const { return m_statements.descending() ? Qt::DescendingOrder : Qt::AscendingOrder; }
    // Reads the list anew with the filter in force.
    bool refresh();
    // Forgets the rows read so far; they are read again when they are next shown. For a change
    // that moved no row in or out of the list; otherwise refresh().
    void dropPages();

    // The number of rows that pass the filter, counted now if the count is still to come.
    int totalCount();
    bool isCounted() const { return m_counted; }

    // The key of the first enrolment in the list's order whose column equals the value, among
    // the rows that pass the filter; null when there is none.
    QVariant locate(const QString& column, const QVariant& value);
    // The row of the enrolment with that key, with its page read; -1 when it is not in the list.
    int rowOf(const QVariant& key);
    // The key (ProID) of a row; null outside the list.
    QVariant keyAt(int row) const;
    QVariant value(int row, const QString& column) const;
    // A row's values by column name.
    QSqlRecord record(int row) const;
    // The values of one column for every row that passes the filter, in the list's order; on a
    // failure none, with the engine's reason in *error when asked.
    QVariantList columnValues(const QString& column, QSqlError* error = nullptr) const;
    // Every row that passes the filter, in the list's order, with the values of the given columns
    // (names of the view's columns) handed to the reader one row at a time. False, with the
    // engine's reason, when the read failed or a column is unknown.
    bool readAll(const QStringList& columns, const std::function<void(const QSqlQuery&)>& reader,
                 QString* error) const;
    // columns (an SQL select list) over the rows that pass the filter and the extra condition,
    // grouped when groupBy is given; one list of values per result row.
    bool summarize(const QString& columns, const QString& condition, const QString& groupBy,
                   QList<QVariantList>* rows, QString* error) const;
    // The same over the rows that another filter (none when empty) would show.
    bool summarizeUnder(const QString& filter, const QString& columns, const QString& condition,
                        const QString& groupBy, QList<QVariantList>* rows, QString* error) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Horizontal titles are the view's column names.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The rows have been counted: rowCount() is now the list's length.
    void counted(int rows);

private:
    using Row = QList<QVariant>;
    using Page = QList<Row>;

    QString fieldName(int column) const;
    bool readRows(const QString& statement, const QVariantList& bound, Page* rows, QSqlError* error) const;
    bool countRows(const QString& statement, const QVariantList& bound, int* count, QSqlError* error) const;
    const Row* rowAt(int row) const;
    bool loadPage(int page) const;
    bool loadPageAround(int row, const QVariant& key, const QVariant& sortValue);
    QVariant keyOf(const Row& row) const;
    QVariant sortValueOf(const Row& row) const;
    QVariantList positionOf(const Row& row) const;
    void countNow();

    QSqlDatabase m_db;
    WorkListStatements m_statements;
    QString m_table;
    QSqlRecord m_record;
    int m_keyColumn = -1;
    int m_sortColumn = -1;
    QString m_filterText;
    bool m_filtered = false;
    QSqlError m_lastError;

    int m_count = 0;
    bool m_counted = true;
    // Each read of the list has its own number: a count asked for by an earlier read is dropped.
    quint64 m_generation = 0;
    mutable QHash<int, Page> m_pages;
};

#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFontMetrics>
#include <QPointer>

#include <QSqlQueryModel>

// The suggestion grid's view of a query: the fixed columns of the suggested cows, in their order,
// with their titles and colours, each filled from the query's column of that name (any letter
// case) where the query has one, else left empty. Rows are the query's, fetched as it fetches
// them. Read only.
class SuggestionColumns final : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;
        QColor colour;
    };
    static const QList<Column>& columns();
    static constexpr int kWidth = 60;
    // The width a column needs: its title's longest word (titles wrap between words) and, for a
    // date, a whole solar date.
    static int widthFor(const Column& column, const QFontMetrics& titles, const QFontMetrics& values);

    explicit SuggestionColumns(QObject* parent = nullptr);

    // The query shown; none unbinds the grid (no rows).
    void setSource(QSqlQueryModel* source);
    QSqlQueryModel* source() const { return m_source; }

    // The body number of a row, as text. False when there is none: no such row, or no Body column
    // in the query.
    bool bodyAt(int row, QString* body) const;
    // Whether the query has a Body column.
    bool hasBodyColumn() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // The query's column of each grid column; -1 where the query has none.
    void mapColumns();

    QPointer<QSqlQueryModel> m_source;
    QList<int> m_sourceColumn;
    QList<QMetaObject::Connection> m_connections;
};

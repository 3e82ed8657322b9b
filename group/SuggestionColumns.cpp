/*
 * Presents a QSqlQueryModel as a read-only table with a fixed list of columns, each with a field
 * name, title and colour. mapColumns turns each grid column into the index of the query column
 * with that field name, or -1 where the query has none, and data() reads cells through that map.
 * setSource relays the query's reset, insert and remove signals into this model's own begin/end
 * pairs, so a view stays in step while the query is reopened or fetched. Lazy fetching is passed
 * through to the query, so rows appear as the query fetches them.
 */
#include "group/SuggestionColumns.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

const QList<SuggestionColumns::Column>& SuggestionColumns::columns()
{
    // Built once, on the first call; its order is the grid's column order, and m_sourceColumn
    // holds one entry per element in the same order.
    static const QList<Column> list{
        {QStringLiteral("Body"), QStringLiteral("بدن"), QColor(0xEC, 0xEC, 0xFF)},
        {QStringLiteral("BodyRepeate"), QStringLiteral("تكرار"), QColor(0xEC, 0xEC, 0xFF)},
        {QStringLiteral("MilkPeriod"), QStringLiteral("شكم"), QColor(0xEC, 0xEC, 0xFF)},
        {QStringLiteral("CowKind"), QStringLiteral("نوع دام"), QColor(0xEC, 0xEC, 0xFF)},
        {QStringLiteral("BCode"), QStringLiteral("بهرابند"), QColor(0xEC, 0xEC, 0xFF)},
        {QStringLiteral("DateLastBriding"), QStringLiteral("ويزيت"), QColor(0xFF, 0xE8, 0xE8)},
        {QStringLiteral("TalghihStatus"), QStringLiteral("تلقيح"), QColor(0xFF, 0xE8, 0xE8)},
        {QStringLiteral("DateTalghih"), QStringLiteral("تاريخ تلقيح منجر به آبستني"), QColor(0xFF, 0xE8, 0xE8)},
        {QStringLiteral("LastTDate"), QStringLiteral("تلقيح آخر"), QColor(0xFF, 0xE8, 0xE8)},
        {QStringLiteral("TNum"), QStringLiteral("تعداد تلقيح"), QColor(0xFF, 0xE8, 0xE8)},
        {QStringLiteral("DryStartDate"), QStringLiteral("خشكي"), QColor(0xFF, 0xFF, 0xE8)},
        {QStringLiteral("ZDate"), QStringLiteral("زايش"), QColor(0xFF, 0xFF, 0xE8)},
        {QStringLiteral("ZSDate"), QStringLiteral("سقط"), QColor(0xFF, 0xFF, 0xE8)},
        {QStringLiteral("MilkAmountSumDate"), QStringLiteral("تاريخ ركورد"), QColor(0xE1, 0xFF, 0xE9)},
        {QStringLiteral("MilkAmountSum"), QStringLiteral("شير آخر"), QColor(0xE1, 0xFF, 0xE9)},
        {QStringLiteral("Selcount"), QStringLiteral("سل كانت"), QColor(0xE1, 0xFF, 0xE9)},
        {QStringLiteral("DisB"), QStringLiteral("سن"), QColor(0xFF, 0xEC, 0xD9)},
        {QStringLiteral("DisT"), QStringLiteral("فاصله تلقيح"), QColor(0xFF, 0xEC, 0xD9)},
        {QStringLiteral("DisLT"), QStringLiteral("فاصله تلقيح آخر"), QColor(0xFF, 0xEC, 0xD9)},
        {QStringLiteral("DisZ"), QStringLiteral("فاصله زايش"), QColor(0xFF, 0xEC, 0xD9)},
        {QStringLiteral("OpenDays"), QStringLiteral("روزهاي باز"), QColor(0xFF, 0xEC, 0xD9)},
    };
    return list;
}

int SuggestionColumns::widthFor(const Column& column, const QFontMetrics& titles, const QFontMetrics& values)
{
    constexpr int kPadding = 12;
    // The width starts at the kWidth floor of 60 and only grows: a title whose longest word
    // measures 70 pixels gives 70 + 12 = 82.
    int width = kWidth;
    for (const QString& word : column.title.split(u' ', Qt::SkipEmptyParts))
        width = std::max(width, titles.horizontalAdvance(word) + kPadding);
    // Any field containing "Date" in any letter case qualifies, so DateLastBriding, ZSDate and
    // MilkAmountSumDate are all widened to fit the sample date.
    if (column.field.contains(QStringLiteral("Date"), Qt::CaseInsensitive))
        width = std::max(width, values.horizontalAdvance(QStringLiteral("1405/08/12")) + kPadding);
    return width;
}

SuggestionColumns::SuggestionColumns(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void SuggestionColumns::setSource(QSqlQueryModel* source)
{
    beginResetModel();
    // Dropping the old source's links keeps its signals from opening begin/end pairs on this model
    // after the swap.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        // The query is opened, closed and fetched from elsewhere; the grid follows each step.
        m_connections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                                 [this] { beginResetModel(); })
                      << connect(source, &QAbstractItemModel::modelReset, this, [this] {
                             // A reset query may come back with different columns, so the map is
                             // rebuilt before the reset ends.
                             mapColumns();
                             endResetModel();
                         })
                      << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                 [this](const QModelIndex&, int first, int last) {
                                     // Rows match the source's one to one, so its row numbers pass
                                     // straight through.
                                     beginInsertRows(QModelIndex(), first, last);
                                 })
                      << connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); })
                      << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 [this](const QModelIndex&, int first, int last) {
                                     beginRemoveRows(QModelIndex(), first, last);
                                 })
                      << connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); })
                      << connect(source, &QObject::destroyed, this, [this] {
                             // When the query is deleted, the grid resets to no rows with every
                             // column mapped to -1.
                             beginResetModel();
                             m_source = nullptr;
                             m_connections.clear();
                             mapColumns();
                             endResetModel();
                         });
    }
    // With no source, the map still gets one entry per column, all -1.
    mapColumns();
    endResetModel();
}

void SuggestionColumns::mapColumns()
{
    m_sourceColumn.clear();
    // An empty record makes indexOf return -1 for every field.
    const QSqlRecord record = m_source ? m_source->record() : QSqlRecord();
    for (const Column& column : columns())
        m_sourceColumn.append(record.indexOf(column.field)); // QSqlRecord ignores letter case
}

bool SuggestionColumns::hasBodyColumn() const
{
    // This looks the column up by name on each call, so it does not depend on m_sourceColumn being
    // current.
    return m_source && m_source->record().indexOf(QStringLiteral("Body")) >= 0;
}

bool SuggestionColumns::bodyAt(int row, QString* body) const
{
    // Only rows the query has already fetched are counted as existing.
    if (!m_source || row < 0 || row >= m_source->rowCount())
        return false;
    const int column = m_source->record().indexOf(QStringLiteral("Body"));
    if (column < 0)
        return false;
    *body = m_source->data(m_source->index(row, column)).toString();
    return true;
}

int SuggestionColumns::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows.
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int SuggestionColumns::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant SuggestionColumns::data(const QModelIndex& index, int role) const
{
    // The map is empty until the first setSource, so until then every cell gives nothing.
    if (!index.isValid() || index.column() >= m_sourceColumn.size())
        return QVariant();
    // The colour is given even where the query lacks the field, so empty cells still show their
    // group's colour.
    if (role == Qt::BackgroundRole)
        return columns().at(index.column()).colour;
    if (role != Qt::DisplayRole || !m_source)
        return QVariant();
    const int column = m_sourceColumn.at(index.column());
    return column < 0 ? QVariant() : m_source->data(m_source->index(index.row(), column));
}

QVariant SuggestionColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns().at(section).title;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter | Qt::TextWordWrap); // a long title takes more lines, never cut
    return QVariant();
}

bool SuggestionColumns::canFetchMore(const QModelIndex& parent) const
{
    // Rows fetched this way arrive through the relayed rowsAboutToBeInserted/rowsInserted pair.
    return !parent.isValid() && m_source && m_source->canFetchMore();
}

void SuggestionColumns::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && m_source)
        m_source->fetchMore();
}

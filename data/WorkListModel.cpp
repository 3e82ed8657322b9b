/*
 * Implements a read-only, paged table model over a database view. setTable fixes the columns and
 * the key; the filter and sort setters hand their parts to WorkListStatements and then call
 * refresh, which reads only the first page and queues the count. Views reach rows through data(),
 * rowAt and loadPage. loadPage reads a page by a keyset condition from a held neighbour's boundary
 * row when it can, and by offset otherwise. m_generation ties a queued count to the read that
 * asked for it, and m_pages is a mutable cache that const accessors fill.
 */
#include "data/WorkListModel.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// Looked up unescaped in the view's record with indexOf; statements only ever get the
// driver-escaped form through fieldName.
const QString kKeyField = QStringLiteral("ProID");

// The work list reads its rows by their key: a view without it (or no view at all) cannot be shown.
// "Column ... not found in ...", with the engine's reason where it gave one.
QSqlError columnMissing(const QString& column, const QString& view, const QString& engineReason = QString())
{
    return QSqlError(QStringLiteral("ستون ") + column + QStringLiteral(" در ") + view + QStringLiteral(" پيدا نشد"),
                     engineReason, QSqlError::StatementError);
}

QSqlError keyMissing(const QString& view, const QString& engineReason)
{
    return columnMissing(kKeyField, view, engineReason);
}

// Pages kept in memory; beyond this the pages away from the one asked for are dropped.
constexpr int kMaxPages = 128;

// Whitespace-only text counts as none, so "  " switches the filter off just as an empty text does.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

WorkListModel::WorkListModel(const QSqlDatabase& db, QObject* parent)
    : QAbstractTableModel(parent)
    , m_db(db)
{
}

WorkListModel::~WorkListModel() = default;

// ---------------------------------------------------------------- columns and filter

bool WorkListModel::setTable(const QString& viewName)
{
    // The reset spans the whole switch, so views never see the old rows under the new columns.
    beginResetModel();
    m_table = viewName;
    m_record = m_db.record(viewName);
    // -1 when the view has no such column; the columns are still taken, but refresh then reads
    // nothing.
    m_keyColumn = m_record.indexOf(kKeyField);
    QStringList fields;
    for (int i = 0; i < m_record.count(); ++i) {
        // The record is kept as a template of names and types; its values are cleared so that
        // record() with no row carries none.
        m_record.setValue(i, QVariant());
        fields.append(fieldName(i));
    }
    m_statements.setColumns(viewName, fields, m_keyColumn);
    m_sortColumn = -1;
    m_pages.clear();
    m_count = 0;
    m_counted = true;
    // Bumping the generation makes a count still queued by a refresh of the previous view do
    // nothing.
    ++m_generation;
    endResetModel();
    // The engine's text comes from the record lookup, when it gave one.
    if (m_keyColumn < 0) {
        m_lastError = keyMissing(viewName, m_db.lastError().text());
        return false;
    }
    m_lastError = QSqlError();
    return true;
}

bool WorkListModel::applyFilter(const QString& text)
{
    // A blank text leaves m_filterText as it was, so a later setFiltered(true) brings the earlier
    // filter back.
    if (!isBlank(text))
        m_filterText = text;
    return setFiltered(!isBlank(text));
}

bool WorkListModel::setFiltered(bool on)
{
    // Example: setFiltered(true) before any text was ever set leaves m_filtered false, and the
    // unfiltered list is read.
    m_filtered = on && !isBlank(m_filterText);
    m_statements.setFilter(m_filtered ? m_filterText : QString());
    return refresh();
}

bool WorkListModel::setSort(const QString& column, Qt::SortOrder order)
{
    // An empty name means no sort (-1). A name not in the view fails and leaves the current order
    // and rows as they are.
    const int col = column.isEmpty() ? -1 : fieldIndex(column);
    if (!column.isEmpty() && col < 0) {
        m_lastError = columnMissing(column, m_table);
        return false;
    }
    m_sortColumn = col;
    // setOrder ignores descending when there is no field, so the key's own order is always
    // ascending.
    m_statements.setOrder(col < 0 ? QString() : fieldName(col), order == Qt::DescendingOrder);
    return refresh();
}

// ---------------------------------------------------------------- statements

QString WorkListModel::fieldName(int column) const
{
    // The driver escapes each name, so a column with spaces or a reserved word stays one
    // identifier in the SQL.
    return m_db.driver()->escapeIdentifier(m_record.fieldName(column), QSqlDriver::FieldName);
}

bool WorkListModel::readRows(const QString& statement, const QVariantList& bound, Page* rows,
                             QSqlError* error) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Values bind by position in the order given, so bound must match the statement's placeholders
    // in count and order.
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant& value : bound)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        if (error)
            *error = query.lastError();
        return false;
    }
    // Rows are appended to what *rows already holds; every caller passes an empty page.
    const int columns = query.record().count();
    while (query.next()) {
        Row row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        rows->append(std::move(row));
    }
    return true;
}

bool WorkListModel::countRows(const QString& statement, const QVariantList& bound, int* count,
                              QSqlError* error) const
{
    // The count is the first column of the first row. No row at all gives 0.
    Page rows;
    if (!readRows(statement, bound, &rows, error))
        return false;
    *count = rows.isEmpty() || rows.first().isEmpty() ? 0 : rows.first().first().toInt();
    return true;
}

QVariant WorkListModel::keyOf(const Row& row) const
{
    // A padded row holds only null values, so its key is null; loadPage relies on this never to
    // page from such a row.
    return m_keyColumn >= 0 && m_keyColumn < row.size() ? row.at(m_keyColumn) : QVariant();
}

QVariant WorkListModel::sortValueOf(const Row& row) const
{
    return m_sortColumn >= 0 && m_sortColumn < row.size() ? row.at(m_sortColumn) : QVariant();
}

QVariantList WorkListModel::positionOf(const Row& row) const
{
    // The key alone when unsorted or when the sort value is null; otherwise the sort value twice,
    // then the key, matching the placeholders of the keyset conditions.
    return m_statements.position(sortValueOf(row), keyOf(row));
}

// ---------------------------------------------------------------- reading

bool WorkListModel::refresh()
{
    Page first;
    QSqlError error;
    bool ok = false;
    // A view without the key cannot be paged, so the list is emptied with an error instead of
    // being read.
    if (m_table.isEmpty() || m_keyColumn < 0) {
        error = keyMissing(m_table, QString());
    } else {
        // Only the first page: the grid shows it before anything else is read.
        ok = readRows(m_statements.firstRows(kPageSize), {}, &first, &error);
    }

    beginResetModel();
    m_pages.clear();
    ++m_generation;
    // Example: a view of 100 rows gives a first page of 100, which is the whole list, so it counts
    // as counted and no count is queued. With 256 rows or more, the count stays open.
    m_count = ok ? int(first.size()) : 0;
    m_counted = !ok || first.size() < kPageSize;
    if (!first.isEmpty())
        m_pages.insert(0, std::move(first));
    endResetModel();
    m_lastError = ok ? QSqlError() : error;

    if (!m_counted) {
        // The lambda keeps this read's generation. A later refresh or setTable bumps m_generation,
        // and the stale count is skipped; a count that totalCount already forced has set
        // m_counted.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && !m_counted)
                countNow();
        });
    }
    return ok;
}

void WorkListModel::countNow()
{
    int count = 0;
    QSqlError error;
    // Set before the read so that a failed count is not tried again on every totalCount; the list
    // then keeps the rows it has.
    m_counted = true;
    if (!countRows(m_statements.count(), {}, &count, &error)) {
        // The rows read so far stay; the rest of the list cannot be reached.
        m_lastError = error;
        emit counted(m_count);
        return;
    }
    // Example: first page 256, count 1000. Rows 256 to 999 are announced as inserted, and their
    // pages are read when they are shown.
    if (count > m_count) {
        beginInsertRows(QModelIndex(), m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        // Rows left the list between the first page and the count.
        beginRemoveRows(QModelIndex(), count, m_count - 1);
        m_count = count;
        // Rows may have left from any page, not only at the end, so every held page may be shifted
        // and is dropped.
        m_pages.clear();
        endRemoveRows();
    }
    emit counted(m_count);
}

int WorkListModel::totalCount()
{
    if (!m_counted)
        countNow();
    return m_count;
}

void WorkListModel::dropPages()
{
    // Nothing read since the last drop: the views were told then, and a batch of written rows
    // tells them once.
    if (m_pages.isEmpty())
        return;
    m_pages.clear();
    // Every cell is reported changed, so views call data() again, which reads again the pages they
    // show.
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1));
}

int WorkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int WorkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

bool WorkListModel::loadPage(int page) const
{
    // Example: with 600 rows, page 2 starts at row 512 and holds min(256, 88) = 88 rows. A page at
    // or past the end reads nothing and returns false.
    const int first = page * kPageSize;
    const int wanted = std::min(kPageSize, m_count - first);
    if (wanted <= 0)
        return false;
    // Up to all but three pages can go at once; a dropped page is read again when it is next asked
    // for.
    if (m_pages.size() >= kMaxPages) {
        // Keep the neighbours: they give the keys that the next pages are found from.
        for (auto it = m_pages.begin(); it != m_pages.end();)
            it = std::abs(it.key() - page) > 1 ? m_pages.erase(it) : std::next(it);
    }

    Page rows;
    bool ok = false;
    const auto previous = m_pages.constFind(page - 1);
    const auto next = m_pages.constFind(page + 1);
    // A boundary row with a null key is a padded row, so it cannot anchor the read.
    if (previous != m_pages.constEnd() && !previous->isEmpty() && !keyOf(previous->last()).isNull()) {
        const Row& last = previous->last();
        ok = readRows(m_statements.rowsAfterKey(wanted, sortValueOf(last).isNull()), positionOf(last), &rows,
                      nullptr);
    } else if (next != m_pages.constEnd() && !next->isEmpty() && !keyOf(next->first()).isNull()) {
        const Row& first = next->first();
        ok = readRows(m_statements.rowsBeforeKey(wanted, sortValueOf(first).isNull()), positionOf(first), &rows,
                      nullptr);
        // rowsBeforeKey walks backwards from the next page's first row in reversed order, so the
        // rows are turned back into list order.
        std::reverse(rows.begin(), rows.end());
    } else {
        // With no held neighbour, the page is read by offset, and the engine skips every row
        // before it.
        ok = readRows(m_statements.rowsAt(first, wanted), {}, &rows, nullptr);
    }
    // Rows that vanished since the count show empty until the next refresh.
    while (rows.size() < wanted)
        rows.append(Row(m_record.count()));
    // The page is stored even after a failed read, so rowAt does not retry on each access. Its
    // empty rows stay until the pages are dropped or the list is read anew.
    m_pages.insert(page, std::move(rows));
    return ok;
}

const WorkListModel::Row* WorkListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    // Example: row 700 is in page 2 (700 / 256), at offset 188.
    const int page = row / kPageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd()) {
        loadPage(page);
        it = m_pages.constFind(page);
        if (it == m_pages.constEnd())
            return nullptr;
    }
    const int offset = row - page * kPageSize;
    return offset < it->size() ? &it->at(offset) : nullptr;
}

QVariant WorkListModel::data(const QModelIndex& index, int role) const
{
    // Only the display and edit roles carry values; every other role gets none.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const Row* row = rowAt(index.row());
    return row && index.column() < row->size() ? row->at(index.column()) : QVariant();
}

QVariant WorkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_record.count())
        return m_record.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WorkListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant WorkListModel::keyAt(int row) const
{
    const Row* values = rowAt(row);
    return values ? keyOf(*values) : QVariant();
}

QVariant WorkListModel::value(int row, const QString& column) const
{
    const int col = fieldIndex(column);
    const Row* values = rowAt(row);
    return values && col >= 0 && col < values->size() ? values->at(col) : QVariant();
}

QSqlRecord WorkListModel::record(int row) const
{
    // A row outside the list gives the view's record with no values.
    QSqlRecord result = m_record;
    if (const Row* values = rowAt(row))
        for (int i = 0; i < values->size() && i < result.count(); ++i)
            result.setValue(i, values->at(i));
    return result;
}

// ---------------------------------------------------------------- searching

bool WorkListModel::loadPageAround(int row, const QVariant& key, const QVariant& sortValue)
{
    // The position comes from the given sort value and key, not from a held row, since the page
    // holding the key may not be in memory.
    const bool nullValue = sortValue.isNull();
    const QVariantList place = m_statements.position(sortValue, key);
    const int page = row / kPageSize;
    // A held page is taken as it is; rowOf drops the pages and calls again when that page proves
    // stale.
    if (m_pages.contains(page))
        return true;
    const int first = page * kPageSize;
    const int wanted = std::min(kPageSize, m_count - first);
    Page before;
    Page from;
    bool ok = true;
    // Example: row 600 is in page 2, from 512. The 88 rows before the key are read backwards and
    // reversed, then the key and the rows after it, up to the page's length.
    if (row > first) {
        ok = readRows(m_statements.rowsBeforeKey(row - first, nullValue), place, &before, nullptr);
        std::reverse(before.begin(), before.end());
    }
    ok = ok && readRows(m_statements.rowsFromKey(wanted - (row - first), nullValue), place, &from, nullptr);
    // Fewer rows before the key than its offset in the page means the list moved since it was
    // counted, so the page is read the plain way instead.
    if (!ok || before.size() != row - first)
        return loadPage(page);
    before.append(from);
    m_pages.insert(page, std::move(before));
    return true;
}

QVariant WorkListModel::locate(const QString& column, const QVariant& value)
{
    const int col = fieldIndex(column);
    if (col < 0 || m_keyColumn < 0)
        return QVariant();
    Page rows;
    QSqlError error;
    // keyWhere selects only the key, limited to one row in the list's order, so the first value of
    // the first row is that key.
    if (!readRows(m_statements.keyWhere(fieldName(col)), {value}, &rows, &error)) {
        m_lastError = error;
        return QVariant();
    }
    return rows.isEmpty() ? QVariant() : rows.first().first();
}

int WorkListModel::rowOf(const QVariant& key)
{
    if (key.isNull() || m_keyColumn < 0)
        return -1;
    Page rows;
    QSqlError error;
    // Only an enrolment that passes the filter has a row.
    if (!readRows(m_statements.keyOfKey(), {key}, &rows, &error)) {
        m_lastError = error;
        return -1;
    }
    if (rows.isEmpty())
        return -1;
    // Forces the count if it is still to come, because the row found is checked against the list's
    // length.
    const int total = totalCount();
    QVariant sortValue;
    // With a sort, the key alone does not fix the place, so the row's sort value is read to form
    // the same position that the keyset conditions use.
    if (m_statements.sorted()) {
        Page value;
        if (!readRows(m_statements.sortValueOfKey(), {key}, &value, &error) || value.isEmpty()) {
            m_lastError = error;
            return -1;
        }
        sortValue = value.first().first();
    }
    const QVariantList place = m_statements.position(sortValue, key);

    // The position is counted on the shorter side of the key: from the start of the list, or
    // back from its end, so a cow near the end costs as little as one near the start. (Keys
    // tell how far the ends are only in the key's order.)
    bool fromEnd = false;
    bool numeric = false;
    const double wantedKey = key.toDouble(&numeric);
    const QVariant firstKey = keyAt(0);
    // The shorter side is judged only in the key's order and for a numeric key. Example: first key
    // 1, last key 1000, key 900. Since 1000 - 900 = 100 is less than 900 - 1 = 899, the rows are
    // counted from the end.
    if (!m_statements.sorted() && numeric && !firstKey.isNull()) {
        Page last;
        if (readRows(m_statements.lastKey(), {}, &last, nullptr) && !last.isEmpty())
            fromEnd = last.first().first().toDouble() - wantedKey < wantedKey - firstKey.toDouble();
    }
    int counted = 0;
    const QString counting = fromEnd ? m_statements.countFromKey(sortValue.isNull())
                                     : m_statements.countBeforeKey(sortValue.isNull());
    if (!countRows(counting, place, &counted, &error)) {
        m_lastError = error;
        return -1;
    }
    // From the start, the count is the row itself; from the end, it is taken off the total.
    const int row = fromEnd ? total - counted : counted;
    if (row < 0 || row >= total)
        return -1;
    // The page is built around the key so that the comparison below reads the key at that row.
    loadPageAround(row, key, sortValue);
    if (keyAt(row) != key) {
        // The pages in memory are older than the list in the database: read them again.
        dropPages();
        loadPageAround(row, key, sortValue);
    }
    return keyAt(row) == key ? row : -1;
}

QVariantList WorkListModel::columnValues(const QString& column, QSqlError* error) const
{
    QVariantList values;
    const int col = fieldIndex(column);
    if (col < 0 || m_keyColumn < 0) {
        if (error)
            *error = keyMissing(m_table, QString());
        return values;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Unprepared: nothing is bound, and the filter is already part of the statement text.
    if (query.exec(m_statements.columnValues(fieldName(col))))
        while (query.next())
            values.append(query.value(0));
    // A failure part way through the rows also shows here, so the values already gathered are
    // dropped and the caller gets none.
    if (query.lastError().isValid()) {
        values.clear();
        if (error)
            *error = query.lastError();
    }
    return values;
}

bool WorkListModel::readAll(const QStringList& columns, const std::function<void(const QSqlQuery&)>& reader,
                            QString* error) const
{
    QStringList fields;
    // Every column is checked before any query runs. error must not be null, because it is written
    // without a check.
    for (const QString& column : columns) {
        const int col = fieldIndex(column);
        if (col < 0) {
            *error = columnMissing(column, m_table).text();
            return false;
        }
        fields.append(fieldName(col));
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(m_statements.allRows(fields.join(QStringLiteral(", "))))) {
        *error = query.lastError().text();
        return false;
    }
    // The reader gets the query on each row; its values come in the order of columns.
    while (query.next())
        reader(query);
    // A failure part way through is reported only after the reader has already seen the earlier
    // rows.
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool WorkListModel::summarize(const QString& columns, const QString& condition, const QString& groupBy,
                              QList<QVariantList>* rows, QString* error) const
{
    return summarizeUnder(m_filtered ? m_filterText : QString(), columns, condition, groupBy, rows, error);
}

bool WorkListModel::summarizeUnder(const QString& filter, const QString& columns, const QString& condition,
                                   const QString& groupBy, QList<QVariantList>* rows, QString* error) const
{
    // A copy takes the other filter, so the model's own statements, filter and pages stay
    // untouched.
    WorkListStatements statements = m_statements;
    statements.setFilter(filter);
    Page page;
    QSqlError failure;
    if (!readRows(statements.summary(columns, condition, groupBy), {}, &page, &failure)) {
        *error = failure.text();
        return false;
    }
    *rows = page;
    return true;
}

#include "worklist/ListExport.h"

#include "data/WorkListModel.h"
#include "services/TextFile.h"

#include "services/BoxStack.h"

#include <QBuffer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <functional>

namespace listexport {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
constexpr qsizetype kChunk = 1 << 16;
// The widest a column of long texts is made on paper (in the font's units); its texts wrap.
constexpr qreal kLongest = 150;

// The columns a reader needs: the visible ones, then the two that give the mark.
QStringList fieldsOf(const QList<Column>& columns)
{
    QStringList fields;
    for (const Column& column : columns)
        fields.append(column.field);
    return fields;
}

} // namespace

QString farmName(const QSqlDatabase& db)
{
    const QString name = db.databaseName();
    // An ODBC connection text names its database after DATABASE=.
    const int at = name.indexOf(QStringLiteral("DATABASE="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        const int from = at + 9;
        const int end = name.indexOf(u';', from);
        return name.mid(from, end < 0 ? -1 : end - from).remove(u'{').remove(u'}');
    }
    return QFileInfo(name).completeBaseName();
}

QString csvField(const QString& value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

// Writes the title line, then the rows that each() hands to its sink, to a CSV file that appears
// whole or not at all; false with the reason when each() or the file fails.
bool writeCsvRows(const QStringList& captions, const QString& path, QString* error,
                  const std::function<bool(const std::function<void(const QStringList&)>&)>& each)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray buffer = kBom;
    bool written = true;
    const auto put = [&](const QStringList& values) {
        QString line;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                line += u',';
            line += csvField(values.at(i));
        }
        buffer += line.toUtf8();
        buffer += "\r\n";
        if (buffer.size() >= kChunk) {
            written = written && file.write(buffer) == buffer.size();
            buffer.clear();
        }
    };
    put(captions);
    if (!each(put)) {
        file.cancelWriting();
        return false;
    }
    written = written && file.write(buffer) == buffer.size();
    if (!written || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool writeCsv(const WorkListModel& list, const QList<Column>& columns, const QString& path, QString* error)
{
    QStringList captions;
    for (const Column& column : columns)
        captions.append(column.caption);
    const int count = int(columns.size());
    return writeCsvRows(captions, path, error, [&](const std::function<void(const QStringList&)>& put) {
        QStringList values;
        return list.readAll(fieldsOf(columns),
                            [&](const QSqlQuery& query) {
                                values.clear();
                                for (int i = 0; i < count; ++i)
                                    values.append(query.value(i).toString());
                                put(values);
                            },
                            error);
    });
}

bool writeCsv(const Table& table, const QString& path, QString* error)
{
    return writeCsvRows(table.captions, path, error, [&](const std::function<void(const QStringList&)>& put) {
        for (const QStringList& row : table.rows)
            put(row);
        return true;
    });
}

namespace {

// An empty right-to-left document in the printed list's font, and the cursor's formats.
struct Printed
{
    std::unique_ptr<QTextDocument> doc = std::make_unique<QTextDocument>();
    QFont font;
    QTextBlockFormat right;

    Printed()
    {
        font = doc->defaultFont();
        font.setPointSizeF(6);
        doc->setDefaultFont(font);
        QTextOption option = doc->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        // Lines break between words only: a body number, a date or a title word is never cut in two.
        option.setWrapMode(QTextOption::WordWrap);
        doc->setDefaultTextOption(option);
        doc->setDocumentMargin(0);
        right.setLayoutDirection(Qt::RightToLeft);
        right.setAlignment(Qt::AlignRight);
    }

    // The title in large letters and the lines under it, each a block of its own.
    QTextCursor heading(const QString& titleText, const QStringList& lines) const
    {
        QTextCursor cursor(doc.get());
        QTextCharFormat title;
        title.setFontPointSize(11);
        title.setFontWeight(QFont::Bold);
        QTextCharFormat plain;
        plain.setFontPointSize(8);
        cursor.setBlockFormat(right);
        cursor.insertText(titleText, title);
        for (const QString& line : lines) {
            cursor.insertBlock(right);
            cursor.insertText(line, plain);
        }
        cursor.insertBlock(right);
        return cursor;
    }

    // The table of the rows under their titles, which repeat on every page; with marks, each
    // row's mark in a first column at the right edge and a closed row's values greyed.
    void table(QTextCursor& cursor, const QStringList& captions, const QList<QStringList>& rows,
               const QList<duemarks::Mark>* marks) const
    {
        const int count = int(captions.size());
        const int markColumns = marks ? 1 : 0;
        // Each column as wide as its widest value (a long text gets a few lines) or its title's
        // longest word, shared out over the page.
        const QFontMetricsF metrics(font);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetricsF boldMetrics(bold);
        QList<qreal> wanted;
        for (int c = 0; c < count; ++c) {
            qreal widest = 0;
            for (const QString& word : captions.at(c).split(u' ', Qt::SkipEmptyParts))
                widest = std::max(widest, boldMetrics.horizontalAdvance(word));
            qreal value = 0;
            for (const QStringList& values : rows)
                value = std::max(value, metrics.horizontalAdvance(values.value(c)));
            wanted.append(std::max(widest, std::min(value, kLongest)) + 8);
        }
        const qreal markWidth = marks ? metrics.horizontalAdvance(duemarks::symbol(duemarks::Mark::Overdue)) + 6 : 0;
        qreal total = markWidth;
        for (const qreal width : wanted)
            total += width;

        // A document's table runs left to right: the columns go in from the last, so that the
        // mark stands at the right edge and the first column beside it.
        const auto place = [count](int visibleColumn) { return count - 1 - visibleColumn; };
        QTextTableFormat format;
        format.setHeaderRowCount(1);
        format.setBorder(0.5);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellSpacing(0);
        format.setCellPadding(1.5);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QList<QTextLength> widths(count + markColumns);
        for (int c = 0; c < count; ++c)
            widths[place(c)] = QTextLength(QTextLength::PercentageLength, 100.0 * wanted.at(c) / total);
        if (marks)
            widths[count] = QTextLength(QTextLength::PercentageLength, 100.0 * markWidth / total);
        format.setColumnWidthConstraints(widths);
        QTextTable* grid = cursor.insertTable(int(rows.size()) + 1, count + markColumns, format);

        QTextCharFormat titleCell;
        titleCell.setFontWeight(QFont::Bold);
        titleCell.setBackground(QColor(235, 235, 235));
        auto put = [&](int row, int column, const QString& text, const QTextCharFormat& cellText) {
            QTextTableCell cell = grid->cellAt(row, column);
            if (cellText.hasProperty(QTextFormat::BackgroundBrush)) {
                QTextCharFormat cellFormat = cell.format();
                cellFormat.setBackground(cellText.background());
                cell.setFormat(cellFormat);
            }
            QTextCursor at = cell.firstCursorPosition();
            at.setBlockFormat(right);
            at.insertText(text, cellText);
        };
        for (int c = 0; c < count; ++c)
            put(0, place(c), captions.at(c), titleCell);
        if (marks)
            put(0, count, QString(), titleCell);
        QTextCharFormat normal;
        QTextCharFormat muted;
        muted.setForeground(QColor(110, 110, 110));
        for (int r = 0; r < rows.size(); ++r) {
            const bool closed = marks && marks->at(r) == duemarks::Mark::Closed;
            if (marks) {
                QTextCharFormat markCell;
                const QColor colour = duemarks::colour(marks->at(r));
                if (colour.isValid())
                    markCell.setBackground(colour);
                put(r + 1, count, duemarks::symbol(marks->at(r)), markCell);
            }
            const QStringList& values = rows.at(r);
            for (int c = 0; c < count; ++c)
                if (!values.value(c).isEmpty())
                    put(r + 1, place(c), values.at(c), closed ? muted : normal);
        }
    }
};

} // namespace

std::unique_ptr<QTextDocument> document(const WorkListModel& list, const QList<Column>& columns,
                                        const Heading& heading, const duemarks::Days& days, QString* error)
{
    Printed printed;
    QString line = QStringLiteral("پروتكل: ") + heading.protocol + QStringLiteral("    مرحله: ") + heading.level +
                   QStringLiteral("    فيلتر: ") + heading.filter + QStringLiteral("    تاريخ: ") + heading.today;
    if (!heading.order.isEmpty())
        line += QStringLiteral("    ترتيب: ") + heading.order;
    QString legend;
    for (const duemarks::Mark mark : {duemarks::Mark::Overdue, duemarks::Mark::Due, duemarks::Mark::Soon,
                                      duemarks::Mark::Closed}) {
        if (!legend.isEmpty())
            legend += QStringLiteral("    ");
        legend += duemarks::symbol(mark) + u' ' + duemarks::caption(mark);
    }
    QTextCursor cursor = printed.heading(QStringLiteral("ليست كار روزانه - ") + heading.farm, {line, legend});

    // The rows are read first: a table grows one row at a time.
    QStringList fields = fieldsOf(columns);
    fields << QStringLiteral("NextLvlDate") << QStringLiteral("POutDate");
    const int count = int(columns.size());
    QList<QStringList> rows;
    QList<duemarks::Mark> marks;
    if (!list.readAll(fields,
                      [&](const QSqlQuery& query) {
                          QStringList values;
                          values.reserve(count);
                          for (int i = 0; i < count; ++i)
                              values.append(query.value(i).toString());
                          rows.append(values);
                          marks.append(duemarks::markOf(query.value(count).toString(),
                                                        query.value(count + 1).toString(), days));
                      },
                      error))
        return nullptr;
    QStringList captions;
    for (const Column& column : columns)
        captions.append(column.caption);
    printed.table(cursor, captions, rows, &marks);
    return std::move(printed.doc);
}

std::unique_ptr<QTextDocument> document(const Table& table)
{
    Printed printed;
    QTextCursor cursor = printed.heading(table.title, table.lines);
    printed.table(cursor, table.captions, table.rows, nullptr);
    return std::move(printed.doc);
}

void showPreview(QWidget* parent, QTextDocument* doc)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePage(&printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setLayoutDirection(Qt::RightToLeft);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [doc](QPrinter* target) { doc->print(target); });
    boxstack::exec(preview);
}

void preparePage(QPagedPaintDevice* device)
{
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageOrientation(QPageLayout::Landscape);
    device->setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
}

bool writePdf(QTextDocument* doc, const QString& path, QString* error)
{
    // Laid out in memory and written whole, as every file of the program is.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        preparePage(&pdf);
        doc->print(&pdf);
    }
    if (bytes.isEmpty()) {
        *error = QStringLiteral("فايل PDF ساخته نشد");
        return false;
    }
    return textfile::writeBytes(path, bytes, error);
}

} // namespace listexport

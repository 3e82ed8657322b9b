#include "worklist/ListExport.h"

#include "data/WorkListModel.h"
#include "services/TextFile.h"

#include <QBuffer>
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

bool writeCsv(const WorkListModel& list, const QList<Column>& columns, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QString line;
    for (const Column& column : columns) {
        if (!line.isEmpty())
            line += u',';
        line += csvField(column.caption);
    }
    QByteArray buffer = kBom + line.toUtf8() + "\r\n";
    bool written = true;
    const int count = int(columns.size());
    const bool read = list.readAll(fieldsOf(columns),
                                   [&](const QSqlQuery& query) {
                                       line.clear();
                                       for (int i = 0; i < count; ++i) {
                                           if (i > 0)
                                               line += u',';
                                           line += csvField(query.value(i).toString());
                                       }
                                       buffer += line.toUtf8();
                                       buffer += "\r\n";
                                       if (buffer.size() >= kChunk) {
                                           written = written && file.write(buffer) == buffer.size();
                                           buffer.clear();
                                       }
                                   },
                                   error);
    if (!read) {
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

std::unique_ptr<QTextDocument> document(const WorkListModel& list, const QList<Column>& columns,
                                        const Heading& heading, const duemarks::Days& days, QString* error)
{
    auto doc = std::make_unique<QTextDocument>();
    QFont font = doc->defaultFont();
    font.setPointSizeF(6);
    doc->setDefaultFont(font);
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    // Lines break between words only: a body number, a date or a title word is never cut in two.
    option.setWrapMode(QTextOption::WordWrap);
    doc->setDefaultTextOption(option);
    doc->setDocumentMargin(0);

    QTextCursor cursor(doc.get());
    QTextBlockFormat right;
    right.setLayoutDirection(Qt::RightToLeft);
    right.setAlignment(Qt::AlignRight);
    QTextCharFormat title;
    title.setFontPointSize(11);
    title.setFontWeight(QFont::Bold);
    QTextCharFormat plain;
    plain.setFontPointSize(8);
    cursor.setBlockFormat(right);
    cursor.insertText(QStringLiteral("ليست كار روزانه - ") + heading.farm, title);
    QString line = QStringLiteral("پروتكل: ") + heading.protocol + QStringLiteral("    مرحله: ") + heading.level +
                   QStringLiteral("    فيلتر: ") + heading.filter + QStringLiteral("    تاريخ: ") + heading.today;
    if (!heading.order.isEmpty())
        line += QStringLiteral("    ترتيب: ") + heading.order;
    cursor.insertBlock(right);
    cursor.insertText(line, plain);
    QString legend;
    for (const duemarks::Mark mark : {duemarks::Mark::Overdue, duemarks::Mark::Due, duemarks::Mark::Soon,
                                      duemarks::Mark::Closed}) {
        if (!legend.isEmpty())
            legend += QStringLiteral("    ");
        legend += duemarks::symbol(mark) + u' ' + duemarks::caption(mark);
    }
    cursor.insertBlock(right);
    cursor.insertText(legend, plain);
    cursor.insertBlock(right);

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

    // Each column as wide as its widest value (a long text gets a few lines) or its title's
    // longest word, shared out over the page.
    const QFontMetricsF metrics(font);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF boldMetrics(bold);
    QList<qreal> wanted;
    for (int c = 0; c < count; ++c) {
        qreal widest = 0;
        for (const QString& word : columns.at(c).caption.split(u' ', Qt::SkipEmptyParts))
            widest = std::max(widest, boldMetrics.horizontalAdvance(word));
        qreal value = 0;
        for (const QStringList& values : rows)
            value = std::max(value, metrics.horizontalAdvance(values.at(c)));
        wanted.append(std::max(widest, std::min(value, kLongest)) + 8);
    }
    const qreal markWidth = metrics.horizontalAdvance(duemarks::symbol(duemarks::Mark::Overdue)) + 6;
    qreal total = markWidth;
    for (const qreal width : wanted)
        total += width;

    // A document's table runs left to right: the columns go in from the last, so that the mark
    // stands at the right edge and the first column beside it.
    const auto place = [count](int visibleColumn) { return count - 1 - visibleColumn; };
    QTextTableFormat table;
    table.setHeaderRowCount(1);
    table.setBorder(0.5);
    table.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    table.setCellSpacing(0);
    table.setCellPadding(1.5);
    table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> widths(count + 1);
    for (int c = 0; c < count; ++c)
        widths[place(c)] = QTextLength(QTextLength::PercentageLength, 100.0 * wanted.at(c) / total);
    widths[count] = QTextLength(QTextLength::PercentageLength, 100.0 * markWidth / total);
    table.setColumnWidthConstraints(widths);
    QTextTable* grid = cursor.insertTable(int(rows.size()) + 1, count + 1, table);

    QTextCharFormat titleCell;
    titleCell.setFontWeight(QFont::Bold);
    titleCell.setBackground(QColor(235, 235, 235));
    auto put = [&](int row, int column, const QString& text, const QTextCharFormat& format) {
        QTextTableCell cell = grid->cellAt(row, column);
        if (format.hasProperty(QTextFormat::BackgroundBrush)) {
            QTextCharFormat cellFormat = cell.format();
            cellFormat.setBackground(format.background());
            cell.setFormat(cellFormat);
        }
        QTextCursor at = cell.firstCursorPosition();
        at.setBlockFormat(right);
        at.insertText(text, format);
    };
    for (int c = 0; c < count; ++c)
        put(0, place(c), columns.at(c).caption, titleCell);
    put(0, count, QString(), titleCell);
    QTextCharFormat normal;
    QTextCharFormat muted;
    muted.setForeground(QColor(110, 110, 110));
    for (int r = 0; r < rows.size(); ++r) {
        const duemarks::Mark mark = marks.at(r);
        QTextCharFormat markCell;
        const QColor colour = duemarks::colour(mark);
        if (colour.isValid())
            markCell.setBackground(colour);
        put(r + 1, count, duemarks::symbol(mark), markCell);
        const QTextCharFormat& format = mark == duemarks::Mark::Closed ? muted : normal;
        const QStringList& values = rows.at(r);
        for (int c = 0; c < count; ++c)
            if (!values.at(c).isEmpty())
                put(r + 1, place(c), values.at(c), format);
    }
    return doc;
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

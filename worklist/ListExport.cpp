/*
 * Writes the work list as it is shown, or a separate table, to a CSV file or a printed sheet. The
 * callbacks passed to WorkListModel::readAll read the columns of a query row by position, copy
 * them out and report progress every 256 rows to a caller's function that may cancel. CSV output
 * goes through QSaveFile, so the target appears only on commit and a failure or cancel leaves no
 * new file.
 */
#include "worklist/ListExport.h"

#include "data/WorkListModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace listexport {

namespace {

// The UTF-8 byte order mark is written once before the titles, so spreadsheets read the text as
// UTF-8.
const QByteArray kBom("\xEF\xBB\xBF");
// Rows gather in a buffer that is written out whenever it reaches 65536 bytes.
constexpr qsizetype kChunk = 1 << 16;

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
        // 9 is the length of "DATABASE=". "DSN=x;DATABASE={Herd};UID=y" gives "Herd" once the
        // braces are removed; without a following ";" the rest of the text is taken.
        const int from = at + 9;
        const int end = name.indexOf(u';', from);
        return name.mid(from, end < 0 ? -1 : end - from).remove(u'{').remove(u'}');
    }
    // A file path such as "/data/herd.main.mdb" gives "herd.main", because only the last suffix
    // goes.
    return QFileInfo(name).completeBaseName();
}

QString csvField(const QString& value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    // Quotes are doubled inside the quotes: a"b,c becomes "a""b,c".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

bool writeCsv(const WorkListModel& list, const QList<Column>& columns, const QString& path, QString* error,
              const std::function<bool(int)>& progress)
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
    // The titles line joins the mark in the buffer; nothing reaches the file until a chunk fills
    // or reading ends.
    QByteArray buffer = kBom + line.toUtf8() + "\r\n";
    bool written = true;
    bool going = true;
    int rows = 0;
    const int count = int(columns.size());
    const bool read = list.readAll(fieldsOf(columns),
                                   [&](const QSqlQuery& query) {
                                       if (!going)
                                           return;
                                       // The caller is asked when the count reaches 256, 512 and
                                       // so on; once it answers false, later rows are skipped.
                                       if (progress && (++rows & 255) == 0)
                                           going = progress(rows);
                                       line.clear();
                                       for (int i = 0; i < count; ++i) {
                                           if (i > 0)
                                               line += u',';
                                           line += csvField(query.value(i).toString());
                                       }
                                       buffer += line.toUtf8();
                                       buffer += "\r\n";
                                       if (buffer.size() >= kChunk) {
                                           // written stays false after one short write, and later
                                           // writes are not tried.
                                           written = written && file.write(buffer) == buffer.size();
                                           buffer.clear();
                                       }
                                   },
                                   error);
    if (!read || !going) {
        // A cancel leaves nothing behind, not even the temporary file.
        file.cancelWriting();
        // Only a cancel clears the reason; a failed read keeps the engine's reason.
        if (!going)
            error->clear();
        return false;
    }
    // The last partial chunk is written before commit, and commit makes the file appear.
    written = written && file.write(buffer) == buffer.size();
    if (!written || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writeCsv(const Table& table, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const auto line = [](const QStringList& values) {
        QStringList fields;
        for (const QString& value : values)
            fields.append(csvField(value));
        return fields.join(u',').toUtf8() + "\r\n";
    };
    // The whole table is built in memory and written at once.
    QByteArray bytes = kBom + line(table.captions);
    for (const QStringList& row : table.rows)
        bytes += line(row);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

printsheet::Sheet sheet(const Table& table)
{
    printsheet::Sheet sheet;
    sheet.title = table.title;
    sheet.heading = table.lines;
    sheet.marks = false;
    for (const QString& caption : table.captions)
        sheet.columns.append({caption, 0});
    for (const QStringList& values : table.rows)
        sheet.rows.append({values});
    return sheet;
}

int need(const QString& field)
{
    // The barn's order of need: which cow, where she stands in her protocol, what is due when.
    static const QStringList order = {
        QStringLiteral("ProName"),         QStringLiteral("Body"),           QStringLiteral("PCurLevel"),
        QStringLiteral("NextLvlDate"),     QStringLiteral("PNextAct"),       QStringLiteral("BCode"),
        QStringLiteral("PLastAct"),        QStringLiteral("StartCurActDate"), QStringLiteral("PInDate"),
        QStringLiteral("MilkPeriod"),      QStringLiteral("PDoc"),           QStringLiteral("POutdate"),
        QStringLiteral("DisIn"),           QStringLiteral("CowKind"),        QStringLiteral("TalghihStatus"),
        QStringLiteral("DateTalghih"),     QStringLiteral("LastTDate"),      QStringLiteral("TNum"),
        QStringLiteral("ZDate"),           QStringLiteral("DryStartDate"),   QStringLiteral("MilkAmountSum"),
        QStringLiteral("MilkAmountSumDate"), QStringLiteral("LastBriding"),  QStringLiteral("DateLastBriding"),
        QStringLiteral("ZSDate"),          QStringLiteral("ZSittuation"),    QStringLiteral("POutResone"),
        QStringLiteral("Serial"),
    };
    // Fields are compared in any letter case, so "body" ranks 1.
    for (int i = 0; i < order.size(); ++i)
        if (order.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    // An unknown field ranks after all 28 known ones, with the value 28.
    return int(order.size());
}

bool sheet(const WorkListModel& list, const QList<Column>& columns, const Heading& heading,
           const duemarks::Days& days, printsheet::Sheet* sheet, QString* error, const std::function<bool(int)>& read)
{
    sheet->title = QStringLiteral("ليست كار روزانه - ") + heading.farm;
    QString line = QStringLiteral("فيلتر: ") + heading.filter + QStringLiteral("    تاريخ: ") + heading.today;
    if (!heading.order.isEmpty())
        line += QStringLiteral("    ترتيب: ") + heading.order;
    sheet->heading = {line};
    sheet->marks = true;
    sheet->columns.clear();
    for (const Column& column : columns)
        sheet->columns.append({column.caption, need(column.field)});

    QStringList fields = fieldsOf(columns);
    // The two extra fields sit right after the visible ones, at count and count + 1, where markOf
    // reads them.
    fields << QStringLiteral("NextLvlDate") << QStringLiteral("POutDate");
    const int count = int(columns.size());
    // Cleared first, so a reused sheet does not keep rows from an earlier reading.
    sheet->rows.clear();
    bool going = true;
    const bool ok = list.readAll(fields,
                                 [&](const QSqlQuery& query) {
                                     if (!going)
                                         return;
                                     printsheet::Row row;
                                     row.values.reserve(count);
                                     for (int i = 0; i < count; ++i)
                                         row.values.append(query.value(i).toString());
                                     row.mark = duemarks::markOf(query.value(count).toString(),
                                                                 query.value(count + 1).toString(), days);
                                     sheet->rows.append(row);
                                     // Rows are counted after appending, so the reader hears of
                                     // 256, 512 and so on.
                                     if (read && (sheet->rows.size() & 255) == 0)
                                         going = read(int(sheet->rows.size()));
                                 },
                                 error);
    // A cancel returns false with an empty reason; a failed read keeps the engine's reason.
    if (ok && !going)
        error->clear();
    return ok && going;
}

} // namespace listexport

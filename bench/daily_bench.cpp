// The work list as the daily list on the benchmark farm (20,000 cows, 100,000 enrolments):
// the whole list written as CSV with the visible columns, the coming days' counts of the chart,
// the side bar's counts of marked rows, and the list sorted by a column. Each figure is set beside the raw SQLite engine (C
// API) running the same statements on the same file in the same run, writing the same CSV.
// print.pdf2000 is a 2,000-row list laid out and written as PDF, set beside the tool writing the
// same rows' CSV (the figure printing is held to).
//
//   bench_daily FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "calendar/SolarDate.h"
#include "ui/ToolsUnit.h"
#include "worklist/DailyList.h"
#include "worklist/DueChart.h"
#include "worklist/ListExport.h"
#include "worklist/MainUnit.h"
#include "worklist/PrintedSheet.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdio>

namespace {

// A CSV field as the tool writes it, on UTF-8 bytes.
void appendField(QByteArray* out, const char* text, int size)
{
    bool quote = false;
    for (int i = 0; i < size && !quote; ++i)
        quote = text[i] == ',' || text[i] == '"' || text[i] == '\n' || text[i] == '\r';
    if (!quote) {
        out->append(text, size);
        return;
    }
    out->append('"');
    for (int i = 0; i < size; ++i) {
        if (text[i] == '"')
            out->append('"');
        out->append(text[i]);
    }
    out->append('"');
}

// The raw engine writing the CSV: the same statement, every value read as text, quoted where
// needed, written in blocks.
bool rawCsv(sqlite3* db, const QString& sql, const QByteArray& titles, const QString& path)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        QTextStream(stderr) << "raw: " << sqlite3_errmsg(db) << "\n";
        return false;
    }
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
        sqlite3_finalize(statement);
        return false;
    }
    QByteArray buffer = "\xEF\xBB\xBF" + titles + "\r\n";
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                buffer.append(',');
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            if (value)
                appendField(&buffer, value, sqlite3_column_bytes(statement, c));
        }
        buffer.append("\r\n");
        if (buffer.size() >= (1 << 16)) {
            std::fwrite(buffer.constData(), 1, size_t(buffer.size()), file);
            buffer.clear();
        }
    }
    std::fwrite(buffer.constData(), 1, size_t(buffer.size()), file);
    sqlite3_finalize(statement);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    int failure = 0;
    const auto started = bench::startOnFarmArgument(argc, argv, QStringLiteral("bench_daily"), &failure);
    if (!started)
        return failure;
    const QFileInfo farm(QString::fromLocal8Bit(argv[1]));
    Program& program = *started->program();
    program.showMainWindow();
    QApplication::processEvents();
    TMainForm* form = program.mainForm();
    WorkListModel* list = program.dm()->TP_VWork();
    DailyList* daily = form->dailyList();
    QTemporaryDir dir;
    bench::Raw raw(farm.absoluteFilePath());
    sqlite3* engine = nullptr;
    sqlite3_open_v2(farm.absoluteFilePath().toUtf8().constData(), &engine, SQLITE_OPEN_READONLY, nullptr);

    // The whole list, every visible column, in the list's order.
    const QList<listexport::Column> columns = daily->visibleColumns();
    QStringList fields;
    QStringList titles;
    for (const listexport::Column& column : columns) {
        fields.append(u'"' + column.field + u'"');
        titles.append(listexport::csvField(column.caption));
    }
    const QString ours = dir.filePath(QStringLiteral("ours.csv"));
    const QString theirs = dir.filePath(QStringLiteral("raw.csv"));
    QString error;
    bool failed = false;
    const double csvOurs =
        bench::medianMs([&] { failed = !listexport::writeCsv(*list, columns, ours, &error) || failed; }, 7);
    const double csvRaw = bench::medianMs(
        [&] {
            failed = !rawCsv(engine,
                             QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                                 QStringLiteral(" FROM P_vWork ORDER BY \"ProID\""),
                             titles.join(u',').toUtf8(), theirs) ||
                     failed;
        },
        7);
    bench::print(out, QStringLiteral("export.csv"), csvOurs, csvRaw);
    out << "export.csv bytes: " << QFileInfo(ours).size() << " (raw " << QFileInfo(theirs).size() << ")\n";
    if (failed)
        QTextStream(stderr) << "export failed: " << error << "\n";

    // The chart's counts: one grouped reading of the open enrolments due up to the last day.
    const duemarks::Days days = daily->days();
    const QString last = solar::addDays(days.today, duechart::kDays - 1).value_or(QString());
    QList<duechart::Bar> bars;
    const double chartOurs = bench::medianMs([&] {
        failed = !duechart::load(*list, days, TTools::instance()->textLiterals(), &bars, &error) || failed;
    });
    const double chartRaw = bench::medianMs([&] {
        raw.run(QStringLiteral("SELECT NextLvlDate, COUNT(*) FROM P_vWork WHERE ") +
                duemarks::dueUpTo(last, sqltext::TextLiterals::Plain) + QStringLiteral(" GROUP BY NextLvlDate"));
    });
    bench::print(out, QStringLiteral("chart.open"), chartOurs, chartRaw);
    int total = 0;
    for (const duechart::Bar& bar : bars)
        total += bar.count;
    out << "chart.open enrolments: " << total << " (overdue " << (bars.isEmpty() ? 0 : bars.first().count) << ")\n";

    // The side bar's counts, made after each reading of the list.
    const double countsOurs = bench::medianMs([&] { daily->countNow(); });
    const auto literals = sqltext::TextLiterals::Plain;
    const double countsRaw = bench::medianMs([&] {
        raw.run(QStringLiteral("SELECT ") + duemarks::countColumns(days, literals) +
                QStringLiteral(" FROM P_vWork WHERE ") + duemarks::countedRows(days, literals));
    });
    bench::print(out, QStringLiteral("worklist.counts"), countsOurs, countsRaw);
    out << "worklist.counts overdue/due/soon: " << daily->count(duemarks::Mark::Overdue) << "/"
        << daily->count(duemarks::Mark::Due) << "/" << daily->count(duemarks::Mark::Soon) << "\n";

    // Sorting by the due date from its title, latest first, until the grid has its first screen.
    const QString sortedPage = QStringLiteral("SELECT ") + bench::columnList(list) +
                               QStringLiteral(" FROM P_vWork ORDER BY \"NextLvlDate\" DESC, \"ProID\" DESC LIMIT %1")
                                   .arg(WorkListModel::kPageSize);
    const double sortOurs = bench::medianMs([&] {
        list->setSort(QStringLiteral("NextLvlDate"), Qt::DescendingOrder);
        list->totalCount();
        bench::readScreen(form->CRDBGrid1());
    });
    const double sortRaw = bench::medianMs([&] {
        raw.run(sortedPage);
        raw.run(QStringLiteral("SELECT COUNT(*) FROM P_vWork"));
    });
    bench::print(out, QStringLiteral("worklist.sort"), sortOurs, sortRaw);
    list->setSort(QString(), Qt::AscendingOrder);

    // A 2,000-row list (the first 2,000 enrolments, every column) as PDF, against its CSV.
    if (!list->applyFilter(QStringLiteral("ProID <= 2000")) || list->totalCount() != 2000) {
        QTextStream(stderr) << "print.pdf2000: the list does not hold 2,000 rows\n";
        failed = true;
    }
    const QString pdfPath = dir.filePath(QStringLiteral("list.pdf"));
    const QString csvPath = dir.filePath(QStringLiteral("list.csv"));
    int pages = 0;
    const double pdfOurs = bench::medianMs(
        [&] {
            printsheet::Sheet sheet;
            failed = !listexport::sheet(*list, columns, daily->heading(), days, &sheet, &error) || failed;
            printsheet::Printout printout(std::move(sheet));
            failed = !printsheet::writePdf(printout, pdfPath, {}, &error) || failed;
            pages = printout.pageCount();
        },
        5);
    const double csvOf2000 =
        bench::medianMs([&] { failed = !listexport::writeCsv(*list, columns, csvPath, &error) || failed; }, 7);
    out << "print.pdf2000: " << QString::number(pdfOurs, 'f', 1) << " ms\n";
    out << "print.pdf2000 ratio: " << QString::number(pdfOurs / csvOf2000, 'f', 2) << "\n";
    out << "print.pdf2000 pages: " << pages << ", bytes " << QFileInfo(pdfPath).size() << " (CSV "
        << QString::number(csvOf2000, 'f', 1) << " ms)\n";
    if (qEnvironmentVariableIsSet("VETRILO_BENCH_KEEP_PDF"))
        QFile::copy(pdfPath, qEnvironmentVariable("VETRILO_BENCH_KEEP_PDF"));
    list->setFiltered(false);

    sqlite3_close(engine);
    return failed || raw.sink() == -1 ? 1 : 0;
}

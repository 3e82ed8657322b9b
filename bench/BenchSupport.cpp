/*
 * Helpers for benchmarks that time the program against direct SQLite access to a farm file.
 * farmArgument and medianMs handle the command line and the timing. Raw runs a statement through
 * the sqlite3 C API, folding every column into m_sink and recording failures. columnList and
 * firstPage build the raw counterpart of the work list's first page. ProgramOnFarm writes the
 * settings for a program folder in m_folder and starts Program there; ProgramOnCopy copies the
 * farm, shows the work list and recomputes before a bench runs.
 */
#include "bench/BenchSupport.h"

#include "app/Program.h"
#include "worklist/MainUnit.h"
#include "data/ConnectionSettings.h"
#include "data/DataUnit.h"
#include "data/Enrolments.h"
#include "data/WorkListModel.h"
#include "ui/Dialogs.h"
#include "services/Paths.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>

namespace bench {

void useOffscreenPlatform()
{
    // Set only when unset, so a caller's own platform choice wins; offscreen lets widgets run
    // without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString farmArgument(int argc, char** argv, const QString& benchName)
{
    const QFileInfo farm(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    // An empty result means a usage error; startOnFarmArgument maps it to exit code 2.
    if (argc < 2 || !farm.isFile()) {
        QTextStream(stderr) << "usage: " << benchName << " FARMFILE\n";
        return QString();
    }
    return farm.absoluteFilePath();
}

double medianMs(const std::function<void()>& work, int runs)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times: 5 runs give index 2, and 4 runs give index 2, the upper
    // middle. runs must be at least 1 for at() to find an element.
    return times.at(times.size() / 2);
}

Raw::Raw(const QString& file, bool writable)
{
    sqlite3_open_v2(file.toUtf8().constData(), &m_db, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                    nullptr);
}

Raw::~Raw()
{
    sqlite3_close(m_db);
}

int Raw::run(const QString& sql, const QList<QVariant>& bound, QVariant* first)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // On any failure m_sink becomes -1 and m_failed is set, and the call returns -1.
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        QTextStream(stderr) << "raw: " << sqlite3_errmsg(m_db) << "\n";
        m_sink = -1;
        m_failed = true;
        return -1;
    }
    for (int i = 0; i < bound.size(); ++i) {
        // Strings are bound as text and every other value as an int64, so a double is truncated
        // and a null QVariant binds 0.
        if (bound.at(i).typeId() == QMetaType::QString) {
            const QByteArray value = bound.at(i).toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because value is destroyed at the end
            // of this iteration.
            sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, i + 1, bound.at(i).toLongLong());
        }
    }
    int rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ++rows;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                m_sink += sqlite3_column_int64(statement, c);
                break;
            case SQLITE_FLOAT:
                m_sink += qint64(sqlite3_column_double(statement, c));
                break;
            case SQLITE_TEXT:
                // Text adds its UTF-16 byte length to m_sink rather than its value.
                m_sink += sqlite3_column_bytes16(statement, c);
                break;
            default:
                break;
            }
        }
        // Overwritten on every row, so first ends with column 0 of the last row.
        if (first)
            *first = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    // Any code other than SQLITE_DONE after the loop means a step failed partway.
    if (rc != SQLITE_DONE) {
        QTextStream(stderr) << "raw: " << sqlite3_errmsg(m_db) << "\n";
        m_sink = -1;
        m_failed = true;
        return -1;
    }
    return rows;
}

QString columnList(const WorkListModel* list)
{
    QStringList names;
    // Field names are double-quoted so they are read as SQL identifiers.
    for (int i = 0; i < list->record().count(); ++i)
        names.append(u'"' + list->record().fieldName(i) + u'"');
    return names.join(QStringLiteral(", "));
}

QString firstPage(const WorkListModel* list)
{
    // Uses the model's own columns, in ProID order, limited to kPageSize rows.
    return QStringLiteral("SELECT ") + columnList(list) +
           QStringLiteral(" FROM P_vWork ORDER BY \"ProID\" LIMIT %1").arg(WorkListModel::kPageSize);
}

int readScreen(QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    // Kept at least 1 so the division below cannot be by zero.
    const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
    // rowAt returns -1 for an empty view, which is raised to row 0.
    const int top = std::max(0, grid->rowAt(0));
    // One more row covers a partly visible row at the bottom.
    const int visible = grid->viewport()->height() / rowHeight + 1;
    int cells = 0;
    for (int row = top; row < std::min(model->rowCount(), top + visible); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            cells += model->index(row, column).data().isValid() ? 1 : 0;
    return cells;
}

void print(QTextStream& out, const QString& name, double ours, double raw)
{
    out << name << ": " << QString::number(ours, 'f', 2) << " ms\n";
    out << name << " raw: " << QString::number(raw, 'f', 2) << " ms\n";
    // A ratio above 1 means the program took longer than the raw read.
    out << name << " ratio: " << QString::number(ours / raw, 'f', 2) << "\n";
    out.flush();
}

namespace {

// Shows the program's main window with its work list, reads the first screen and returns the grid.
QTableView* showWorkList(Program& program)
{
    program.showMainWindow();
    QApplication::processEvents();
    QTableView* grid = program.mainForm()->CRDBGrid1();
    readScreen(grid);
    return grid;
}

} // namespace

QStringList texts(const QSqlDatabase& db, const QString& sql)
{
    QStringList values;
    QSqlQuery query(db);
    if (!query.exec(sql))
        QTextStream(stderr) << sql << ": " << query.lastError().text() << "\n";
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

ProgramOnFarm::ProgramOnFarm(const QString& farmFile)
{
    // The settings file names a link to the farm beside it: its scrambling cannot hold every
    // folder's name (a byte may come out as a line end).
    const QString link = m_folder.filePath(QStringLiteral("farm.db"));
    // If the link cannot be made, m_program is never created and isOpen() is false.
    if (!QFile::link(QFileInfo(farmFile).absoluteFilePath(), link)) {
        QTextStream(stderr) << "no link to the farm in " << m_folder.path() << "\n";
        return;
    }
    ConnectionValues values;
    values.userName = QStringLiteral("sa");
    values.server = QStringLiteral("sqlite");
    values.database = QStringLiteral("farm.db");
    QString error;
    if (!connsettings::writeScrambledFile(m_folder.filePath(QStringLiteral("WTimes.DLL")), values, &error)) {
        QTextStream(stderr) << error << '\n';
        return;
    }
    QDir(m_folder.path()).mkdir(QStringLiteral("PRep"));
    // The folder is given with a trailing slash.
    paths::setProgramFolder(m_folder.path() + u'/');
    qputenv("VETRILO_TRACE_DIR", m_folder.filePath(QStringLiteral("trace")).toLocal8Bit());
    Dialogs::setScripted(true);
    // Program is created last, after its folder, the settings file and the trace directory are
    // set.
    m_program = std::make_unique<Program>();
}

ProgramOnFarm::~ProgramOnFarm() = default;

bool ProgramOnFarm::isOpen() const
{
    // False when the constructor returned early, as well as when the data unit did not open.
    return m_program && m_program->dm()->isOpen();
}

std::unique_ptr<ProgramOnFarm> startOnFarmArgument(int argc, char** argv, const QString& benchName, int* failure)
{
    const QString farm = farmArgument(argc, argv, benchName);
    *failure = 2;
    if (farm.isEmpty())
        return nullptr;
    auto run = std::make_unique<ProgramOnFarm>(QFileInfo(farm).absoluteFilePath());
    *failure = 1;
    if (!run->isOpen()) {
        QTextStream(stderr) << "the farm did not open\n";
        return nullptr;
    }
    *failure = 0;
    return run;
}

ProgramOnCopy::ProgramOnCopy(int argc, char** argv, const QString& benchName)
{
    const QString farm = farmArgument(argc, argv, benchName);
    if (farm.isEmpty()) {
        m_failure = 2;
        return;
    }
    const QString ours = m_dir.filePath(QStringLiteral("ours.db"));
    // The farm is copied twice: once to ours.db for the program and once to engineFile().
    if (!m_dir.isValid() || !QFile::copy(farm, ours) || !QFile::copy(farm, engineFile())) {
        QTextStream(stderr) << "the farm could not be copied\n";
        return;
    }
    m_run = std::make_unique<ProgramOnFarm>(ours);
    if (!m_run->isOpen()) {
        QTextStream(stderr) << "the farm did not open\n";
        return;
    }
    // The work list is shown and its first screen read before the recompute runs.
    m_grid = showWorkList(*m_run->program());
    if (!enrolments()->recompute().ok()) {
        QTextStream(stderr) << "the day-count procedure failed\n";
        return;
    }
    // Reached only when every step above has succeeded.
    m_failure = 0;
}

ProgramOnCopy::~ProgramOnCopy() = default;

// Like db() below, this needs m_run to have been created.
Enrolments* ProgramOnCopy::enrolments() const { return m_run->program()->dm()->TP_Work(); }

QSqlDatabase ProgramOnCopy::db() const { return m_run->program()->dm()->OstreloPasturaCon(); }

} // namespace bench

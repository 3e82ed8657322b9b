#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <functional>
#include <memory>

class Enrolments;
class Program;
class QTableView;
class WorkListModel;
struct sqlite3;

namespace bench {

// Benchmarks run without a display unless one is asked for.
void useOffscreenPlatform();
// The absolute path of the farm file named on the command line; empty, after printing how the
// benchmark is used, when there is none.
QString farmArgument(int argc, char** argv, const QString& benchName);

// The median of a number of runs of the work, in milliseconds.
double medianMs(const std::function<void()>& work, int runs = 15);

// The raw engine: statements prepared, bound, stepped to the end, every column read as the
// driver would read it. Read-only unless asked to write.
class Raw
{
public:
    explicit Raw(const QString& file, bool writable = false);
    ~Raw();
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // Returns the rows read; the first column of the last row in *first when asked.
    int run(const QString& sql, const QList<QVariant>& bound = {}, QVariant* first = nullptr);
    qint64 sink() const { return m_sink; }
    sqlite3* handle() const { return m_db; }
    // Whether a statement has failed (the engine's reason went to stderr).
    bool failed() const { return m_failed; }

private:
    sqlite3* m_db = nullptr;
    qint64 m_sink = 0;
    bool m_failed = false;
};

// The work list's columns, quoted and joined for a SELECT, and the engine's query for its first
// page without a filter.
QString columnList(const WorkListModel* list);
QString firstPage(const WorkListModel* list);

// The first screen of the grid: every cell of the rows the viewport shows.
int readScreen(QTableView* grid);

// The first column of every row of a query, as texts; a failure is told on stderr.
QStringList texts(const QSqlDatabase& db, const QString& sql);

// "<name>: ours ms", "<name> raw: ms" and "<name> ratio: ours / raw".
void print(QTextStream& out, const QString& name, double ours, double raw);

// A program folder naming the farm file where it lies, with no box waiting for an answer, and
// the program started on it (its windows created, the main window not yet shown).
class ProgramOnFarm
{
public:
    explicit ProgramOnFarm(const QString& farmFile);
    ~ProgramOnFarm();
    Program* program() const { return m_program.get(); }
    bool isOpen() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Program> m_program;
};

// The program started on the farm file named on the command line; null, after telling why on
// stderr, when there is none (*failure 2) or it did not open (*failure 1).
std::unique_ptr<ProgramOnFarm> startOnFarmArgument(int argc, char** argv, const QString& benchName, int* failure);

// For benchmarks that write: the program started on a copy of the farm file named on the command
// line, with its work list shown and the day's first day-count run made (as the first change of
// the day makes it), and a second copy for the raw engine; the farm stays as it was made.
class ProgramOnCopy
{
public:
    ProgramOnCopy(int argc, char** argv, const QString& benchName);
    ~ProgramOnCopy();
    // 0 once the program is running; else the exit code (2 without a farm file, 1 when the copy,
    // the start or the day-count run failed), the reason told on stderr.
    int failure() const { return m_failure; }
    Program& program() const { return *m_run->program(); }
    QTableView* grid() const { return m_grid; }
    Enrolments* enrolments() const;
    QSqlDatabase db() const;
    QString engineFile() const { return m_dir.filePath(QStringLiteral("engine.db")); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProgramOnFarm> m_run;
    QTableView* m_grid = nullptr;
    int m_failure = 1;
};

} // namespace bench

#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <functional>
#include <memory>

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

} // namespace bench

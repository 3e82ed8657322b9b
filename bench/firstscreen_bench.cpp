// The work list's first screen on a farm of a million enrolments: the list read anew until the
// grid has its first screen of rows, set beside the engine's first-page query alone on the same
// file in the same run. The row count follows the first screen; it is printed on its own.
//
//   bench_firstscreen FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "worklist/MainUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTableView>

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString farm = bench::farmArgument(argc, argv, QStringLiteral("bench_firstscreen"));
    if (farm.isEmpty())
        return 2;

    // The whole start, once: connection, data sets, windows, the main window's first screen.
    QElapsedTimer started;
    started.start();
    bench::ProgramOnFarm run(farm);
    if (!run.isOpen()) {
        QTextStream(stderr) << "the farm did not open\n";
        return 1;
    }
    Program& program = *run.program();
    program.showMainWindow();
    QTableView* grid = program.mainForm()->CRDBGrid1();
    bench::readScreen(grid);
    out << "worklist.start1m: " << QString::number(started.nsecsElapsed() / 1e6, 'f', 2)
        << " ms (program start to the first screen)\n";
    QApplication::processEvents();

    WorkListModel* list = program.dm()->TP_VWork();
    const QString firstPage = bench::firstPage(list);

    bench::Raw raw(farm);
    const double ours = bench::medianMs([&] {
        list->refresh();
        bench::readScreen(grid);
    });
    const double engine = bench::medianMs([&] { raw.run(firstPage); });
    bench::print(out, QStringLiteral("worklist.open1m"), ours, engine);

    const double counted = bench::medianMs(
        [&] {
            list->refresh();
            list->totalCount();
        },
        3);
    out << "worklist.count1m: " << QString::number(counted, 'f', 2) << " ms (first page and the count)\n";
    out << "worklist.open1m rows: " << list->totalCount() << "\n";
    return raw.sink() == -1 ? 1 : 0;
}

// The suggested entry list on a large farm (20,000 cows): the demo installation's suggestion
// query run from the window's side bar until its grid has its first screen, set beside the
// engine stepping the same query through as many rows as the grid fetched, on the same file in
// the same run.
//
//   suggest.open   the suggestion file read, the shared query opened anew, the first screen read
//
//   bench_suggest FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "group/SugestionUnit.h"
#include "group/SuggestionColumns.h"
#include "services/Paths.h"
#include "ui/SideBar.h"
#include "services/TextFile.h"

#include <QApplication>
#include <QFile>
#include <QSqlQueryModel>
#include <QTableView>

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString farm = bench::farmArgument(argc, argv, QStringLiteral("bench_suggest"));
    if (farm.isEmpty())
        return 2;
    bench::ProgramOnFarm run(farm);
    if (!run.isOpen()) {
        QTextStream(stderr) << "the farm did not open\n";
        return 1;
    }

    // The demo's suggestion file, as the demo stages it (code page 1256).
    QFile demo(QStringLiteral(VETRILO_SQL_DIR "/demo/PRep/Sug.CPro"));
    if (!demo.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << demo.fileName() << ": " << demo.errorString() << "\n";
        return 1;
    }
    const QString sql = QString::fromUtf8(demo.readAll());
    QString error;
    if (!textfile::writeBytes(paths::programFolder() + QStringLiteral("PRep/Sug.CPro"), textfile::encode(sql), &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }

    TSugestionForm* form = run.program()->sugestion();
    form->resize(1280, 800);
    form->show(); // the window's show step binds the grid
    QApplication::processEvents();
    QTableView* grid = form->CRDBGrid1();
    int failures = 0;
    const double ours = bench::medianMs([&] {
        form->dxWinXPBar1()->click(TSugestionForm::RunSuggestion);
        if (bench::readScreen(grid) == 0)
            ++failures;
    });
    const int fetched = form->gridColumns()->source()->rowCount();

    bench::Raw raw(farm);
    const QString firstFetch = QStringLiteral("SELECT * FROM (%1) LIMIT %2").arg(sql.trimmed()).arg(fetched);
    const double engine = bench::medianMs([&] { raw.run(firstFetch); });
    bench::print(out, QStringLiteral("suggest.open"), ours, engine);
    const double whole = bench::medianMs([&] { raw.run(sql); }, 5);
    out << "suggest.open rows: " << fetched << " fetched for the first screen; the engine steps the whole query in "
        << QString::number(whole, 'f', 2) << " ms\n";
    form->hide();
    return failures == 0 && !raw.failed() ? 0 : 1;
}

// The work list on a large farm (20,000 cows, 100,000 enrolments): opening it, filtering it by
// a protocol and a level, and finding a body number near the end of the list, each until the
// grid has its first screen of rows. Each figure is set beside the same queries run directly
// through the SQLite C API on the same file in the same run, fetching the same rows.
//
//   bench_worklist FARMFILE
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "data/DataUnit.h"
#include "data/WorkListModel.h"
#include "ui/ToolsUnit.h"
#include "worklist/MainUnit.h"
#include "worklist/WorkListColumns.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableView>
#include <QTextStream>


namespace {

using bench::medianMs;
using bench::print;
using bench::readScreen;
constexpr int kPage = WorkListModel::kPageSize;

QString where(const QString& filter, const QString& extra = QString())
{
    if (filter.isEmpty())
        return extra.isEmpty() ? QString() : QStringLiteral(" WHERE ") + extra;
    return QStringLiteral(" WHERE (") + filter + QStringLiteral("\n)") +
           (extra.isEmpty() ? QString() : QStringLiteral(" AND ") + extra);
}

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString farmFile = bench::farmArgument(argc, argv, QStringLiteral("bench_worklist"));
    if (farmFile.isEmpty())
        return 2;
    const QFileInfo farm(farmFile);
    bench::ProgramOnFarm started(farm.absoluteFilePath());
    if (!started.isOpen()) {
        QTextStream(stderr) << "the farm did not open\n";
        return 1;
    }
    Program& program = *started.program();
    TMainForm* form = program.mainForm();
    WorkListModel* list = program.dm()->TP_VWork();
    QElapsedTimer shown;
    shown.start();
    program.showMainWindow();
    QApplication::processEvents();
    readScreen(form->CRDBGrid1());
    out << "worklist.show: " << QString::number(shown.nsecsElapsed() / 1e6, 'f', 2)
        << " ms (first show, window included)\n";
    out << "worklist rows: " << list->rowCount() << "\n";
    form->dxCheckbox1()->setChecked(false); // the search alone, without the details view

    bench::Raw raw(farm.absoluteFilePath());
    const QString select = QStringLiteral("SELECT ") + bench::columnList(list) + QStringLiteral(" FROM P_vWork");
    const QString order = QStringLiteral(" ORDER BY \"ProID\"");
    // What the list reads for a filter: the first page, and the count when the page is full.
    auto rawList = [&](const QString& filter) {
        if (raw.run(select + where(filter) + order + QStringLiteral(" LIMIT %1").arg(kPage)) == kPage)
            raw.run(QStringLiteral("SELECT COUNT(*) FROM P_vWork") + where(filter));
    };

    // Opening: the list read anew, the protocol names of the show step, the first screen.
    const double openOurs = medianMs([&] {
        list->refresh();
        list->totalCount();
        TDm::instance()->openQAskCh(QStringLiteral("Select DisTinct ProName From [P_ProtocolDesign]"));
        for (int i = 0; i < TDm::instance()->QAskCh()->rowCount(); ++i)
            TDm::instance()->QAskCh()->record(i).value(0).toString();
        readScreen(form->CRDBGrid1());
    });
    const double openRaw = medianMs([&] {
        rawList(QString());
        raw.run(QStringLiteral("Select DisTinct ProName From [P_ProtocolDesign]"));
    });
    print(out, QStringLiteral("worklist.open"), openOurs, openRaw);

    // Filtering: the first protocol and level 2, as a click on each strip leaves them.
    const QString protocol = form->PrNamesTab()->tabText(1);
    const QString filter = QStringLiteral("ProName=") + TTools::instance()->quoted(protocol) +
                           QStringLiteral(" And PCurLevel=2");
    const double filterOurs = medianMs([&] {
        TMainForm::selectTab(form->PrNamesTab(), 1);
        TMainForm::selectTab(form->LevelTab(), 0);
        form->FilterIt();
        list->totalCount();
        TMainForm::selectTab(form->LevelTab(), 2);
        form->FilterIt();
        list->totalCount();
        readScreen(form->CRDBGrid1());
    });
    const double filterRaw = medianMs([&] {
        rawList(QStringLiteral("ProName=") + TTools::instance()->quoted(protocol));
        rawList(filter);
    });
    print(out, QStringLiteral("worklist.filter"), filterOurs, filterRaw);
    if (list->filterText() != filter)
        QTextStream(stderr) << "unexpected filter: " << list->filterText() << "\n";
    out << "worklist.filter rows: " << list->rowCount() << "\n";

    // Searching: the cow whose first enrolment is the last one to start, on the whole list.
    TMainForm::selectTab(form->PrNamesTab(), 0);
    TMainForm::selectTab(form->LevelTab(), 0);
    form->FilterIt();
    QString body;
    {
        QSqlQuery query(program.dm()->OstreloPasturaCon());
        query.exec(QStringLiteral("SELECT Body FROM P_vWork WHERE Body IS NOT NULL GROUP BY Body ORDER BY "
                                  "MIN(ProID) DESC LIMIT 1"));
        if (query.next())
            body = query.value(0).toString();
    }
    int foundRow = -1;
    const double searchOurs = medianMs([&] {
        list->refresh(); // a fresh list: the row's page is not in memory yet
        list->totalCount();
        form->Edit1()->setText(body);
        form->Edit1KeyPress(Qt::Key_Return);
        foundRow = form->currentRow();
        readScreen(form->CRDBGrid1());
    });
    const qint64 firstKey = list->keyAt(0).toLongLong();
    const double searchRaw = medianMs([&] {
        rawList(QString());
        QVariant key;
        raw.run(QStringLiteral("SELECT \"ProID\" FROM P_vWork") +
                    where(QString(), QStringLiteral("\"Body\" = ?")) + order + QStringLiteral(" LIMIT 1"),
                {body}, &key);
        // The position, counted on the shorter side of the key as the list counts it.
        QVariant lastKey;
        raw.run(QStringLiteral("SELECT \"ProID\" FROM P_vWork") + order + QStringLiteral(" DESC LIMIT 1"), {},
                &lastKey);
        const bool fromEnd = lastKey.toLongLong() - key.toLongLong() < key.toLongLong() - firstKey;
        raw.run(QStringLiteral("SELECT COUNT(*) FROM P_vWork") +
                    where(QString(),
                          fromEnd ? QStringLiteral("\"ProID\" >= ?") : QStringLiteral("\"ProID\" < ?")),
                {key});
        const int before = foundRow % kPage;
        if (before > 0)
            raw.run(select + where(QString(), QStringLiteral("\"ProID\" < ?")) + order +
                        QStringLiteral(" DESC LIMIT %1").arg(before),
                    {key});
        raw.run(select + where(QString(), QStringLiteral("\"ProID\" >= ?")) + order +
                    QStringLiteral(" LIMIT %1").arg(kPage - before),
                {key});
    });
    print(out, QStringLiteral("worklist.search"), searchOurs, searchRaw);
    out << "worklist.search row: " << foundRow << " of " << list->rowCount() << "\n";
    return raw.sink() == -1 ? 1 : 0;
}

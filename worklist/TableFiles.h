#pragma once

#include "worklist/ListExport.h"
#include "worklist/PrintedSheet.h"

#include <QList>
#include <QString>

#include <functional>

class QHBoxLayout;
class QWidget;
class TTools;

// A window's own table (a cow's history, the scorecard) printed or saved through the work list's
// writers: the save dialog proposes the name in the current folder, a saved file is told on the
// main window's status bar and a failed write with the system's reason.
namespace tablefiles {

bool savePdf(QWidget* parent, TTools& tools, const QString& name, const printsheet::Sheet& sheet);
bool saveCsv(QWidget* parent, TTools& tools, const QString& name, const listexport::Table& table);

// The row of buttons under such a table (its objectName, its caption, what it does), none of them
// taking Enter, ended by a stretch.
struct Action
{
    QString name;
    QString caption;
    std::function<void()> run;
};
QHBoxLayout* buttonRow(QWidget* owner, const QList<Action>& actions);

} // namespace tablefiles

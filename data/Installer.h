#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Engine;

// What the installation knows without a window: the tool's line in the suite's "Executer.List"
// and the tool's objects a farm lacks. The steps that show their work (data/FirstRun.h) run on
// top of these.
namespace installer {

// The line the tool adds to the suite's program list.
QString executerListLine();

// Inserts the tool's line so that it becomes line 5 (a shorter list gets it appended), then
// writes the marker. False, with the file and the system's reason, when a write fails.
bool addToExecuterList(const QString& programFolder, QString* failedFile = nullptr, QString* error = nullptr);

// The tool's objects that the database lacks, by name: its two tables, its view and the
// day-count procedure. A setup script that failed half-way leaves some of them out.
QStringList missingObjects(const QSqlDatabase& db, Engine& engine);

} // namespace installer

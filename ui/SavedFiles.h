#pragma once

#include <QString>

#include <functional>

// Where a saved file went: every save of the program ends here, and the main window says it on
// its status bar, with a way to open the folder. A file handed on to the program the system opens
// it with is told when there is no such program.
namespace savedfiles {

// The one place that shows the line (the main window); none in windows tested alone.
void setNotice(std::function<void(const QString& path)> notice);
// A file was written whole at this path.
void saved(const QString& path);
// The last file said to be saved in this run (empty before the first).
QString lastSaved();

// The shell's "open" on a saved file or folder; a box says so when no program opened it.
bool handOff(const QString& path);
// What that box says.
QString noViewerText(const QString& path);

} // namespace savedfiles

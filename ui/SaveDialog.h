#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The program's save dialog: Qt's own (never the platform's, whose file list runs in this process
// too), whose list learns a file's type and icon from its name alone and never opens a file. On
// Linux the closing of any handle of the farm's database or its log drops the locks that SQLite
// holds on them, and the program folder that the dialog lists holds them. Its list shows the
// solar date of each file's change, and it opens wide enough for its labels.
namespace savedialog {

// The dialog for the proposed path (a folder and a file name), its folder listed only once the
// list reads names alone.
void prepare(QFileDialog& dialog, const QString& proposed);

} // namespace savedialog

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The operating-system services the tool uses, behind one small interface. The Windows build
// has its own file; elsewhere the portable fallback stands in.
namespace platform {

// Loads and activates the keyboard layout with a Windows identifier ("00000409" US English,
// "00000429" Persian). Where there is no such switch the request is only recorded.
void activateKeyboardLayout(const QString& layoutId);
QString lastKeyboardLayout();

// The shell's "open" action on a document, folder or program, no arguments. False when nothing
// was started: no program opens that kind of file, or the file is gone. This and beep are the
// desktop's part of the layer (library platformdesktop); a program without a display lacks them.
bool openDocument(const QString& path);
// Starts a program with an argument text (quoted parts as a command line would have them).
void startProgram(const QString& program, const QString& arguments);
// Every path given to openDocument/startProgram in this run, for diagnostics and tests.
QStringList openedPaths();
void clearOpenedPaths();

void beep();

// "C:\Q8M" on Windows; a folder under the user's data location elsewhere.
QString defaultTraceFolder();

// How this process holds a file it has open, as the system tells it. On Linux the closing of
// any handle of a file drops every lock the process holds on it, and a file deleted or replaced
// under an open handle takes writes nobody will read again.
struct FileHold
{
    bool open = false;   // the process has a handle of the file
    bool current = true; // every such handle is still the file now at that path
    bool locked = true;  // the process holds a lock on it
};
// The hold of each file (real paths, links resolved, in the system's encoding), in order. Where
// the system does not tell, a file counts as current and locked.
QList<FileHold> fileHolds(const QList<QByteArray>& paths);

} // namespace platform

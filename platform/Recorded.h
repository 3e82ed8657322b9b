#pragma once

#include <QString>

// What every build of the platform layer records of the requests it is given, shared by the
// Windows and the portable files (lastKeyboardLayout, openedPaths and clearOpenedPaths live here).
namespace platform::recorded {

void keyboardLayout(const QString& layoutId);
void opened(const QString& path);
// Tests set VETRILO_SHELL_DRY_RUN so that documents are recorded, not handed to a viewer; its
// value "noviewer" stands for a system with no program for the file.
bool shellDryRun();
bool shellHasViewer();

} // namespace platform::recorded

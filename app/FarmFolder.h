#pragma once

#include "data/ConnectionSettings.h"

#include <QString>
#include <QStringList>

// Which farm folder the desktop program works on. A program folder (the program beside its
// settings file) is its own farm folder, as it always was. The program installed as a package
// (<prefix>/bin/vetrilo beside <prefix>/share/vetrilo) has no settings file beside it: it takes
// "--folder DIR", else the folder named in the user's settings, else it asks for the
// connection once, makes a farm folder of it and remembers that folder.
namespace farmfolder {

// The folder named by "--folder DIR" or "--folder=DIR"; empty when the option is absent.
// *given tells an option without a folder from no option at all.
QString folderArgument(const QStringList& arguments, bool* given = nullptr);

// Whether the folder holds a connection settings file ("WTimes.DLL" or the multi-customer
// marker "Multiusers.Dat").
bool hasSettings(const QString& folder);

// The package's shared files for a program in <prefix>/bin: <prefix>/share/vetrilo, or empty
// when the program does not sit in such a layout (a program folder, a build folder).
QString shareFolder(const QString& executableFolder);

// The user's settings file ($XDG_CONFIG_HOME/vetrilo/vetrilo.conf) and the farm folder made for
// the user when none is named ($XDG_DATA_HOME/vetrilo/farm).
QString userSettingsFile();
QString defaultFarmFolder();

// The folder the user's settings name (key "folder"); empty when none.
QString rememberedFolder();
// Names the folder in the user's settings; false with the system's reason when it cannot be
// written.
bool remember(const QString& folder, QString* error);

enum class Step { Use, AsToday, Ask, Refuse };
struct Decision
{
    Step step = Step::AsToday;
    QString folder; // Use: the folder; Ask: where the asked settings go; Refuse: the folder named
    QString why;    // Refuse: what is wrong
};
// The rule above, without asking anybody.
Decision decide(const QStringList& arguments, const QString& executableFolder);

// Makes a farm folder of asked connection values: the scrambled "WTimes.DLL", the setup script
// of the values' engine (so that the first start installs the tool where it is missing) and the
// sample filters of the share folder, each written in code page 1256. A file the folder has
// already is kept. False with the system's reason, and the settings file not left behind, when
// a write fails.
bool makeFarmFolder(const QString& folder, const ConnectionValues& values, const QString& shareFolder,
                    QString* error);

} // namespace farmfolder

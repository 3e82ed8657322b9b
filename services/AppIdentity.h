#pragma once

#include <QString>

// What the program calls itself and the language of Qt's own words.
namespace appidentity {

// The tool's Persian name: the title of every window whose caption is not its own.
QString toolName();

// Names the application, so that windows without a caption of their own show the tool's name,
// and installs Qt's Persian translation, so that the standard dialogs and buttons speak Persian.
// Call once, after the application object exists. False when no Persian translation was found
// (the standard words then stay English).
bool apply();

} // namespace appidentity

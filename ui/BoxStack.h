#pragma once

#include <QString>

class QDialog;
class QWidget;

// The boxes the user must answer stand above every other window of the program: above the
// operation board, which stays on top, and above the wait box, which gives way while a box shows.
namespace boxstack {

// The window hides while any box is shown and comes back when the last one closes.
void yieldToBoxes(QWidget* window);

// Runs the box modally: it is owned by the program's topmost window (the board when it shows,
// else the active dialog or window), kept on top, raised and given the keys. Returns exec()'s
// result.
int exec(QDialog& box);

// The text as a box shows it: a carriage return, alone or before a line feed, breaks the line.
QString shownText(const QString& text);

} // namespace boxstack

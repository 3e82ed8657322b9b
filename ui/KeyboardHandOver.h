#pragma once

class QWidget;

// The keyboard follows the windows of the program, with or without a window manager. A window
// manager gives the keyboard to a window that opens and, when it closes, to the one under it;
// a bare X server does neither, and the keyboard falls to the screen's root window, where every
// key is lost until a mouse click. Here every window of the program takes the keyboard when it
// shows, and gives it back when it hides to the window that had it before (to its focused
// control), else to the window of the program that had it last.
//
// Menus, tooltips, drop-down lists and windows shown without activation are left alone.
namespace keyboard {

// Watches every window of the application from now on; once is enough.
void followWindows();

// The window that gets the keyboard back when the given one hides; null when none is showing.
QWidget* handBackTo(const QWidget* window);

} // namespace keyboard

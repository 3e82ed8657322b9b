#pragma once

#include <functional>

// Ending the program. A request ends every event loop that is running once the current handler
// has returned, keeps any loop started later (a modal box) from waiting, and is remembered, so
// that a request made before the main loop starts is not lost: the program entry runs the loop
// through exec(), which then returns at once. A halt stops on the spot.
namespace appcontrol {

void requestEnd();
bool endRequested();
// Runs the application's event loop unless an end was requested before; returns its exit code.
int exec();
// Forgets an earlier request and lets event loops run again (a fresh start in tests).
void reset();
// Whether a request also ends the event loops (tests keep their loops and only read the flag).
void setQuitOnRequest(bool on);

// Stops the program on the spot, without a message. Tests install a handler instead (it must
// not return normally, e.g. it throws).
[[noreturn]] void haltNow();
void setHaltHandler(std::function<void()> handler);

} // namespace appcontrol

#include "services/AppControl.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>

namespace appcontrol {

namespace {
bool g_requested = false;
bool g_loopsEnded = false;
bool g_quit = true;
std::function<void()>& haltHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void requestEnd()
{
    if (g_requested)
        return;
    g_requested = true;
    if (!g_quit || !QCoreApplication::instance())
        return;
    // Not queued: a queued exit is lost when pending events are served before any loop runs (the
    // board does so after each row). exit() only marks the running loops, which return after the
    // current event, and makes every loop started from now on return at once.
    QCoreApplication::exit(0);
    g_loopsEnded = true;
}

bool endRequested() { return g_requested; }

int exec()
{
    if (g_requested)
        return 0;
    return QCoreApplication::exec();
}

void reset()
{
    g_requested = false;
    if (!g_loopsEnded)
        return;
    g_loopsEnded = false;
    // Qt keeps new loops from running after exit() until its main loop has run once more.
    if (QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

void setQuitOnRequest(bool on) { g_quit = on; }

void haltNow()
{
    if (haltHandler())
        haltHandler()();
    std::exit(1);
}

void setHaltHandler(std::function<void()> handler) { haltHandler() = std::move(handler); }

} // namespace appcontrol

/*
 * Shared setup for GUI tests: scripted dialog answers, no quitting on request, a dry-run shell and
 * a trace folder. It also provides a per-case reset and the closing of modals a failed case left
 * behind. FileSizeLimit lowers the process's soft file-size limit for its lifetime. DialogScript
 * counts a dialog's showings with an event filter and runs one queued step per showing from a 5 ms
 * timer.
 */
#include "tests/TestSupport.h"

#include "platform/Platform.h"
#include "services/AppControl.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

void initGuiTest()
{
    Dialogs::setScripted(true);
    appcontrol::setQuitOnRequest(false);
    qputenv("VETRILO_SHELL_DRY_RUN", "1");
    QDir().mkpath(qEnvironmentVariable("VETRILO_TRACE_DIR"));
}

void resetSession()
{

    Dialogs::clearQueue();
    Dialogs::clearShown();
    appcontrol::reset();
    platform::clearOpenedPaths();
}

bool closeLeftoverModals()
{
    bool any = false;
    while (QWidget* w = QApplication::activeModalWidget()) {
        any = true;
        w->close();
        // Events are processed so that the close takes effect; a modal that stays active after
        // close() ends the loop instead of spinning forever.
        QApplication::processEvents();
        if (QApplication::activeModalWidget() == w)
            break;
    }
    return any;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_previous = qint64(limit.rlim_cur);
    // Only the soft limit changes; a size above the hard limit makes setrlimit fail and leaves
    // m_set false.
    limit.rlim_cur = rlim_t(bytes);
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    // The old limit is restored only when the constructor managed to set the new one.
    if (!m_set || getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    limit.rlim_cur = rlim_t(m_previous);
    setrlimit(RLIMIT_FSIZE, &limit);
}

DialogScript::DialogScript(QDialog* dialog)
    : m_dialog(dialog)
{
    dialog->installEventFilter(this);
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &DialogScript::drive);
    m_timer.start();
}

DialogScript::~DialogScript()
{
    if (m_dialog)
        m_dialog->removeEventFilter(this);
}

bool DialogScript::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialog && event->type() == QEvent::Show)
        ++m_shows;
    return QObject::eventFilter(watched, event);
}

void DialogScript::drive()
{
    // Each showing is handled once: m_handled catches up to m_shows, and only while this dialog is
    // the active modal.
    if (!m_dialog || m_handled >= m_shows || QApplication::activeModalWidget() != m_dialog)
        return;
    m_handled = m_shows;
    if (m_steps.isEmpty()) {
        // A showing with no step left is counted and cancelled.
        ++m_unexpected;
        m_dialog->reject();
        return;
    }
    const std::function<void()> step = m_steps.takeFirst();
    step();
    // A step that failed half-way leaves the dialog open: it is cancelled, so the case ends.
    if (QTest::currentTestFailed() && m_dialog && m_dialog->isVisible())
        m_dialog->reject();
}

} // namespace testsupport

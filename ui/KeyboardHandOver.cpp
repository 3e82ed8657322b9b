#include "ui/KeyboardHandOver.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace keyboard {

namespace {

struct Opener
{
    QPointer<QWidget> window;
    QPointer<QWidget> focus; // its control that had the keys
};

// Ordinary windows and dialogs; not menus, tooltips, drop-down lists or splash screens.
bool takesKeys(const QWidget* w)
{
    if (!w || !w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating) ||
        (w->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

bool showing(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

class Follower final : public QObject
{
public:
    QHash<const QWidget*, Opener> openers;
    QList<QPointer<QWidget>> activated; // the windows in the order they last had the keys

    QWidget* handBackTo(const QWidget* window) const
    {
        QWidget* target = nullptr;
        const Opener opener = openers.value(window);
        if (opener.window != window && showing(opener.window))
            target = opener.window;
        for (qsizetype i = activated.size() - 1; !target && i >= 0; --i)
            if (activated.at(i) != window && showing(activated.at(i)) && takesKeys(activated.at(i)))
                target = activated.at(i);
        // A modal window still showing keeps the keys from the windows it blocks.
        QWidget* modal = QApplication::activeModalWidget();
        if (showing(modal) && modal != window && modal != target && !(target && modal->isAncestorOf(target)))
            target = modal;
        return target;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowActivate:
            break;
        default:
            return false;
        }
        auto* w = qobject_cast<QWidget*>(watched);
        // A spontaneous show or hide is the window system's (a window minimised or restored).
        if (!takesKeys(w) || (event->type() != QEvent::WindowActivate && event->spontaneous()))
            return false;
        if (event->type() == QEvent::WindowActivate) {
            activated.removeAll(w);
            activated.removeAll(nullptr);
            activated.append(w);
        } else if (event->type() == QEvent::Show) {
            opened(w);
        } else {
            closed(w);
        }
        return false;
    }

private:
    void opened(QWidget* w)
    {
        QWidget* active = QApplication::activeWindow();
        if (active && active != w)
            openers.insert(w, {active, active->focusWidget()});
        else if (!openers.contains(w))
            openers.insert(w, {});
        // Once mapped: the platform defers an activation asked for before.
        QTimer::singleShot(0, w, [w] {
            if (showing(w) && !w->isActiveWindow())
                w->activateWindow();
        });
    }

    void closed(QWidget* w)
    {
        QWidget* target = handBackTo(w);
        const Opener opener = openers.take(w);
        QWidget* active = QApplication::activeWindow();
        // Only when the keys were the closing window's (or are nobody's): a window opened
        // meanwhile keeps them.
        if (!target || (active && active != w && showing(active)))
            return;
        target->activateWindow();
        if (target == opener.window && opener.focus && target->isAncestorOf(opener.focus) &&
            opener.focus->isVisible() && opener.focus->isEnabled())
            opener.focus->setFocus(Qt::ActiveWindowFocusReason);
    }
};

Follower* g_follower = nullptr;

} // namespace

void followWindows()
{
    if (g_follower)
        return;
    g_follower = new Follower;
    g_follower->setParent(qApp);
    qApp->installEventFilter(g_follower);
}

QWidget* handBackTo(const QWidget* window)
{
    return g_follower ? g_follower->handBackTo(window) : nullptr;
}

} // namespace keyboard

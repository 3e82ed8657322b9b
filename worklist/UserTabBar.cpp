#include "worklist/UserTabBar.h"

#include <QMouseEvent>
#include <QWheelEvent>

UserTabBar::UserTabBar(QWidget* parent) : QTabBar(parent) {}

template <typename Handler> void UserTabBar::asUser(Handler handler)
{
    // The signal goes out after the strip has finished its own handling, once per input event,
    // so a handler that rebuilds the strip is not called again by its own changes.
    const int before = currentIndex();
    handler();
    if (currentIndex() != before && currentIndex() >= 0)
        emit userSelected(currentIndex());
}

void UserTabBar::mousePressEvent(QMouseEvent* event)
{
    const int tab = tabAt(event->position().toPoint());
    m_pressedCurrent = event->button() == Qt::LeftButton && tab >= 0 && tab == currentIndex() ? tab : -1;
    asUser([&] { QTabBar::mousePressEvent(event); });
}

void UserTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    asUser([&] { QTabBar::mouseReleaseEvent(event); });
    const int tab = tabAt(event->position().toPoint());
    const bool again = m_pressedCurrent >= 0 && tab == m_pressedCurrent && currentIndex() == tab &&
                       event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier);
    m_pressedCurrent = -1;
    emit mouseReleased(event->button(), event->modifiers(), tab);
    if (again)
        emit currentClicked(tab);
}

void UserTabBar::keyPressEvent(QKeyEvent* event)
{
    asUser([&] { QTabBar::keyPressEvent(event); });
}

#if QT_CONFIG(wheelevent)
void UserTabBar::wheelEvent(QWheelEvent* event)
{
    // A wheel turned while reading the list must not change the filter: the strips change only by
    // a click or a key.
    event->ignore();
}
#endif

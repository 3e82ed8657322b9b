#pragma once

#include <QTabBar>

// A tab strip that tells the user's choices apart from changes made in code: userSelected is
// emitted only when a click or a key changes the current tab, so a handler connected to it never
// runs when the program selects, adds or removes tabs. The wheel does not change the tab.
class UserTabBar final : public QTabBar
{
    Q_OBJECT

public:
    explicit UserTabBar(QWidget* parent = nullptr);

signals:
    void userSelected(int index);
    // A mouse button was released over the strip, over the given tab (-1 between tabs).
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int tab);
    // A plain click on the tab that was already current (which changes nothing, so no
    // userSelected follows).
    void currentClicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override;
#endif

private:
    template <typename Handler> void asUser(Handler handler);

    int m_pressedCurrent = -1; // the current tab a left button went down on, or -1
};

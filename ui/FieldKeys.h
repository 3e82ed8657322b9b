#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

// The key rules of a dialog's typed fields: Enter runs the field's own action (a look-up,
// or moving on to the next control), Esc acts as the cancel button, and a double click runs the
// field's picker, as F4 and Alt+Down do. Only the fields named here are watched; a box's edit
// line is watched with it.
class FieldKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FieldKeys)

public:
    // The dialog whose fields are watched; cancel runs on Esc.
    FieldKeys(QWidget* dialog, std::function<void()> cancel);

    // Enter runs the action.
    void onEnter(QWidget* field, std::function<void()> action);
    // Enter moves the focus on to the next control.
    void moveOnEnter(QWidget* field);
    // A double click, F4 or Alt+Down runs the action (the field's picker).
    void onDoubleClick(QWidget* field, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* field);
    // The field a watched object belongs to (a box for its edit line).
    QWidget* fieldOf(QObject* watched) const;

    QWidget* m_keyTarget = nullptr; // the widget that took the Enter being handled
    std::function<void()> m_cancel;
    QHash<QWidget*, std::function<void()>> m_enter;
    QHash<QWidget*, std::function<void()>> m_doubleClick;
    QHash<QObject*, QWidget*> m_fields; // watched object -> its field
};

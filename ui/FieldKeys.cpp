/*
 * Filters the key and mouse events of the fields a dialog registers. m_fields maps each watched
 * object to its field, and for a combo box this includes its edit line. The Enter and double-click
 * actions are therefore keyed by the field, whichever of the two has the focus. The filter object
 * is a child of the dialog, so it is destroyed with the dialog.
 */
#include "ui/FieldKeys.h"

#include "ui/ToolsUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

FieldKeys::FieldKeys(QWidget* dialog, std::function<void()> cancel)
    : QObject(dialog)
    , m_cancel(std::move(cancel))
{
}

void FieldKeys::watch(QWidget* field)
{
    // A second registration of the same field installs no second filter. The caller's action is
    // still stored or replaced.
    if (m_fields.contains(field))
        return;
    m_fields.insert(field, field);
    field->installEventFilter(this);
    // The box's keys reach it or its edit line, as the focus lies.
    if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit()) {
        m_fields.insert(box->lineEdit(), field);
        box->lineEdit()->installEventFilter(this);
    }
}

QWidget* FieldKeys::fieldOf(QObject* watched) const { return m_fields.value(watched); }

void FieldKeys::onEnter(QWidget* field, std::function<void()> action)
{
    watch(field);
    m_enter.insert(field, std::move(action));
}

void FieldKeys::moveOnEnter(QWidget* field)
{
    onEnter(field, [this] {
        // As Tab does there: the next control of the dialog's tab order.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // m_keyTarget is set just before this action runs. The Tab therefore goes to the widget
        // that took the Enter, which is the edit line when a combo box's edit line had the focus.
        QCoreApplication::sendEvent(m_keyTarget, &tab);
    });
}

void FieldKeys::onDoubleClick(QWidget* field, std::function<void()> action)
{
    watch(field);
    m_doubleClick.insert(field, std::move(action));
}

bool FieldKeys::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* field = fieldOf(watched);
    // Objects that were never registered pass through untouched.
    if (!field)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Esc is consumed even when no cancel was given.
        if (key == Qt::Key_Escape) {
            if (m_cancel)
                m_cancel();
            return true;
        }
        // The picker opens from the keyboard as well.
        if (TTools::IsPickKey(static_cast<QKeyEvent*>(event)) && m_doubleClick.contains(field)) {
            m_doubleClick.value(field)();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_enter.contains(field)) {
            m_keyTarget = static_cast<QWidget*>(watched);
            m_enter.value(field)();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && m_doubleClick.contains(field)) {
        m_doubleClick.value(field)();
        return true;
    }
    return false;
}

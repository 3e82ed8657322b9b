#include "ui/BoxStack.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace boxstack {

namespace {

QList<QPointer<QWidget>>& yielding()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

int g_open = 0; // boxes showing now, nested ones included
QList<QPointer<QWidget>> g_hidden;

bool yields(const QWidget* window)
{
    for (const QPointer<QWidget>& w : yielding())
        if (w == window)
            return true;
    return false;
}

// The window a new box belongs to: a shown window of the program that stays on top, else the
// dialog being answered, else the active window.
QWidget* ownerFor(const QDialog& box)
{
    auto candidate = [&box](QWidget* w) { return w && w != &box && w->isVisible() && !yields(w); };
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (candidate(w) && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return w;
    if (QWidget* modal = QApplication::activeModalWidget(); candidate(modal))
        return modal;
    QWidget* active = QApplication::activeWindow();
    return candidate(active) ? active : nullptr;
}

// Hides a yielding window for as long as boxes show.
void stepAside(QWidget* window)
{
    if (window && window->isVisible()) {
        window->hide();
        g_hidden.append(window);
    }
}

} // namespace

void yieldToBoxes(QWidget* window)
{
    if (!yields(window))
        yielding().append(window);
    if (g_open > 0)
        stepAside(window);
}

int exec(QDialog& box)
{
    if (g_open++ == 0)
        for (const QPointer<QWidget>& w : yielding())
            stepAside(w);
    // Owned for this showing only: a dialog the program keeps goes back to its own parent after.
    QWidget* const ownParent = box.parentWidget();
    const Qt::WindowFlags flags = box.windowFlags() | Qt::WindowStaysOnTopHint;
    QWidget* owner = ownerFor(box);
    if (owner && owner != ownParent)
        box.setParent(owner, flags);
    else if (flags != box.windowFlags())
        box.setWindowFlags(flags);
    // Once shown: raised over any window that was raised meanwhile, and given the keys.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    const int result = box.exec();
    if (box.parentWidget() != ownParent)
        box.setParent(ownParent, box.windowFlags());
    if (--g_open == 0) {
        for (const QPointer<QWidget>& w : std::as_const(g_hidden))
            if (w)
                w->show();
        g_hidden.clear();
    }
    return result;
}

QString shownText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

} // namespace boxstack

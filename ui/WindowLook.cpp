/*
 * Shared look helpers for the windows that keep no state: a font chosen from the installed
 * families, a widget background filled with one colour, and a dialog laid out as fields above a
 * centred row of OK and cancel. Each call stands alone.
 */
#include "ui/WindowLook.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace ui {

QFont windowFont(QFont font)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& family :
         {QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")}) {
        if (installed.contains(family)) {
            font.setFamily(family);
            return font;
        }
    }
    // This is reached only when none of the three named families is installed. The first family
    // the font database lists for the Arabic script is taken, and the font's size and style stay
    // as given.
    const QStringList arabic = QFontDatabase::families(QFontDatabase::Arabic);
    if (!arabic.isEmpty())
        font.setFamily(arabic.first());
    return font;
}

void fillBackground(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void layOutDialog(QWidget* dialog, QLayout* fields, QPushButton* ok, QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace ui

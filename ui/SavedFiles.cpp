/*
 * Keeps the last saved path and an optional notice callback in function statics. saved() stores
 * the path before it calls the notice, so the notice already reads the new lastSaved(). handOff
 * tries the platform's opener and, when that fails, shows or only records an information box
 * naming the file.
 */
#include "ui/SavedFiles.h"

#include "platform/Platform.h"
#include "ui/BoxStack.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

namespace savedfiles {

namespace {
std::function<void(const QString&)>& notice()
{
    static std::function<void(const QString&)> shown;
    return shown;
}
QString& last()
{
    static QString path;
    return path;
}
} // namespace

void setNotice(std::function<void(const QString& path)> shown)
{
    notice() = std::move(shown);
}

void saved(const QString& path)
{
    last() = path;
    // With no notice set, the path is only stored.
    if (notice())
        notice()(path);
}

QString lastSaved()
{
    return last();
}

QString noViewerText(const QString& path)
{
    // The carriage return puts the path on its own line. boxstack::shownText turns it into a line
    // feed for the real box, while the scripted record keeps the return.
    return QStringLiteral("برنامه اي براي باز كردن اين فايل روي اين كامپيوتر پيدا نشد . فايل ذخيره شده است :") +
           u'\r' + QDir::toNativeSeparators(path);
}

bool handOff(const QString& path)
{
    if (platform::openDocument(path))
        return true;
    const QString caption = QStringLiteral("پيام");
    const QString text = noViewerText(path);
    Dialogs::message(Dialogs::Kind::Information, caption, text, [&] {
        QMessageBox box(QMessageBox::Information, caption, boxstack::shownText(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setLayoutDirection(Qt::RightToLeft);
        boxstack::exec(box);
    });
    return false;
}

} // namespace savedfiles

#include "platform/Platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "platform/Recorded.h"

// The two services of the portable layer that need the desktop: the system's viewer for a
// document and the bell. A program without a display (the barn's server) never links them.
namespace platform {

bool openDocument(const QString& path)
{
    recorded::opened(path);
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable() && !path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return QProcess::startDetached(path, {}, info.absolutePath());
    if (recorded::shellDryRun())
        return recorded::shellHasViewer();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace platform

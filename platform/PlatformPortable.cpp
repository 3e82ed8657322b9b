#include "platform/Platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/Recorded.h"

namespace platform {

void activateKeyboardLayout(const QString& layoutId)
{
    recorded::keyboardLayout(layoutId);
}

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

void startProgram(const QString& program, const QString& arguments)
{
    recorded::opened(program);
    QProcess::startDetached(program, QProcess::splitCommand(arguments), QFileInfo(program).absolutePath());
}

void beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

QString defaultTraceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Q8M");
}

} // namespace platform

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Recorded.h"
#include "platform/Win32Calls.h"

namespace platform {

namespace {
std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
} // namespace

void activateKeyboardLayout(const QString& layoutId)
{
    recorded::keyboardLayout(layoutId);
    win32::activateKeyboardLayout(layoutId.toStdWString());
}

bool openDocument(const QString& path)
{
    recorded::opened(path);
    if (recorded::shellDryRun() && !QFileInfo(path).isExecutable())
        return recorded::shellHasViewer();
    return win32::shellOpen(nativePath(path), {}, {});
}

void startProgram(const QString& program, const QString& arguments)
{
    recorded::opened(program);
    win32::shellOpen(nativePath(program), arguments.toStdWString(),
                     nativePath(QFileInfo(program).absolutePath()));
}

void beep()
{
    win32::beep();
}

// The suite's fixed folder C:\Q8M, written with "/" like every other path inside the program.
QString defaultTraceFolder()
{
    return QStringLiteral("C:/Q8M");
}

// Windows locks files differently: no closing of another handle drops the engine's locks.
QList<FileHold> fileHolds(const QList<QByteArray>& paths)
{
    return QList<FileHold>(paths.size());
}

} // namespace platform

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

} // namespace platform

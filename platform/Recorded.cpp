/*
 * Keeps the platform layer's record of what it was asked to do, in function-local statics shared
 * by every build: the last keyboard layout requested and each opened path, in order, duplicates
 * kept.
 */
#include "platform/Recorded.h"

#include "platform/Platform.h"

namespace platform {

namespace {
QString& layout()
{
    static QString id;
    return id;
}
QStringList& openedList()
{
    static QStringList list;
    return list;
}
} // namespace

namespace recorded {

void keyboardLayout(const QString& layoutId)
{
    layout() = layoutId;
}

void opened(const QString& path)
{
    openedList().append(path);
}

bool shellDryRun()
{
    return qEnvironmentVariableIsSet("VETRILO_SHELL_DRY_RUN");
}

bool shellHasViewer()
{
    // Any value other than "noviewer" counts as having a viewer, and so does an unset variable,
    // though callers only ask during a dry run.
    return qEnvironmentVariable("VETRILO_SHELL_DRY_RUN") != QLatin1String("noviewer");
}

} // namespace recorded

QString lastKeyboardLayout()
{
    return layout();
}

QStringList openedPaths()
{
    return openedList();
}

void clearOpenedPaths()
{
    openedList().clear();
}

} // namespace platform

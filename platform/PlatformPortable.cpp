#include "platform/Platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/Recorded.h"

#ifdef Q_OS_LINUX
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

void activateKeyboardLayout(const QString& layoutId)
{
    recorded::keyboardLayout(layoutId);
}

void startProgram(const QString& program, const QString& arguments)
{
    recorded::opened(program);
    QProcess::startDetached(program, QProcess::splitCommand(arguments), QFileInfo(program).absolutePath());
}

QString defaultTraceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Q8M");
}

#ifdef Q_OS_LINUX

namespace {

// Whether /proc/locks lists a lock of this process on the inode. The device is left out of the
// match: the kernel names it there as the file system's own number, which an overlay file
// system's stat() does not report; an inode number of this process's other locked files on
// another device that happens to be equal is the only case it cannot tell apart.
bool lockHeld(const QByteArray& locks, ino_t inode)
{
    const QByteArray pid = QByteArray::number(qint64(getpid()));
    const QByteArray ino = ':' + QByteArray::number(quint64(inode));
    for (const QByteArray& line : locks.split('\n')) {
        if (line.contains("->"))
            continue; // a request that waits for the lock, not one held
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        if (fields.size() >= 6 && fields.at(4) == pid && fields.at(5).endsWith(ino))
            return true;
    }
    return false;
}

} // namespace

QList<FileHold> fileHolds(const QList<QByteArray>& paths)
{
    QList<FileHold> holds(paths.size());
    QList<ino_t> inodes(paths.size(), 0);
    // The process's handles, by the path the kernel names them with.
    if (DIR* dir = opendir("/proc/self/fd")) {
        const QByteArray deleted(" (deleted)");
        char target[4096];
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
            const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            QByteArray name(target, length);
            const bool gone = name.endsWith(deleted);
            if (gone)
                name.chop(deleted.size());
            const qsizetype i = paths.indexOf(name);
            if (i < 0)
                continue;
            struct stat held {}, there {};
            const bool same = !gone && fstat(atoi(entry->d_name), &held) == 0 &&
                              stat(name.constData(), &there) == 0 && held.st_dev == there.st_dev &&
                              held.st_ino == there.st_ino;
            holds[i].open = true;
            holds[i].current = holds[i].current && same;
            inodes[i] = held.st_ino;
        }
        closedir(dir);
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (locks.open(QIODevice::ReadOnly)) {
        const QByteArray listed = locks.readAll();
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (holds.at(i).open)
                holds[i].locked = lockHeld(listed, inodes.at(i));
    }
    return holds;
}

#else

QList<FileHold> fileHolds(const QList<QByteArray>& paths)
{
    return QList<FileHold>(paths.size());
}

#endif

} // namespace platform

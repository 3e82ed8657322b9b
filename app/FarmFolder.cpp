/*
 * Picks and prepares the farm folder the desktop program runs on. decide() tries, in order, a
 * --folder option, then a program folder or a program outside the installed bin/share layout, then
 * the folder named in the user's INI settings file, and answers Use, AsToday, Ask or Refuse with a
 * folder and a reason. On Ask the caller gathers connection values, builds the folder with
 * makeFarmFolder() and names it with remember(), so that the next decide() finds it through
 * rememberedFolder().
 */
#include "app/FarmFolder.h"

#include "data/Engine.h"
#include "data/FarmSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace farmfolder {

namespace {
const QString kOption = QStringLiteral("--folder");
const QString kKey = QStringLiteral("folder");

bool isSqlite(const ConnectionValues& values)
{
    return Engine::forServer(values.server)->name() == QStringLiteral("sqlite");
}
} // namespace

QString folderArgument(const QStringList& arguments, bool* given)
{
    if (given)
        *given = false;
    // Index 0 is the program's own path and is skipped; the first matching option wins and later
    // ones are ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kOption) {
            if (given)
                *given = true;
            // "--folder" as the last argument still sets *given, but the folder is empty, which
            // decide() refuses.
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        }
        if (argument.startsWith(kOption + u'=')) {
            if (given)
                *given = true;
            return argument.mid(kOption.size() + 1);
        }
    }
    return {};
}

bool hasSettings(const QString& folder)
{
    const QDir dir(folder);
    // The settings file must be a regular file, while the multi-customer marker only has to exist.
    return QFileInfo(dir.filePath(QStringLiteral("WTimes.DLL"))).isFile() ||
           QFileInfo::exists(dir.filePath(QStringLiteral("Multiusers.Dat")));
}

QString shareFolder(const QString& executableFolder)
{
    const QDir bin(executableFolder);
    // Only a program sitting in a folder named exactly "bin" can have a share folder.
    if (bin.dirName() != QStringLiteral("bin"))
        return {};
    // cleanPath folds the "..": /usr/bin gives /usr/share/vetrilo, and the folder must exist for
    // it to count.
    const QString share = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/vetrilo")));
    return QFileInfo(share).isDir() ? share : QString();
}

QString userSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vetrilo/vetrilo.conf");
}

QString defaultFarmFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vetrilo/farm");
}

QString rememberedFolder()
{
    // With no settings file there is nothing to read, so no folder is remembered.
    if (!QFileInfo::exists(userSettingsFile()))
        return {};
    const QSettings settings(userSettingsFile(), QSettings::IniFormat);
    return settings.value(kKey).toString().trimmed();
}

bool remember(const QString& folder, QString* error)
{
    const QString file = userSettingsFile();
    // error is written without a null check, so callers must pass a string.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        *error = QFileInfo(file).absolutePath() + QStringLiteral(": the folder cannot be made");
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(kKey, QDir::cleanPath(QDir(folder).absolutePath()));
    // sync() writes the file now, so status() reports this write's outcome rather than a later
    // one.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        *error = file + (settings.status() == QSettings::AccessError ? QStringLiteral(": cannot be written")
                                                                     : QStringLiteral(": is not a settings file"));
        return false;
    }
    return true;
}

Decision decide(const QStringList& arguments, const QString& executableFolder)
{
    bool given = false;
    const QString named = folderArgument(arguments, &given);
    if (given) {
        if (named.isEmpty())
            return {Step::Refuse, named, QStringLiteral("--folder needs a folder: --folder DIR")};
        if (!QFileInfo(named).isDir())
            return {Step::Refuse, named, named + QStringLiteral(": no such folder")};
        if (!hasSettings(named))
            return {Step::Refuse, named, named + QStringLiteral(": no settings file (WTimes.DLL) in the folder")};
        // An accepted folder is made absolute; refusals keep the name as typed, so the message
        // shows what the user wrote.
        return {Step::Use, QDir(named).absolutePath(), {}};
    }
    // A program folder, or a program anywhere but in an installed layout: as always.
    if (hasSettings(executableFolder) || shareFolder(executableFolder).isEmpty())
        return {Step::AsToday, {}, {}};
    const QString remembered = rememberedFolder();
    // A remembered folder is used only while it still holds settings.
    if (!remembered.isEmpty() && hasSettings(remembered))
        return {Step::Use, remembered, {}};
    // A remembered folder that has lost its settings gets them back where it is.
    return {Step::Ask, remembered.isEmpty() ? defaultFarmFolder() : remembered, {}};
}

bool makeFarmFolder(const QString& folder, const ConnectionValues& values, const QString& share, QString* error)
{
    // Cleared first so that the emptiness test below sees only a reason set during this call.
    error->clear();
    const QDir dir(folder);
    if (!QDir().mkpath(dir.absolutePath())) {
        *error = dir.absolutePath() + QStringLiteral(": the folder cannot be made");
        return false;
    }
    const QString settings = dir.filePath(QStringLiteral("WTimes.DLL"));
    if (!connsettings::writeScrambledFile(settings, values, error))
        return false;
    // The setup script of the engine the values name, as the program carries it.
    QStringList copies{(isSqlite(values) ? QStringLiteral(":/vetrilo/sql/sqlite/ProSetup.Cmd")
                                         : QStringLiteral(":/vetrilo/sql/sqlserver/ProSetup.Cmd")),
                       QStringLiteral("ProSetup.Cmd")};
    // Each source is followed by its target relative to the farm folder, e.g. share/PRep/a.flt
    // followed by "PRep/a.flt". The sample folder is only listed when a share folder was given.
    const QDir samples(share + QStringLiteral("/PRep"));
    if (!share.isEmpty())
        for (const QString& name : samples.entryList(QDir::Files))
            copies << samples.filePath(name) << QStringLiteral("PRep/") + name;
    // Steps two at a time through the source/target pairs; an odd last entry would be skipped.
    for (qsizetype i = 0; i + 1 < copies.size(); i += 2) {
        const QString target = dir.filePath(copies[i + 1]);
        if (QFileInfo::exists(target))
            continue;
        // A failed mkpath short-circuits the writer and leaves error empty, which the next lines
        // fill in.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !farm::writeScriptCp1256(copies[i], target, error)) {
            if (error->isEmpty())
                *error = QFileInfo(target).absolutePath() + QStringLiteral(": the folder cannot be made");
            // Removing the settings file keeps hasSettings() false, so the next start asks again
            // instead of using a half-made folder; scripts already copied stay.
            QFile::remove(settings);
            return false;
        }
    }
    return true;
}

} // namespace farmfolder

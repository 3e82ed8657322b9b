/*
 * Pure text helpers for saved filter files: today's date put into a filter, a file's lines joined
 * into a condition, its tab caption, the editor's argument string, the report definition lines and
 * the check of a new filter's name.
 */
#include "worklist/FilterFiles.h"

namespace filterfiles {

namespace {
// How much of the text after a placeholder is kept; longer filters are cut there.
constexpr qsizetype kKeptAfterPlaceholder = 1000;
} // namespace

QString replaceDatePlaceholder(const QString& text, const QString& todayLiteral)
{
    const QString placeholder = QString::fromUtf16(kDatePlaceholder);
    QString result = text;
    for (;;) {
        // Each pass searches from the start again and matches in any letter case, until no
        // placeholder is left.
        const qsizetype p = result.indexOf(placeholder, 0, Qt::CaseInsensitive);
        if (p < 0)
            return result;
        result = result.left(p) + todayLiteral + result.mid(p + placeholder.size(), kKeptAfterPlaceholder);
    }
}

QString filterTextOfLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QString captionOfFileName(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(u'.');
    // Only the first dot counts, so "week.old.flt" gives "week".
    return dot < 0 ? fileName : fileName.left(dot);
}

QString editorArguments(const QString& filePath)
{
    static const char* const kSwitches[] = {"-multiInst", "-noPlugin", "-nosession", "-lsql", "-notabbar"};
    QString arguments;
    for (const char* option : kSwitches)
        arguments += u'"' + QLatin1String(option) + QStringLiteral("\" ");
    // The path is quoted so that blanks in it stay within one argument.
    return arguments + u'"' + filePath + u'"';
}

QStringList reportDefinition(const QList<ReportColumn>& columns, bool filtered, const QString& filterText)
{
    QStringList lines;
    for (const ReportColumn& column : columns)
        lines.append(u'~' + column.caption);
    lines.append(QStringLiteral("Select "));
    for (qsizetype i = 0; i < columns.size(); ++i)
        lines.append(i + 1 < columns.size() ? columns.at(i).field + QStringLiteral(" ,")
                                            : columns.at(i).field);
    lines.append(QStringLiteral("From P_VWork "));
    if (filtered)
        lines.append(QStringLiteral("Where ") + filterText);
    return lines;
}

} // namespace filterfiles

namespace filterfiles {

QString filterNameRefusal(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("نام فيلتر خالي است");
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|.");
    for (const QChar c : name) {
        // Characters below 32 are refused before the forbidden ones are looked at.
        if (c.unicode() < 32)
            return QStringLiteral("نام فيلتر نويسه كنترلي دارد");
        if (forbidden.contains(c))
            return QStringLiteral("نام فيلتر نبايد اين نويسه ها را داشته باشد : ") + forbidden.split(QString(), Qt::SkipEmptyParts).join(u' ');
    }
    if (name.endsWith(u' '))
        return QStringLiteral("نام فيلتر نبايد با فاصله تمام شود");
    // Built once: the four plain names plus COM1 to COM9 and LPT1 to LPT9, 22 names in all.
    static const QStringList devices = [] {
        QStringList list{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            list << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return list;
    }();
    // The name is compared after trimming and in any case, so " con" is refused as well.
    if (devices.contains(name.trimmed(), Qt::CaseInsensitive))
        return QStringLiteral("اين نام در ويندوز نام يك دستگاه است : ") + name.trimmed();
    return {};
}

} // namespace filterfiles

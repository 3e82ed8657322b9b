/*
 * Text rules for the board's rows: splitValue cuts a value into pieces of at most kRowWidth, keyOf
 * and valueOf split a row at its first "=", and proposedFileName builds a name from both halves.
 */
#include "group/BoardLines.h"

namespace boardlines {

QStringList splitValue(const QString& value)
{
    if (value.size() <= kRowWidth)
        return {value};
    QStringList pieces;
    // The value is walked by position: cutting it off the front each time would copy it once per
    // piece.
    qsizetype from = 0;
    while (from < value.size()) {
        qsizetype length = value.size() - from;
        if (length > kRowWidth) {
            // A blank found before from lies outside this row, so the word is cut at kRowWidth; a
            // blank at 65 gives a 66-letter first piece.
            const qsizetype blank = value.lastIndexOf(u' ', from + kRowWidth - 1);
            length = blank >= from ? blank + 1 - from : kRowWidth;
        }
        pieces.append(value.mid(from, length));
        from += length;
    }
    return pieces;
}

QString proposedFileName(const QString& title, const QString& firstLine)
{
    QString name = title + u' ' + keyOf(firstLine) + u' ' + valueOf(firstLine);
    name.remove(u'/');
    for (QChar& c : name)
        if (c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|' || c.category() == QChar::Other_Control)
            c = u' ';
    // Merges the runs of blanks left by replaced letters and trims the ends.
    return name.simplified();
}

QString keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString valueOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

} // namespace boardlines

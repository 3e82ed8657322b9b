#include "group/BoardLines.h"

namespace boardlines {

QStringList splitValue(const QString& value)
{
    if (value.size() <= kRowWidth)
        return {value};
    QStringList pieces{value.left(kRowWidth)};
    // The rest is walked by position: cutting it off the front each time would copy it once per
    // piece.
    qsizetype from = kRowWidth;
    while (from < value.size()) {
        qsizetype length = value.size() - from;
        if (length > kRowWidth) {
            const qsizetype blank = value.indexOf(u' ', from + kRowWidth - 1);
            if (blank >= 0)
                length = blank + 1 - from;
        }
        pieces.append(value.mid(from, length));
        from += length;
    }
    return pieces;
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

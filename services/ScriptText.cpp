#include "services/ScriptText.h"

#include <algorithm>

namespace scripttext {

namespace {

bool isCommentLine(const QString& line)
{
    return line.isEmpty() || line.startsWith(QLatin1String("//")) || line.startsWith(QLatin1String("--"));
}

} // namespace

void removeCommentLines(QStringList& lines)
{
    // The stored rule scans from the second line and starts over at the first after each
    // removal. Once it has started over, every comment line goes, the first ones included;
    // before that, the first line is never looked at. So: when a comment line follows the first
    // line, all comment lines go, else none does. One pass, whatever the script's length.
    const bool anyAfterFirst = std::any_of(lines.cbegin() + qMin<qsizetype>(1, lines.size()), lines.cend(), isCommentLine);
    if (anyAfterFirst)
        lines.removeIf(isCommentLine);
}

bool Batch::isBlank() const { return text().trimmed().isEmpty(); }

QString Batch::text() const { return lines.join(u'\n'); }

bool isGoLine(const QString& line) { return line.toUpper().trimmed() == QLatin1String("GO"); }

QList<Batch> batches(QStringList lines)
{
    QList<Batch> result;
    int number = 0;
    while (!lines.isEmpty()) {
        Batch batch;
        while (!isGoLine(lines.first()) && lines.size() > 1)
            batch.lines.append(lines.takeFirst());
        batch.number = ++number;
        result.append(batch);
        if (!isGoLine(lines.first()))
            break;
        lines.removeFirst();
    }
    return result;
}

} // namespace scripttext

/*
 * Reads and writes the two connection settings files: the scrambled four-line "WTimes.DLL" and the
 * plain "MultiConnect.Dat". On the reading path the raw bytes are split into lines, each line goes
 * through scrambleLine and is decoded from code page 1256. On the writing path each value is
 * encoded and checked to survive the round trip and to hold no line end, then scrambled. The plain
 * file is checked as code page text before its lines are split, and registerLogin takes its first
 * four.
 */
#include "data/ConnectionSettings.h"

#include "services/TextFile.h"

#include <QFile>

namespace connsettings {

QByteArray scrambleLine(const QByteArray& line)
{
    QByteArray out = line;
    // The key for index i is 2(i+1) mod 256: 'A' (0x41) at index 0 gets key 2 and becomes 0x43,
    // and index 63 gets key 128, which flips the top bit.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(uchar(out.at(i)) ^ uchar((2 * (i + 1)) % 256));
    return out;
}

namespace {
QList<QByteArray> splitByteLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // Each line end closes one line, and a CR directly followed by LF counts once. So
        // "a\r\nb\rc" gives a, b and c, "a\n\n" gives a and an empty line, and a trailing line end
        // adds no empty line.
        if (c == '\r' || c == '\n') {
            lines.append(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}
} // namespace

bool parseScrambled(const QByteArray& bytes, ConnectionValues* values, qsizetype* lineCount)
{
    const QList<QByteArray> lines = splitByteLines(bytes);
    *lineCount = lines.size();
    if (lines.size() < 4)
        return false;
    // Lines past the fourth are ignored.
    auto line = [&](int i) { return textfile::decode(scrambleLine(lines.at(i))); };
    values->password = line(0);
    values->server = line(1);
    values->database = line(2);
    values->userName = line(3);
    return true;
}

bool scrambledBytes(const ConnectionValues& values, QByteArray* bytes, QString* error)
{
    static const char* const kNames[] = {"password", "server", "database", "user name"};
    const QString* const inOrder[] = {&values.password, &values.server, &values.database, &values.userName};
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        const QString& value = *inOrder[i];
        const QByteArray clear = textfile::encode(value);
        const QByteArray scrambled = scrambleLine(clear);
        QString why;
        // A character that code page 1256 cannot hold does not decode back to itself. A line end
        // can appear only after scrambling: a clear byte 0x0F at index 0 gets key 2 and becomes
        // 0x0D, a CR.
        if (textfile::decode(clear) != value)
            why = QStringLiteral("it holds a character outside code page 1256");
        else if (scrambled.contains('\r') || scrambled.contains('\n'))
            why = QStringLiteral("scrambled, it holds a line end");
        if (!why.isEmpty()) {
            *error = QStringLiteral("The %1 cannot be stored in the settings file: %2.")
                         .arg(QLatin1String(kNames[i]), why);
            return false;
        }
        out += scrambled + "\r\n";
    }
    *bytes = out;
    return true;
}

bool readScrambledFile(const QString& path, ConnectionValues* values, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    qsizetype lineCount = 0;
    if (!parseScrambled(file.readAll(), values, &lineCount)) {
        *error = QStringLiteral("%1 holds %2 lines; it needs four.").arg(path).arg(lineCount);
        return false;
    }
    return true;
}

bool writeScrambledFile(const QString& path, const ConnectionValues& values, QString* error)
{
    QByteArray bytes;
    QString refusal;
    if (!scrambledBytes(values, &bytes, &refusal)) {
        if (error)
            *error = refusal;
        return false;
    }
    return textfile::writeBytes(path, bytes, error);
}

// The order differs from WTimes.DLL, which puts the password first.
std::optional<ConnectionValues> registerLogin(const QStringList& lines)
{
    if (lines.size() < 4)
        return std::nullopt;
    ConnectionValues values;
    values.server = lines.at(0);
    values.database = lines.at(1);
    values.userName = lines.at(2);
    values.password = lines.at(3);
    return values;
}

bool readRegisterFile(const QString& path, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    QString why;
    // A failed check rejects the whole file, and no lines are returned.
    if (!textfile::isCodePageText(bytes, &why)) {
        *error = QStringLiteral("%1 is not code page 1256 text: %2.").arg(path, why);
        return false;
    }
    *lines = textfile::splitLines(textfile::decode(bytes));
    return true;
}

} // namespace connsettings

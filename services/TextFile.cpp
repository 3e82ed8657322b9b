/*
 * Reads and writes the tool's files as code-page-1256 text. readLines decodes the whole file, then
 * splits it with splitLines. writeLines encodes each line with CR LF through linesBytes and hands
 * the bytes to writeBytes, which replaces the file only after every byte is written.
 * isCodePageText is a separate test of raw bytes; readText decodes without running it.
 */
#include "services/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace textfile {

namespace {
const char kCodePage[] = "windows-1256";
}

QByteArray encode(const QString& text)
{
    QStringEncoder encoder(kCodePage);
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder(kCodePage);
    return decoder.decode(bytes);
}

bool isCodePageText(const QByteArray& bytes, QString* why)
{
    // Stores the reason only when the caller asked for one, then answers false.
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return refuse(QStringLiteral("it begins with the byte-order mark of UTF-8 text"));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return refuse(QStringLiteral("it begins with the byte-order mark of UTF-16 text"));
    bool high = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes.at(i));
        // The position is reported counting from 1, so a NUL as the first byte reads "byte 1 is
        // the control code 0x00".
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f)
            return refuse(QStringLiteral("byte %1 is the control code 0x%2, which no text holds")
                              .arg(i + 1)
                              .arg(c, 2, 16, QLatin1Char('0')));
        // Only bytes of 0x80 and up can differ between the two encodings; text of ASCII bytes
        // alone skips the UTF-8 test.
        high = high || c >= 0x80;
    }
    if (high) {
        // Arabic-script words of code page 1256 do not form UTF-8 sequences by chance.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString read = utf8.decode(bytes);
        Q_UNUSED(read);
        // The whole buffer decoding as UTF-8 without error is taken as UTF-8 text.
        if (!utf8.hasError())
            return refuse(QStringLiteral("it is UTF-8 text"));
    }
    return true;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR LF ends one line, not two: "a\r\nb" gives "a" and "b", while "a\r\r" gives "a"
            // and "".
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Only a tail after the last line end adds a line: "a\n" gives just "a", and empty text gives
    // no lines.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readText(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *text = decode(file.readAll());
    return true;
}

bool readLines(const QString& path, QStringList* lines, QString* error)
{
    QString text;
    if (!readText(path, &text, error))
        return false;
    *lines = splitLines(text);
    return true;
}

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    // Unbuffered, and written until every byte is taken: a buffered write that the disk takes
    // only in part is not told by the commit, and a short write carries no reason until the
    // next write fails.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
            // A write that takes nothing or fails ends the loop, so a stalled device cannot spin
            // it forever.
            if (n <= 0)
                break;
            done += n;
        }
        // Commit moves the temporary file into place, and it runs only when every byte was taken.
        if (done == bytes.size() && file.commit())
            return true;
    }
    // The reason is read before cancelWriting discards the temporary file.
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

QByteArray linesBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encode(line);
        // The last line gets a line end too. splitLines drops a final line end, so written lines
        // read back as the same list.
        bytes += "\r\n";
    }
    return bytes;
}

bool writeLines(const QString& path, const QStringList& lines, QString* error)
{
    return writeBytes(path, linesBytes(lines), error);
}

} // namespace textfile

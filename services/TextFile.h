#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every file the tool reads or writes is single-byte code page 1256 text with CR LF line ends;
// this is the one place that knows it.
namespace textfile {

QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

// Whether the bytes read as code page 1256 text: false, with why, for a file written in another
// encoding (a UTF-8 or UTF-16 byte-order mark, UTF-8 letters) or one that is no text at all (a
// control byte other than tab, CR and LF). Every byte has a letter in code page 1256, so such a
// file would otherwise be read as other letters without a word.
bool isCodePageText(const QByteArray& bytes, QString* why = nullptr);

// Splits on CR LF, LF or a lone CR; a final line end does not start another line.
QStringList splitLines(const QString& text);

bool readLines(const QString& path, QStringList* lines, QString* error = nullptr);
// Whole text as stored, decoded.
bool readText(const QString& path, QString* text, QString* error = nullptr);
// Replaces the file as a whole: the bytes go to a temporary file beside it, which takes the
// file's place only once every byte is written. A failed write leaves the old file as it was (or
// no file) and gives the system's reason.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The bytes of the lines as the files hold them: each line encoded and followed by CR LF.
QByteArray linesBytes(const QStringList& lines);
// The lines' bytes (see linesBytes), written as writeBytes does.
bool writeLines(const QString& path, const QStringList& lines, QString* error = nullptr);

} // namespace textfile

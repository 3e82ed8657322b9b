#pragma once

#include <QString>
#include <QStringList>

// How the operation log board keeps its rows: each row is one line, key "=" value. Pure text
// rules, no widgets.
namespace boardlines {

// A value longer than this is carried on in further rows.
inline constexpr qsizetype kRowWidth = 70;

// The pieces of a value, broken between words: each runs up to and including the last blank
// within kRowWidth characters; a word longer than a row is cut at kRowWidth. The pieces joined
// give the value back.
QStringList splitValue(const QString& value);

// The file name the board proposes for its rows: the title, a blank, the first row's key, a
// blank and its value; a date's "/" dropped (so 1399/05/07 gives 13990507), the other letters a
// file name cannot hold made blanks, runs of blanks made one, and no blank at either end.
QString proposedFileName(const QString& title, const QString& firstLine);

// A row split back into its two columns at the first "=": a key that itself holds "=" therefore
// loses its tail to the value. A row without "=" is all key.
QString keyOf(const QString& line);
QString valueOf(const QString& line);

} // namespace boardlines

#pragma once

#include <QString>
#include <QStringList>

// How the operation log board keeps its rows: each row is one line, key "=" value. Pure text
// rules, no widgets.
namespace boardlines {

// A value longer than this is carried on in further rows.
inline constexpr qsizetype kRowWidth = 70;

// The pieces of a value: at most kRowWidth characters in the first; each later one runs up to
// and including the first blank at or after position kRowWidth, or to the end. The pieces joined
// give the value back.
QStringList splitValue(const QString& value);

// A row split back into its two columns at the first "=": a key that itself holds "=" therefore
// loses its tail to the value. A row without "=" is all key.
QString keyOf(const QString& line);
QString valueOf(const QString& line);

} // namespace boardlines

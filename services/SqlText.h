#pragma once

#include <QString>

// The small rules every SQL text and search of the tool shares.
namespace sqltext {

// How an engine reads a quoted text. SQL Server reads '...' in the code page of the database's
// default collation, which turns Persian letters into question marks unless that is an Arabic
// one, and N'...' as Unicode; SQLite has one kind of text.
enum class TextLiterals { Plain, National };

// A text value for SQL: single quotes around it, inner single quotes doubled, and an N in front
// for national literals.
QString quoted(const QString& value, TextLiterals literals);
// The condition that picks one protocol's rows, in the work list's view and in the level table
// alike.
QString protocolCondition(const QString& proName, TextLiterals literals);
// A body number as it is searched: Persian and Arabic-Indic digits read as 0..9, the Persian
// keyboard's letters as the farm's (typedtext), zero-filled on
// the left to five characters.
QString padBody(const QString& typed);
// True for an optional sign followed by decimal digits that fit in 32 bits; such a text may be
// written into SQL unquoted.
bool isWholeNumber(const QString& text);
// A number typed by the user: blanks around it allowed, Persian and Arabic-Indic digits read as
// 0..9; false for anything else, or a number too large for an int.
bool readWholeNumber(const QString& typed, int* value);

} // namespace sqltext

#pragma once

#include <QString>

// What a keyboard types, read as the farm writes it. Every field that takes a number, a body
// number, a date or a name reads its text through here before the text is stored in the farm or
// compared with it; windows do not repeat these rules.
namespace typedtext {

// Digits as a Persian keyboard types them (Extended Arabic-Indic U+06F0..U+06F9) and as Arabic
// texts carry them (Arabic-Indic U+0660..U+0669) mean the same numbers as 0..9: the text with
// every such digit replaced by its digit 0..9.
QString latinDigits(const QString& text);

// The farm's names and the system's texts are code page 1256 text: their Yeh is the Arabic Yeh
// U+064A and their Kaf the Arabic Kaf U+0643. A Persian keyboard types the Farsi Yeh U+06CC and
// the Keheh U+06A9 instead (some types their presentation forms); those become the farm's letters,
// so that "اوسينك" typed with the keyboard's letters (\u06CC, \u06A9) is the stored "اوسينك".
//
// The zero-width non-joiner U+200C is a character of code page 1256 (0x9D) and is kept between
// two letters, where it decides how the word is drawn. Where it changes nothing that can be seen
// (at either end of the text, beside a blank or another non-joiner) it is dropped, so that a name
// never differs from another by an invisible mark alone. Every other character is left as typed.
QString farmLetters(const QString& text);

} // namespace typedtext

#pragma once

#include <QString>

// Digits as a Persian keyboard types them (Extended Arabic-Indic U+06F0..U+06F9) and as Arabic
// texts carry them (Arabic-Indic U+0660..U+0669) mean the same numbers as 0..9: every field that
// takes a number, a body number or a date reads them through here.
namespace digits {

// The text with every Persian or Arabic-Indic digit replaced by its digit 0..9.
QString toLatin(const QString& text);

} // namespace digits

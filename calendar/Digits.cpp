/*
 * Maps each Persian or Arabic-Indic digit to 0..9 by its offset from its range's zero; other
 * characters stay unchanged.
 */
#include "calendar/Digits.h"

namespace digits {

QString toLatin(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    return result;
}

} // namespace digits

/*
 * Builds the literals and conditions the tool writes into SQL, and reads numbers the user types,
 * mapping their digits and letters through typedtext.
 */
#include "services/SqlText.h"

#include "text/TypedText.h"

namespace sqltext {

QString quoted(const QString& value, TextLiterals literals)
{
    QString inner = value;
    // Doubling keeps the value one literal: it's becomes 'it''s'.
    inner.replace(u'\'', QStringLiteral("''"));
    return (literals == TextLiterals::National ? QStringLiteral("N'") : QStringLiteral("'")) + inner + u'\'';
}

QString protocolCondition(const QString& proName, TextLiterals literals)
{
    return QStringLiteral("ProName=") + quoted(proName, literals);
}

QString padBody(const QString& typed)
{
    const QString body = typedtext::farmLetters(typedtext::latinDigits(typed));
    if (body.size() >= 5)
        return body;
    // A short body is filled on the left, so "42" becomes "000" + "42" = "00042". A body of five
    // or more characters is kept whole, never cut.
    return QStringLiteral("00000").left(5 - body.size()) + body;
}

bool isWholeNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    const qsizetype from = (text.at(0) == u'-' || text.at(0) == u'+') ? 1 : 0;
    // A lone sign such as "-" is no number.
    if (from == text.size())
        return false;
    for (qsizetype i = from; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    bool ok = false;
    // The digit loop has already refused blanks and any other characters. toInt then refuses only
    // what does not fit in an int, such as "2147483648".
    text.toInt(&ok);
    return ok;
}

bool readWholeNumber(const QString& typed, int* value)
{
    const QString text = typedtext::latinDigits(typed).trimmed();
    if (!isWholeNumber(text))
        return false;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        *value = number;
    return ok;
}

} // namespace sqltext

/*
 * Turns typed text into the form the farm stores and compares. latinDigits maps both Arabic-script
 * digit ranges onto 0..9. farmLetters maps the Persian keyboard's Yeh and Keheh, and their
 * presentation forms, onto the Arabic letters, and drops non-joiners that join nothing. Both work
 * on a copy.
 */
#include "text/TypedText.h"

namespace typedtext {

QString latinDigits(const QString& text)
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

namespace {

constexpr char16_t kArabicYeh = 0x064A;
constexpr char16_t kArabicKaf = 0x0643;
constexpr char16_t kNonJoiner = 0x200C;

// The farm's letter for a letter a Persian keyboard types; the letter itself otherwise.
char16_t farmLetter(char16_t u)
{
    if (u == 0x06CC)                               // Farsi Yeh
        return kArabicYeh;
    if (u == 0x06A9)                               // Keheh
        return kArabicKaf;
    if ((u >= 0xFBFC && u <= 0xFBFF) || (u >= 0xFEF1 && u <= 0xFEF4)) // Yeh's presentation forms
        return kArabicYeh;
    if ((u >= 0xFB8E && u <= 0xFB91) || (u >= 0xFED9 && u <= 0xFEDC)) // Keheh's and Kaf's
        return kArabicKaf;
    return u;
}

bool joinsNothing(const QString& text, qsizetype at)
{
    // An index outside the string counts as joining nothing, so a non-joiner at either end of the
    // text is dropped.
    return at < 0 || at >= text.size() || text.at(at).isSpace() || text.at(at).unicode() == kNonJoiner;
}

} // namespace

QString farmLetters(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // The left side is tested against what was already kept, not against the typed text. In
        // "a", ZWNJ, ZWNJ, "b", the first ZWNJ sees another one after it and is dropped. The
        // second then sees "a" before it and "b" after it and stays, so one non-joiner remains.
        if (u == kNonJoiner && (joinsNothing(result, result.size() - 1) || joinsNothing(text, i + 1)))
            continue;
        result.append(QChar(farmLetter(u)));
    }
    return result;
}

} // namespace typedtext

// A date as typed or read from the farm: the check, the completion, the day arithmetic on it,
// and the Gregorian conversion of the same text.
#include "calendar/SolarDate.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A text of at most four plain digits as its number, else -1. (QString::toInt alone would read
// "10" out of "10\0x".)
int plainNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 4)
        return -1;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return -1;
    return text.toInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzsupport::typedText(data, size);

    const solar::Failure failure = solar::check(text);
    const QString completed = solar::complete(text);
    if (failure == solar::Failure::None) {
        // What is stored is the completed text: it must pass the check again and stay as it is.
        FUZZ_REQUIRE(solar::check(completed) == solar::Failure::None);
        FUZZ_REQUIRE(solar::complete(completed) == completed);
    } else {
        FUZZ_REQUIRE(completed == text);
    }

    // A day number's text reads back as the same day.
    if (const auto day = solar::dayNumber(text)) {
        const QString back = solar::fromDayNumber(*day);
        if (!back.isEmpty()) {
            FUZZ_REQUIRE(solar::check(back) == solar::Failure::None);
            FUZZ_REQUIRE(solar::dayNumber(back) == day);
        }
    }

    const QString converted = solar::fromGregorianText(text);
    // A real Gregorian day, written in plain digits, from the first solar year on gives a date
    // that passes the check.
    const QStringList parts = text.split(u'/');
    if (parts.size() == 3) {
        const int day = plainNumber(parts.at(0));
        const int month = plainNumber(parts.at(1));
        const int year = plainNumber(parts.at(2));
        if (year >= 623 && year <= 9999 && QDate(year, month, day).isValid())
            FUZZ_REQUIRE(solar::check(converted) == solar::Failure::None);
    }
    return 0;
}

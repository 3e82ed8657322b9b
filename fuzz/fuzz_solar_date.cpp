// A date as typed or read from the farm: the check, the completion, the day arithmetic on it,
// and the Gregorian conversion of the same text.
#include "calendar/SolarDate.h"
#include "fuzz/FuzzSupport.h"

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
    // A real Gregorian day from the first solar year on gives a date that passes the check.
    const QStringList parts = text.split(u'/');
    if (parts.size() == 3) {
        bool okDay = false, okMonth = false, okYear = false;
        const int day = parts.at(0).toInt(&okDay);
        const int month = parts.at(1).toInt(&okMonth);
        const int year = parts.at(2).toInt(&okYear);
        if (okDay && okMonth && okYear && year >= 623 && year <= 9999 && QDate(year, month, day).isValid())
            FUZZ_REQUIRE(solar::check(converted) == solar::Failure::None);
    }
    return 0;
}

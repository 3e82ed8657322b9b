// The operation log board's rows: a value cut into rows, and a stored row split back into its
// key and value columns.
#include "fuzz/FuzzSupport.h"
#include "group/BoardLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString value = fuzzsupport::typedText(data, size);

    const QStringList pieces = boardlines::splitValue(value);
    FUZZ_REQUIRE(!pieces.isEmpty());
    FUZZ_REQUIRE(pieces.join(QString()) == value);
    FUZZ_REQUIRE(pieces.first().size() <= boardlines::kRowWidth);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        FUZZ_REQUIRE(!pieces.at(i).isEmpty());
        // Only the last piece may be shorter than a row, and only it may end without a blank.
        if (i + 1 < pieces.size())
            FUZZ_REQUIRE(pieces.at(i).size() >= boardlines::kRowWidth && pieces.at(i).endsWith(u' '));
    }

    // A row is split at its first "=", and nothing of it is lost.
    const QString key = boardlines::keyOf(value);
    const QString rest = boardlines::valueOf(value);
    FUZZ_REQUIRE(!key.contains(u'='));
    FUZZ_REQUIRE(value.contains(u'=') ? key + u'=' + rest == value : (key == value && rest.isEmpty()));
    return 0;
}

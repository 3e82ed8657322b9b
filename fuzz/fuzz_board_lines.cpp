// The operation log board's rows: a value cut into rows between its words, a stored row split
// back into its key and value columns, and the file name proposed for the rows.
#include "fuzz/FuzzSupport.h"
#include "group/BoardLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString value = fuzzsupport::typedText(data, size);

    const QStringList pieces = boardlines::splitValue(value);
    FUZZ_REQUIRE(!pieces.isEmpty());
    FUZZ_REQUIRE(pieces.join(QString()) == value);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        FUZZ_REQUIRE(piece.size() <= boardlines::kRowWidth);
        FUZZ_REQUIRE(!piece.isEmpty() || value.isEmpty());
        // A row that is not the last ends after a blank, unless it is one word longer than a row,
        // cut at the row's width; and the next word would not have fitted.
        if (i + 1 < pieces.size()) {
            FUZZ_REQUIRE(piece.endsWith(u' ') || (piece.size() == boardlines::kRowWidth && !piece.contains(u' ')));
            const QString& next = pieces.at(i + 1);
            const qsizetype word = next.indexOf(u' ');
            FUZZ_REQUIRE(!piece.endsWith(u' ') || piece.size() + (word < 0 ? next.size() : word + 1) > boardlines::kRowWidth);
        }
    }

    // The proposed name keeps no "/", no letter a file name cannot hold and no blank at its ends.
    const QString name = boardlines::proposedFileName(QStringLiteral("T"), value);
    FUZZ_REQUIRE(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') && !name.contains(u'|'));
    FUZZ_REQUIRE(name == name.trimmed() && !name.contains(QStringLiteral("  ")));

    // A row is split at its first "=", and nothing of it is lost.
    const QString key = boardlines::keyOf(value);
    const QString rest = boardlines::valueOf(value);
    FUZZ_REQUIRE(!key.contains(u'='));
    FUZZ_REQUIRE(value.contains(u'=') ? key + u'=' + rest == value : (key == value && rest.isEmpty()));
    return 0;
}

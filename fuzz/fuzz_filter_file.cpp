// A saved filter file ("PRep/*.Pro") as the work list reads it: code page 1256 lines, joined,
// today's date put in for every placeholder; and the names a new filter may take.
#include "fuzz/FuzzSupport.h"
#include "services/TextFile.h"
#include "worklist/FilterFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = textfile::splitLines(textfile::decode(fuzzsupport::bytesOf(data, size)));
    const QString text = filterfiles::filterTextOfLines(lines);
    const QString placeholder = QString::fromUtf16(filterfiles::kDatePlaceholder);

    // Today's date as each engine quotes it.
    for (const QString& today : {QStringLiteral("'1405/09/20'"), QStringLiteral("N'1405/09/20'")}) {
        const QString filter = filterfiles::replaceDatePlaceholder(text, today);
        FUZZ_REQUIRE(!filter.contains(placeholder, Qt::CaseInsensitive));
        if (!text.contains(placeholder, Qt::CaseInsensitive))
            FUZZ_REQUIRE(filter == text);
        else
            FUZZ_REQUIRE(filter.contains(today));
    }

    // A name that is taken names a file whose tab caption is the name itself.
    for (const QString& name : lines) {
        if (filterfiles::filterNameRefusal(name).isEmpty()) {
            FUZZ_REQUIRE(!name.trimmed().isEmpty());
            FUZZ_REQUIRE(filterfiles::captionOfFileName(name + QStringLiteral(".Pro")) == name);
        }
    }
    return 0;
}

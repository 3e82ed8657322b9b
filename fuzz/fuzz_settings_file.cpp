// "WTimes.DLL": the scrambled settings file as the program reads it, and the values the stager
// writes read back.
#include "data/ConnectionSettings.h"
#include "fuzz/FuzzSupport.h"
#include "services/TextFile.h"

namespace {

bool sameValues(const ConnectionValues& a, const ConnectionValues& b)
{
    return a.password == b.password && a.server == b.server && a.database == b.database &&
           a.userName == b.userName;
}

// Written values read back as they were, or were refused.
void writtenReadsBack(const ConnectionValues& values)
{
    QByteArray bytes;
    QString error;
    if (!connsettings::scrambledBytes(values, &bytes, &error)) {
        FUZZ_REQUIRE(!error.isEmpty());
        return;
    }
    ConnectionValues read;
    qsizetype lineCount = 0;
    FUZZ_REQUIRE(connsettings::parseScrambled(bytes, &read, &lineCount));
    FUZZ_REQUIRE(lineCount == 4);
    FUZZ_REQUIRE(sameValues(read, values));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzsupport::bytesOf(data, size);

    // The input as the stored file.
    ConnectionValues values;
    qsizetype lineCount = -1;
    const bool read = connsettings::parseScrambled(bytes, &values, &lineCount);
    FUZZ_REQUIRE(lineCount >= 0);
    FUZZ_REQUIRE(read == (lineCount >= 4));
    if (read) {
        // Scrambling twice gives the line back.
        FUZZ_REQUIRE(connsettings::scrambleLine(connsettings::scrambleLine(bytes)) == bytes);
        writtenReadsBack(values);
    }

    // The input's lines as the values to write.
    QStringList lines = textfile::splitLines(textfile::decode(bytes));
    while (lines.size() < 4)
        lines.append(QString());
    ConnectionValues toWrite;
    toWrite.password = lines.at(0);
    toWrite.server = lines.at(1);
    toWrite.database = lines.at(2);
    toWrite.userName = lines.at(3);
    writtenReadsBack(toWrite);
    return 0;
}

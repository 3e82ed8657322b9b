// The code page 1256 reader under every file the tool reads: bytes to text and back, and the
// text cut into lines as the files are written again.
#include "fuzz/FuzzSupport.h"
#include "services/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzsupport::bytesOf(data, size);
    const QString text = textfile::decode(bytes);
    // One byte is one letter, and every byte has its letter: a file read and written again is
    // the same file.
    FUZZ_REQUIRE(text.size() == bytes.size());
    FUZZ_REQUIRE(textfile::encode(text) == bytes);

    const QStringList lines = textfile::splitLines(text);
    for (const QString& line : lines)
        FUZZ_REQUIRE(!line.contains(u'\r') && !line.contains(u'\n'));
    FUZZ_REQUIRE(textfile::splitLines(textfile::decode(textfile::linesBytes(lines))) == lines);
    return 0;
}

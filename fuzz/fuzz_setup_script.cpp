// "ProSetup.Cmd" as the first start runs it: code page 1256 lines, comment lines removed, then cut
// into batches at GO lines.
#include "fuzz/FuzzSupport.h"
#include "services/ScriptText.h"
#include "services/TextFile.h"

namespace {

bool isCommentOrEmpty(const QString& line)
{
    return line.isEmpty() || line.startsWith(QLatin1String("//")) || line.startsWith(QLatin1String("--"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList read = textfile::splitLines(textfile::decode(fuzzsupport::bytesOf(data, size)));
    QStringList lines = read;
    scripttext::removeCommentLines(lines);
    FUZZ_REQUIRE(lines.size() <= read.size());
    // Past the first line no comment is left; the first one goes only when some other line went.
    for (qsizetype i = 1; i < lines.size(); ++i)
        FUZZ_REQUIRE(!isCommentOrEmpty(lines.at(i)));
    if (lines.size() == read.size())
        FUZZ_REQUIRE(lines == read);

    const QList<scripttext::Batch> batches = scripttext::batches(lines);
    // The batches' lines are the script's lines in their order, without the GO lines and
    // without the last line.
    qsizetype at = 0;
    qsizetype batchLines = 0;
    for (qsizetype b = 0; b < batches.size(); ++b) {
        const scripttext::Batch& batch = batches.at(b);
        FUZZ_REQUIRE(batch.number == b + 1);
        for (const QString& line : batch.lines) {
            FUZZ_REQUIRE(!scripttext::isGoLine(line));
            while (at < lines.size() && lines.at(at) != line)
                ++at;
            FUZZ_REQUIRE(at < lines.size());
            ++at;
            ++batchLines;
        }
        if (batch.isBlank())
            FUZZ_REQUIRE(batch.text().trimmed().isEmpty());
    }
    FUZZ_REQUIRE(batchLines <= qMax<qsizetype>(lines.size() - 1, 0));
    FUZZ_REQUIRE(lines.isEmpty() == batches.isEmpty());
    return 0;
}

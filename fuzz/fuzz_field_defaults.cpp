// A field-defaults file ("ini/<name>.Ini") as the entry dialog's defaults read and rewrite it:
// code page 1256 lines of a name, "~" and a value, set into a row of text and number fields.
#include "fuzz/FuzzSupport.h"
#include "services/FieldDefaults.h"
#include "services/TextFile.h"

namespace {

fielddefaults::Row enrolmentRow()
{
    fielddefaults::Row row;
    row.addField(QStringLiteral("ProName"));
    row.addField(QStringLiteral("PCurLevel"), fielddefaults::Kind::WholeNumber);
    row.addField(QStringLiteral("PDoc"));
    row.addField(QStringLiteral("NextLvlDays"), fielddefaults::Kind::Number);
    return row;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = textfile::splitLines(textfile::decode(fuzzsupport::bytesOf(data, size)));
    fielddefaults::Row row = enrolmentRow();
    const QList<fielddefaults::Refused> refused = fielddefaults::load(lines, row);

    // Only a number field refuses a value, and the line told is that line.
    for (const fielddefaults::Refused& line : refused) {
        FUZZ_REQUIRE(line.lineNumber >= 1 && line.lineNumber <= lines.size());
        const fielddefaults::Line split = fielddefaults::splitLine(lines.at(line.lineNumber - 1));
        FUZZ_REQUIRE(split.name == line.name && split.value == line.value);
        const int field = row.indexOf(line.name);
        FUZZ_REQUIRE(field >= 0 && row.fields().at(field).kind != fielddefaults::Kind::Text);
    }

    // Saving keeps the lines' order and number; a line that names no field stays as it was, and
    // one that does keeps its name's spelling.
    const QStringList saved = fielddefaults::save(lines, row);
    FUZZ_REQUIRE(saved.size() == lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const fielddefaults::Line before = fielddefaults::splitLine(lines.at(i));
        if (before.name.isEmpty() || !row.contains(before.name))
            FUZZ_REQUIRE(saved.at(i) == lines.at(i));
        else
            FUZZ_REQUIRE(saved.at(i) == before.name + u'~' + row.value(before.name));
    }

    // What was saved reads back as the file holds it: the same lines, and the same values.
    const QStringList reread = textfile::splitLines(textfile::decode(textfile::linesBytes(saved)));
    FUZZ_REQUIRE(reread == saved);
    fielddefaults::Row again = enrolmentRow();
    FUZZ_REQUIRE(fielddefaults::load(reread, again).isEmpty());
    for (const fielddefaults::Field& field : row.fields()) {
        bool named = false;
        for (const QString& line : lines) {
            const fielddefaults::Line split = fielddefaults::splitLine(line);
            named = named || (!split.name.isEmpty() && split.name.compare(field.name, Qt::CaseInsensitive) == 0);
        }
        if (named)
            FUZZ_REQUIRE(again.value(field.name) == field.value && again.isNull(field.name) == field.isNull);
    }
    return 0;
}

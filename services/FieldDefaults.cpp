/*
 * Keeps a row's fields by name and moves values between them and the "name~value" lines of a
 * defaults file. load() sends each matching line through Row::setValue(), which checks the text
 * against the field's kind and normalises digits or letters before storing it. save() rewrites
 * only the lines that name a known field and copies every other line unchanged.
 */
#include "services/FieldDefaults.h"

#include "text/TypedText.h"
#include "services/SqlText.h"

namespace fielddefaults {

namespace {

bool suits(Kind kind, const QString& text)
{
    switch (kind) {
    case Kind::Text:
        return true;
    case Kind::WholeNumber: {
        int ignored = 0;
        return sqltext::readWholeNumber(text, &ignored);
    }
    case Kind::Number: {
        bool ok = false;
        typedtext::latinDigits(text).trimmed().toDouble(&ok);
        return ok;
    }
    }
    return false;
}

// A value as the field keeps it: a number read with Persian digits and blanks allowed, a text with
// the farm's letters for the Persian keyboard's.
QString stored(Kind kind, const QString& text)
{
    return kind == Kind::Text ? typedtext::farmLetters(text) : typedtext::latinDigits(text).trimmed();
}

} // namespace

void Row::addField(const QString& name, Kind kind) { m_fields.append({name, kind, QString(), true}); }

int Row::indexOf(const QString& name) const
{
    // A linear search that ignores case; with two fields of the same name, the first always wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Row::value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_fields.at(i).value;
}

bool Row::isNull(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 || m_fields.at(i).isNull;
}

bool Row::setValue(const QString& name, const QString& text)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    Field& field = m_fields[i];
    // An empty text leaves a text field empty but not null, and a number field null.
    if (text.isEmpty()) {
        // An empty text for a text field; none for a number.
        field.value.clear();
        field.isNull = field.kind != Kind::Text;
        return true;
    }
    // Text that does not suit the field leaves both the value and the null flag untouched.
    if (!suits(field.kind, text))
        return false;
    field.value = stored(field.kind, text);
    field.isNull = false;
    return true;
}

Line splitLine(const QString& line)
{
    // Only the first "~" splits, e.g. "Note~a~b" gives name "Note" and value "a~b". A line without
    // "~" gets an empty name, so load() and save() pass it over.
    const qsizetype separator = line.indexOf(u'~');
    if (separator < 0)
        return {QString(), line};
    return {line.left(separator), line.mid(separator + 1)};
}

QList<Refused> load(const QStringList& lines, Row& row)
{
    QList<Refused> refused;
    for (int i = 0; i < lines.size(); ++i) {
        const Line line = splitLine(lines.at(i));
        if (line.name.isEmpty() || !row.contains(line.name))
            continue;
        // The reported line number counts from 1.
        if (!row.setValue(line.name, line.value))
            refused.append({i + 1, line.name, line.value});
    }
    return refused;
}

QStringList save(const QStringList& lines, const Row& row)
{
    QStringList saved;
    saved.reserve(lines.size());
    for (const QString& text : lines) {
        const Line line = splitLine(text);
        if (line.name.isEmpty() || !row.contains(line.name)) {
            saved.append(text);
            continue;
        }
        // The name is written as the file spells it, not as the field does. "\r\n" is replaced
        // first so that a Windows line break becomes one blank, not two.
        QString value = row.value(line.name);
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace(u'\r', u' ');
        value.replace(u'\n', u' ');
        saved.append(line.name + u'~' + value);
    }
    return saved;
}

} // namespace fielddefaults

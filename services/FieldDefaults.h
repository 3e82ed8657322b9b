#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The values a window remembers for the fields of the rows it adds, kept from run to run in a
// small text file per purpose (ini/<name>.Ini in the program folder): one line per remembered
// field, its name, "~" and the value. The file decides which fields are remembered: saving never
// adds a line, and a file that is empty remembers nothing. This part only reads and rewrites the
// lines; TTools finds the file, asks and reports.
namespace fielddefaults {

// What a field takes.
enum class Kind { Text, WholeNumber, Number };

// One field of the row being added: its name, what it takes and its present value (a null value
// for none).
struct Field
{
    QString name;
    Kind kind = Kind::Text;
    QString value;
    bool isNull = true;
};

// The row's fields, found by name without regard to letter case.
class Row
{
public:
    void addField(const QString& name, Kind kind = Kind::Text);
    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    QString value(const QString& name) const;
    bool isNull(const QString& name) const;
    // Sets the field from a text; an empty text empties the field (a number field then holds
    // none). False, and nothing set, when
    // the text does not suit the field (letters for a number) or there is no such field.
    bool setValue(const QString& name, const QString& text);
    const QList<Field>& fields() const { return m_fields; }

private:
    QList<Field> m_fields;
};

// A line of the file: the name is the text before its first "~" (empty without one), the value
// everything after it, "~" included.
struct Line
{
    QString name;
    QString value;
};
Line splitLine(const QString& line);

// A line whose value was not taken: its number in the file (from 1), its name and its value.
struct Refused
{
    int lineNumber = 0;
    QString name;
    QString value;
};

// Sets the row's fields from the lines, in file order, so that the last line of a name wins;
// a line naming no field is passed over. A value that does not suit its field is passed over
// too (the field keeps what it had) and returned.
QList<Refused> load(const QStringList& lines, Row& row);

// The lines with the row's present values: a line naming a field becomes its name as the file
// spells it, "~" and the field's value; any other line (no field of that name, no "~", blank)
// stays as it was. The lines keep their order and number. A line break inside a value becomes a
// blank, as one line holds one field.
QStringList save(const QStringList& lines, const Row& row);

} // namespace fielddefaults

#pragma once

#include "services/FieldDefaults.h"

#include <QString>
#include <QStringList>

class Enrolments;
class QSqlRecord;
class TSel1CowForm;
class TTools;

// Entering a list of cows one after the other through the entry dialog: for each body the dialog
// arrives with the body filled in, the protocols of every design to choose from, the doctors'
// list, and the fields the user gave last time (the remembered defaults "Sel1CowForm.Ini").
// Each accepted dialog is remembered as the new defaults and stored through the enrolment unit;
// a cancelled one skips to the next body and leaves nothing behind.
//
// The defaults fill the dialog's fields: protocol, level, entry date and doctor. The other
// columns of an enrolment are the entry's own (the confirmed cow, the level's actions and days,
// an open exit): a defaults line naming one of them is read and saved back but does not reach
// the stored enrolment.
namespace groupentry {

// The name the entry dialog's defaults are kept under.
QString defaultsName();

// A new enrolment's row as the defaults see it: the table's columns, with what each takes.
fielddefaults::Row newEnrolmentRow(const QSqlRecord& table);

struct Outcome
{
    int entered = 0;   // enrolments stored
    qint64 last = 0;   // the key of the last one; 0 when none was
};

// table: the record of the enrolments' table (its columns and their types).
Outcome run(TSel1CowForm& dialog, Enrolments& enrolments, TTools& tools, const QSqlRecord& table,
            const QStringList& bodies);

} // namespace groupentry

#pragma once

#include "data/Enrolments.h"

#include <QString>
#include <QStringList>

class TSel1CowForm;
class TTools;

// The entry of cows into a protocol, one after the other: the entry dialog is prepared for a new
// enrolment of the protocol with the doctors' list, and each enrolment it accepts is stored by
// the enrolment unit (which brings the day counts and the work list up to date), until the
// dialog is cancelled. A store that is refused or fails is told, leaves nothing of that cow
// behind and ends the loop.
namespace entryloop {

// The doctors' list that the dialog offers; false when it cannot be had (the comment lists say why).
bool doctors(TTools& tools, QStringList* names);
// The enrolment the dialog accepted, stored through the enrolment unit.
Enrolments::Result store(const TSel1CowForm& dialog, Enrolments& enrolments);

// The key of the last enrolment stored; 0 when none was.
qint64 run(TSel1CowForm& dialog, Enrolments& enrolments, TTools& tools, const QString& proName);

} // namespace entryloop

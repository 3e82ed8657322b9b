/*
 * Repeats the entry dialog and stores each enrolment it accepts. It stops at a cancel, at a
 * doctors' list that cannot be read, or at a store that is not ok.
 */
#include "cowops/EntryLoop.h"

#include "cowops/CowDialog.h"
#include "cowops/Sel1CowUnit.h"
#include "data/Enrolments.h"
#include "ui/ToolsUnit.h"

#include <QStringList>

namespace entryloop {

bool doctors(TTools& tools, QStringList* names)
{
    return tools.Cow_FillWithFirstComments(QStringLiteral("دكتر"), *names);
}

Enrolments::Result store(const TSel1CowForm& dialog, Enrolments& enrolments)
{
    return enrolments.enter(dialog.proName(), dialog.serial(), dialog.level(), dialog.inDate(), dialog.doctor());
}

qint64 run(TSel1CowForm& dialog, Enrolments& enrolments, TTools& tools, const QString& proName)
{
    qint64 last = 0;
    for (;;) {
        // The doctors' list is read again each round, so a comment added meanwhile is offered for
        // the next cow.
        QStringList names;
        if (!doctors(tools, &names))
            return last;
        dialog.prepare(proName, names);
        if (dialog.execEntry() != QDialog::Accepted)
            return last;
        const Enrolments::Result result = store(dialog, enrolments);
        if (!result.ok()) {
            // A Refused status gets a plain box with its reason; Failed or any other status gets
            // the exception box.
            if (result.status == Enrolments::Status::Refused)
                tools.ShowMsg(result.reason);
            else
                tools.ShowExceptMsg(cowdialog::storeFailed(), result.reason);
            return last;
        }
        // For example, two cows stored and then a cancel return the second cow's key.
        last = result.proId;
    }
}

} // namespace entryloop

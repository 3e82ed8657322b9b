#include "cowops/EntryLoop.h"

#include "cowops/Sel1CowUnit.h"
#include "data/Enrolments.h"
#include "services/ToolsUnit.h"

#include <QStringList>

namespace entryloop {

qint64 run(TSel1CowForm& dialog, Enrolments& enrolments, TTools& tools, const QString& proName)
{
    qint64 last = 0;
    for (;;) {
        QStringList doctors;
        if (!tools.Cow_FillWithFirstComments(QStringLiteral("دكتر"), doctors))
            return last;
        dialog.prepare(proName, doctors);
        if (dialog.execEntry() != QDialog::Accepted)
            return last;
        const Enrolments::Result result =
            enrolments.enter(dialog.proName(), dialog.serial(), dialog.level(), dialog.inDate(), dialog.doctor());
        if (!result.ok()) {
            if (result.status == Enrolments::Status::Refused)
                tools.ShowMsg(result.reason);
            else
                tools.ShowExceptMsg(QStringLiteral("خطا در ذخيره سازي"), result.reason);
            return last;
        }
        last = result.proId;
    }
}

} // namespace entryloop

#include "group/GroupEntry.h"

#include "cowops/CowDialog.h"
#include "cowops/EntryLoop.h"
#include "cowops/Sel1CowUnit.h"
#include "data/Enrolments.h"
#include "ui/ToolsUnit.h"
#include "worklist/TabFilter.h"

#include <QDialog>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlRecord>

namespace groupentry {

namespace {

const QString kProName = QStringLiteral("ProName");
const QString kSerial = QStringLiteral("Serial");
const QString kLevel = QStringLiteral("PCurLevel");
const QString kInDate = QStringLiteral("PInDate");
const QString kDoctor = QStringLiteral("PDoc");

fielddefaults::Kind kindOf(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return fielddefaults::Kind::WholeNumber;
    case QMetaType::Double:
    case QMetaType::Float:
        return fielddefaults::Kind::Number;
    default:
        return fielddefaults::Kind::Text;
    }
}

} // namespace

QString defaultsName() { return QStringLiteral("Sel1CowForm.Ini"); }

fielddefaults::Row newEnrolmentRow(const QSqlRecord& table)
{
    fielddefaults::Row row;
    for (int i = 0; i < table.count(); ++i)
        row.addField(table.fieldName(i), kindOf(table.field(i).metaType()));
    for (const QString& name : {kProName, QStringLiteral("POutDate"), QStringLiteral("POutResone")})
        row.setValue(name, QString());
    return row;
}

Outcome run(TSel1CowForm& dialog, Enrolments& enrolments, TTools& tools, const QSqlRecord& table,
            const QStringList& bodies)
{
    Outcome outcome;
    // The cows entered from one list are one run of the history, taken back whole by its undo;
    // the day counts and the list's reading follow once, at its end.
    enrolments.beginRun();
    const auto endRun = qScopeGuard([&] {
        const Enrolments::Result finished = enrolments.endRun();
        if (!finished.ok())
            tools.ShowExceptMsg(cowdialog::storeFailed(), finished.reason);
    });
    for (const QString& body : bodies) {
        fielddefaults::Row row = newEnrolmentRow(table);
        QStringList protocols;
        tools.DoSqlForCreateList(tabfilter::protocolNamesStatement(), protocols);
        QStringList doctors;
        if (!entryloop::doctors(tools, &doctors))
            return outcome;
        dialog.prepare(QString(), doctors, body, protocols);
        tools.LoadDefField(row, defaultsName());
        dialog.presetFields(row.value(kProName), row.value(kLevel), row.value(kInDate), row.value(kDoctor));
        if (dialog.execEntry() != QDialog::Accepted)
            continue;

        // The dialog's fields are the row's; its checks have made them fit the columns.
        row.setValue(kProName, dialog.proName());
        row.setValue(kSerial, dialog.serial());
        row.setValue(kLevel, dialog.level());
        row.setValue(kInDate, dialog.inDate());
        row.setValue(kDoctor, dialog.doctor());
        tools.SaveDefField(row, defaultsName());

        const Enrolments::Result result = entryloop::store(dialog, enrolments);
        if (result.ok()) {
            ++outcome.entered;
            outcome.last = result.proId;
            continue;
        }
        // A cow the rules refuse by now is told and passed; a database that refuses the store
        // ends the list, as it would refuse the next cows too.
        if (result.status == Enrolments::Status::Failed) {
            tools.ShowExceptMsg(cowdialog::storeFailed(), result.reason);
            return outcome;
        }
        tools.ShowMsg(result.reason);
    }
    return outcome;
}

} // namespace groupentry

#pragma once

#include "worklist/WorkListColumns.h"

#include <QDialog>
#include <QStringList>

class QListWidget;

// The print dialog of the work list: which columns go on paper. The choice is remembered per
// farm, in the farm's settings (group "WorkListPrint", key "Columns", the columns' names joined by
// ","); until a choice is made, the grid's visible columns go.
//
// Controls (objectName): PrintColumns, PrintColumnList, PrintColumnsOk, PrintColumnsCancel.
class PrintColumnsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintColumnsDialog)

public:
    // The columns offered (the grid's visible ones), those ticked to begin with.
    PrintColumnsDialog(const QList<worklist::Column>& offered, const QStringList& ticked, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The names of the columns ticked, in the grid's order.
    QStringList chosen() const;

private:
    QList<worklist::Column> m_offered;
    QListWidget* m_list = nullptr;
};

namespace printcolumns {

// The remembered choice; empty when none was made on this farm.
QStringList remembered();
void remember(const QStringList& fields);

} // namespace printcolumns

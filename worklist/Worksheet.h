#pragma once

#include "services/SqlText.h"
#include "worklist/PrintedSheet.h"

#include <QDialog>
#include <QString>

class FieldKeys;
class QLineEdit;
class QSqlDatabase;

// The day's worksheet: the open enrolments due on or before one day, grouped by the action to
// carry out, each group headed by the action and its count, the overdue cows first and the
// others under them by barn section and body, with a box to tick and a line for a note.
namespace worksheet {

// The rows of the sheet from the work list's view, in the sheet's order.
QString statement(const QString& day, sqltext::TextLiterals literals);
// "تزريق GnRH : 12 راس", the action between first-strong isolate marks (U+2068 .. U+2069) so that
// a text of both directions keeps its order.
QString groupTitle(const QString& action, int count);
// Reads the day's rows into a sheet headed with the farm's name; false with the engine's reason.
bool sheet(const QSqlDatabase& db, const QString& day, sqltext::TextLiterals literals, const QString& farm,
           printsheet::Sheet* sheet, QString* error);

} // namespace worksheet

// Asks for the worksheet's day (today to begin with; a double click, F4, Alt+Down or the button
// beside it opens the date picker) and whether it is printed or saved as PDF.
//
// Controls (objectName): WorksheetForm, WorksheetDate, WorksheetPick, WorksheetPrint,
// WorksheetPdf, WorksheetCancel.
class WorksheetDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorksheetDialog)

public:
    enum Choice
    {
        None,
        Print,
        Pdf
    };

    WorksheetDialog(const QString& today, QWidget* parent = nullptr);
    Choice choice() const { return m_choice; }
    // The day, complete; checked before the dialog closes with a choice.
    QString day() const;

private:
    void choose(Choice choice);

    QLineEdit* m_date = nullptr;
    FieldKeys* m_keys = nullptr;
    Choice m_choice = None;
};

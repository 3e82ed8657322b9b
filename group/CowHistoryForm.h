#pragma once

#include "worklist/ListExport.h"

#include <QDialog>
#include <QList>

class Enrolments;
class QLabel;
class QPushButton;
class QTableWidget;
class TTools;

// The history of one cow: every enrolment of the cow, oldest first, each with every step the
// history holds (entry, each level with its start date and action, exit with its date and
// reason, corrections and undos), who made it and when. An enrolment made before the history
// was kept shows its present values. It prints, saves as PDF and CSV through the work list's
// own writers, and corrects the chosen row's enrolment.
//
// Controls (objectName): CowHistoryForm, HistoryGrid, CorrectButton, PrintButton, PdfButton,
// CsvButton, CloseButton.
class TCowHistoryForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCowHistoryForm)

public:
    TCowHistoryForm(Enrolments& unit, TTools& tools, QWidget* parent = nullptr);
    ~TCowHistoryForm() override;

    // Reads the cow's history into the grid; false when the database refused (told).
    bool load(const QString& serial, const QString& body);
    // Loads and shows the cow's history until it is closed.
    void showCow(const QString& serial, const QString& body);

    QTableWidget* grid() const { return m_grid; }
    // What the grid shows, as it is printed and saved.
    listexport::Table table() const;
    static QStringList captions();

    void printPreview();
    bool savePdf();
    bool saveCsv();
    // The correction dialog for the chosen row's enrolment; the history is read anew after it.
    void correctChosen();

private:
    Enrolments& m_unit;
    TTools& m_tools;
    QLabel* m_title = nullptr;
    QTableWidget* m_grid = nullptr;
    QString m_serial;
    QString m_body;
    QList<qint64> m_rowKeys; // the enrolment of each row
};

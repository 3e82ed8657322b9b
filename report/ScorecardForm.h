#pragma once

#include "report/Scorecard.h"
#include "report/ScorecardTable.h"
#include "worklist/ListExport.h"
#include "worklist/PrintedSheet.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class FieldKeys;
class QBarSet;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class TTools;

// The veterinarian's scorecard of the protocols: for a period, a protocol and a person, whether
// the steps were done on the day they fell due (by protocol and level, and by person), and how the
// enrolments ended, with the share of pregnancies after the protocols that end in an insemination.
// A chart shows the share on time and the pregnancy share per protocol. Every number is a link: a
// click closes the window and shows its enrolments in the work list. It prints, saves as PDF and
// CSV through the work list's writers. The days after an exit that still count for a pregnancy
// are the farm's setting (group "Scorecard", key "ConceptionDays").
//
// Controls (objectName): ScorecardForm, ScorecardFrom, ScorecardTo (with ScorecardFromPick,
// ScorecardToPick), ScorecardProtocol, ScorecardPerson, ScorecardDays, ScorecardShow, StepsGrid,
// PeopleGrid, OutcomeGrid, ScorecardRule, ScorecardChart, PrintButton, PdfButton, CsvButton,
// CloseButton.
class TScorecardForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TScorecardForm)

public:
    // Shows the enrolments of a number in the work list: their condition over the work list's
    // view and the words that name them.
    using ShowEnrolments = std::function<void(const QString& condition, const QString& word)>;

    TScorecardForm(const QSqlDatabase& db, TTools& tools, ShowEnrolments show, QWidget* parent = nullptr);
    ~TScorecardForm() override;

    // Fills the choices and reads the last 90 days for every protocol and person; false when the
    // database refused (told).
    bool prepare();
    // Prepares and shows the window until it is closed.
    void showCard();
    // Reads the card for the choices made; false when a date is no date (the field keeps the
    // focus) or the database refused (told).
    bool load();

    const scorecard::Card& card() const { return m_card; }
    QTableWidget* stepsGrid() const { return m_grids.value(0); }
    QTableWidget* peopleGrid() const { return m_grids.value(1); }
    QTableWidget* outcomeGrid() const { return m_grids.value(2); }
    QBarSet* onTimeBars() const { return m_onTime; }
    QBarSet* pregnantBars() const { return m_pregnant; }

    // The card as it is printed and saved.
    printsheet::Sheet sheet() const;
    listexport::Table table() const;
    void printPreview();
    bool savePdf();
    bool saveCsv();
    // What a click on a grid's cell does: a number shows its enrolments.
    void openCell(int grid, int row, int column);

private:
    QLineEdit* dateField(const QString& name, const QString& caption, class QGridLayout* layout, int column);
    void fillGrid(QTableWidget* grid, const scorecard::Section& section);
    void fillChart();
    QString title() const;
    QString fileName() const;

    QSqlDatabase m_db;
    TTools& m_tools;
    ShowEnrolments m_show;
    FieldKeys* m_keys = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QComboBox* m_protocol = nullptr;
    QComboBox* m_person = nullptr;
    QSpinBox* m_days = nullptr;
    QList<QTableWidget*> m_grids;
    QLabel* m_rule = nullptr;
    QChartView* m_chart = nullptr;
    QBarSet* m_onTime = nullptr;
    QBarSet* m_pregnant = nullptr;
    scorecard::Card m_card;
    QList<scorecard::Section> m_sections;
};

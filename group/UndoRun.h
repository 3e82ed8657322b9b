#pragma once

#include "data/WorkHistory.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;
class TDm;
class TMessageBoardForm;
class TTools;

// Taking back a whole run: every enrolment that the run changed and that is still as the run
// left it gets its columns back (an entered one is removed, a removed one returns); the others
// are logged with who changed them since and left alone. The undo is a run of its own in the
// history, written in batches of GroupRun's size, each enrolment whole or not at all, logged
// cow by cow on the board; the day counts and the list's reading follow once, at its end.
class UndoRun final
{
public:
    static constexpr int kBatch = 2000;

    UndoRun(TMessageBoardForm& board, TTools& tools, TDm& dm);
    UndoRun(const UndoRun&) = delete;
    UndoRun& operator=(const UndoRun&) = delete;

    // The question before an undo, naming the run.
    static QString question(const workhistory::Run& run);
    static QString title(const workhistory::Run& run);
    // Ctrl+Z: asks whether the latest run is to be taken back, naming it, and does it.
    void offerLast();
    // Takes the run back (no question).
    void undo(const workhistory::Run& run);
    // Whether the run can be taken back; a change of a protocol's levels cannot, which is told.
    bool undoable(const workhistory::Run& run);

private:
    TMessageBoardForm& m_board;
    TTools& m_tools;
    TDm& m_dm;
    bool m_running = false;
};

// The recent runs, newest first (when, what, how many cows, who), and the undo of the chosen one.
//
// Controls (objectName): RecentRunsForm, RunsGrid, UndoButton, CloseButton.
class TRecentRunsForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRecentRunsForm)

public:
    static constexpr int kShown = 50;

    TRecentRunsForm(UndoRun& undo, TTools& tools, TDm& dm, QWidget* parent = nullptr);
    ~TRecentRunsForm() override;

    // Reads the runs; false when the database refused (told).
    bool load();
    // Loads and shows the runs; a run chosen for its undo is asked about and taken back once the
    // window has closed.
    void showRuns();

    QTableWidget* grid() const { return m_grid; }
    QPushButton* undoButton() const { return m_undoButton; }

private:
    void undoClicked();

    UndoRun& m_undo;
    TTools& m_tools;
    TDm& m_dm;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_undoButton = nullptr;
    QList<workhistory::Run> m_runs;
    int m_chosen = -1;
};

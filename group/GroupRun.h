#pragma once

#include "data/Enrolments.h"

#include <QList>
#include <QString>

class TDm;
class TMainForm;
class TMessageBoardForm;
class TOutGroupForm;
class TTools;

// The main window's group mode: the side-bar captions that tell how many rows a group run would
// change (following the list as it changes), and the group advance and group exit over the rows
// chosen in the grid, or without a choice over every row the work list shows.
//
// A run asks once, takes the date (and reason) from the group dialog, collects the key ProID of
// every row shown, shows the whole list again, and changes the collected enrolments one after
// another through the enrolment unit, logging each cow on the board. A closed enrolment, a date
// before the level's start, a declined question and a missing next level leave the cow as it is;
// a failed write is logged on its cow and the run goes on. The changes are written in batches of
// at most kBatch cows, one transaction each; a cow that needs a question ends the batch before
// it, so no box ever waits while a transaction is open. That question can be answered once for
// every later cow, or stop the run; the board's stop button stops it too, once the batch being
// written is done. A stopped run logs how many cows it changed, passed over and left. The
// day counts and the list's new reading run once, at the end, stopped or not.
class GroupRun final
{
public:
    static constexpr int kBatch = 2000;

    GroupRun(TMainForm& main, TOutGroupForm& dialog, TMessageBoardForm& board, TTools& tools, TDm& dm);
    GroupRun(const GroupRun&) = delete;
    GroupRun& operator=(const GroupRun&) = delete;

    // The captions of the advance and exit items after the user switched the group mode.
    void dxCheckbox2Click();
    void advanceAll();
    void takeOutAll();

    // Captions of the side-bar items: with the number of rows, or blank without the group mode;
    // chosen when the rows are those chosen in the grid.
    static QString advanceCaption(const QString& rows, bool chosen = false);
    static QString exitCaption(const QString& rows, bool chosen = false);
    // The board's last line after a stop: of the run's cows, how many were changed, how many
    // were passed over unchanged (refused, or answered no) and how many were left.
    static QString stoppedLine(int changed, int passed, int total);
    // Logged under the cow whose question stopped the run.
    static QString leftFromHere();

private:
    // The rows a run would act on: those chosen in the grid, else every row the list shows;
    // count -1 while the list is still to be counted (unless countNow).
    struct Shown
    {
        int count;
        bool chosen;
    };
    Shown shown(bool countNow) const;
    void showCaptions(const Shown& rows);
    enum class Mode { Advance, Exit };
    void run(Mode mode);
    // Every collected key, in the list's order; false when the list could not be read.
    bool collect(QList<qint64>* keys);
    // The main window's three tab strips on their first tab, and the list read anew.
    void showEveryRow();

    TMainForm& m_main;
    TOutGroupForm& m_dialog;
    TMessageBoardForm& m_board;
    TTools& m_tools;
    TDm& m_dm;
    // The board serves events while a run logs: a second run waits for the first to end.
    bool m_running = false;
};

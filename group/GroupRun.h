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
// change, and the group advance and group exit over every row the work list shows.
//
// A run asks once, takes the date (and reason) from the group dialog, collects the key ProID of
// every row shown, shows the whole list again, and changes the collected enrolments one after
// another through the enrolment unit, logging each cow on the board. A closed enrolment, a date
// before the level's start, a declined question and a missing next level leave the cow as it is;
// a failed write is logged on its cow and the run goes on. The changes are written in batches of
// at most kBatch cows, one transaction each; a cow that needs a question ends the batch before
// it, so no box ever waits while a transaction is open. The day counts run once, at the end.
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

    // Captions of the side-bar items: with the number of rows, or blank without the group mode.
    static QString advanceCaption(const QString& rows);
    static QString exitCaption(const QString& rows);

private:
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

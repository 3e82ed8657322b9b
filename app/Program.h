#pragma once

#include <QtGlobal>

#include <memory>

class TDatePickerForm;
class GroupRun;
class TDm;
class TMainForm;
class TMessageBoardForm;
class TMultiUserForm;
class TNextLevlForm;
class TOutform;
class TOutGroupForm;
class TProDefineAEForm;
class TProDefineForm;
class TSel1CowForm;
class TSugestionForm;
class TTools;
class UndoRun;

// The program's windows and modules, created once in their fixed order; the data module's
// creation connects and opens the data sets. Tests create a Program on their own program folder.
class Program final
{
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the main window maximised; its show step runs.
    void showMainWindow();

    TMainForm* mainForm() const { return m_main.get(); }
    TDatePickerForm* datePicker() const { return m_datePicker.get(); }
    TMessageBoardForm* board() const { return m_board.get(); }
    TMultiUserForm* multiUser() const { return m_multiUser.get(); }
    TTools* tools() const { return m_tools.get(); }
    TDm* dm() const { return m_dm.get(); }
    TNextLevlForm* nextLevel() const { return m_nextLevel.get(); }
    TOutform* out() const { return m_out.get(); }
    TOutGroupForm* outGroup() const { return m_outGroup.get(); }
    TSugestionForm* sugestion() const { return m_sugestion.get(); }
    TProDefineForm* proDefine() const { return m_proDefine.get(); }
    TProDefineAEForm* proDefineAE() const { return m_proDefineAE.get(); }
    TSel1CowForm* sel1Cow() const { return m_sel1Cow.get(); }
    GroupRun* groupRun() const { return m_groupRun.get(); }
    UndoRun* undoRun() const { return m_undoRun.get(); }

    // The history window of the cow of the work list's chosen row (or of the body typed in the
    // body box, while it has the focus); the correction of the chosen row's enrolment; the recent
    // runs with their undo. The menu entries and keys of the work list run these.
    void showCowHistory();
    void correctChosen();
    void showRecentRuns();
    // The protocols' scorecard (side bar, Ctrl+R); its numbers show their enrolments in the list.
    void showScorecard();

private:
    // The main window's side-bar items whose work lives in other units.
    void wireItems();
    // The work list's current row becomes the enrolment's, when the list shows it.
    void standOn(qint64 proId);
    // The history's entries on the work list's context menu, its keys and its side-bar item.
    void wireHistory();
    // The scorecard's side-bar item, the last of the bar, and its key.
    void wireScorecard();
    // The enrolment of the chosen row (or of the body box's cow); false when there is none.
    bool chosenEnrolment(qint64* proId, QString* serial, QString* body);
    // The cow whose body is typed in the focused body box, for its history: Cow when it has had
    // an enrolment, None to look as chosenEnrolment does, Failed once a failure is told.
    enum class Found { None, Cow, Failed };
    Found historyCow(QString* serial, QString* body);

    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<TDatePickerForm> m_datePicker;
    std::unique_ptr<TMessageBoardForm> m_board;
    std::unique_ptr<TMultiUserForm> m_multiUser;
    std::unique_ptr<TTools> m_tools;
    std::unique_ptr<TDm> m_dm;
    std::unique_ptr<TNextLevlForm> m_nextLevel;
    std::unique_ptr<TOutform> m_out;
    std::unique_ptr<TOutGroupForm> m_outGroup;
    std::unique_ptr<TSugestionForm> m_sugestion;
    std::unique_ptr<TProDefineForm> m_proDefine;
    std::unique_ptr<TProDefineAEForm> m_proDefineAE;
    std::unique_ptr<TSel1CowForm> m_sel1Cow;
    std::unique_ptr<GroupRun> m_groupRun; // the group mode's captions and runs
    std::unique_ptr<UndoRun> m_undoRun;
};

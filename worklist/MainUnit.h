#pragma once

#include "worklist/ListWindow.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class DailyList;
class QVBoxLayout;
class SaveNotice;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;
class SideBar;
class UserTabBar;
class WorkListGridModel;
class WorkListModel;

// The main window: the work list with its protocol, level and saved-filter tab strips, the body
// search, the details view, the saved filters with the outside editor, the report hand-off and the
// side bar that starts every other function. Created first, shown once, lives for the whole run.
//
// Controls (objectName): PrNamesTab (protocols, top), LevelTab (levels, left edge), ProgTab
// (saved filters, bottom), CRDBGrid1 (the list), the side bar panel with StaticText1,
// dxWinXPBar1, dxCheckbox2 (group mode), Label1/Edit1 (body search), dxCheckbox1 (show details
// at once) and dxButton2 (exit).
//
// The tab strips run their change handlers only for the user's choices; selecting a tab from
// code (selectTab, the handlers themselves) never runs them.
class TMainForm final : public QMainWindow, public ListWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    // Side-bar items of dxWinXPBar1.
    enum Item
    {
        DefineProtocol = 0,
        EnterCow = 1,
        NextLevel = 2,
        ExitProtocol = 3,
        Report = 5,
        SuggestedList = 7,
        BarnPeople = 8 // the people who sign in to the barn's list on their phones
    };

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    static TMainForm* instance();

    QTabBar* PrNamesTab() const;
    QTabBar* LevelTab() const;
    QTabBar* ProgTab() const;
    QTableView* CRDBGrid1() const { return m_grid; }
    SideBar* dxWinXPBar1() const { return m_sideBar; }
    QCheckBox* dxCheckbox1() const { return m_showDetails; }
    QCheckBox* dxCheckbox2() const { return m_groupMode; }
    QLineEdit* Edit1() const { return m_bodyEdit; }

    // The program's folder as recorded at creation and at the show step (ends in '/').
    QString programFolder() const { return m_folder; }

    // Selects a tab without running the strip's change handler.
    static void selectTab(QTabBar* bar, int index);
    // The work list's current row (the grid's), 0 when the grid has none yet, -1 without rows.
    int currentRow() const;
    void setCurrentRow(int row);
    // The rows chosen in the grid (worklist/ChosenRows.h), ascending; empty without a choice.
    QList<int> chosenRows() const;

    // The side-bar items whose work lives in other units (the cow entry, advance, exit and the
    // suggested list) and the group-mode box run what the program installs for them.
    void setItemAction(int item, std::function<void()> action);
    // Shows the rows of a condition as a saved filter is shown: "all" on the protocol and level
    // strips, their column visibility kept; false when the engine refused the condition.
    bool showCondition(const QString& text) override;
    // Every strip on "all" and the whole list: what "all" does wherever it is clicked, also when
    // it was already chosen.
    void showWholeList() override;
    // The line on the status bar that says where the last file was saved.
    SaveNotice* saveNotice() const { return m_saveNotice; }

    // ListWindow
    QWidget* listWidget() override { return this; }
    QTableView* listGrid() const override { return m_grid; }
    SideBar* listSideBar() const override { return m_sideBar; }
    QString listFolder() const override { return m_folder; }
    void placeAboveGrid(QWidget* line) override;
    QStringList filterWords() const override;
    // The marks, counts, printing, files, chart and sorting of the work list.
    DailyList* dailyList() const { return m_daily; }
    void setGroupModeAction(std::function<void()> action);

    // Handlers.
    void FormCreate();
    void FormShow();
    void RefreshIt();
    void FilterIt();
    void PrNamesTabChange();
    void Edit1KeyPress(int key);
    void CRDBGrid1DblClick();
    // True when the key was one of the window's own.
    bool FormKeyDown(int key);
    void dxButton2Click();
    void ProgTabChange();
    void ProgTabMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int releasedOver = -1);
    void dxWinXPBar1Items0Click();
    void dxWinXPBar1Items1Click();
    void dxWinXPBar1Items2Click();
    void dxWinXPBar1Items3Click();
    void dxWinXPBar1Items5Click();
    void dxWinXPBar1Items7Click();
    void dxCheckbox2Click();
    // Reads the list's rows anew (F5, and the program activated again), staying on its row.
    void rereadRows();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildSidePanel();
    void bindGrid();
    void setBodyBoxColour(const QColor& colour);
    // Applies a filter text to the work list; an empty text switches the filter off. A text the
    // engine refuses is reported and leaves the list unfiltered: the answer is then false.
    bool applyWorkListFilter(const QString& text);
    // The bottom strip shows the saved filter in force again after a choice that changed nothing.
    void showFilterInForce();
    // The body box takes the keys, its text selected, as when the window opens.
    void focusBodyBox();
    void startEditor(const QString& filePath);
    // The status bar names a missing program and the path where it was looked for.
    void tellMissing(const QString& program);
    // Asks for a new filter's name until one that can name a file is given; false when cancelled.
    bool askFilterName(QString* name);
    void runItemAction(int item);
    // With the group mode on, the side-bar captions follow the rows the list shows or the rows
    // chosen in it.
    void shownRowsChanged();
    WorkListModel* workList() const;

    UserTabBar* m_protocols = nullptr;
    UserTabBar* m_levels = nullptr;
    UserTabBar* m_filters = nullptr;
    QTableView* m_grid = nullptr;
    WorkListGridModel* m_gridModel = nullptr;
    SideBar* m_sideBar = nullptr;
    QLabel* m_about = nullptr;
    QCheckBox* m_groupMode = nullptr;
    QCheckBox* m_showDetails = nullptr;
    QLineEdit* m_bodyEdit = nullptr;
    QPushButton* m_exit = nullptr;
    QString m_folder;
    bool m_shown = false;
    int m_filterInForce = 0; // the bottom strip's tab whose filter the list shows
    QHash<int, std::function<void()>> m_itemActions;
    std::function<void()> m_groupModeAction;
    DailyList* m_daily = nullptr;
    QVBoxLayout* m_middle = nullptr;
    SaveNotice* m_saveNotice = nullptr;
};

#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class SideBar;
class SuggestionColumns;

// The suggested entry list: the saved suggestion query (PRep/Sug.CPro) lists cows, the user
// picks some of them into the chosen list and enters them one after the other through the entry
// dialog. Created once at start, shown maximised and modally; its grid shows the data module's
// query QAskCh only while the window is open.
//
// Controls (objectName): CRDBGrid1 (the suggested cows), dxWinXPBar1 (side bar: item 0 runs the
// suggestion, item 1 enters the chosen list), Label1 (the hint), dxButton1 (back), Label2 (the
// chosen list's caption), ListBox1 (the chosen bodies).
class TSugestionForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSugestionForm)

public:
    enum Item
    {
        RunSuggestion = 0,
        EnterChosen = 1
    };

    explicit TSugestionForm(QWidget* parent = nullptr);
    ~TSugestionForm() override;
    static TSugestionForm* instance();

    // Shows the window maximised and modally.
    void showModal();

    QTableView* CRDBGrid1() const { return m_grid; }
    SideBar* dxWinXPBar1() const { return m_bar; }
    QListWidget* ListBox1() const { return m_chosenList; }
    QPushButton* dxButton1() const { return m_back; }
    SuggestionColumns* gridColumns() const { return m_columns; }
    // The chosen bodies, in the order chosen.
    QStringList chosen() const;

    // Handlers.
    void FormShow();
    void dxWinXPBar1Items0Click(); // runs the suggestion
    void dxWinXPBar1Items1Click(); // enters the chosen list
    void CRDBGrid1DblClick();      // chooses the current cow
    void CRDBGrid1KeyPress();      // Enter: chooses the current cow and moves to the next
    void ListBox1DblClick();       // unchooses the selected body
    void dxButton1Click();         // back
    // Empties the chosen list; item 1 reads "-------" and is off.
    void PreparIt();
    // Item 1 tells how many bodies are chosen and is on, or PreparIt when none is.
    void CountIt();

    // Esc goes back as the back button does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Adds the current row's body to the chosen list, once; tells why when there is none.
    void chooseCurrent();
    void unbindGrid();

    QTableView* m_grid = nullptr;
    SuggestionColumns* m_columns = nullptr;
    SideBar* m_bar = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_back = nullptr;
    QListWidget* m_chosenList = nullptr;
};

#pragma once

#include "protocols/LevelStore.h"

#include <QDialog>

class QTabBar;
class QTableView;
class SideBar;
class QLabel;
class QPushButton;
class QKeyEvent;
class QShowEvent;
class QCloseEvent;

// Protocol definition: the protocols as tabs and the levels of the chosen one in a grid.
// Created once at start; each opening starts from a copy of the main window's protocol tabs.
class TProDefineForm final : public QDialog
{
    Q_OBJECT

public:
    explicit TProDefineForm(QWidget* parent = nullptr);
    ~TProDefineForm() override;
    static TProDefineForm* instance();

    // Copies the main window's protocol tabs in, shows the window modally, and on "back" copies
    // this window's tabs back into mainTabs. Returns when the window has closed.
    void showFor(QTabBar* mainTabs);

    // Handlers.
    void FormShow();
    void PrNamesTabChange();
    void dxWinXPBar1Items0Click(); // new protocol
    void dxWinXPBar1Items1Click(); // new levels
    void dxWinXPBar1Items2Click(); // edit level
    void dxButton2Click();         // back

private:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The leaving step, whatever closes the window: the main window's protocol tabs become a
    // copy of this window's.
    void leave();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Ctrl+Delete in the grid.
    void CRDBGrid1KeyDown(QKeyEvent* event);
    // The row of MP_ProtocolDesign the grid points at; -1 when there is none.
    int currentRow() const;
    void selectRow(int row);
    int rowOfKey(qint64 key) const;
    LevelStore levelStore() const;
    // Before the level as read leaves its place (deleted or renumbered): tells why it may not, or
    // asks the question, led by what moves down with it when anything does (and only then,
    // unless alwaysAsk); true to go on.
    bool confirmLeaving(const LevelStore& store, const QSqlRecord& read, const QString& question, bool alwaysAsk) const;
    // Before a level's new days move open enrolments' due dates: asks, naming how many move and
    // how many fall overdue by it; true to go on (also when none moves).
    bool confirmDueShift(const LevelStore& store, const QSqlRecord& read, const TypedLevel& level) const;
    // After a write: reads the table anew, puts the grid on the level written (else near row),
    // and says why a write did not happen.
    void tell(const LevelStore::Result& result, const QString& failedMessage, int row);

    struct Private;
    Private* d = nullptr;
};

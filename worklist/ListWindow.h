#pragma once

#include <QString>
#include <QStringList>

class QTableView;
class QWidget;
class SideBar;

// What the daily list needs of the window that shows the work list, so that it knows the window
// only through this: the grid, the side bar, the words of the filter the strips put in force, and
// a way to show a condition or the whole list.
class ListWindow
{
public:
    virtual ~ListWindow() = default;

    virtual QWidget* listWidget() = 0;
    virtual QTableView* listGrid() const = 0;
    virtual SideBar* listSideBar() const = 0;
    virtual QString listFolder() const = 0;
    // Puts a line above the grid.
    virtual void placeAboveGrid(QWidget* line) = 0;
    // The filter the strips put in force, in words ("پروتكل ...", "مرحله 2", a saved filter's
    // name); none for the whole list.
    virtual QStringList filterWords() const = 0;
    // Shows the rows of a condition, the strips on "all"; false when the engine refused it.
    virtual bool showCondition(const QString& text) = 0;
    // Every strip on "all" and no filter.
    virtual void showWholeList() = 0;
};

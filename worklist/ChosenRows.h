#pragma once

#include <QList>

class QItemSelection;

// The rows the user has chosen in the work list's grid (Ctrl and Shift clicks, Ctrl+A). One
// highlighted row is only the grid's current row; from two rows on, they are a choice that the
// group runs act on instead of the whole list.
namespace chosenrows {

constexpr int kFewest = 2;

// The distinct rows of a selection, in ascending order; empty when fewer than kFewest.
QList<int> of(const QItemSelection& selection);

} // namespace chosenrows

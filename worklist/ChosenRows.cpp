#include "worklist/ChosenRows.h"

#include <QItemSelection>

#include <algorithm>

namespace chosenrows {

QList<int> of(const QItemSelection& selection)
{
    // Ranges of whole rows may overlap or come in any order (Ctrl clicks over a Shift range).
    QList<std::pair<int, int>> spans;
    spans.reserve(selection.size());
    for (const QItemSelectionRange& range : selection)
        if (range.isValid())
            spans.append({range.top(), range.bottom()});
    std::sort(spans.begin(), spans.end());
    QList<int> rows;
    int next = -1; // the first row not yet taken
    for (const auto& [top, bottom] : std::as_const(spans))
        for (int row = qMax(top, next); row <= bottom; ++row) {
            rows.append(row);
            next = row + 1;
        }
    if (rows.size() < kFewest)
        rows.clear();
    return rows;
}

} // namespace chosenrows

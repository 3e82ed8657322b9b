#include "worklist/MarkColour.h"

namespace duemarks {

QColor colour(Mark mark)
{
    // Light enough that the shape and the row's own values stay readable on them.
    switch (mark) {
    case Mark::Overdue:
        return QColor(255, 170, 160);
    case Mark::Due:
        return QColor(255, 214, 120);
    case Mark::Soon:
        return QColor(255, 245, 170);
    case Mark::Closed:
        return QColor(220, 220, 220);
    case Mark::None:
        break;
    }
    return QColor();
}

} // namespace duemarks

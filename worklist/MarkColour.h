#pragma once

#include "worklist/DueMarks.h"

#include <QColor>

namespace duemarks {

// The colour under a mark in the list, its printed sheet, the legend and the chart.
QColor colour(Mark mark);

} // namespace duemarks

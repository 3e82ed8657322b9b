#pragma once

#include "services/SqlText.h"

#include <QString>

#include <optional>

// The SQL of the main window's tab strips: the protocol names along the top, and the work list's
// filter for the protocol and level chosen in them.
namespace tabfilter {

// The protocols of the top strip, one name a row.
QString protocolNamesStatement();

// The condition for the chosen protocol (none for every protocol) and level (0 for every level);
// empty when neither is chosen.
QString condition(const std::optional<QString>& proName, int level, sqltext::TextLiterals literals);

} // namespace tabfilter

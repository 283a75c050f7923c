#pragma once
// Numbers reserved ahead: placeholder lines at the end of the list, each to be changed into a
// password later, so that the numbers can be handed out first.
#include <QString>

// At most this many numbers are reserved at once; more could not be held in memory with any
// comfort.
constexpr qint32 MaximumReservedCount = 1000000;
// The text of a placeholder unless the user gives another.
inline QString DefaultReservedText() { return QStringLiteral("-- reservert"); }

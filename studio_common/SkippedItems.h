#pragma once

#include <QString>
#include <QStringList>

class QTime;

namespace kelvo {

// The skipped-items lines a studio window shows: the newest first, three at most.
inline constexpr int kShownSkips = 3;

// Puts "<time> Skipped "<file>": <why>" first in `lines` and drops the
// oldest past kShownSkips; an empty reason reads as the player refusing it.
void noteSkip(QStringList& lines, const QTime& at, const QString& fileName, const QString& reason);

} // namespace kelvo

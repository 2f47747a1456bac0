#pragma once

#include <QString>

namespace kelvo {

// One line on standard error, named by the program: where a program tells
// what went wrong while nobody is at its windows (it ends by a signal or the
// session's end, and a box would wait for ever).
void tellStandardError(const QString& text);

} // namespace kelvo

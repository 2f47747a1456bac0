#pragma once

#include <QString>

namespace kelvo {

// The system keeps this many bytes of a thread's name.
inline constexpr int kThreadNameBytes = 15;

// Names the calling thread, as top -H, ps and a debugger's stack dump show
// it; a longer name is cut to its first kThreadNameBytes bytes.
void nameCurrentThread(const QString& name);

} // namespace kelvo

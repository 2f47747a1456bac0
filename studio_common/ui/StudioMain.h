#pragma once

#include <functional>

namespace kelvo {

// Runs a studio program's composition root and its event loop. An error
// while the program is put together (a suite root that cannot be made, a
// table layer or a player that cannot start) is shown in a box titled with
// the application's name, and the program ends with 1 instead of aborting.
int runStudio(const std::function<int()>& program);

} // namespace kelvo

#pragma once

namespace kelvo {

// How far a fade lasting the given seconds moves a level on the 0 to 1000
// scale at each 100 ms tick: 100 / seconds rounded, halves to even (12 for 8
// seconds), as every studio's fades and ramps step.
int fadeStep(int seconds);

} // namespace kelvo

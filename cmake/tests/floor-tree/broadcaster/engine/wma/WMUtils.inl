#pragma once

namespace fx {
inline int wmChunk() { return 2; }
}

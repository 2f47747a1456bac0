#pragma once

namespace fx {
inline int testRows()
{
    return 3;
}
} // namespace fx

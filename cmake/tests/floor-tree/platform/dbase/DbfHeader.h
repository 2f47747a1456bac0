#pragma once

namespace fx {
struct DbfHeader
{
    int records = 0;
};
} // namespace fx

#pragma once

namespace fx {
struct TableError
{
};
} // namespace fx

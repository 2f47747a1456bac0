#pragma once

namespace fx {
struct TCartForm
{
};
} // namespace fx

/*
 * wmUtils returns whatever wmChunk gives, reached through the included inline file.
 */
#include "broadcaster/engine/wma/WMUtils.inl"

namespace fx {
int wmUtils()
{
    return wmChunk();
}
} // namespace fx

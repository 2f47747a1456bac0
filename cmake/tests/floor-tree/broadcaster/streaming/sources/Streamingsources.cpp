/*
 * streaming_sources returns configNodes unchanged, as declared in the included IConfigDoc header.
 */
#include "broadcaster/model/IConfigDoc.h"

namespace fx {
int streaming_sources()
{
    return configNodes();
}
} // namespace fx

/*
 * streaming_relays returns configNodes unchanged, as declared in the included IConfigDoc header.
 */
#include "broadcaster/model/IConfigDoc.h"

namespace fx {
int streaming_relays()
{
    return configNodes();
}
} // namespace fx

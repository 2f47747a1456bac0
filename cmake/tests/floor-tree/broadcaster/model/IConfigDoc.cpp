#include "broadcaster/model/IConfigDoc.h"

namespace fx {
int configNodes()
{
    return 1;
}
} // namespace fx

/*
 * Declares captureSide and includes IConfigDoc.h, so every includer also sees configNodes.
 */
#pragma once

#include "broadcaster/model/IConfigDoc.h"

namespace fx {
int captureSide();
}

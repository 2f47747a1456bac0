/*
 * Declares configNodes, whose value the capture side and both streaming files return.
 */
#pragma once

namespace fx {
int configNodes();
}

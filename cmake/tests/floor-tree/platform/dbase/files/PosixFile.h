/*
 * Declares fileSize, which tableRecords adds into its record count.
 */
#pragma once

namespace fx {
int fileSize();
}

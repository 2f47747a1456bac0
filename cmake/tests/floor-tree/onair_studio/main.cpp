/*
 * Exits with 0 when showMainform gives a positive value, and with 1 otherwise.
 */
#include "onair_studio/ui/TLyoMainform.h"

int main()
{
    return fx::showMainform() > 0 ? 0 : 1;
}

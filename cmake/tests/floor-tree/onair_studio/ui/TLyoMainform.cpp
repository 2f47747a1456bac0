/*
 * showMainform adds one to onAirTick's value, because sizeof(QWidget) > 0 is true.
 */
#include "onair_studio/ui/TLyoMainform.h"

#include <QWidget>

namespace fx {
int showMainform()
{
    return onAirTick() + int(sizeof(QWidget) > 0);
}
} // namespace fx

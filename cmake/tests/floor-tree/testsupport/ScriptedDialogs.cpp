/*
 * scriptedAnswers returns audioItems, which ties the dialog test support to the common items.
 */
#include "testsupport/ScriptedDialogs.h"

#include "studio_common/AudioItem.h"

namespace fx {
int scriptedAnswers()
{
    return audioItems();
}
} // namespace fx

/*
 * Adapts the sound capture to the core's capture interface: settings, start and stop pass straight
 * through, and captured blocks go to whichever handler was last set.
 */
#include "broadcaster/shell/core/CaptureSide.h"

namespace kelvo {

CaptureSide::CaptureSide(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog log)
    : m_capture(mainLoop, std::move(makeSource), std::move(log))
{
    m_capture.OnData = [this](const std::uint8_t* data, std::int32_t size) {
        // Blocks that arrive before any handler is set are dropped.
        if (m_handler)
            m_handler(data, size);
    };
}

void CaptureSide::Load(IConfigDoc& section)
{
    m_capture.Load(section);
}

void CaptureSide::Save(IConfigDoc& section)
{
    m_capture.Save(section);
}

} // namespace kelvo

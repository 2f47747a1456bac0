/*
 * Creates a page's frame on its first request and loads it from the section, then saves and drops
 * it when the edit ends.
 */
#include "broadcaster/shell/settings/TBaseConfigNode.h"

namespace kelvo {

TBaseConfigNode::TBaseConfigNode(QString caption) : m_caption(std::move(caption)) {}

IConfigFrame& TBaseConfigNode::GetFrame()
{
    if (!m_frame) {
        m_frame = CreateFrame();
        m_frame->Init();
        LoadFrame();
    }
    return *m_frame;
}

void TBaseConfigNode::BeginEdit()
{
    // Drops any frame from an earlier edit, so the next GetFrame loads fresh values.
    m_frame.reset();
}

void TBaseConfigNode::EndEdit()
{
    if (m_frame) {
        SaveFrame();
        m_frame->Done();
    }
    m_frame.reset();
}

void TBaseConfigNode::LoadFrame()
{
    if (m_frame && GetConfig())
        m_frame->Load(*GetConfig());
}

void TBaseConfigNode::SaveFrame()
{
    if (m_frame && GetConfig())
        m_frame->Save(*GetConfig());
}

} // namespace kelvo

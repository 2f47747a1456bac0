/*
 * Wraps a built-in kind: it reads the kind's record once and creates instances through its maker,
 * or from the record when there is no maker.
 */
#include "broadcaster/plugins/TBasePlugin.h"

namespace kelvo {

TBasePlugin::TBasePlugin(PluginInfoProc infoProc, Maker maker) : m_maker(std::move(maker))
{
    m_info = infoProc();
    ReadInfoRecord(*m_info);
    // The key is the GUID's Base64 text with the '=' padding removed.
    m_key = QString::fromLatin1(m_guid.toLatin1().toBase64())
                .remove(QLatin1Char('%'))
                .remove(QLatin1Char('='));
}

void TBasePlugin::LoadInfo(IConfigDoc& section)
{
    TCustomPlugin::LoadInfo(section);
    ReadInfoRecord(*m_info);
}

PluginInstancePtr TBasePlugin::CreateInstance()
{
    return m_maker ? m_maker() : createFrom(m_info);
}

} // namespace kelvo

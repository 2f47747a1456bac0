/*
 * Placeholder encoder for an entry whose settings its plug-in refused. It holds the raw section
 * text and the reason, copies the text in and out verbatim on Load and Save, reports "Disabled",
 * and throws the reason on Start. Its mutable fields are guarded by a recursive lock.
 */
#include "broadcaster/engine/UnloadedEncoder.h"

#include "broadcaster/model/IConfigDoc.h"
#include "platform/core/Error.h"

namespace kelvo {

using Guard = std::lock_guard<std::recursive_mutex>;

// Name, description and GUID are copied into owned byte arrays, and m_info points into them, so
// the record stays valid after the plug-in's own record is gone. The arrays are declared before
// m_info, so they are built first.
UnloadedEncoder::UnloadedEncoder(const PluginInfo& info, QString settings, QString reason)
    : m_name(info.Name), m_description(info.Description),
      m_guid(info.GUID), m_info{m_name.constData(), m_description.constData(), info.Version,
                                m_guid.constData(), nullptr},
      m_settings(std::move(settings)), m_reason(std::move(reason))
{
}

void UnloadedEncoder::Refused(QString settings, QString reason)
{
    Guard guard(m_lock);
    m_settings = std::move(settings);
    m_reason = std::move(reason);
}

QString UnloadedEncoder::GetStatus()
{
    return QLatin1String(kStatus);
}

QString UnloadedEncoder::GetStatusText()
{
    Guard guard(m_lock);
    // For example, the reason "no such plug-in" gives "Settings not loaded: no such plug-in".
    return QStringLiteral("Settings not loaded: %1").arg(m_reason);
}

QString UnloadedEncoder::GetFormat()
{
    return QString::fromLatin1(m_name);
}

EncoderLogger UnloadedEncoder::GetLogger()
{
    Guard guard(m_lock);
    return m_logger;
}

void UnloadedEncoder::SetLogger(EncoderLogger logger)
{
    Guard guard(m_lock);
    m_logger = std::move(logger);
}

void UnloadedEncoder::SetIndex(int index)
{
    Guard guard(m_lock);
    m_index = index;
}

void UnloadedEncoder::Start(const TPCMFormat&)
{
    // GetStatusText takes the lock, so the message read is the current reason.
    throw Error(GetStatusText());
}

void UnloadedEncoder::Load(IConfigDoc& section)
{
    Guard guard(m_lock);
    // The text is only stored; nothing is parsed here.
    m_settings = section.GetSectionText();
}

void UnloadedEncoder::Save(IConfigDoc& section)
{
    Guard guard(m_lock);
    // Writes back exactly the text last read or refused.
    section.SetSectionText(m_settings);
}

void UnloadedEncoder::Log(const QString& text, int level)
{
    Guard guard(m_lock);
    if (m_logger)
        m_logger(text, QStringLiteral("Encoder%1").arg(m_index), level);
}

} // namespace kelvo

/*
 * Builds the encoder plug-in list (plug-ins found by the folder scan, then the built-in ones) and
 * the encoder list that creates encoders through it. Encoder reports are flattened into one text
 * log, prefixed with their source. Load and Save pass the right subsections to the plug-ins first
 * and then to the encoders.
 */
#include "broadcaster/engine/TEncoders_wrapper.h"

#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TPluginList.h"

namespace kelvo {

TEncoders_wrapper::TEncoders_wrapper(QString pluginFolder, std::vector<BuiltinPlugin> builtins,
                                     IStreamerFactory& streamers, MainLoop& mainLoop,
                                     CaptureSourceMaker makeSource, LogHandler log)
    : m_pluginFolder(std::move(pluginFolder)), m_builtins(std::move(builtins)),
      m_log(std::move(log))
{
    // The plug-in list must exist before it is handed to the encoder list below.
    BuildPluginList();
    m_encoders = std::make_unique<TEncoderList>(mainLoop, std::move(makeSource), m_log, &streamers);
    // The level is dropped, and the text becomes, for example, "Encoder2: message".
    m_encoders->SetLogger([this](const QString& text, const QString& source, int) {
        if (m_log)
            m_log(source + QStringLiteral(": ") + text);
    });
    m_encoders->SetPlugins(m_plugins);
}

TEncoders_wrapper::~TEncoders_wrapper()
{
    // The encoders are stopped and removed before the list itself is destroyed.
    m_encoders->StopAll();
    m_encoders->Clear();
    m_encoders.reset();
}

void TEncoders_wrapper::BuildPluginList()
{
    m_plugins =
        std::make_shared<TPluginList>(m_pluginFolder, QStringLiteral("qor_encoder_*"), m_log);
    // Scanned plug-ins are added first, and the built-ins are appended after them.
    m_plugins->Scan();
    for (const BuiltinPlugin& builtin : m_builtins)
        m_plugins->Add(std::make_shared<TBasePlugin>(builtin.info, builtin.maker));
}

void TEncoders_wrapper::Load(IConfigDoc& qorSection)
{
    // Plug-in settings come before the encoders, which are created through the plug-ins while
    // loading.
    m_plugins->LoadSettings(
        *qorSection.GetSection(QStringLiteral("Plugins"))->GetSection(QStringLiteral("Encoders")));
    m_encoders->Load(*qorSection.GetSection(QStringLiteral("Encoders")));
}

void TEncoders_wrapper::Save(IConfigDoc& qorSection)
{
    m_plugins->SaveSettings(
        *qorSection.GetSection(QStringLiteral("Plugins"))->GetSection(QStringLiteral("Encoders")));
    m_encoders->Save(*qorSection.GetSection(QStringLiteral("Encoders")));
}

} // namespace kelvo

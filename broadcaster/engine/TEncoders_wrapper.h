#pragma once

#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/plugins/IPluginList.h"

#include <functional>
#include <vector>

namespace kelvo {

// The core's encoder side: the encoder plug-ins (libraries and packages of
// the plugins folder, then the built-in kinds) and the encoder list that
// creates its encoders through them.
class TEncoders_wrapper
{
public:
    using LogHandler = std::function<void(const QString& text)>;

    // The streamer factory outlives the wrapper.
    TEncoders_wrapper(QString pluginFolder, std::vector<BuiltinPlugin> builtins,
                      IStreamerFactory& streamers, MainLoop& mainLoop,
                      CaptureSourceMaker makeSource, LogHandler log);
    ~TEncoders_wrapper();
    TEncoders_wrapper(const TEncoders_wrapper&) = delete;
    TEncoders_wrapper& operator=(const TEncoders_wrapper&) = delete;

    // Takes the core's settings section.
    void Load(IConfigDoc& qorSection);
    void Save(IConfigDoc& qorSection);
    void Startup() {}

    TEncoderList& Encoders() { return *m_encoders; }
    const IPluginListPtr& Plugins() const { return m_plugins; }

private:
    void BuildPluginList();

    QString m_pluginFolder;
    std::vector<BuiltinPlugin> m_builtins;
    LogHandler m_log;
    IPluginListPtr m_plugins;
    std::unique_ptr<TEncoderList> m_encoders;
};

} // namespace kelvo

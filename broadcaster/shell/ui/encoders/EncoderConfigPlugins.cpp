/*
 * Builds the settings plug-ins for the built-in encoder kinds. Each entry pairs a kind's record
 * with a maker that creates a new TCustomConfig, and that config builds a fresh settings frame
 * through the lambda it holds each time CreateFrame is called. The program folder is copied into
 * the lambdas of the three kinds whose frames take it; the plain MP3 frame takes nothing.
 */
#include "broadcaster/shell/ui/encoders/EncoderConfigPlugins.h"

#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_PRO.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_plain.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoder_ogg.h"
#include "broadcaster/shell/ui/encoders/wma/TfrmEncoder_wma9.h"
#include "broadcaster/shell/ui/pluginhost/TPluginConfig.h"

#include <functional>

namespace kelvo {
namespace {

// One kind's settings plug-in: makes that kind's frame for each call.
class TCustomConfig final : public TPluginConfig
{
public:
    using FrameMaker = std::function<std::unique_ptr<TfrmPluginConfig>()>;
    explicit TCustomConfig(FrameMaker makeFrame) : m_makeFrame(std::move(makeFrame)) {}

protected:
    std::unique_ptr<TfrmPluginConfig> CreateFrame() override { return m_makeFrame(); }

private:
    FrameMaker m_makeFrame;
};

TBasePlugin::Maker configOf(TCustomConfig::FrameMaker makeFrame)
{
    // makeFrame is copied into every config the maker creates, so each plug-in instance can build
    // frames on its own.
    return
        [makeFrame = std::move(makeFrame)] { return std::make_shared<TCustomConfig>(makeFrame); };
}

} // namespace

std::vector<BuiltinPlugin> builtinEncoderConfigPlugins(const QString& programFolder)
{
    return {
        {&oggEncoderInfo,
         configOf([programFolder] { return std::make_unique<TfrmEncoder_ogg>(programFolder); })},
        {&mp3ProEncoderInfo, configOf([programFolder] {
             return std::make_unique<TfrmEncoder_mp3_PRO>(programFolder);
         })},
        {&wmaEncoderInfo,
         configOf([programFolder] { return std::make_unique<TfrmEncoder_wma9>(programFolder); })},
        {&mp3EncoderInfo, configOf([] { return std::make_unique<TfrmEncoder_mp3_plain>(); })}};
}

} // namespace kelvo

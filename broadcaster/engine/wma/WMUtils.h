#pragma once

#include "platform/winmedia/WmProfile.h"
#include "platform/winmedia/WmProfileManager.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

// The operations on profiles, streams and audio codecs that the WMA
// converter, its writer and its settings pages share. They keep no state.
// Every runtime failure is raised as kelvo::Error "<text> (hr=$<hex>)", or
// "<text>: <reason> (hr=$<hex>)" when the runtime says why.

// One installed audio codec.
struct TCodecInfo
{
    int CodecIndex = 0;
    QString Name;
    int FormatCount = 0;
    std::optional<WmStreamConfig> Template; // its format 0, none without formats
};

// A format name and the codec's own index of that format.
using TCodecFormatList = std::vector<std::pair<QString, int>>;

// Raises text + " (hr=$<lower-case hex>)" when hr is a failure.
void WMCheck(std::uint32_t hr, const QString& text);
// Runs a runtime call; a WmFailure it throws is raised through WMCheck with
// text and the failure's reason.
template <class F> decltype(auto) WMCall(const QString& text, F&& call);

WmProfilePtr WMLoadDefaultProfile(WmProfileManager& manager);
WmStreamConfig WMGetDefaultAudioStream(WmProfileManager& manager);
// The first stream of that type, or null.
WmStreamConfig* WMFindStreamByType(WmProfile& profile, WmMediaKind kind);
const WmStreamConfig* WMFindStreamByType(const WmProfile& profile, WmMediaKind kind);
WmStreamConfig* WMFindAudioStream(WmProfile& profile);
int WMCountStreamsOfType(const WmProfile& profile, WmMediaKind kind);
int WMCountAudioStreams(const WmProfile& profile);
bool WMIsSingleBitrateProfile(const WmProfile& profile);
bool WMIsMultiBitrateProfile(const WmProfile& profile);
QString WMGetProfileName(const WmProfile& profile);
QString WMGetProfileDescription(const WmProfile& profile);
QString WMGetStreamName(const WmStreamConfig& stream);
WmWaveFormat WMGetStreamWaveFormat(const WmStreamConfig& stream);
// Media type, buffer window and bitrate of from go to to.
void WMCopyStreamSettings(const WmStreamConfig& from, WmStreamConfig& to);
bool WMFindCodecIndex(WmProfileManager& codecs, const WmStreamConfig& stream, int& codecIndex);
bool WMFindCodecFormatIndex(WmProfileManager& codecs, const WmStreamConfig& stream, int& codecIndex,
                            int& formatIndex);
void WMListAudioCodecs(WmProfileManager& codecs, std::vector<TCodecInfo>& list);
void WMListCodecFormats(WmProfileManager& codecs, int codecIndex, TCodecFormatList& list,
                        bool skipAV);
void WMAddScriptStream(WmProfile& profile, std::uint32_t bitrate, std::uint32_t bufferWindow);
// UTF-16LE without a byte-order mark, its terminating zero included.
void WMSaveProfileToFile(const QString& fileName, WmProfileManager& manager,
                         const WmProfile& profile);
WmProfilePtr WMLoadProfileFromFile(const QString& fileName, WmProfileManager& manager);

} // namespace kelvo

#include "broadcaster/engine/wma/WMUtils.inl"

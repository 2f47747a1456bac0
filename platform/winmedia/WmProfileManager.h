#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

class WmCodecCatalogue;

// The stand-in for the runtime's profile manager and its codec information:
// the profile XML, the system profiles and the codecs libavcodec can make.
// Every failure throws WmFailure with the runtime's result code.
class WmProfileManager
{
public:
    WmProfileManager(); // over the process's shared codec catalogue
    explicit WmProfileManager(std::shared_ptr<const WmCodecCatalogue> codecs);
    ~WmProfileManager();

    void setSystemProfileVersion(std::uint32_t version); // only 7.0 is known

    // The system profiles, in the catalogue's order; each load is a new copy.
    int systemProfileCount() const;
    WmProfilePtr loadSystemProfile(int index) const;
    WmProfilePtr loadProfileByID(const QString& guid) const; // e.g. kWmDefaultProfileId
    WmProfilePtr loadProfileByData(const QString& xml) const;
    QString saveProfile(const WmProfile& profile) const;
    WmProfilePtr createEmptyProfile(std::uint32_t version) const;

    // Codec information: audio codecs and their formats.
    int audioCodecCount() const;
    QString audioCodecName(int codec) const;
    int audioCodecFormatCount(int codec) const;
    // The format as a stream configuration ready to copy into a profile.
    WmStreamConfig audioCodecFormat(int codec, int format) const;
    QString audioCodecFormatDescription(int codec, int format) const;

private:
    std::shared_ptr<const WmCodecCatalogue> m_codecs;
    std::uint32_t m_version = kWmProfileVersion7;
};

inline const char* const kWmDefaultProfileId = "{E96D67C9-1A39-4DC4-B900-B1184DC83620}";

} // namespace kelvo

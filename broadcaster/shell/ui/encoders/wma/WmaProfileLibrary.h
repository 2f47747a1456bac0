#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class IConfigDoc;
class WmProfileManager;

// What a single-bitrate profile shows in the list of profile choices.
struct WmaProfileRow
{
    WmProfilePtr profile;
    QString fileName; // empty for the current profile, which no file backs
    bool active = false;
    std::uint32_t bitrate = 0; // of its audio stream, bit/s
    QString name;
    QString description;

    QString caption() const;    // "<kbit/s> kbps"
    QString nameColumn() const; // "[Active] <name>" for the current profile
};

// What a stream of a multiple-bitrate profile shows in its list.
struct WmaStreamRow
{
    QString caption;     // "<kbit/s> kb/s"
    QString description; // the stream's name
    QString bitrate;     // kbit/s
    QString samplerate;  // kHz, one decimal
    QString channels;
    QString bitsPerSample;
    QString avgBytes; // kbytes per second

    static WmaStreamRow of(const WmStreamConfig& stream);
    QString details() const;
};

// The library of profile files behind the Windows Media settings and the
// profile work of those settings that needs no screen: the folder of
// ".prx" files, the rows they give and the profile stored in a section.
class WmaProfileLibrary
{
public:
    // Creates "<programFolder>/WMProfiles/" when missing.
    explicit WmaProfileLibrary(const QString& programFolder);
    ~WmaProfileLibrary();

    // Ends with its separator.
    const QString& folder() const { return m_folder; }

    // Made on first need, for system profile version 7.0.
    WmProfileManager& manager();

    // The "Profile" text of the section, the default system profile when
    // it is empty or missing. Throws kelvo::Error.
    WmProfilePtr LoadProfile(const IConfigDoc& profileSection);
    void SaveProfile(IConfigDoc& profileSection, const WmProfile& profile);

    // The row of a profile with exactly one audio stream and no video, else
    // none. Throws kelvo::Error for a profile it cannot read, among them one
    // without streams.
    static std::optional<WmaProfileRow> AddProfileRow(const WmProfilePtr& profile,
                                                      const QString& fileName, bool active);

    // The current profile's row first (when it is single bitrate), then one
    // row per listable ".prx" file of the folder; when the folder held fewer
    // than three files the system profiles are written to it and listed too.
    // A file that cannot be read is left out and named in skipped().
    std::vector<WmaProfileRow> RefreshProfiles(const WmProfilePtr& current);
    const QStringList& skipped() const { return m_skipped; }

    // A free file name in the folder for a new profile of that name.
    QString NewProfileFile(const QString& profileName) const;
    void SaveProfileFile(const QString& fileName, const WmProfile& profile);

    // One profile holding the streams, numbered 1..n in order, as
    // alternatives of one another; none without streams.
    WmProfilePtr BuildMultiBitrateProfile(const std::vector<WmStreamConfig>& streams);

private:
    void CreateSystemProfiles(std::vector<WmaProfileRow>& rows);

    QString m_folder;
    std::unique_ptr<WmProfileManager> m_manager;
    QStringList m_skipped;
};

} // namespace kelvo

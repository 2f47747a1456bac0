#pragma once

#include "platform/core/Clock.h"
#include "studio_common/AudioItem.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvo::demo {

// A complete suite root for trying the programs: aliases.ini with KELVODATA,
// Kelvo.ini, Plugins.ini, the data folder with the library, the playlist
// tables, the play log and Types.ini, a playlist folder with a saved playlist
// and a cart set, and three audio folders with short tones made by sox.
class DemoSuite
{
public:
    DemoSuite(QString root, const Clock& clock);

    // Writes everything (replacing what an earlier run wrote) and returns
    // lines telling what was made. Throws kelvo::Error on failure.
    QStringList build();

    QString dataFolder() const;
    QString playlistFolder() const;
    QStringList audioFolders() const;
    // The library rows the demo writes, in physical order.
    std::vector<AudioItem> libraryItems() const;

private:
    struct AudioFile
    {
        int folder; // 0..2
        QString mpname;
        int seconds;
        int frequency;
    };
    static std::vector<AudioFile> audioFiles();
    void makeAudio(const AudioFile& file) const;

    QString m_root;
    const Clock& m_clock;
};

} // namespace kelvo::demo

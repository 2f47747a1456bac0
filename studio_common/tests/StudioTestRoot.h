#pragma once

#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "studio_common/AudioItem.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/ISendrixApi.h"
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kelvo::test {

// Lays out a clean suite root as the studio programs find it: the data,
// audio and playlists folders, the library alias on the data folder,
// Kelvo.ini with one audio folder, the library with `items` and its index,
// the three playlist tables and, when asked, an empty play log.
void writeStudioRoot(const SuiteRoot& root, const std::vector<AudioItem>& items, Clock& clock,
                     bool playLog);

// Plugins.ini with the broadcaster switch on the given 0-based lines, and a
// stand-in broadcaster program beside it.
void writeBroadcasterSwitches(const SuiteRoot& root, std::initializer_list<int> onLines);

// The broadcaster link of the suite root, reaching the automation object
// that `createApi` makes.
std::function<std::unique_ptr<IBroadcasterLink>(int)>
broadcasterLinkFactory(const SuiteRoot& root,
                       std::function<std::unique_ptr<ISendrixApi>()> createApi);

// The player cannot play that file: it says so at once or, as GStreamer
// does, a while after the start.
void damageMedia(SimulatedMediaPlayerFactory& players, const QString& path, std::int64_t afterMs);

// The volumes a player received after the given time.
std::vector<int> volumesAfter(const SimulatedMediaPlayerFactory& players, int player,
                              std::int64_t fromMs);

} // namespace kelvo::test

#pragma once

#include "dj_studio/engine/DjEngine.h"
#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/ui/TCartForm.h"
#include "onair_studio/engine/OnAirEngine.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "tools/demodata/DemoSuite.h"

#include <QTemporaryDir>
#include <cstdint>
#include <functional>

namespace kelvo::bench {

// A suite root the studio programs start on: the demo suite (its audio made
// by sox) in a temporary folder, with the generated library or a playlist
// long enough for a measurement swapped in.
class BenchSuite
{
public:
    BenchSuite();

    const SuiteRoot& root() const { return m_root; }
    QString dataFolder() const { return m_suite.dataFolder(); }
    // The data folder's library becomes the generated one of that size
    // (linked, not copied).
    void useLibrary(std::uint32_t rows);
    // The current playlist: one MP3 song of that length, made by sox;
    // returns the song's file.
    QString playSongOf(int seconds);

private:
    QTemporaryDir m_folder;
    SystemClock m_clock;
    SuiteRoot m_root;
    demo::DemoSuite m_suite;
};

// Quillon as its program builds it (GStreamer players, the system clock), on
// a suite whose switch file links no broadcaster.
struct QuillonStudio
{
    explicit QuillonStudio(const SuiteRoot& root);

    SystemClock clock;
    dbase::Session session;
    TMP3Data data;
    GstMediaPlayerFactory players;
    DeferredDialogs dialogs;
    StudioStartup startup;
    LibraryFilter filter;
    DjEngine engine;
    quillon::TCartForm form;
};

// Tessaly as its program builds it, on a suite whose switch file links no
// broadcaster.
struct TessalyStudio
{
    explicit TessalyStudio(const SuiteRoot& root);

    SystemClock clock;
    GstMediaPlayerFactory players;
    dbase::Session session;
    TMP3Data data;
    DeferredDialogs dialogs;
    BroadcasterLink link;
    Random random{7};
    OnAirEngine engine;
    tessaly::TLyoMainform window;
};

// Runs the event loop until done() holds or timeoutMs passed; false on time-out.
bool runUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for that long.
void runFor(int ms);

// Processor time this process used so far (user and system, every thread),
// from /proc/self/stat, in seconds.
double processorSeconds();

} // namespace kelvo::bench

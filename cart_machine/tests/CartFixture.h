#pragma once

#include "cart_machine/engine/CartEngine.h"
#include "library_search/engine/SearchEngine.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "studio_common/AudioItem.h"
#include "studio_common/ISendrixApi.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include <QStringList>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace kelvo::test {

// The broadcaster's automation object as the cart machine reaches it: every
// call answered at once, the song-change texts kept.
class RecordingSendrixApi final : public ISendrixApi
{
public:
    explicit RecordingSendrixApi(QStringList& songChanges) : m_songChanges(songChanges) {}
    void create(Result done) override { done(true, {}); }
    void songChange(const QString& text, Result done) override
    {
        m_songChanges << text;
        done(true, {});
    }
    void setVisible(bool, Result done) override { done(true, {}); }
    void release() override {}

private:
    QStringList& m_songChanges;
};

// Files of this process may grow no larger than the given size while it
// lives, as on a full disk: writes past it fail with "File too large".
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
};

// A suite root whose data folder passes the start-up check, with the play
// log (unless told otherwise), Kelvo.ini with one audio folder, and a
// switch file that links the cart machine on both of its lines.
class CartFixture
{
public:
    explicit CartFixture(std::vector<AudioItem> items, bool playLog = true);
    ~CartFixture();

    static AudioItem item(const QString& artist, const QString& title, const QString& file,
                          double seconds);

    // Builds the engine and runs the first activation and the first tick.
    CartEngine& start();
    // Builds the engine only; the main window's activation starts it.
    CartEngine& prepare();
    void tick(int count = 1);
    // As GStreamer plays MP3 files: lengths read 0 that long after the file
    // was set, and starts report transitioning that long.
    void lateDurationsAndStartLatency(std::int64_t durationDelayMs, std::int64_t startLatencyMs);
    // The player cannot play that file: it says so at once or, as GStreamer
    // does, a while after the start.
    void damage(const QString& file, std::int64_t afterMs = 0);
    // Fills an empty slot as the operator does: the left press marks it and
    // Select in the search form fills it with the library row of that title.
    void fill(int slot, const QString& title);

    QString dataFolder() const;
    QString playlistFolder() const;
    QString audioFile(const QString& name) const;
    QString defaultsFile() const;
    // Rows of Analyzer.dbf as "ARTIST|TITLE|TIME|TYPE|COMMENT".
    QStringList playLogRows();
    // The volumes a player received after the given time.
    std::vector<int> volumesAfter(int player, std::int64_t fromMs) const;

    ManualClock clock;
    SimulatedMediaPlayerFactory players{clock};
    Clock* engineClock = &clock;
    MediaPlayerFactory* playerFactory = &players;
    ScriptedDialogs dialogs;
    QStringList songChanges;
    SuiteRoot root;
    std::unique_ptr<dbase::Session> session;
    std::unique_ptr<TMP3Data> data;
    std::unique_ptr<StudioStartup> startup;
    std::unique_ptr<CartEngine> engine;
    std::unique_ptr<SearchEngine> search;
    std::vector<AudioItem> items;
};

} // namespace kelvo::test

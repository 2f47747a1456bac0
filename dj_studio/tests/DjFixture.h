#pragma once

#include "dj_studio/engine/DjEngine.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "studio_common/AudioItem.h"
#include "studio_common/ISendrixApi.h"
#include "studio_common/Notifier.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace kelvo::test {

// Takes every call at once and keeps the song-change texts.
class FakeSendrixApi final : public ISendrixApi
{
public:
    struct Record
    {
        QStringList songChanges;
        int releases = 0;
        // Player commands already given when the client was released.
        std::size_t playerCallsAtRelease = 0;
    };

    FakeSendrixApi(Record& record, const SimulatedMediaLog& log) : m_record(record), m_log(log) {}
    void create(Result done) override { done(true, {}); }
    void songChange(const QString& text, Result done) override
    {
        m_record.songChanges << text;
        done(true, {});
    }
    void setVisible(bool, Result done) override { done(true, {}); }
    void release() override
    {
        ++m_record.releases;
        m_record.playerCallsAtRelease = m_log.calls().size();
    }

private:
    Record& m_record;
    const SimulatedMediaLog& m_log;
};

// Keeps every notice, so tests check what the operator was told.
class RecordingNotifier final : public Notifier
{
public:
    void connectionError() override { ++connectionErrors; }
    void error(const QString& text) override { errors << text; }

    int connectionErrors = 0;
    QStringList errors;
};

// A suite root with a data folder that passes the start-up check, the play
// log, Kelvo.ini, an audio folder and a switch file that turns the link on.
class DjFixture
{
public:
    // items go into the library; each gets a simulated length in the catalogue.
    explicit DjFixture(std::vector<AudioItem> items, bool playLog = true);
    ~DjFixture();

    static AudioItem item(const QString& artist, const QString& title, const QString& file,
                          double seconds);

    // Builds the engine and runs the first activation.
    DjEngine& start();
    // Builds the engine only; the main window's activation starts it.
    DjEngine& prepare();
    // One tick after 100 ms.
    void tick(int count = 1);
    // As GStreamer plays MP3 files: every length reads 0 until that long after
    // the file was set, and every start reports transitioning that long.
    void lateDurationsAndStartLatency(std::int64_t durationDelayMs, std::int64_t startLatencyMs);
    // The file of that item cannot be played: the player says why, at once
    // or, as GStreamer does, a while after the start.
    void damage(const QString& file, std::int64_t afterMs = 0);
    // Puts the library's current row on the item with that title.
    void selectLibraryRow(const QString& title);
    void loadSlot(int slot, const QString& title);

    QString dataFolder() const;
    QString audioFile(const QString& name) const;
    // Rows of Analyzer.dbf as "ARTIST|TITLE|TIME|TYPE".
    QStringList playLogRows();
    // Volumes a player received after the given time.
    std::vector<int> volumesAfter(int player, std::int64_t fromMs) const;

    ManualClock clock;
    SimulatedMediaPlayerFactory players{clock};
    // Real players and time in the tests that play audio.
    Clock* engineClock = &clock;
    MediaPlayerFactory* playerFactory = &players;
    RecordingNotifier dialogs;
    FakeSendrixApi::Record sendrix;
    SuiteRoot root;
    std::unique_ptr<dbase::Session> session;
    std::unique_ptr<TMP3Data> data;
    std::unique_ptr<StudioStartup> startup;
    std::unique_ptr<DjEngine> engine;
    std::vector<AudioItem> items;
};

} // namespace kelvo::test

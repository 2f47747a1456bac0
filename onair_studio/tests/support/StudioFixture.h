#pragma once

#include "onair_studio/engine/OnAirEngine.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "studio_common/AudioItem.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelvo::demo {
class DemoSuite;
}

namespace kelvo::test {

// Writes the demo suite, with an empty production index where the demo data
// has none yet, so the studio's start-up check passes.
void buildDemoSuite(demo::DemoSuite& suite);

// Records the song changes the studio announces.
class RecordingLink final : public IBroadcasterLink
{
public:
    void connectBroadcaster() override { ++connects; }
    void sendSongChange(const QString& artist, const QString& title, const QString& type,
                        const QString& durationText) override
    {
        songs << QStringList{artist, title, type, durationText}.join('|');
        if (failSends)
            throw std::runtime_error("The broadcaster did not answer.");
    }
    bool broadcasterOn() const override { return true; }
    void showBroadcaster() override {}
    void release() override { ++releases; }

    bool failSends = false;
    int connects = 0;
    int releases = 0;
    QStringList songs;
};

// One playlist row and the length of its file (no file at all when unset).
struct Row
{
    AudioItem item;
    std::optional<double> fileSeconds;
};

// An item: TIME and the file last `seconds`; cue-out 00:00:00 plays to TIME.
Row item(const QString& name, int seconds, const QString& fadeOutPos = "00:00:00",
         const QString& fadeInSp = "0", const QString& fadeOutSp = "0");
Row liveBreak(const QString& length);

// The on-air studio on the demo suite root of this test, with simulated
// players and a clock that starts at 10:00:00.
class Studio
{
public:
    // link: the broadcaster link the engine talks to; the recording one when null.
    explicit Studio(IBroadcasterLink* link = nullptr);
    ~Studio();

    // From now on the players behave as GStreamer's do with MP3 files: a
    // file's length reads 0 for its first 2 s, and a start takes 800 ms.
    void useRealisticPlayers();
    bool realisticPlayers() const { return m_durationDelayMs > 0; }
    // Writes CurrentPlaylist.dbf with its trailer rows (or without).
    void writePlaylist(const std::vector<Row>& rows, bool trailer = true);
    // The library (LyoDat.dbf with its ARTIST index) holds these rows alone.
    void writeLibrary(const std::vector<Row>& rows);
    // CurrentPlaylist.dbf as a new station has it: a copy of EmptyPlaylist.dbf.
    void emptyCurrentPlaylist();
    // A file that no player can read, in the first audio folder.
    void writeDamagedFile(const QString& mpname);
    // A saved playlist in the playlist folder.
    QString writeSavedPlaylist(const QString& name, const std::vector<Row>& rows);
    void activate();
    // The studio ends as a crash ends it (nothing written, nothing closed by
    // the studio itself) and a new one is made on the same files.
    void restart();
    // 100 ms later, the three ticks in the given order (0 displays,
    // 1 operations, 2 fades).
    void tick(int count = 1, std::array<int, 3> order = {0, 1, 2});
    // Ticks until the condition holds; false after maxTicks.
    bool tickUntil(const std::function<bool()>& condition, int maxTicks = 20000);

    OnAirEngine& engine() { return *m_engine; }
    TMP3Data& data() { return *m_data; }
    // A file the players know, for items that join the list later.
    void addFile(const Row& row) { addFiles({row}); }
    bool playing(int deck) { return m_engine->player(deck).playState() == PlayState::Playing; }
    int playingCount();
    // The 0..100 volumes a player was given since the log position.
    std::vector<int> volumes(int player, std::size_t fromCall = 0) const;
    std::size_t logSize() const { return players.log().calls().size(); }
    // The current playlist as stored: each row's field.
    QStringList storedColumn(const QString& field);
    QString audioFolder() const;

    ManualClock clock;
    // Seeded alike in every run: shuffle picks repeat.
    Random random{20260105};
    SimulatedMediaPlayerFactory players{clock};
    RecordingLink link;
    ScriptedDialogs dialogs;
    SuiteRoot root;
    QString dataFolder;

private:
    void addFiles(const std::vector<Row>& rows);
    void makeEngine();

    std::unique_ptr<dbase::Session> m_session;
    std::unique_ptr<TMP3Data> m_data;
    std::unique_ptr<OnAirEngine> m_engine;
    IBroadcasterLink* m_link = nullptr;
    QStringList m_audioFolders;
    std::int64_t m_durationDelayMs = 0;
};

} // namespace kelvo::test

#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

namespace kelvo {

class MediaPlayer;
class MediaPlayerFactory;
class Notifier;
namespace dbase {
class Cursor;
}

// The three rehearsal players: START plays the playlist from the current row
// on players taking turns, each item from its cue-in with a fade-in, the next
// row starting as the old one reaches its cue-out and fades out; with a jump
// length only the first and the last seconds of each item play. The working
// table's cursor follows the rehearsal. The same players measure the length
// of "Dynamic" items.
class Rehearsal
{
public:
    static constexpr int kPlayers = 3;
    static constexpr int kMaxJump = 20;

    Rehearsal(MediaPlayerFactory& factory, Notifier& notifier);
    ~Rehearsal();

    // The working table and the three audio folders, once they are known.
    void attach(dbase::Cursor* working, QStringList audioFolders);

    void VrDemoButtonStartClick();
    void VrDemoButtonStopClick();
    // The 100 ms timer.
    void TimerFadeTimer();
    // Stops every player (the window closes).
    void stopAll();

    bool anyPlaying() const;
    bool running() const { return m_running; }
    // While a playlist is loaded or saved.
    void setSuspended(bool on) { m_suspended = on; }
    int jump() const { return m_jump; }
    void setJump(int seconds);

    // A "Dynamic" current row is played (silently unless a rehearsal runs)
    // on the given player until the player knows its length.
    void StartLengthMeasurement(int player);
    bool measuring() const { return m_measuring; }
    // The measurement's end, run by the 1 s pump: once the player knows the
    // length it becomes the TIME of the row that was measured (when that
    // row still exists), and the cue-out is cleared. True when the row's
    // fields changed.
    bool finishLengthMeasurement();

    // The rows' identities move with exchanges and end with deletion or a
    // new table, so a measurement never writes into another row.
    void rowsExchanged(std::uint32_t a, std::uint32_t b);
    void rowDeleted(std::uint32_t recno);
    void tableReplaced() { m_measuredRow = 0; }

    // Displays.
    QString positionText(int player) const;
    bool speakerOn(int player) const;
    int level(int player) const { return slot(player).level; }
    MediaPlayer& player(int n) const { return *slot(n).player; }

private:
    struct Slot
    {
        std::unique_ptr<MediaPlayer> player;
        int level = 0;
        bool fadeIn = false;
        bool fadeOut = false;
        int fadeOutLength = 0;
        // The file set by Mediplay or the measurement, until its failure is told.
        QString loaded;
    };

    Slot& slot(int n) { return m_slots.at(std::size_t(n - 1)); }
    const Slot& slot(int n) const { return m_slots.at(std::size_t(n - 1)); }
    bool playing(int n) const;
    void setVolume(int n, int level);
    void clearMarks();
    QString rowText(const char* field) const;
    int rowSeconds(const char* field) const;
    QString currentFile() const;
    void Mediplay();
    int choosePlayer() const;
    void tellMissing();
    bool reportFailure(int n);
    void tickPlayer(int n);
    void jumpStep(int n);
    void fadeInStep(int n);
    void advanceStep(int n);
    void fadeOutStep(int n);

    Notifier& m_notifier;
    dbase::Cursor* m_working = nullptr;
    QStringList m_folders;
    std::array<Slot, kPlayers> m_slots;
    bool m_running = false;
    bool m_stopAtEnd = false;
    bool m_suspended = false;
    int m_jump = 10;
    int m_playerState = 0;
    bool m_measuring = false;
    std::uint32_t m_measuredRow = 0;
};

} // namespace kelvo

#pragma once

#include "cart_machine/engine/CartSetFile.h"
#include "cart_machine/engine/FadeSpeed.h"
#include "library_search/engine/CartSlotFill.h"
#include "studio_common/CartColours.h"
#include "studio_common/PlayLogWriter.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/SuitePathsFile.h"
#include "studio_common/TickGuard.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class Clock;
class IBroadcasterLink;
class MediaPlayer;
class MediaPlayerFactory;
class Notifier;
class Prompter;
namespace dbase {
class Cursor;
}

// The cart machine: thirty slots played on five players, fades, the files
// that keep the slots, the play log and the song changes, all run by one
// 100 ms tick on the main thread. The window shows its state and forwards
// clicks and keys; the search form fills its slots as their host.
class CartEngine final : public CartSlotHost
{
public:
    static constexpr int kPlayers = 5;
    static constexpr int kMaxLevel = 1000;
    static constexpr int kTickMs = 100;

    // Builds the broadcaster link once the start-up knows which line of the
    // switch file decides (17 without a play log, 20 with one).
    using LinkFactory = std::function<std::unique_ptr<IBroadcasterLink>(int switchLine)>;

    struct Slot
    {
        CartSlotTexts texts;
        quint32 colour = cartcolour::kEmpty;
        quint32 fontColour = cartcolour::kBlackText;
        bool led = false;
        int player = 0; // 1 ... 5 while bound to a player
        // The caption as the last display pass left it.
        QString shownCaption;
    };

    struct Player
    {
        bool fading = false;
        int level = 0; // 0 ... 1000
    };

    // The fields of the slot last asked to start.
    struct CurrentItem
    {
        QString artist;
        QString title;
        QString time;
        QString type;
        QString comment;
    };

    enum class Press
    {
        Handled,
        // The slot is empty and marked: the host shows the search form.
        ChooseItem,
    };

    CartEngine(Clock& clock, MediaPlayerFactory& players, LinkFactory linkFactory,
               Prompter& prompter, Notifier& notifier);
    ~CartEngine() override;
    CartEngine(const CartEngine&) = delete;
    CartEngine& operator=(const CartEngine&) = delete;

    // The first activation: paths, data folder, defaults file, full volumes.
    StudioStartup::Outcome activate(StudioStartup& startup, dbase::Cursor* playLog);
    bool activated() const { return m_activated; }
    bool playLogEnabled() const { return m_playLogEnabled; }

    // The 100 ms timer.
    void tick();

    // Starts a loaded slot on the first player that is neither playing nor
    // starting; the player's number, or 0 when nothing started.
    int startSlot(int slot);
    // Fades the player out from full level, unless it fades already.
    void requestFade(int player);

    // The left button on a slot, and F1 to F10 for slots 1 to 10.
    Press leftPress(int slot);
    void rightPress(int slot);
    void unmarkAll();
    // Asks first.
    void removeAll();
    void lowerFadeSpeed() { setFadeSpeed(m_fadeSpeed - 1); }
    void raiseFadeSpeed() { setFadeSpeed(m_fadeSpeed + 1); }
    void setFadeSpeed(int speed) { m_fadeSpeed = clampFadeSpeed(speed); }
    int fadeSpeed() const { return m_fadeSpeed; }
    void setAutoFade(bool on) { m_autoFade = on; }
    bool autoFade() const { return m_autoFade; }

    // Refused (false) while a player plays or starts; a file that cannot be
    // read or written is reported and changes nothing.
    bool loadCartSet(const QString& path);
    bool saveCartSet(const QString& path);
    void loadDefaults();
    bool saveDefaults();

    // Exit: asks, writes the defaults file and stops the players; true when
    // the window is to close.
    bool exit();
    // Any other close goes the way of Exit; it asks only while a cart plays.
    bool closeRequested();
    // The program ends with nobody to ask (a signal, the session's end): the
    // defaults file written and the players stopped, as by Exit.
    void closeWithoutAsking();
    // The window closes: the broadcaster client goes, the players stop.
    void close();

    // A player plays or is still starting.
    bool anyPlayerBusy();
    // Load Cart, Save Cart, Unmark All and Remove All, as the tick set them.
    bool fileButtonsEnabled() const { return m_fileButtonsEnabled; }

    const Slot& slot(int slot) const { return m_slots.at(std::size_t(slot - 1)); }
    const Player& player(int player) const { return m_players.at(std::size_t(player - 1)); }
    const CurrentItem& current() const { return m_current; }
    // Carts that could not be played, newest first, each with the time, the
    // file and the reason: shown in the window, never in a box that would
    // hold up the ticks.
    const QStringList& skipped() const { return m_skipped; }
    bool broadcasterLinkOn() const;
    IBroadcasterLink* link() const { return m_link.get(); }
    const SuitePaths& paths() const { return m_paths; }
    const QString& dataFolder() const { return m_dataFolder; }

    QString cartMark() const override { return m_cartMark; }
    void setCartMark(const QString& mark) override { m_cartMark = mark; }
    void loadCartSlot(const CartSlotLoad& load) override;

private:
    // A start the player has not confirmed yet: the cart is logged and
    // announced once its player plays, and forgotten if it never does.
    struct PendingStart
    {
        int slot = 0;
        CurrentItem item;
        Slot before; // the slot as it was, put back when the cart never played
    };

    MediaPlayer& mediaPlayer(int player) { return *m_media.at(std::size_t(player - 1)); }
    Player& playerState(int player) { return m_players.at(std::size_t(player - 1)); }
    Slot& slotState(int slot) { return m_slots.at(std::size_t(slot - 1)); }
    bool isEmpty(int slot) const;
    int freePlayer();
    void setPlayerVolume(int player, int level);
    void readCurrent(const Slot& slot);

    void settleStart(int player);
    void confirmStart(int player);
    void failStart(int player);
    void dropStart(int player);
    void fadeOthers(int player);
    void appendPlayLog(const CurrentItem& item);
    // Runs a write of the play log; a failure is told once while it lasts.
    // The operator hears of a failing play log once (PlayLogWriter).
    void playLogFailed(const QString& error);
    void reportSkip(const QString& fileName, const QString& reason);

    void fadeStep(int player);
    void showSlots(int player);
    // Slots bound to the player turn played; its own file's length is the
    // time they show.
    void releaseSlots(int player);
    void stopPlayers();

    void applySlots(const CartSlotSet& cartSlots);
    CartSlotSet currentSlots() const;
    QString defaultsPath() const;

    Clock& m_clock;
    LinkFactory m_linkFactory;
    Prompter& m_prompter;
    Notifier& m_notifier;
    std::array<std::unique_ptr<MediaPlayer>, kPlayers> m_media;
    std::unique_ptr<IBroadcasterLink> m_link;
    PlayLogWriter m_playLog;

    bool m_activated = false;
    bool m_connectPending = false;
    bool m_playLogEnabled = false;
    bool m_exited = false;
    QString m_dataFolder;
    SuitePaths m_paths;

    std::array<Slot, kCartSlotCount> m_slots;
    std::array<Player, kPlayers> m_players;
    std::array<std::optional<PendingStart>, kPlayers> m_starts;
    // Order of the latest start on each player: a start fades out only the
    // players started before it.
    std::array<std::uint64_t, kPlayers> m_startOrder{};
    std::uint64_t m_startsMade = 0;
    CurrentItem m_current;
    QString m_cartMark = QStringLiteral("CW1");
    int m_fadeSpeed = kFadeSpeedDefault;
    bool m_autoFade = true;
    bool m_fileButtonsEnabled = true;
    QStringList m_skipped;
    TickGuard m_guard;
};

} // namespace kelvo

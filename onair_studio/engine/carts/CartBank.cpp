/*
 * Drives the three hand-fired carts, each on a player of its own. A left press on an empty cart
 * asks the host to choose an item. On a loaded, idle cart it resolves the file and starts the
 * player, keeping the earlier face in m_starting until settleStart sees the player playing or
 * failed. A press on a busy cart starts a fade, which step lowers each tick until the cart stops
 * and shows played. Presses and steps settle a pending start first.
 */
#include "onair_studio/engine/carts/CartBank.h"

#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/TimeText.h"

#include <algorithm>

namespace kelvo {
namespace {

// A cart this close to its end stops at the next tick and shows played.
constexpr double kLastSeconds = 0.2;

} // namespace

CartBank::CartBank(MediaPlayerFactory& players, AudioFolders folders, TellSkipped tellSkipped)
    : m_folders(std::move(folders)), m_tellSkipped(std::move(tellSkipped))
{
    for (int n = 1; n <= kCarts; ++n) {
        // The face starts with the empty caption, which is how leftPress recognises an empty cart.
        m_players.at(std::size_t(n - 1)) = players.createPlayer();
        C(n).caption = emptyCaption(n);
    }
}

CartBank::~CartBank() = default;

QString CartBank::emptyCaption(int n)
{
    return QStringLiteral("Cart Slot %1 Empty").arg(n);
}

bool CartBank::busy(int n) const
{
    const PlayState state = player(n).playState();
    return state == PlayState::Playing || state == PlayState::Transitioning;
}

void CartBank::setVolume(int n, int value)
{
    // The slider runs 0 to 1000 and the player gets a tenth: 1000 gives 100, and 455 gives 45 by
    // integer division.
    player(n).setVolume(value / 10);
}

StartedItem CartBank::itemOf(const Cart& cart) const
{
    return {cart.artist, cart.title, {}, cart.file, cart.time};
}

void CartBank::loadCartSlot(const CartSlotLoad& load)
{
    // Slots outside 1 to 3 are ignored here instead of reaching at().
    if (load.slot < 1 || load.slot > kCarts)
        return;
    Cart& cart = C(load.slot);
    cart.caption = load.caption;
    cart.colour = load.colour;
    cart.file = load.file;
    cart.title = load.title;
    cart.time = load.time;
    cart.artist = load.artist;
}

CartBank::Press CartBank::leftPress(int n)
{
    // A start that failed since the last tick is told before anything else.
    settleStart(n);
    Cart& cart = C(n);
    if (cart.caption == emptyCaption(n)) {
        // The mark, CW2 for cart 2, is what cartMark reports while the search form chooses.
        m_cartMark = QStringLiteral("CW%1").arg(n);
        return Press::ChooseItem;
    }
    if (busy(n)) {
        // Only the first press of a fade takes the slider as its starting level; later presses
        // leave a running fade where it is.
        if (!cart.fading)
            cart.fadeVolume = cart.slider;
        cart.fading = true;
        return Press::Handled;
    }
    start(n);
    return Press::Handled;
}

void CartBank::start(int n)
{
    Cart& cart = C(n);
    // A file no audio folder holds leaves the cart as it was: it never
    // replays an older file under the new caption.
    const QString path = resolveAudioFile(m_folders(), cart.file);
    if (path.isEmpty()) {
        m_tellSkipped(itemOf(cart), QStringLiteral("no audio folder holds the file."));
        return;
    }
    // The face before this press is kept so that a failed start can put it back.
    m_starting.at(std::size_t(n - 1)) = cart;
    m_onAir.at(std::size_t(n - 1)) = false;
    MediaPlayer& p = player(n);
    setVolume(n, cart.slider);
    p.setUrl(path);
    cart.colour = cartcolour::kPlaying;
    cart.textColour = cartcolour::kWhiteText;
    p.play();
    // A player that plays or fails at once is settled here; one still Transitioning is settled on
    // a later press or tick.
    settleStart(n);
}

void CartBank::settleStart(int n)
{
    auto& before = m_starting.at(std::size_t(n - 1));
    if (!before)
        return;
    MediaPlayer& p = player(n);
    const PlayState state = p.playState();
    if (state == PlayState::Transitioning)
        return;
    if (state == PlayState::Playing) {
        before.reset();
        m_onAir.at(std::size_t(n - 1)) = true;
        return;
    }
    QString why = p.lastError();
    if (why.isEmpty())
        why = QStringLiteral("the player could not open it.");
    // The face goes back; the slider the presenter moved meanwhile stays.
    const int slider = C(n).slider;
    C(n) = *before;
    C(n).slider = slider;
    before.reset();
    m_tellSkipped(itemOf(C(n)), why);
}

bool CartBank::press(int n, Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        return leftPress(n) == Press::ChooseItem;
    if (button == Qt::RightButton)
        rightPress(n);
    return false;
}

void CartBank::rightPress(int n)
{
    settleStart(n);
    if (busy(n))
        return;
    C(n).caption = emptyCaption(n);
    C(n).colour = cartcolour::kEmpty;
}

void CartBank::setSlider(int n, int value)
{
    Cart& cart = C(n);
    // While a fade runs, the slider only records the level; the volume follows the fade.
    cart.slider = std::clamp(value, 0, kFullVolume);
    if (!cart.fading)
        setVolume(n, cart.slider);
}

void CartBank::showPlayed(int n)
{
    Cart& cart = C(n);
    cart.fading = false;
    cart.led = false;
    cart.textColour = cartcolour::kBlackText;
    cart.colour = cartcolour::kPlayed;
    // A player that never learned the length shows the library's TIME.
    const double duration = player(n).duration();
    cart.caption =
        cart.title + QLatin1Char(' ') + (duration > 0 ? secondsToTimeText(duration) : cart.time);
    m_onAir.at(std::size_t(n - 1)) = false;
    m_starting.at(std::size_t(n - 1)).reset();
}

void CartBank::step(int n, int fadeStep)
{
    Cart& cart = C(n);
    MediaPlayer& p = player(n);
    settleStart(n);
    if (cart.fading) {
        // The volume drops by fadeStep each tick, clamped at zero: 500 with a step of 200 goes
        // 300, 100, 0, and at zero the cart stops.
        cart.fadeVolume = std::max(cart.fadeVolume - fadeStep, 0);
        setVolume(n, cart.fadeVolume);
        if (cart.fadeVolume == 0) {
            p.stop();
            showPlayed(n);
        }
    }
    const bool playing = p.playState() == PlayState::Playing;
    // The length is not known in a file's first moments: no countdown and
    // no end until it is.
    const double duration = p.duration();
    if (playing && duration > 0) {
        const double remaining = duration - p.position();
        cart.caption = cart.title + QLatin1Char(' ') + secondsToTimeText(remaining);
        // A zero fadeVolume makes the next tick's fade branch stop the player and show it played.
        if (remaining < kLastSeconds) {
            cart.fading = true;
            cart.fadeVolume = 0;
        }
    }
    // A cart that ended on its own between ticks is shown played here; a fading one is left to the
    // fade branch.
    if (!busy(n) && m_onAir.at(std::size_t(n - 1)) && !cart.fading)
        showPlayed(n);
    if (cart.fading)
        cart.led = true;
}

void CartBank::stopAll()
{
    // Only the players are stopped; each cart's face changes on its following step.
    for (auto& p : m_players)
        p->stop();
}

} // namespace kelvo

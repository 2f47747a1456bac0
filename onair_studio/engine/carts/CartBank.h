#pragma once

#include "library_search/engine/CartSlotFill.h"
#include "onair_studio/engine/playout/DeckState.h"
#include "studio_common/CartColours.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class MediaPlayer;
class MediaPlayerFactory;

// The on-air studio's three carts: short items the presenter fires by hand
// over the programme, each on a player of its own. They never touch the
// playlist or the main decks. The search form fills them as their host.
class CartBank final : public CartSlotHost
{
public:
    static constexpr int kCarts = 3;
    static constexpr int kFullVolume = 1000;

    struct Cart
    {
        // The face: PanelCartN's caption and colours, VrLedCartN.
        QString caption;
        quint32 colour = cartcolour::kEmpty;
        quint32 textColour = cartcolour::kBlackText;
        bool led = false;
        // The hidden item data: PanelJN (the file), EditCartTitleN (the cut
        // title), and what a skip names.
        QString file;
        QString title;
        QString time;
        QString artist;
        // VrScrollBarCartN, 0 to 1000.
        int slider = kFullVolume;
        bool fading = false;
        int fadeVolume = 0;
    };

    // Where a cart finds its file, and how a cart that could not play is told.
    using AudioFolders = std::function<QStringList()>;
    using TellSkipped = std::function<void(const StartedItem& item, const QString& why)>;

    CartBank(MediaPlayerFactory& players, AudioFolders folders, TellSkipped tellSkipped);
    ~CartBank() override;
    CartBank(const CartBank&) = delete;
    CartBank& operator=(const CartBank&) = delete;

    enum class Press
    {
        Handled,
        // The cart is empty and marked: the host shows the search form.
        ChooseItem,
    };
    Press leftPress(int n);
    void rightPress(int n);
    // A cart's face pressed with that button: true when the search form is
    // to fill the cart.
    bool press(int n, Qt::MouseButton button);
    void setSlider(int n, int value);
    // The cart step of the fade tick; fadeStep is the manual fade's step.
    void step(int n, int fadeStep);
    void stopAll();

    const Cart& cart(int n) const { return m_carts.at(std::size_t(n - 1)); }
    MediaPlayer& player(int n) const { return *m_players.at(std::size_t(n - 1)); }
    // Playing or still starting: a second press fades, a right press waits.
    bool busy(int n) const;
    static QString emptyCaption(int n);

    QString cartMark() const override { return m_cartMark; }
    void setCartMark(const QString& mark) override { m_cartMark = mark; }
    void loadCartSlot(const CartSlotLoad& load) override;

private:
    Cart& C(int n) { return m_carts.at(std::size_t(n - 1)); }
    void start(int n);
    // A start is confirmed once its player plays; one that never does puts
    // the face back as it was and is told.
    void settleStart(int n);
    void showPlayed(int n);
    void setVolume(int n, int value);
    StartedItem itemOf(const Cart& cart) const;

    AudioFolders m_folders;
    TellSkipped m_tellSkipped;
    std::array<std::unique_ptr<MediaPlayer>, kCarts> m_players;
    std::array<Cart, kCarts> m_carts;
    // The face before the press that has not played yet.
    std::array<std::optional<Cart>, kCarts> m_starting;
    // Heard playing and not yet shown played: a file that ends between two
    // ticks still turns the cart grey.
    std::array<bool, kCarts> m_onAir{};
    QString m_cartMark = QString::fromLatin1(kNoCartMark);
};

} // namespace kelvo

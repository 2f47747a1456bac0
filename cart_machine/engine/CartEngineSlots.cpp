// The operator's side of the cart machine: presses, the buttons below the
// slots, the files that keep the slots, and leaving the program.
#include "cart_machine/engine/CartEngine.h"
#include "platform/core/Error.h"
#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

// An empty slot sets the cart mark to "CW" and its number (slot 7 gives "CW7") and returns
// ChooseItem, so the host shows the search form. The search form reads that mark through
// cartMark() and fills the slot with loadCartSlot. A slot bound to a player fades that player
// instead of starting again. Any other slot is started on a free player.
CartEngine::Press CartEngine::leftPress(int n)
{
    Slot& target = slotState(n);
    if (isEmpty(n)) {
        m_cartMark = QStringLiteral("CW") + QString::number(n);
        return Press::ChooseItem;
    }
    if (target.player != 0) {
        requestFade(target.player);
        return Press::Handled;
    }
    const int p = startSlot(n);
    // The returned player is stored even when it is 0. When nothing started, the slot stays
    // unbound and its colours are left as they were.
    target.player = p;
    if (p != 0) {
        target.colour = cartcolour::kPlaying;
        target.fontColour = cartcolour::kWhiteText;
    }
    return Press::Handled;
}

// A slot bound to a player is left alone. Otherwise only the caption and colour change; the hidden
// fields stay, so a cart set saved later still holds them.
void CartEngine::rightPress(int n)
{
    Slot& target = slotState(n);
    if (target.player != 0)
        return;
    target.texts.caption = emptyCartCaption(n);
    target.colour = cartcolour::kEmpty;
}

// Does nothing while a player plays or starts. Every slot that is not empty goes back to the
// loaded colour with black text.
void CartEngine::unmarkAll()
{
    if (anyPlayerBusy())
        return;
    for (Slot& each : m_slots) {
        if (each.colour == cartcolour::kEmpty)
            continue;
        each.colour = cartcolour::kLoaded;
        each.fontColour = cartcolour::kBlackText;
    }
}

// The busy check runs first, so the operator is never asked while a player plays or starts. Only
// captions and colours are reset; the other texts of each slot stay.
void CartEngine::removeAll()
{
    if (anyPlayerBusy() || !m_prompter.confirm())
        return;
    for (int n = 1; n <= kCartSlotCount; ++n) {
        slotState(n).texts.caption = emptyCartCaption(n);
        slotState(n).colour = cartcolour::kEmpty;
    }
}

// The seven texts are taken in CartSlotTexts order: caption, title, time, artist, type, comment,
// file. The colour is taken as the load gives it, and the player binding and text colour are not
// touched.
void CartEngine::loadCartSlot(const CartSlotLoad& load)
{
    Slot& target = slotState(load.slot);
    target.texts = {load.caption, load.title,   load.time, load.artist,
                    load.type,    load.comment, load.file};
    target.colour = load.colour;
}

void CartEngine::applySlots(const CartSlotSet& cartSlots)
{
    // Colours follow from the captions; the text colour stays as it was.
    for (int n = 1; n <= kCartSlotCount; ++n) {
        Slot& target = slotState(n);
        target.texts = cartSlots.at(std::size_t(n - 1));
        target.colour = isEmpty(n) ? cartcolour::kEmpty : cartcolour::kLoaded;
    }
}

// Only the texts are gathered, not colours or bindings. A playing slot is kept with the caption it
// shows at that moment, countdown included.
CartSlotSet CartEngine::currentSlots() const
{
    CartSlotSet cartSlots;
    for (int n = 1; n <= kCartSlotCount; ++n)
        cartSlots.at(std::size_t(n - 1)) = slot(n).texts;
    return cartSlots;
}

QString CartEngine::defaultsPath() const
{
    return QDir(m_dataFolder).filePath(QString::fromLatin1(kCartDefaultsFileName));
}

// readCartSet throws before applySlots runs, so a file that cannot be read leaves every slot as it
// was. A defaults file chosen here loads only its slot blocks, because parseCartSlots ignores the
// fade-speed line.
bool CartEngine::loadCartSet(const QString& path)
{
    if (anyPlayerBusy())
        return false;
    try {
        applySlots(readCartSet(path));
    } catch (const Error& error) {
        m_notifier.error(error.text());
        return false;
    }
    return true;
}

bool CartEngine::saveCartSet(const QString& path)
{
    if (anyPlayerBusy())
        return false;
    try {
        writeCartSet(path, currentSlots());
    } catch (const Error& error) {
        m_notifier.error(error.text());
        return false;
    }
    return true;
}

// A missing defaults file is silent and leaves the start-up slots and fade speed. The slots are
// applied even when the speed line is bad; only the speed is then kept and the problem is
// reported.
void CartEngine::loadDefaults()
{
    const QString path = defaultsPath();
    if (!QFileInfo::exists(path))
        return;
    try {
        const CartDefaultsRead read = readCartDefaults(path);
        applySlots(read.cartSlots);
        if (read.fadeSpeed)
            m_fadeSpeed = *read.fadeSpeed;
        else if (!read.problem.isEmpty())
            m_notifier.error(read.problem);
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
}

// A failed write is only reported. The caller goes on, so exit still stops the players.
bool CartEngine::saveDefaults()
{
    try {
        writeCartDefaults(defaultsPath(), currentSlots(), m_fadeSpeed);
    } catch (const Error& error) {
        // The old file is whole; the operator learns this run's slots were not kept.
        m_notifier.error(error.text());
        return false;
    }
    return true;
}

// A declined confirmation changes nothing and keeps the window open.
bool CartEngine::exit()
{
    if (!m_prompter.confirm())
        return false;
    closeWithoutAsking();
    return true;
}

// After an earlier exit, or before activation, the window closes at once with nothing written.
bool CartEngine::closeRequested()
{
    if (m_exited || !m_activated)
        return true;
    if (anyPlayerBusy() && !m_prompter.confirm())
        return false;
    closeWithoutAsking();
    return true;
}

// m_exited makes a second call do nothing, so Exit followed by the window's close writes the
// defaults file only once.
void CartEngine::closeWithoutAsking()
{
    if (m_exited)
        return;
    // Before activation the slots were never read: the file keeps the set.
    if (m_activated)
        saveDefaults();
    stopPlayers();
    m_exited = true;
}

} // namespace kelvo

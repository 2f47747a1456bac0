#pragma once

#include "library_search/engine/SearchSettings.h"
#include "studio_common/AudioItem.h"
#include "studio_common/CartColours.h"

#include <QString>
#include <QtGlobal>

namespace kelvo {

// The host's mark that names no slot.
inline constexpr char kNoCartMark[] = "x";

// What the search form writes into cart slot n of its host: the visible
// panel's caption and colour, the file panel PanelJ<n>, the hidden title
// edit EditCartTitle<n> (the cut title) and, where the host has them, the
// hidden time, artist, type and comment edits.
struct CartSlotLoad
{
    int slot = 0; // 1 to the host's slot count
    QString caption;
    quint32 colour = cartcolour::kLoaded;
    QString file;
    QString title;
    QString time;
    QString artist;
    QString type;
    QString comment;
};

// The cart slots of Pomwall and Tessaly as the search form sees them.
class CartSlotHost
{
public:
    virtual ~CartSlotHost() = default;
    // The caption of the hidden panel PanelCart: "CW<n>" or "x".
    virtual QString cartMark() const = 0;
    virtual void setCartMark(const QString& mark) = 0;
    virtual void loadCartSlot(const CartSlotLoad& load) = 0;
};

// The title as a slot shows it: longer than cutLength, its first cutLength
// characters and "..".
QString shortCartTitle(const QString& title, int cutLength);
// "<title> <time>", or "<title> (Dynamic)" for the type Dynamic (exact case).
QString cartCaption(const QString& shortTitle, const QString& time, const QString& type);

// Loads the slot the host's mark names with item, then sets the mark to "x"
// whether a slot was loaded or not. An item without a file name loads
// nothing: a cart that cannot play would only look loaded.
void fillCartSlot(const CartFillSettings& settings, const AudioItem& item, CartSlotHost& host);

} // namespace kelvo

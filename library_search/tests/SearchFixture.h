#pragma once

#include "library_search/engine/CartSlotFill.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "studio_common/AudioItem.h"

#include <QString>
#include <memory>
#include <vector>

namespace kelvo::test {

// The demo library plus rows that catch faults: a lower-case artist and
// type, apostrophes and asterisks in names and types. Written to a data
// folder behind the alias KELVODATA in this test's suite root; the cursor
// is MPDATA as a program opens it (ARTIST order).
class SearchLibrary
{
public:
    SearchLibrary();

    static std::vector<AudioItem> items();
    QString dataFolder() const { return m_dataFolder; }
    QString tablePath() const;

    ManualClock clock;
    std::unique_ptr<dbase::Session> session;
    std::unique_ptr<dbase::Cursor> library;

private:
    QString m_dataFolder;
};

// The host's cart slots as a test sees them: the mark and every load.
class RecordingCartSlots final : public CartSlotHost
{
public:
    QString cartMark() const override { return mark; }
    void setCartMark(const QString& m) override { mark = m; }
    void loadCartSlot(const CartSlotLoad& load) override { loads.push_back(load); }

    QString mark = QStringLiteral("x");
    std::vector<CartSlotLoad> loads;
};

} // namespace kelvo::test

#include "broadcaster/shell/ui/common/WindowPlacement.h"

#include "broadcaster/shell/ui/common/TfoBaseKelvoSkin.h"
#include "platform/core/IniFile.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(WindowPlacement, BesideTheOwnerWhereItFitsElseCoveringTheLeastOfIt)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize frame(478, 384);
    struct Case
    {
        QRect owner;
        QPoint expected;
    };
    const Case cases[] = {
        {{8, 8, 560, 270}, {568, 8}},       // right
        {{700, 8, 560, 270}, {222, 8}},     // left
        {{400, 8, 560, 270}, {400, 278}},   // below
        {{400, 500, 560, 270}, {400, 116}}, // above
        // Centred: nothing fits beside it; the right side covers least.
        {{360, 265, 560, 270}, {802, 265}},
    };
    for (const Case& c : cases) {
        const QPoint placed = placeBeside(frame, c.owner, screen);
        EXPECT_EQ(placed, c.expected) << c.owner.x() << "," << c.owner.y();
        EXPECT_TRUE(screen.contains(QRect(placed, frame)));
    }
}

TEST(WindowPlacement, KeptInsideMovesAsLittleAsItCan)
{
    const QRect screen(0, 0, 1024, 768);
    EXPECT_EQ(keptInside({100, 100, 300, 200}, screen), QPoint(100, 100));
    EXPECT_EQ(keptInside({-50, -20, 300, 200}, screen), QPoint(0, 0));
    EXPECT_EQ(keptInside({900, 700, 300, 200}, screen), QPoint(724, 568));
    // Larger than the screen: its top left corner, the caption, stays on it.
    EXPECT_EQ(keptInside({-10, -10, 2000, 1000}, screen), QPoint(0, 0));
}

// A skinned window without a kept place opens beside its owner; a kept
// place off the screen (a larger screen before) comes back onto it.
TEST(WindowPlacement, SkinnedWindowsOpenBesideTheirOwnerAndOnTheScreen)
{
    const QString ini = test::suiteRoot() + QStringLiteral("/placed.gui.ini");
    QFile::remove(ini);
    TfoBaseKelvoSkin owner(QStringLiteral("foKelvoSendrix"), ini);
    owner.resize(300, 200);
    owner.RestorePosition();
    const QRect screen = availableArea(owner);
    EXPECT_EQ(owner.pos(), screen.topLeft() + QPoint(8, 8));

    TfoBaseKelvoSkin window(QStringLiteral("foKelvoEncoders"), ini);
    window.resize(350, 200);
    window.setOwner(&owner);
    window.RestorePosition();
    EXPECT_FALSE(window.frameGeometry().intersects(owner.frameGeometry()));
    EXPECT_TRUE(screen.contains(window.frameGeometry()));

    {
        IniFile saved(ini);
        saved.writeInteger(QStringLiteral("foKelvoEncoders"), QStringLiteral("Left"), 5000);
        saved.writeInteger(QStringLiteral("foKelvoEncoders"), QStringLiteral("Top"), -300);
        saved.save();
    }
    window.RestorePosition();
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.x() << "," << window.y() << " in " << screen.width() << "x" << screen.height();
}

} // namespace
} // namespace kelvo

/*
 * Plays the demo playlist in the studio as the program builds it, with real GStreamer players on a
 * paced fake sink, the system clock and the window's own timers. The test builds the demo suite,
 * wires the engine to a recording link and scripted dialogs, shows the window and waits for the
 * engine to start. A click on the start button must announce the demo library's items 12, 0 and 16
 * in that order. After that, deck 1 or deck 2 must still be playing.
 */
#include "onair_studio/engine/OnAirEngine.h"
#include "onair_studio/tests/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The studio as the program builds it: real players on GStreamer's paced fake
// sink, the system clock, the window's own timers and the demo suite.
TEST(GstPlayout, TheDemoPlaylistPlaysFromStartThroughTwoSegues)
{
    SystemClock clock;
    const SuiteRoot root(test::suiteRoot());
    demo::DemoSuite suite(root.folder(), clock);
    test::buildDemoSuite(suite);

    // sync=true makes the fake sink consume audio at clock pace, so segues take real seconds; this
    // is why the wait below allows 60 s.
    GstMediaPlayerFactory players(QStringLiteral("fakesink sync=true"));
    test::RecordingLink link;
    test::ScriptedDialogs dialogs;
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    TMP3Data data(StudioProgram::Tessaly, session);
    OnAirEngine engine({clock, players, link, dialogs, dialogs, root, session, data, {}, {}});
    TLyoMainform window(engine, clock, PositionsFile(root));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.started(); }, 10000));

    QTest::mouseClick(window.findChild<QPushButton*>("VrDemoButtonStart"), Qt::LeftButton);
    // The wait uses >= rather than == because a fourth song may already have been announced by the
    // time the condition is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.songs.size() >= 3; }, 60000))
        << link.songs.size();
    const auto items = suite.libraryItems();
    const auto song = [](const AudioItem& item) {
        // Each announced song is compared as artist|title|type|fadeOutPos joined in one string.
        return QStringList{item.artist, item.title, item.type, item.fadeOutPos}.join('|');
    };
    EXPECT_EQ(link.songs.mid(0, 3),
              (QStringList{song(items[12]), song(items[0]), song(items[16])}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return engine.player(1).playState() == PlayState::Playing ||
                   engine.player(2).playState() == PlayState::Playing;
        },
        5000));
    window.close();
}

} // namespace
} // namespace kelvo

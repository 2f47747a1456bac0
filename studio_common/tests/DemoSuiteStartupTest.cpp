/*
 * Builds the demo suite under a manual clock and activates five studio programs on it in turn.
 * Each program must reach Ready, see the demo playlist folder, open a library table holding every
 * demo item with its first row carrying the smallest artist, and find a play log.
 */
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The demo suite a station would try first: every program starts on it with
// the production index the demo maker wrote, and the library comes up in ARTIST order.
TEST(DemoSuiteStartup, EveryProgramStartsOnTheDemoDataWithItsIndex)
{
    ManualClock clock;
    const SuiteRoot root(test::suiteRoot());
    demo::DemoSuite suite(root.folder(), clock);
    suite.build();
    // The production index file has to exist after build for the ordering check below to mean
    // anything.
    ASSERT_TRUE(QFileInfo::exists(QDir(suite.dataFolder()).filePath("LYODAT.mdx")));

    // The smallest artist is found by plain string comparison over all demo items. The library's
    // first row after activation must match it, which shows the ARTIST order is in use.
    const auto items = suite.libraryItems();
    QString firstArtist = items.front().artist;
    for (const auto& item : items)
        firstArtist = std::min(firstArtist, item.artist);

    for (const StudioProgram program :
         {StudioProgram::Tessaly, StudioProgram::Pomwall, StudioProgram::Runorder,
          StudioProgram::Shelfmark, StudioProgram::Quillon}) {
        // Each program gets a fresh session, dialogs and data, so nothing carries over from one
        // program's startup to the next.
        dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
        test::ScriptedDialogs dialogs;
        TMP3Data data(program, session);
        StudioStartup startup(program, root, session, data, dialogs);
        ASSERT_EQ(startup.activate(), StudioStartup::Outcome::Ready);
        EXPECT_EQ(startup.paths().playlistFolder, suite.playlistFolder());
        EXPECT_EQ(data.MPDATA()->recordCount(), items.size());
        EXPECT_EQ(data.MPDATA()->fieldText("ARTIST"), firstArtist);
        EXPECT_EQ(startup.playLogPresent(), true);
    }
}

} // namespace
} // namespace kelvo

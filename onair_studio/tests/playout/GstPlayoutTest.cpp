#include "onair_studio/engine/OnAirEngine.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"
#include "tools/demodata/TableFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using tessaly::TLyoMainform;
namespace {

// The studio as the program builds it: real players on GStreamer's paced fake
// sink, the system clock, the window's own timers.
struct GstStudio
{
    GstStudio(const SuiteRoot& root, Clock& clock)
        : session(dbase::AliasStore::inSuiteRoot(root.folder()), clock),
          data(StudioProgram::Tessaly, session),
          engine({clock, players, link, dialogs, dialogs, root, session, data, random}),
          window(engine, clock, PositionsFile(root))
    {
        window.show();
    }

    GstMediaPlayerFactory players{QStringLiteral("fakesink sync=true")};
    test::RecordingLink link;
    test::ScriptedDialogs dialogs;
    Random random{7};
    dbase::Session session;
    TMP3Data data;
    OnAirEngine engine;
    TLyoMainform window;
};

// The studio as the program builds it: real players on GStreamer's paced fake
// sink, the system clock, the window's own timers and the demo suite.
TEST(GstPlayout, TheDemoPlaylistPlaysFromStartThroughTwoSegues)
{
    SystemClock clock;
    const SuiteRoot root(test::suiteRoot());
    demo::DemoSuite suite(root.folder(), clock);
    test::buildDemoSuite(suite);

    GstStudio studio(root, clock);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.engine.started(); }, 10000));
    test::RecordingLink& link = studio.link;
    test::ScriptedDialogs& dialogs = studio.dialogs;
    OnAirEngine& engine = studio.engine;
    TLyoMainform& window = studio.window;

    QTest::mouseClick(window.findChild<QPushButton*>("VrDemoButtonStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.songs.size() >= 3; }, 60000))
        << link.songs.size();
    const auto items = suite.libraryItems();
    // The demo's items play to their end: their TIME is their length.
    const auto song = [](const AudioItem& item) {
        return QStringList{item.artist, item.title, item.type, item.time}.join('|');
    };
    EXPECT_EQ(link.songs.mid(0, 3),
              (QStringList{song(items[12]), song(items[0]), song(items[16])}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return engine.player(1).playState() == PlayState::Playing ||
                   engine.player(2).playState() == PlayState::Playing;
        },
        5000));
    dialogs.answerConfirm(true);
    window.close();
}

// Items a station really meets: one whose file is gone, one whose file is
// no audio at all and one cut off after its first frames, before a good one,
// on the real players.
TEST(GstPlayout, MissingAndDamagedFilesAreSkippedAndTheWindowSaysWhy)
{
    SystemClock clock;
    const SuiteRoot root(test::suiteRoot());
    demo::DemoSuite suite(root.folder(), clock);
    test::buildDemoSuite(suite);
    const auto items = suite.libraryItems();
    AudioItem missing = items[0];
    missing.title = "Gone";
    missing.mpname = "Music\\Gone.mp3";
    AudioItem damaged = items[2];
    damaged.title = "Broken";
    damaged.mpname = "Music\\Broken.mp3";
    test::writeFile(QDir(suite.audioFolders()[0]).filePath("Music/Broken.mp3"),
                    QByteArray("this is no audio at all ").repeated(400));
    // A copy broken off by a full disk: its first 5 % of an 8 s MP3.
    AudioItem cut = items[0];
    cut.title = "Cut";
    cut.mpname = "Music\\Cut.mp3";
    const QByteArray whole =
        readWholeFile(QDir(suite.audioFolders()[0]).filePath("Music/Sunrise.mp3"));
    test::writeFile(QDir(suite.audioFolders()[0]).filePath("Music/Cut.mp3"),
                    whole.left(whole.size() / 20));
    demo::writeSavedPlaylist(QDir(suite.dataFolder()).filePath("CurrentPlaylist.dbf"),
                             {missing, damaged, cut, items[12]}, "Faults", "00:00:20", clock);

    GstStudio studio(root, clock);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.engine.started(); }, 10000));
    test::RecordingLink& link = studio.link;
    test::ScriptedDialogs& dialogs = studio.dialogs;
    OnAirEngine& engine = studio.engine;
    TLyoMainform& window = studio.window;

    QTest::mouseClick(window.findChild<QPushButton*>("VrDemoButtonStart"), Qt::LeftButton);
    const QString jingle = "Station|Top of the Hour|Jingle|00:00:03";
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.songs.contains(jingle); }, 10000));
    // The cut file may have been heard for a moment; nothing broken is announced.
    EXPECT_EQ(link.songs.last(), jingle);
    EXPECT_EQ(link.songs.filter("Broken").size() + link.songs.filter("Gone").size(), 0);
    EXPECT_EQ(engine.field("TITLE"), "Top of the Hour");
    const QStringList told = engine.messages();
    ASSERT_EQ(told.size(), 3) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].contains("Skipped \"Music\\Gone.mp3\" (Aurora Lane - Gone): no audio "
                                 "folder holds the file."))
        << told[0].toStdString();
    EXPECT_TRUE(told[1].contains("Skipped \"Music\\Broken.mp3\" (Brass Harbour - Broken): "))
        << told[1].toStdString();
    EXPECT_TRUE(told[2].contains("Skipped \"Music\\Cut.mp3\" (Aurora Lane - Cut): "))
        << told[2].toStdString();
    window.refresh();
    EXPECT_EQ(window.findChild<QLabel*>("PanelMessage")->text(), told[2]);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    dialogs.answerConfirm(true);
    window.close();
}

// The operator edits the list while a real player plays its first item.
TEST(GstPlayout, AnItemInsertedAfterTheOnAirRowPlaysNextAndARemovedOneNever)
{
    SystemClock clock;
    const SuiteRoot root(test::suiteRoot());
    demo::DemoSuite suite(root.folder(), clock);
    test::buildDemoSuite(suite);
    const auto items = suite.libraryItems();

    GstStudio studio(root, clock);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.engine.started(); }, 10000));
    test::RecordingLink& link = studio.link;
    QTest::mouseClick(studio.window.findChild<QPushButton*>("VrDemoButtonStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.songs.isEmpty(); }, 10000));

    const auto editor = studio.engine.makeEditor([&] { return std::optional(items[14]); });
    editor->FormActivate();
    editor->VrDemoButtonInsertClick();
    editor->TimerTrackerTimer();
    studio.dialogs.answerConfirm(true);
    editor->selectRow(3);
    ASSERT_EQ(editor->selected().title, "Fresh Bread");
    editor->VrDemoRemoveClick();
    editor->VrDemoButtonBackClick();

    ASSERT_TRUE(QTest::qWaitFor([&] { return link.songs.size() >= 4; }, 60000))
        << link.songs.join('\n').toStdString();
    const auto title = [](const QString& song) { return song.section('|', 1, 1); };
    QStringList titles;
    for (const QString& song : link.songs.mid(0, 4))
        titles << title(song);
    EXPECT_EQ(titles, (QStringList{"Top of the Hour", "Evening ID", "Sunrise", "Tide Song"}));
    studio.dialogs.answerConfirm(true);
    studio.window.close();
}

} // namespace
} // namespace kelvo

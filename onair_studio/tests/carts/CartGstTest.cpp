/*
 * Runs the carts on real GStreamer players in Tessaly as the program builds it: system clock, the
 * window's own timers, the demo suite, and a search form attached to the window. GstCartStudio
 * constructs everything in member declaration order, which the initializer list depends on. One
 * test fills three carts with tone files, fires them with F1 to F3, and polls the panels until
 * each has turned to the played colour. It then checks timing, captions, the countdown and that no
 * song was announced. The other fills a cart through the modal search form and plays it to its
 * end.
 */
#include "library_search/engine/CartSlotFill.h"
#include "library_search/engine/SearchEngine.h"
#include "library_search/engine/SearchSettings.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/dbase/Session.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/tests/SoxTone.h"
#include "studio_common/ui/ClickPanel.h"
#include "testsupport/ModalClick.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace kelvo {

using tessaly::TLyoMainform;
namespace {

// Wrapping the build in a bool lets the demo suite be filled inside the initializer list, after
// suite and before session and data, which read it.
bool build(demo::DemoSuite& suite)
{
    test::buildDemoSuite(suite);
    return true;
}

// Tessaly as the program builds it, carts and search form included: real
// players on GStreamer's paced fake sink, the system clock, the window's
// own timers, the demo suite.
struct GstCartStudio
{
    GstCartStudio()
        : root(test::suiteRoot()), suite(root.folder(), clock), built(build(suite)),
          session(dbase::AliasStore::inSuiteRoot(root.folder()), clock),
          data(StudioProgram::Tessaly, session),
          engine({clock, players, link, dialogs, dialogs, root, session, data, random}),
          window(engine, clock, PositionsFile(root)),
          search(
              searchSettings(StudioProgram::Tessaly), *data.MPDATA(),
              [this] { return engine.dataFolder(); }, &engine.cartHost()),
          form(search, nullptr, dialogs, &window)
    {
        window.setSearchForm(&form);
    }

    void show()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return engine.started(); }, 10000));
    }
    QString audioFile(const QString& mpname) const
    {
        return QDir(suite.audioFolders().front()).filePath(mpname);
    }
    // As the keyboard does: to the control that has the focus.
    void key(int code)
    {
        QWidget* focus = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        // Keys go to the focused control only when it belongs to this window; otherwise they go to
        // the window itself.
        QApplication::sendEvent(focus && focus->window() == &window ? focus : &window, &press);
    }
    ClickPanel* panel(int n)
    {
        return window.findChild<ClickPanel*>(QStringLiteral("PanelCart%1").arg(n));
    }

    SystemClock clock;
    SuiteRoot root;
    demo::DemoSuite suite;
    bool built;
    GstMediaPlayerFactory players{QStringLiteral("fakesink sync=true")};
    test::RecordingLink link;
    test::ScriptedDialogs dialogs;
    dbase::Session session;
    TMP3Data data;
    Random random{7};
    OnAirEngine engine;
    TLyoMainform window;
    SearchEngine search;
    TSearchEngineForm form;
};

// An MP3 file as lame makes it, with the header that tells its length.
void makeLameMp3(const QString& path, int seconds, int frequency)
{
    const QString wav = path + ".wav";
    test::makeTone(wav, seconds, frequency);
    // The wav file is only an intermediate for lame and is removed afterwards.
    test::runProgram("lame", {"--quiet", "-b", "128", wav, path});
    QFile::remove(wav);
}

TEST(CartsOnGst, ThreeCartsPlayAtOnceCountingDownAndTurnGreyEachAtItsEnd)
{
    GstCartStudio studio;
    struct Cart
    {
        QString title;
        QString file;
        int seconds;
    };
    const std::vector<Cart> carts = {
        {"Lame Three", "lame3.mp3", 3}, {"Sox Four", "sox4.mp3", 4}, {"Lame Two", "lame2.mp3", 2}};
    makeLameMp3(studio.audioFile(carts[0].file), 3, 440);
    // The second cart gets a tone written by makeTone alone, without lame, under an .mp3 name.
    test::makeTone(studio.audioFile(carts[1].file), 4, 550);
    makeLameMp3(studio.audioFile(carts[2].file), 2, 660);
    studio.show();
    for (int n = 1; n <= 3; ++n) {
        const Cart& cart = carts[std::size_t(n - 1)];
        AudioItem item;
        item.artist = "Tone";
        item.title = cart.title;
        item.time = QStringLiteral("00:00:0%1").arg(cart.seconds);
        item.type = "Jingle";
        item.mpname = cart.file;
        studio.engine.cartHost().setCartMark(QStringLiteral("CW%1").arg(n));
        fillCartSlot(*searchSettings(StudioProgram::Tessaly).cartFill, item,
                     studio.engine.cartHost());
    }
    // The test relies on F1, F2 and F3 firing carts 1, 2 and 3.
    for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3})
        studio.key(key);
    QElapsedTimer elapsed;
    elapsed.start();

    std::map<int, std::set<QString>> captions;
    std::map<int, qint64> ended;
    int playingTogether = 0;
    // Each poll records every caption seen, the elapsed time at which each face first shows the
    // played colour, and the most cart players found playing at once.
    const bool allEnded = QTest::qWaitFor(
        [&] {
            int playing = 0;
            for (int n = 1; n <= 3; ++n) {
                captions[n].insert(studio.panel(n)->text());
                const QColor face = studio.panel(n)->palette().color(QPalette::Window);
                if (!ended.count(n) && face == QColor(QRgb(cartcolour::kPlayed)))
                    ended[n] = elapsed.elapsed();
                playing += studio.engine.carts().player(n).playState() == PlayState::Playing;
            }
            playingTogether = std::max(playingTogether, playing);
            return ended.size() == 3;
        },
        20000);
    ASSERT_TRUE(allEnded) << ended.size();
    EXPECT_EQ(playingTogether, 3);
    for (int n = 1; n <= 3; ++n) {
        const Cart& cart = carts[std::size_t(n - 1)];
        SCOPED_TRACE(cart.title.toStdString());
        // Each end must fall between 300 ms early and 2.5 s late; for the 3 s cart that is 2700 to
        // 5500 ms after the keys.
        EXPECT_GE(ended[n], cart.seconds * 1000 - 300);
        EXPECT_LE(ended[n], cart.seconds * 1000 + 2500);
        EXPECT_EQ(studio.panel(n)->text(),
                  cart.title + QStringLiteral(" 00:00:0%1").arg(cart.seconds));
        EXPECT_EQ(studio.panel(n)->palette().color(QPalette::WindowText), QColor(Qt::black));
        // Every whole second from length - 1 down to 1 must have shown at least once in the
        // countdown.
        for (int left = cart.seconds - 1; left >= 1; --left)
            EXPECT_TRUE(captions[n].count(cart.title + QStringLiteral(" 00:00:0%1").arg(left)))
                << left;
    }
    EXPECT_TRUE(studio.link.songs.isEmpty()) << "carts never announce songs";
}

TEST(CartsOnGst, ACartFilledFromTheSearchFormPlays)
{
    GstCartStudio studio;
    studio.show();
    AudioItem chosen;
    // The Select button of the modal form is clicked once the form is up, and the form's current
    // item is recorded before the click.
    test::clickInModalLater("VrDemoButtonSelect",
                            [&](QWidget*) { chosen = studio.search.currentItem(); });
    // A left click on the empty cart 2 opens the modal search form; mouseClick returns only after
    // the form has closed.
    QTest::mouseClick(studio.panel(2), Qt::LeftButton);
    ASSERT_FALSE(chosen.mpname.isEmpty());
    EXPECT_EQ(studio.panel(2)->text(), chosen.title + " " + chosen.time);
    // The second click on the now-loaded cart starts it.
    QTest::mouseClick(studio.panel(2), Qt::LeftButton);
    MediaPlayer& player = studio.engine.carts().player(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.playState() == PlayState::Playing; }, 10000));
    // The library names files below an audio folder with backslashes.
    EXPECT_EQ(QFileInfo(player.url()).fileName(), chosen.mpname.section('\\', -1));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return studio.panel(2)->palette().color(QPalette::Window) ==
                   QColor(QRgb(cartcolour::kPlayed));
        },
        120000));
    // An empty message means the file was neither skipped nor failed.
    EXPECT_EQ(studio.engine.message(), QString());
}

} // namespace
} // namespace kelvo

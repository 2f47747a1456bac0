#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/tests/DjFixture.h"
#include "dj_studio/ui/TCartForm.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

void makeTone(const QString& path, int seconds, int frequency)
{
    QProcess sox;
    sox.start("sox", {"-q", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                      QString::number(seconds), "sine", QString::number(frequency)});
    ASSERT_TRUE(sox.waitForFinished(60000));
    ASSERT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
}

// The main window on GStreamer players with a fake sink, in real time: F1
// starts slot 1, and the rotation starts slot 2 at slot 1's cue-out point.
TEST(DjGstRotation, TwoSlotsPlayInRotation)
{
    AudioItem first = DjFixture::item("Ann Arbor", "First Tone", "first.wav", 3);
    first.fadeOutPos = "00:00:02";
    first.fadeOutSp = "1";
    AudioItem second = DjFixture::item("Bob Beat", "Second Tone", "second.wav", 3);
    DjFixture fx({first, second});
    makeTone(fx.audioFile("first.wav"), 3, 440);
    makeTone(fx.audioFile("second.wav"), 3, 660);
    SystemClock clock;
    GstMediaPlayerFactory gst(QStringLiteral("fakesink sync=true"));
    fx.engineClock = &clock;
    fx.playerFactory = &gst;
    fx.prepare();
    LibraryFilter filter(*fx.data->MPDATA(), fx.dialogs);
    ScriptedDialogs prompter;
    TCartForm form({*fx.engine, *fx.startup, *fx.data, filter, prompter, fx.dialogs, clock,
                    PositionsFile(fx.root)});
    form.show();
    form.FormActivate();
    fx.loadSlot(1, "First Tone");
    fx.loadSlot(2, "Second Tone");
    QTest::keyClick(&form, Qt::Key_F1);

    // The window's own 100 ms timer drives the engine.
    QElapsedTimer elapsed;
    elapsed.start();
    bool secondStarted = false;
    while (elapsed.elapsed() < 20000 && fx.engine->slot(2).look != SlotLook::Played) {
        QTest::qWait(50);
        secondStarted = secondStarted || fx.engine->slot(2).deck == 2;
    }
    EXPECT_TRUE(secondStarted);
    EXPECT_EQ(fx.engine->slot(1).look, SlotLook::Played);
    EXPECT_EQ(fx.engine->slot(2).look, SlotLook::Played);
    EXPECT_EQ(fx.playLogRows(), (QStringList{"Ann Arbor|First Tone|00:00:03|Music",
                                             "Bob Beat|Second Tone|00:00:03|Music"}));
    EXPECT_TRUE(fx.dialogs.errors.isEmpty()) << fx.dialogs.errors.join("\n").toStdString();
    form.close();
}

} // namespace
} // namespace kelvo::test

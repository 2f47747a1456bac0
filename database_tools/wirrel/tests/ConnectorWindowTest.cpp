/*
 * Drives the real connector window over a real engine whose confirmations come from real dialogs,
 * not scripted ones. ConnectorWindow builds its own clock, engine and WidgetDialogs next to the
 * fixture, and uses the fixture only for the root, session and files on disk. Tests show and
 * activate the window, click buttons found by object name, and read label texts to follow the
 * engine's state.
 */
#include "database_tools/wirrel/tests/ConnectorFixture.h"
#include "database_tools/wirrel/ui/TFormConnector.h"
#include "platform/dbase/Cursor.h"
#include "platform/ui/DemoButton.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/WidgetDialogs.h"
#include "testsupport/ModalClick.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using wirrel::TFormConnector;
namespace {

// The window over a real engine whose questions the real dialogs answer.
struct ConnectorWindow
{
    explicit ConnectorWindow(bool withMissingFile)
        : engine({fixture.root(), fixture.session(), clock, dialogs, dialogs}),
          window(engine, clock, PositionsFile(fixture.root())), sure(&window),
          dialogs(&window, &sure, nullptr)
    {
        fixture.writeAlias({QStringLiteral("PATH=") + fixture.dataFolder()});
        const std::vector<AudioItem> items = {
            test::ConnectorFixture::item(QStringLiteral("Abba"), QStringLiteral("a")),
            test::ConnectorFixture::item(QStringLiteral("Beck"), QStringLiteral("b"))};
        fixture.writeTables(items);
        // With withMissingFile only a.mp3 is written, so the integrity walk stops at the second
        // record, b.mp3.
        fixture.writeAudioFiles(withMissingFile ? std::vector<AudioItem>{items[0]} : items);
        fixture.writePathsFile();
    }
    // Looks up a child widget by object name. A missing name fails the test but still returns null
    // to the caller.
    template <typename T> T* child(const char* name)
    {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    void activate()
    {
        // The window is shown and activated first. The engine is then activated and the window
        // refreshed directly, without waiting for the deferred activation the window posts itself.
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        engine.activate();
        window.refresh();
    }

    test::ConnectorFixture fixture;
    ManualClock clock;
    ConnectorEngine engine;
    TFormConnector window;
    TFormSure sure;
    WidgetDialogs dialogs;
};

TEST(ConnectorWindowTest, ShowsTheCheckAndRunsTheIntegrityCheckFromItsButtons)
{
    ConnectorWindow w(false);
    // The window's two version texts are its own: 2.11 in the caption, 2.2 on the label.
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Kelvo - Database Connector Version 2.11"));
    EXPECT_EQ(w.text("LabelVersion"), QStringLiteral("V 2.2"));
    EXPECT_EQ(w.window.size(), QSize(800, 572));
    // Before activation no connection check has passed, so the integrity button is disabled and
    // the report panel is hidden.
    EXPECT_FALSE(w.child<DemoButton>("VrDemoButtonAudio")->isEnabled());
    EXPECT_FALSE(w.child<QWidget>("VrDisplayAudio")->isVisibleTo(&w.window));
    w.activate();
    EXPECT_EQ(w.text("LabelDataCheck"), QStringLiteral("Passed"));
    ASSERT_TRUE(w.child<DemoButton>("VrDemoButtonAudio")->isEnabled());
    w.child<DemoButton>("VrDemoButtonAudio")->click();
    EXPECT_TRUE(w.child<QWidget>("VrDisplayAudio")->isVisibleTo(&w.window));
    EXPECT_TRUE(w.child<QPlainTextEdit>("MemoStatus")
                    ->toPlainText()
                    .endsWith(QStringLiteral("No High Priority Errors found!")));
    // The timer slot is called by hand rather than waiting for the 500 ms timer. Its engine tick
    // turns the overall status to Passed.
    w.window.VrTimerDateTimer();
    EXPECT_EQ(w.text("LabelStatus"), QStringLiteral("Passed"));
    w.child<DemoButton>("VrDemoButtonClose")->click();
    EXPECT_FALSE(w.child<QWidget>("VrDisplayAudio")->isVisibleTo(&w.window));
}

TEST(ConnectorWindowTest, RemoveItemAsksAndDeletesTheItemTheWalkStoppedAt)
{
    ConnectorWindow w(true);
    w.activate();
    w.child<DemoButton>("VrDemoButtonAudio")->click();
    EXPECT_EQ(w.text("LabelAudioBase"), QStringLiteral("Database Error"));
    EXPECT_EQ(w.text("VrLabelError"), QStringLiteral("b.mp3"));
    auto* remove = w.child<DemoButton>("VrDemoButtonRemove");
    ASSERT_TRUE(remove->isEnabled());
    // The click is scheduled before remove is clicked, because the confirmation is modal and
    // blocks until it is answered.
    test::clickInModalLater(QStringLiteral("VrDemoButtonOK"));
    remove->click();
    // After the deletion the button is off again and one record remains, the one whose file
    // exists.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(w.engine.audioData().recordCount(), 1u);
    EXPECT_EQ(w.text("VrLabelError"), QStringLiteral("a.mp3"));
}

} // namespace
} // namespace kelvo

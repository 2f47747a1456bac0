/*
 * Desktop test of the connector window under a real X server with a window manager. The outer test
 * relaunches the UnderXvfbConnector tests inside Xvfb. The inner one builds the program as
 * main.cpp does, picks all five folders through real folder dialogs, and moves the focus to
 * another program and to a window of the connector's own. It then checks that every pick survived
 * the activations that follow, confirms "Save and Exit", and reads back the paths file and the
 * alias.
 */
#include "database_tools/wirrel/tests/ConnectorFixture.h"
#include "database_tools/wirrel/ui/TFormConnector.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/AliasStore.h"
#include "platform/ui/DemoButton.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/WidgetDialogs.h"
#include "testsupport/XDesktop.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using wirrel::TFormConnector;
namespace {

TEST(ConnectorDesktop, FoldersChosenSurviveFocusChangesOnARealDesktop)
{
    // When a desktop tool is absent, the test is skipped and names the tool, so the suite still
    // passes on machines without it.
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    // The filter makes the Xvfb session run only the inner tests.
    test::runUnderXvfb(QStringLiteral("UnderXvfbConnector.*"));
}

// The program as main.cpp builds it: real dialogs answer the engine.
struct Connector
{
    Connector()
        : engine({fixture.root(), fixture.session(), clock, dialogs, dialogs}),
          window(engine, clock, PositionsFile(fixture.root())), sure(&window),
          dialogs(&window, &sure, nullptr)
    {
        // The alias points at the fixture's data folder and its tables hold one item. The paths
        // file holds four old folders, so the first activation passes the check and fills the
        // edits from the file.
        fixture.writeAlias({QStringLiteral("PATH=") + fixture.dataFolder(),
                            QStringLiteral("DEFAULT DRIVER=DBASE")});
        fixture.writeTables(
            {test::ConnectorFixture::item(QStringLiteral("Abba"), QStringLiteral("a"))});
        linefile::write(fixture.root().file(QStringLiteral("Kelvo.ini")),
                        {QStringLiteral("/old/playlists"), QStringLiteral("/old/audio1"),
                         QStringLiteral("/old/audio2"), QStringLiteral("/old/audio3")});
    }
    QString text(const char* name) const
    {
        // Each folder is addressed by its edit's object name: with "Text" appended for its line
        // edit, and with "Button" appended for its browse button in choose.
        return window.findChild<QLineEdit*>(QString::fromLatin1(name) + QStringLiteral("Text"))
            ->text();
    }
    // Clicks the edit's button and picks the folder in the folder dialog
    // by typing it, as the operator does.
    void choose(const char* edit, const QString& folder)
    {
        // The handler is registered before the click, so it is already waiting when the modal
        // folder dialog opens. It then types the folder and presses Return.
        test::whenModalActive(
            [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
            [folder](QWidget*) { test::typeLater(folder, {QStringLiteral("Return")}); });
        test::clickLater(
            window.findChild<QWidget*>(QString::fromLatin1(edit) + QStringLiteral("Button")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return text(edit) == folder; }, 15000))
            << edit << " shows " << text(edit).toStdString();
        // After the dialog closes, the window must be active again. That return is an activation,
        // and it must not overwrite the folder just chosen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 10000));
    }

    test::ConnectorFixture fixture;
    ManualClock clock;
    ConnectorEngine engine;
    TFormConnector window;
    TFormSure sure;
    WidgetDialogs dialogs;
};

TEST(UnderXvfbConnector, EveryChosenFolderOutlivesFocusChangesAndIsSaved)
{
    // Runs only inside the Xvfb session the outer test starts; a direct run skips it.
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by ConnectorDesktop";
    test::WindowManager manager;
    ASSERT_TRUE(manager.ready());
    Connector c;
    c.window.show();
    ASSERT_TRUE(test::activateByWindowManager(&c.window));
    // The first activation checks the alias's folder and reads the paths file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.text("DirectoryEditPlaylist") == QStringLiteral("/old/playlists"); },
        10000));
    EXPECT_EQ(c.window.findChild<QLabel*>(QStringLiteral("LabelDataCheck"))->text(),
              QStringLiteral("Passed"));

    const QDir chosen(c.fixture.root().folder());
    // The data folder comes first, then the playlist folder and the three audio folders. At the
    // end, picks[0] is checked against the alias's PATH and picks[1..4] against the four
    // paths-file lines, in that order.
    const std::pair<const char*, QString> picks[] = {
        {"DirectoryEditData", chosen.filePath(QStringLiteral("new data"))},
        {"DirectoryEditPlaylist", chosen.filePath(QStringLiteral("new playlists"))},
        {"DirectoryEditAudio", chosen.filePath(QStringLiteral("new audio 1"))},
        {"DirectoryEditAudio2", chosen.filePath(QStringLiteral("new audio 2"))},
        {"DirectoryEditAudio3", chosen.filePath(QStringLiteral("new audio 3"))},
    };
    for (const auto& [edit, folder] : picks) {
        // Each folder is created before it is typed into the folder dialog.
        ASSERT_TRUE(QDir().mkpath(folder));
        c.choose(edit, folder);
    }

    // Another program takes the focus, then the operator comes back.
    QProcess other;
    other.start(QStandardPaths::findExecutable(QStringLiteral("xmessage")),
                {QStringLiteral("-center"), QStringLiteral("another program")});
    ASSERT_TRUE(other.waitForStarted());
    const QString connectorId = QString::number(c.window.winId());
    // The wait ends only when the X server reports an active window other than the connector's.
    // That makes the later activation a real return of the focus.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString active = test::activeXWindow();
            return !active.isEmpty() && active != connectorId && !c.window.isActiveWindow();
        },
        10000));
    ASSERT_TRUE(test::activateByWindowManager(&c.window));
    // A window of the connector's own goes over it and closes again.
    {
        QWidget own;
        own.setWindowTitle(QStringLiteral("own"));
        own.resize(200, 100);
        own.show();
        ASSERT_TRUE(test::activateByWindowManager(&own));
    }
    ASSERT_TRUE(test::activateByWindowManager(&c.window));
    QTest::qWait(300); // the activation's own work runs after the event
    for (const auto& [edit, folder] : picks)
        EXPECT_EQ(c.text(edit).toStdString(), folder.toStdString()) << edit;

    // "Save and Exit", confirmed in the real confirmation dialog.
    test::whenModalActive([&](QWidget* w) { return w == &c.sure; },
                          [](QWidget* sure) {
                              test::clickLater(
                                  sure->findChild<QWidget*>(QStringLiteral("VrDemoButtonOK")));
                          });
    test::clickLater(c.window.findChild<DemoButton*>(QStringLiteral("VrDemoButtonSave")));
    // The window hides only when saveAndExit returned true, that is, when it was confirmed and
    // both files were written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.window.isVisible(); }, 15000));
    other.kill();
    other.waitForFinished(5000);

    // The alias keeps its DEFAULT DRIVER line untouched; only its PATH takes the chosen data
    // folder.
    EXPECT_EQ(linefile::read(c.fixture.root().file(QStringLiteral("Kelvo.ini"))),
              (QStringList{picks[1].second, picks[2].second, picks[3].second, picks[4].second}));
    const dbase::AliasStore aliases(c.fixture.root().file(QStringLiteral("aliases.ini")));
    EXPECT_EQ(aliases.parameterLines(QStringLiteral("KELVODATA")),
              (QStringList{QStringLiteral("PATH=") + picks[0].second,
                           QStringLiteral("DEFAULT DRIVER=DBASE")}));
}

} // namespace
} // namespace kelvo

/*
 * Drives the encoders window through its actions, list rows, script panel and the modal chooser
 * and settings dialogs. Each test runs on EncodersWindowTest, which adds the window to
 * EncodersFixture's real encoder list and shows it. Modal dialogs are answered by handlers
 * registered with onModal or clickInModalLater before the action that opens them is triggered,
 * because the trigger blocks until the dialog ends. Encoders added behind the window's back need
 * RefreshList before their rows exist, and saved sections are read back to check what each dialog
 * stored.
 */
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/tests/encoders/EncodersFixture.h"
#include "broadcaster/shell/ui/encoders/EncodersWindowHost.h"
#include "broadcaster/shell/ui/encoders/TfoKelvoEncoders.h"
#include "broadcaster/shell/ui/encoders/TfrmScriptGUI.h"
#include "testsupport/ModalClick.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::childOf;
using test::onModal;

// Picks the kind in the "Select plugin" chooser, then lets settings act on
// the settings dialog and ends it with the named button.
void chooseAndConfigure(const QString& kind, std::function<void(QWidget*)> settings,
                        const char* button = "btOK")
{
    // The handler must be registered before alNew is triggered; the caller triggers it after this
    // function returns.
    onModal(QStringLiteral("foPluginList"), [=](QWidget* chooser) {
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select plugin"));
        auto* list = childOf<QTreeWidget>(chooser, "tvList");
        const QList<QTreeWidgetItem*> found = list->findItems(kind, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << kind.toStdString();
        // A missing kind is already reported above; skipping the check-state keeps the test from
        // dereferencing nothing.
        if (!found.isEmpty())
            found.first()->setCheckState(0, Qt::Checked);
        // The settings dialog opens only after the chooser's OK, so its handler is registered
        // inside the chooser's handler and before that click.
        onModal(QStringLiteral("foPluginConfig"), [=](QWidget* dialog) {
            if (settings)
                settings(dialog);
            // btOK keeps the settings, and btClose, as other callers pass, cancels them.
            childOf<QPushButton>(dialog, button)->click();
        });
        childOf<QPushButton>(chooser, "btOK")->click();
    });
}

class EncodersWindowTest : public ::testing::Test, public test::EncodersFixture
{
protected:
    // The base fixture is built first, so the list and m_settings exist here; showing the window
    // lets focus and key clicks reach its widgets.
    EncodersWindowTest()
    {
        m_window.Init(encoders());
        m_window.show();
    }

    QAction* action(const char* name) { return childOf<QAction>(&frame(), name); }
    TfrmEncoders& frame() { return m_window.frame(); }
    QTreeWidget* rows() { return frame().listView(); }
    void select(int row) { rows()->setCurrentItem(rows()->topLevelItem(row)); }

    // Enabled actions among those the rules decide.
    QStringList enabled()
    {
        QStringList names;
        for (const char* name :
             {"alNew", "alConfig", "alDelete", "alStart", "alStop", "alStartAll", "alStopAll"})
            if (action(name)->isEnabled())
                names << QLatin1String(name);
        return names;
    }

    // The window is built from the fixture's settings, the suite's plugins folder, the build's
    // driver folder and an INI file under the suite root.
    TfoKelvoEncoders m_window{{*m_settings, suiteRoot() + QStringLiteral("/plugins"),
                               QStringLiteral(KELVO_DRIVER_FOLDER)},
                              suiteRoot() + QStringLiteral("/sendrix.gui.ini")};

private:
    static QString suiteRoot() { return test::suiteRoot(); }
};

TEST_F(EncodersWindowTest, ActionsFollowTheSelectionAndTheEncodersState)
{
    EXPECT_EQ(childOf<QLabel>(&frame(), "lbVersion")->text(), QStringLiteral("v3.9.0"));
    // An empty list leaves only alNew enabled.
    EXPECT_EQ(enabled(), QStringList{"alNew"});
    const auto first = addRecording();
    addRecording();
    // Encoders added straight to the list do not show until the window rebuilds its rows.
    frame().RefreshList();
    // With encoders but no row selected, only the whole-list actions join alNew.
    EXPECT_EQ(enabled(), (QStringList{"alNew", "alStartAll", "alStopAll"}));
    select(1);
    // Selecting an idle encoder enables config, delete and start, but not stop.
    EXPECT_EQ(enabled(),
              (QStringList{"alNew", "alConfig", "alDelete", "alStart", "alStartAll", "alStopAll"}));
    select(0);
    action("alStart")->trigger();
    EXPECT_TRUE(first->IsActive());
    EXPECT_EQ(first->starts, 1);
    // Once the selected encoder runs, stop replaces start.
    EXPECT_EQ(enabled(),
              (QStringList{"alNew", "alConfig", "alDelete", "alStop", "alStartAll", "alStopAll"}));
    action("alStop")->trigger();
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(action("alStart")->isEnabled());

    action("alStartAll")->trigger();
    EXPECT_TRUE(encoders().GetItem(1)->IsActive());
    action("alStopAll")->trigger();
    EXPECT_FALSE(encoders().GetItem(1)->IsActive());
}

TEST_F(EncodersWindowTest, StatusColumnsRefreshInPlaceAndRowsNumberInListOrder)
{
    const auto first = addRecording();
    addRecording();
    frame().RefreshList();
    QTreeWidgetItem* row = rows()->topLevelItem(0);
    // The first column numbers rows from 1 in list order.
    EXPECT_EQ(row->text(0), QStringLiteral("1"));
    EXPECT_EQ(rows()->topLevelItem(1)->text(0), QStringLiteral("2"));
    EXPECT_EQ(row->text(2), QStringLiteral("Idle"));
    first->Start(DefaultPCMFormat);
    // The encoder is started outside the window, so the status must be refreshed by hand.
    frame().RefreshStatus();
    // Comparing item pointers proves that the refresh rewrote the texts of the existing rows
    // rather than making new ones.
    EXPECT_EQ(rows()->topLevelItem(0), row) << "rows are not rebuilt by the refresh";
    EXPECT_EQ(row->text(2), QStringLiteral("Encoding"));
    // The description, however long, can be read whole.
    EXPECT_EQ(row->toolTip(3), first->GetStatusText());
    EXPECT_FALSE(row->toolTip(3).isEmpty());
}

TEST_F(EncodersWindowTest, DeleteAsksFirstAndLeavesNoRowSelected)
{
    addRecording();
    addRecording();
    frame().RefreshList();
    select(0);
    // The cancel click is queued for the next modal box, and the lambda checks that the box
    // carries a message label.
    test::clickInModalLater(QStringLiteral("btCancel"), [](QWidget* box) {
        EXPECT_TRUE(box->findChild<QLabel*>() != nullptr);
    });
    action("alDelete")->trigger();
    EXPECT_EQ(encoders().Count(), 2);
    // A fresh queued click is needed for the second delete; this time it confirms.
    test::clickInModalLater(QStringLiteral("btYes"));
    action("alDelete")->trigger();
    EXPECT_EQ(encoders().Count(), 1);
    EXPECT_EQ(rows()->topLevelItemCount(), 1);
    // After the delete no row is selected, so alConfig is disabled again.
    EXPECT_TRUE(rows()->selectedItems().isEmpty());
    EXPECT_FALSE(action("alConfig")->isEnabled());
    // The row left is renumbered from 1.
    EXPECT_EQ(rows()->topLevelItem(0)->text(0), QStringLiteral("1"));
}

TEST_F(EncodersWindowTest, ScriptsReachEveryRunningEncoderFromSendAndFromEnter)
{
    const auto running = addRecording();
    const auto idle = addRecording();
    // Only this encoder runs, and the other stays idle to show that idle encoders get nothing.
    running->Start(DefaultPCMFormat);
    frame().RefreshList();
    auto* panel = frame().scriptPanel();
    EXPECT_TRUE(panel->isHidden());
    action("alHideShowScripts")->trigger();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(action("alHideShowScripts")->isChecked());

    auto* data = childOf<QLineEdit>(panel, "eData");
    data->setText(QStringLiteral("Live from the studio"));
    // Send is clicked without changing the key, and the result shows that the default key is
    // CAPTION.
    QTest::mouseClick(childOf<QWidget>(panel, "btSend"), Qt::LeftButton);
    data->setText(QStringLiteral("http://station.example/"));
    childOf<QComboBox>(panel, "eKey")->setCurrentText(QStringLiteral("URL"));
    data->setFocus();
    // Return in the data field sends with the key chosen, URL.
    QTest::keyClick(data, Qt::Key_Return);
    // The field keeps its text after sending.
    EXPECT_EQ(data->text(), QStringLiteral("http://station.example/"));
    EXPECT_EQ(running->scripts,
              (QStringList{"CAPTION=Live from the studio", "URL=http://station.example/"}));
    EXPECT_TRUE(idle->scripts.isEmpty());
}

TEST_F(EncodersWindowTest, NewOggThroughTheChooserAndItsSettingsCancelAddsNothing)
{
    // The settings dialog is cancelled with btClose, so no encoder is added.
    chooseAndConfigure(QStringLiteral("Ogg (Vorbis)"), {}, "btClose");
    action("alNew")->trigger();
    EXPECT_EQ(encoders().Count(), 0);

    chooseAndConfigure(QStringLiteral("Ogg (Vorbis)"), [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ogg Encoder & Streamer configuration"));
        childOf<QLineEdit>(dialog, "eName")->setText(QStringLiteral("Night Owl FM"));
    });
    action("alNew")->trigger();
    ASSERT_EQ(encoders().Count(), 1);
    ASSERT_EQ(rows()->topLevelItemCount(), 1);
    EXPECT_TRUE(rows()->topLevelItem(0)->text(1).contains(QLatin1String("Ogg")))
        << rows()->topLevelItem(0)->text(1).toStdString();
    // A scratch section of the fixture settings receives each save for reading back.
    const ConfigDocPtr saved = m_settings->GetSection(QStringLiteral("check"));
    encoders().GetItem(0)->Save(*saved);
    // The fallback of true makes a missing NoServer key fail the check.
    EXPECT_FALSE(saved->ReadBool(QStringLiteral("NoServer"), true));
    EXPECT_EQ(saved->GetSection("Streamer")->ReadString("name", {}),
              QStringLiteral("Night Owl FM"));

    // Config: Cancel leaves it as it was, OK changes it in place.
    select(0);
    // The handler types a name and cancels; the read below shows the old name kept.
    onModal(QStringLiteral("foPluginConfig"), [](QWidget* dialog) {
        childOf<QLineEdit>(dialog, "eName")->setText(QStringLiteral("Never kept"));
        childOf<QPushButton>(dialog, "btClose")->click();
    });
    action("alConfig")->trigger();
    encoders().GetItem(0)->Save(*saved);
    EXPECT_EQ(saved->GetSection("Streamer")->ReadString("name", {}),
              QStringLiteral("Night Owl FM"));
    onModal(QStringLiteral("foPluginConfig"), [](QWidget* dialog) {
        EXPECT_EQ(childOf<QLineEdit>(dialog, "eName")->text(), QStringLiteral("Night Owl FM"));
        childOf<QLineEdit>(dialog, "eName")->setText(QStringLiteral("Morning FM"));
        childOf<QPushButton>(dialog, "btOK")->click();
    });
    // Enter on the list configures, as a double click does.
    rows()->setFocus();
    QTest::keyClick(rows(), Qt::Key_Return);
    encoders().GetItem(0)->Save(*saved);
    EXPECT_EQ(saved->GetSection("Streamer")->ReadString("name", {}), QStringLiteral("Morning FM"));
    onModal(QStringLiteral("foPluginConfig"), [](QWidget* dialog) {
        childOf<QCheckBox>(dialog, "eNoServer")->setChecked(true);
        childOf<QPushButton>(dialog, "btOK")->click();
    });
    action("alConfig")->trigger();
    // Clearing first means the NoServer value read comes from this save only.
    saved->Clear();
    encoders().GetItem(0)->Save(*saved);
    EXPECT_TRUE(saved->ReadBool(QStringLiteral("NoServer"), false));
    EXPECT_EQ(encoders().Count(), 1);

    // Enter in the script panel sends; it opens no settings page.
    action("alHideShowScripts")->trigger();
    auto* data = childOf<QLineEdit>(frame().scriptPanel(), "eData");
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Return);
    // No modal dialog is open, so Return in the panel did not reach the list's configure.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // It starts and stops from the window without a server.
    action("alStart")->trigger();
    EXPECT_TRUE(encoders().GetItem(0)->IsActive());
    action("alStop")->trigger();
    EXPECT_FALSE(encoders().GetItem(0)->IsActive());
}

TEST_F(EncodersWindowTest, AnEncoderWithoutASettingsPageCannotBeConfigured)
{
    addRecording();
    frame().RefreshList();
    select(0);
    // The recording kind has no settings page, yet the action stays enabled; triggering it opens
    // nothing.
    ASSERT_TRUE(action("alConfig")->isEnabled());
    action("alConfig")->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Every kind through its settings pages, then into the settings file and
// back with the keys the encoders read.
TEST_F(EncodersWindowTest, EveryKindIsConfiguredThroughItsPagesAndReadBackFromTheFile)
{
    chooseAndConfigure(QStringLiteral("MP3 (Normal)"), [](QWidget* dialog) {
        const auto types = childOf<QWidget>(dialog, "eServerType")->findChildren<QRadioButton*>();
        // Index 3 is no server, so no StreamerN section is written for this encoder.
        types.at(3)->click();
        childOf<QCheckBox>(dialog, "eSaveStream")->setChecked(true);
        // Split choice index 3 is split by time; 90 minutes is stored as 5400 seconds.
        childOf<QWidget>(dialog, "eSplitType")->findChildren<QRadioButton*>().at(3)->click();
        childOf<QSpinBox>(dialog, "eTime")->setValue(90);
    });
    action("alNew")->trigger();
    chooseAndConfigure(QStringLiteral("mp3PRO"), [](QWidget* dialog) {
        // Index 2 is stored as ServerType 2, and the frmIceCast1 page's mount goes to Streamer2.
        childOf<QWidget>(dialog, "eServerType")->findChildren<QRadioButton*>().at(2)->click();
        childOf<QWidget>(dialog, "frmIceCast1")
            ->findChild<QLineEdit*>("eMount")
            ->setText(QStringLiteral("/pro.mp3"));
    });
    action("alNew")->trigger();
    // The Windows Media kind opens its own pages; cancelled, it adds nothing.
    QString wmaCaption;
    chooseAndConfigure(
        QStringLiteral("WMA (v9 advanced)"),
        [&wmaCaption](QWidget* dialog) {
            wmaCaption = dialog->windowTitle();
            // The settings dialog for this kind carries an lvProfiles widget.
            EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("lvProfiles")), nullptr);
        },
        "btClose");
    action("alNew")->trigger();
    EXPECT_EQ(wmaCaption,
              QStringLiteral("WMA9 (Windows Media Audio) Encoder & Streamer configuration"));
    // The cancelled kind added nothing, leaving the two MP3 encoders.
    ASSERT_EQ(encoders().Count(), 2);
    EXPECT_EQ(rows()->topLevelItem(1)->text(0), QStringLiteral("2"));

    const QString path = test::suiteRoot() + QStringLiteral("/sendrix.xml");
    {
        TConfigDoc_XML file(path);
        encoders().Save(*file.GetSection(QStringLiteral("Encoders")));
        file.Save();
    }
    TConfigDoc_XML file(path);
    const ConfigDocPtr list = file.GetSection(QStringLiteral("Encoders"));
    // Encoders are stored as Encoder0, Encoder1 and so on, in list order.
    const ConfigDocPtr plain = list->GetSection(QStringLiteral("Encoder0"));
    EXPECT_EQ(plain->ReadString("PluginGUID", {}), QLatin1String(mp3EncoderInfo()->GUID));
    EXPECT_EQ(plain->ReadInteger("ServerType", -1), 3);
    for (const char* streamer : {"Streamer0", "Streamer1", "Streamer2"})
        EXPECT_FALSE(plain->HasSection(QLatin1String(streamer))) << streamer;
    EXPECT_TRUE(plain->ReadBool("MustArchiveStream", false));
    const ConfigDocPtr sink = plain->GetSection(QStringLiteral("FileSink"));
    EXPECT_EQ(sink->ReadInteger("SplitType", -1), 3);
    EXPECT_EQ(sink->ReadInteger("SplitInterval", -1), 5400);
    // No format was chosen, so the first format's 64000 is stored.
    EXPECT_EQ(plain->GetSection("Converter")->ReadInteger("BitRate", -1), 64000);

    const ConfigDocPtr pro = list->GetSection(QStringLiteral("Encoder1"));
    EXPECT_EQ(pro->ReadString("PluginGUID", {}), QLatin1String(mp3ProEncoderInfo()->GUID));
    EXPECT_EQ(pro->ReadInteger("ServerType", -1), 2);
    EXPECT_EQ(pro->GetSection("Streamer2")->ReadString("mount", {}), QStringLiteral("/pro.mp3"));
    EXPECT_FALSE(pro->HasSection("Streamer0"));
    EXPECT_EQ(pro->GetSection("Converter")->ReadInteger("mp3PROmode", -1), 1);

    // A stored size in bytes shows in whole megabytes.
    sink->WriteInteger("SplitSize", 3000000);
    encoders().GetItem(0)->Load(*plain);
    select(0);
    onModal(QStringLiteral("foPluginConfig"), [](QWidget* dialog) {
        EXPECT_EQ(childOf<QSpinBox>(dialog, "eSize")->value(), 2);
        EXPECT_EQ(childOf<QSpinBox>(dialog, "eTime")->value(), 90);
        childOf<QPushButton>(dialog, "btClose")->click();
    });
    action("alConfig")->trigger();
}

TEST_F(EncodersWindowTest, TheHostKeepsItsFirstListAndItsWindowAcrossHideAndShow)
{
    addRecording();
    // A second, empty list, used to show that a later show call does not replace the first list.
    TEncoderList other(m_loop, [](int) { return std::make_unique<ManualSource>(); }, {});
    // This host is built with an empty driver folder and the suite root as its plugins folder.
    EncodersWindowHost host({*m_settings, test::suiteRoot(), QString()},
                            test::suiteRoot() + QStringLiteral("/sendrix.gui.ini"));
    QList<bool> told;
    host.OnVisibilityChanged = [&told](bool visible) { told << visible; };
    EXPECT_FALSE(host.EncodersWindowVisible());
    host.ShowEncodersWindow(encoders());
    TfoKelvoEncoders* window = host.window();
    EXPECT_TRUE(host.EncodersWindowVisible());
    host.HideEncodersWindow();
    EXPECT_FALSE(host.EncodersWindowVisible());
    // The same window comes back still holding the first list's single row, not the empty other
    // list.
    host.ShowEncodersWindow(other);
    EXPECT_EQ(host.window(), window);
    EXPECT_EQ(window->frame().listView()->topLevelItemCount(), 1) << "the first list stays";
    // The callback fired on show, on hide and on the second show, in that order.
    EXPECT_EQ(told, (QList<bool>{true, false, true}));
    // Freeing drops the window, so window() is null and the host reports it hidden.
    host.FreeEncodersWindow();
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_FALSE(host.EncodersWindowVisible());
}

} // namespace
} // namespace kelvo

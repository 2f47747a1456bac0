/*
 * Drives the configuration dialog, the relay settings page and the live relay list through real
 * widgets. Each test queues an action on the next modal dialog, makes the blocking call that opens
 * it, and then checks the settings document, the file on disk and the live objects.
 * ConfigDialogTest runs a whole shell, with a local HTTP server answering as the station
 * directory. RelayPageTest drives one TfrmRelayConfig frame over an in-memory document, with a
 * plug-in that writes fixed relay settings. RelayRoundTest starts from a file with two relays and
 * checks that the settings window and the live relays agree.
 */
#include "broadcaster/model/PluginInfo.h"
#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/shell/core/BuiltinRelayPlugins.h"
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/core/TRelays_wrapper.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/ui/configuration/TfrmRelayConfig.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoSendrix.h"
#include "broadcaster/shell/ui/statistics/RelayConfigPlugins.h"
#include "broadcaster/shell/ui/statistics/RelaysWindow.h"
#include "broadcaster/shell/ui/statistics/TfoKelvoRelays.h"
#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "platform/core/AtomicFile.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/ModalClick.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/HttpTestServer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace kelvo {
namespace {

// Answers the next message box shown over the already open dialog with the
// given button, keeping its text.
void answerMessageBoxLater(QMessageBox::StandardButton button, QString* text, int attempts = 300)
{
    // The box opens from a step inside an already running dialog, so this polls every 10 ms rather
    // than waiting for the caller to block.
    QTimer::singleShot(10, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (attempts > 0)
                answerMessageBoxLater(button, text, attempts - 1);
            else
                ADD_FAILURE() << "no message box appeared";
            return;
        }
        if (text)
            *text = box->text();
        // Clicking the button ends the box's own loop, so the step that opened it carries on.
        box->button(button)->click();
    });
}

template <typename T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Changes the page by choosing the single tree item with exactly that caption. The assertion only
// returns from this helper, so the calling step keeps running after a failure.
void selectPage(QWidget* dialog, const QString& caption)
{
    auto* tree = child<QTreeWidget>(dialog, "tvSections");
    const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    tree->setCurrentItem(found.first());
}

// A login named "bad" gets status 7 with a message. Any other request gets one station, id 3,
// named wave.
QByteArray stationsAnswer(const QByteArray& request)
{
    if (request.contains("username=bad"))
        return "HTTP/1.0 200 OK\r\n\r\n<r><status><code>7</code><message>Unknown member</message>"
               "</status></r>";
    return "HTTP/1.0 200 OK\r\n\r\n<r><status><code>0</code></status><stations><s><stationID>3"
           "</stationID><shortname>wave</shortname></s></stations></r>";
}

class ConfigDialogTest : public ::testing::Test
{
protected:
    ConfigDialogTest()
    {
        // Removing the file makes each test start from the shell's defaults.
        QFile::remove(files.config);
        shell.StartUp();
        window = std::make_unique<TfoKelvoSendrix>(shell, files.guiIni);
        ConfigPageServices services;
        services.pluginFolder = test::suiteRoot();
        services.mainLoop = &loop;
        // The pages look stations up at the local server and run the lookup on this test's loop.
        services.directoryAddress = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        window->setConfigPages(services);
    }
    // Terminates the window before the members it uses are destroyed.
    ~ConfigDialogTest() override { window->terminate(); }

    QString fileText() const
    {
        QFile file(files.config);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The Qor section of the shell's document, where the tests read back what the dialog wrote.
    ConfigDocPtr qor() { return shell.configDocument()->GetSection(QStringLiteral("Qor")); }

    // The user's edits on the member and station pages.
    static void editPages(QWidget* dialog)
    {
        // The member page is left before the station page is edited; the lookup test relies on
        // that order to have the login written into the document.
        selectPage(dialog, QStringLiteral("Member details"));
        auto* password = child<QLineEdit>(dialog, "ePassword");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The password field must hide input and show an asterisk for each character.
        EXPECT_EQ(
            password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
            '*');
        child<QLineEdit>(dialog, "eUsername")->setText(QStringLiteral("djone"));
        password->setText(QStringLiteral("s3cret"));
        selectPage(dialog, QStringLiteral("Station details"));
        child<QLineEdit>(dialog, "eName")->setText(QStringLiteral("Loop FM"));
        child<QComboBox>(dialog, "eGenre1")->setCurrentText(QStringLiteral("Jazz"));
    }

    test::HttpTestServer server{stationsAnswer};
    ManualClock clock;
    QtMainLoop loop{qApp};
    SendrixFiles files = SendrixFiles::inFolder(test::suiteRoot());
    // Declared after the clock, loop and files it is given, so those are built first.
    SendrixShell shell{clock, loop, files, {}};
    std::unique_ptr<TfoKelvoSendrix> window;
};

TEST_F(ConfigDialogTest, OkFromTheMainWindowSavesThePagesPrivately)
{
    // The step is queued before the click that opens the dialog; it edits the pages and then
    // presses btOK.
    test::clickInModalLater(QStringLiteral("btOK"), [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Configuration");
        auto* tree = child<QTreeWidget>(dialog, "tvSections");
        QStringList captions;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            captions << tree->topLevelItem(i)->text(0);
        EXPECT_EQ(captions, QStringList({"General options", "Member details", "Station details",
                                         "Statistic relays"}));
        child<QCheckBox>(dialog, "eAutoStart")->setChecked(true);
        editPages(dialog);
    });
    window->findChild<QPushButton*>(QStringLiteral("btConfig"))->click();

    const QString saved = fileText();
    EXPECT_TRUE(saved.contains("<Username>djone</Username>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<Password>s3cret</Password>"));
    EXPECT_TRUE(saved.contains("<Name>Loop FM</Name>"));
    EXPECT_TRUE(saved.contains("<Genre1>Jazz</Genre1>"));
    // A checked box is stored as -1.
    EXPECT_TRUE(saved.contains("<AutoStart>-1</AutoStart>"));
    // The saved file must be readable and writable by its owner only.
    EXPECT_EQ(QFileInfo(files.config).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(shell.core().AutoStart());
    // After OK the document is no longer in edit mode.
    EXPECT_FALSE(shell.configDocument()->GetEditMode());
}

TEST_F(ConfigDialogTest, CancelLeavesDocumentAndFileAsTheyWere)
{
    // Saving first makes the file and section text a known state to compare against.
    shell.SaveSettings();
    const QString before = qor()->GetSectionText();
    test::clickInModalLater(QStringLiteral("btClose"), [this](QWidget* dialog) {
        editPages(dialog);
        selectPage(dialog, QStringLiteral("General options")); // the pages were written
        // A configure call while the dialog is open must not stack a second dialog.
        window->configure(); // as an automation call would, while the dialog is open
        EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "no second dialog";
    });
    window->configure();

    // Closing the dialog must undo the page writes in the document and leave the file without the
    // edits.
    EXPECT_EQ(qor()->GetSectionText(), before);
    EXPECT_FALSE(fileText().contains("s3cret"));
    EXPECT_FALSE(fileText().contains("Loop FM"));
}

TEST_F(ConfigDialogTest, OkKeepsAStoredDeviceNumberUnlessStaffChooseADevice)
{
    constexpr int kNoChoice = -1;
    struct Case
    {
        const char* stored;
        int chosenEntry;
        const char* saved;
    };
    // A number beyond int is kept as written, even the form with a leading zero. Choosing entry 0,
    // the default device, stores -1.
    const Case cases[] = {
        {"4294967297", kNoChoice, "4294967297"},
        {"04294967297", kNoChoice, "04294967297"},
        {"4294967297", 0, "-1"}, // "Default device"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        qor()
            ->GetSection(QStringLiteral("SoundCapture"))
            ->WriteString(QStringLiteral("DeviceID"), QLatin1String(c.stored));
        // Reloads so the dialog's capture page sees the value just written.
        shell.LoadSettings();
        test::clickInModalLater(QStringLiteral("btOK"), [&c](QWidget* dialog) {
            if (c.chosenEntry != kNoChoice)
                child<QComboBox>(dialog, "eDeviceID")->setCurrentIndex(c.chosenEntry);
        });
        window->configure();

        pugi::xml_document saved;
        ASSERT_TRUE(saved.load_file(files.config.toStdString().c_str()));
        EXPECT_STREQ(saved.select_node("/CONFIG/Qor/SoundCapture/DeviceID").node().text().get(),
                     c.saved);
    }
}

TEST_F(ConfigDialogTest, TheStationListComesFromTheDirectoryForTheMembersLogin)
{
    test::clickInModalLater(QStringLiteral("btOK"), [this](QWidget* dialog) {
        editPages(dialog); // the member page is left, so its login is in the document
        auto* shortName = child<QComboBox>(dialog, "eShortNameID");
        EXPECT_EQ(shortName->currentText(), "0 - Choose one");
        // Opening the popup is what sends the request. The combo gets one entry, "3 - wave", but
        // keeps showing the placeholder until an index is set.
        shortName->showPopup();
        shortName->hidePopup();
        EXPECT_EQ(shortName->count(), 1);
        EXPECT_EQ(shortName->currentText(), "0 - Choose one") << "nothing chosen yet";
        shortName->setCurrentIndex(0);
        EXPECT_EQ(shortName->currentText(), "3 - wave");
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_TRUE(server.requests().first().contains("username=djone&password=s3cret"));
    });
    window->configure();

    const ConfigDocPtr station = qor()->GetSection(QStringLiteral("Station"));
    // "3 - wave" is split into the stored id 3 and the short name wave.
    EXPECT_EQ(station->ReadInteger(QStringLiteral("StationID"), -1), 3);
    EXPECT_EQ(station->ReadString(QStringLiteral("Shortname"), {}), "wave");
}

TEST_F(ConfigDialogTest, ARefusedLookupIsShownWithAHintToTheMemberPage)
{
    QString told;
    test::clickInModalLater(QStringLiteral("btClose"), [&told](QWidget* dialog) {
        selectPage(dialog, QStringLiteral("Member details"));
        child<QLineEdit>(dialog, "eUsername")->setText(QStringLiteral("bad"));
        selectPage(dialog, QStringLiteral("Station details"));
        auto* shortName = child<QComboBox>(dialog, "eShortNameID");
        // Queued before the popup opens, because the refused lookup shows its message box during
        // showPopup.
        answerMessageBoxLater(QMessageBox::Ok, &told);
        shortName->showPopup();
        shortName->hidePopup();
        // The error text becomes the first item in place of a station.
        EXPECT_EQ(shortName->itemText(0), "Err: 7, Unknown member");
        EXPECT_EQ(child<QLabel>(dialog, "lbInfo")->text(),
                  "( Short Name as registered at MerrowNet )");
        // No busy cursor is left behind after the failure.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    });
    window->configure();
    // The shown text is the error followed by a hint that points to the member page.
    EXPECT_EQ(told, "Err: 7, Unknown member\nPlease make sure you have provided your MerrowNet "
                    "login details at the Config->Member details screen.");
}

// A relay kind's settings plug-in that writes its keys without asking.
class QuietRelaySettings final : public PluginInstance, public IPluginConfig
{
public:
    // Writes fixed Server, Format and Details values and reports success, so adding or configuring
    // a relay needs no page of its own.
    bool Configure(IConfigDoc& section) override
    {
        section.WriteString(QStringLiteral("Server"), QStringLiteral("127.0.0.1:8000"));
        section.WriteString(QStringLiteral("Format"), QStringLiteral("Icecast2"));
        section.WriteString(QStringLiteral("Details"), QStringLiteral("/live"));
        return true;
    }
};

class RelayPageTest : public ::testing::Test
{
protected:
    RelayPageTest()
    {
        // One relay is counted from the start, with instance id 5, so it reads as a relay that has
        // run before.
        relays->WriteInteger(QStringLiteral("Count"), 1);
        const ConfigDocPtr live = relays->GetSection(QStringLiteral("Relay0"));
        live->WriteString(QStringLiteral("PluginGUID"),
                          QString::fromLatin1(icecast2RelayInfo()->GUID));
        live->WriteInteger(QStringLiteral("InstanceID"), 5);
        live->WriteString(QStringLiteral("Server"), QStringLiteral("old.example:8000"));
        frame.Load(relays, document->GetSection(QStringLiteral("PluginSettings")));
    }

    void deleteRow(int row)
    {
        frame.lvRelays()->setCurrentItem(frame.lvRelays()->topLevelItem(row));
        // The Yes answer is queued before the action, because the delete asks for confirmation in
        // a modal box.
        answerMessageBoxLater(QMessageBox::Yes, nullptr);
        frame.alDelete()->trigger();
    }
    ConfigDocPtr relay(int n) { return relays->GetSection(QStringLiteral("Relay%1").arg(n)); }

    ConfigDocPtr document = std::make_shared<TConfigDoc_XML>(QString());
    ConfigDocPtr relays = document->GetSection(QStringLiteral("Relays"));
    TfrmRelayConfig frame{
        test::suiteRoot(), [] {
            return std::vector<BuiltinPlugin>{
                {&icecast2RelayInfo, [] { return std::make_shared<QuietRelaySettings>(); }}};
        }};
};

TEST_F(RelayPageTest, ARelayAddedAndDeletedInOneEditLeavesNothingBehind)
{
    ASSERT_EQ(frame.lvRelays()->topLevelItemCount(), 1);
    EXPECT_EQ(frame.lvRelays()->topLevelItem(0)->text(2), "old.example:8000");
    EXPECT_EQ(frame.lvRelays()->topLevelItem(0)->text(3), "Unkown");

    // Presses btOK on the modal dialog that New opens.
    test::clickInModalLater(QStringLiteral("btOK"));
    frame.alNew()->trigger();
    frame.Save();
    ASSERT_EQ(frame.lvRelays()->topLevelItemCount(), 2);
    // Column 1 numbers the rows from 1, so the added relay shows 2.
    EXPECT_EQ(frame.lvRelays()->topLevelItem(1)->text(1), "2");
    EXPECT_EQ(relays->ReadInteger(QStringLiteral("Count"), 0), 2);
    EXPECT_EQ(relay(1)->ReadString(QStringLiteral("PluginGUID"), {}),
              QString::fromLatin1(icecast2RelayInfo()->GUID));
    EXPECT_EQ(relay(1)->ReadString(QStringLiteral("Details"), {}), "/live");

    deleteRow(1);
    frame.Save();
    // A relay added and deleted in the same edit is dropped outright. The count goes back to 1 and
    // the first relay keeps id 5.
    EXPECT_EQ(relays->ReadInteger(QStringLiteral("Count"), 0), 1)
        << "a relay that never ran has no identity to negate";
    EXPECT_EQ(relay(0)->ReadInteger(QStringLiteral("InstanceID"), 0), 5);
}

TEST_F(RelayPageTest, DeletingALiveRelayMarksItForRemoval)
{
    test::clickInModalLater(QStringLiteral("btOK"));
    frame.alNew()->trigger();
    // Deleting the relay with id 5 writes its id as -5 and keeps the count at 2, so its section
    // stays as a removal mark. The list shows only the new relay, now numbered 1.
    deleteRow(0);
    frame.Save();

    EXPECT_EQ(relays->ReadInteger(QStringLiteral("Count"), 0), 2);
    EXPECT_EQ(relay(0)->ReadString(QStringLiteral("InstanceID"), {}), "-5");
    ASSERT_EQ(frame.lvRelays()->topLevelItemCount(), 1);
    EXPECT_EQ(frame.lvRelays()->topLevelItem(0)->text(1), "1");
    // Reloading must not bring back a relay whose id is negative.
    frame.Load(relays, document->GetSection(QStringLiteral("PluginSettings")));
    EXPECT_EQ(frame.lvRelays()->topLevelItemCount(), 1) << "a relay marked for removal stays away";
}

// A section left beyond the count (by an earlier save, or a New that was
// cancelled) gives a new relay nothing: no settings, no identity.
TEST_F(RelayPageTest, NewStartsFromNothingWhateverLiesBeyondTheCount)
{
    // Relay1 lies beyond the count of 1 but already holds a kind, id 5 and a Host.
    const ConfigDocPtr stale = relay(1);
    stale->WriteString(QStringLiteral("PluginGUID"),
                       QString::fromLatin1(icecast2RelayInfo()->GUID));
    stale->WriteInteger(QStringLiteral("InstanceID"), 5);
    stale->WriteString(QStringLiteral("Host"), QStringLiteral("taken.example"));
    test::clickInModalLater(QStringLiteral("btOK"));
    frame.alNew()->trigger();
    frame.Save();
    EXPECT_EQ(relays->ReadInteger(QStringLiteral("Count"), 0), 2);
    // New must reset the section: id 0, no Host, and only what the plug-in wrote.
    EXPECT_EQ(relay(1)->ReadInteger(QStringLiteral("InstanceID"), 0), 0);
    EXPECT_EQ(relay(1)->ReadString(QStringLiteral("Host"), QStringLiteral("none")), "none");
    EXPECT_EQ(relay(1)->ReadString(QStringLiteral("Server"), {}), "127.0.0.1:8000");
}

TEST_F(RelayPageTest, ConfigAndDeleteNeedASelectedRow)
{
    frame.lvRelays()->clearSelection();
    frame.lvRelays()->setCurrentItem(nullptr);
    // Without a current row, Config and Delete are disabled while New stays enabled.
    EXPECT_FALSE(frame.alConfig()->isEnabled());
    EXPECT_FALSE(frame.alDelete()->isEnabled());
    EXPECT_TRUE(frame.alNew()->isEnabled());
    frame.lvRelays()->setCurrentItem(frame.lvRelays()->topLevelItem(0));
    EXPECT_TRUE(frame.alConfig()->isEnabled());
    // Config runs the plug-in on the selected relay's section and refreshes the row's server
    // column.
    frame.alConfig()->trigger();
    EXPECT_EQ(relay(0)->ReadString(QStringLiteral("Server"), {}), "127.0.0.1:8000");
    EXPECT_EQ(frame.lvRelays()->topLevelItem(0)->text(2), "127.0.0.1:8000");
}

// The settings window and the live relays together, on the real relay kinds
// and pages, with a settings file the test reads back.
class RelayRoundTest : public ::testing::Test
{
protected:
    RelayRoundTest()
    {
        // Two relays of different kinds; the second carries an Alias, which the delete-then-new
        // test follows.
        writeFileAtomically(
            files.config,
            QStringLiteral("<CONFIG><Qor><Relays><Count>2</Count>"
                           "<Relay0><PluginGUID>%1</PluginGUID><Host>first.example</Host></Relay0>"
                           "<Relay1><PluginGUID>%2</PluginGUID><Host>second.example</Host>"
                           "<Alias>/keep</Alias></Relay1></Relays></Qor></CONFIG>")
                .arg(QLatin1String(shoutcastRelayInfo()->GUID),
                     QLatin1String(icecast2RelayInfo()->GUID))
                .toUtf8());
        shell.StartUp();
        window = std::make_unique<TfoKelvoSendrix>(
            shell, files.guiIni,
            TfrmRelayEdit::ConfigPages{test::suiteRoot(), builtinRelayConfigPlugins(rig.services)});
        ConfigPageServices services;
        services.pluginFolder = test::suiteRoot();
        services.mainLoop = &loop;
        // The settings window builds its relay pages from the same rig services as the live
        // relays.
        services.relayFrames = [this] { return builtinRelayConfigPlugins(rig.services); };
        window->setConfigPages(services);
    }
    ~RelayRoundTest() override
    {
        if (window)
            window->terminate();
    }

    SendrixSides makeSides()
    {
        SendrixSides sides;
        // The live relays are built from the built-in relay kinds, with a directory client set to
        // test::closedPort().
        sides.relays = std::make_unique<TRelays_wrapper>(
            test::suiteRoot(), builtinRelayPlugins(rig.services),
            std::make_unique<TTouch>(
                "Kelvo", "2.6.0", clock, rig.http,
                TTouch::Directory{QStringLiteral("127.0.0.1:%1").arg(test::closedPort())},
                clock.wallTime()),
            clock);
        return sides;
    }

    TRelayList& live() { return shell.core().relays()->Relays(); }

    // One run of the settings window, doing this on its relay page, then OK.
    void configure(std::function<void(QWidget* dialog)> onRelayPage)
    {
        // Selects the relay page first, because the given step expects its widgets.
        test::clickInModalLater(QStringLiteral("btOK"), [=](QWidget* dialog) {
            selectPage(dialog, QStringLiteral("Statistic relays"));
            onRelayPage(dialog);
        });
        window->configure();
    }

    static void deleteFirstRow(QWidget* dialog)
    {
        auto* rows = child<QTreeWidget>(dialog, "lvRelays");
        rows->setCurrentItem(rows->topLevelItem(0));
        answerMessageBoxLater(QMessageBox::Yes, nullptr);
        child<QAction>(dialog, "alDelete")->trigger();
    }

    // New: the first kind offered, its page confirmed as it opens.
    static void addNewRelay(QWidget* dialog)
    {
        // The page step is queued inside the chooser step before the chooser's OK is pressed,
        // because that click is what leads to the page opening.
        test::whenModal(QStringLiteral("foPluginList"), [](QWidget* chooser) {
            test::whenModal(QStringLiteral("foPluginConfig"),
                            [](QWidget* page) { child<QAbstractButton>(page, "btOK")->click(); });
            child<QAbstractButton>(chooser, "btOK")->click();
        });
        child<QAction>(dialog, "alNew")->trigger();
    }

    test::RelayRig rig;
    ManualClock clock;
    QtMainLoop loop{qApp};
    SendrixFiles files = SendrixFiles::inFolder(test::suiteRoot());
    SendrixShell shell{clock, loop, files, [this] { return makeSides(); }};
    std::unique_ptr<TfoKelvoSendrix> window;
};

// The statistics window shows what the live list holds once a relay is
// deleted in the settings window.
TEST_F(RelayRoundTest, TheStatisticsListDropsARelayDeletedInTheSettings)
{
    window->setRelaysWindowVisible(true);
    TfoKelvoRelays& statistics = *window->relaysWindow().window();
    QTreeWidget* rows = statistics.relayEdit().list();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    configure(deleteFirstRow);
    ASSERT_EQ(live().Count(), 1);
    // Calls the refresh directly instead of waiting for the timer, so the list is rebuilt from the
    // live list right away.
    statistics.Timer1Timer();
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    // Column 8 shows the relay's host, so the row left is the second relay.
    EXPECT_TRUE(rows->topLevelItem(0)->text(8).contains("second.example"))
        << rows->topLevelItem(0)->text(8).toStdString();
}

// Deleting a relay and adding one later never hands the new one another
// relay's settings or identity: the other relay stays as it was.
TEST_F(RelayRoundTest, DeleteThenNewKeepsTheOtherRelay)
{
    ASSERT_EQ(live().Count(), 2);
    // The same object is compared by pointer, showing that the delete kept the second relay rather
    // than rebuilding it.
    const IRelayPtr kept = live().GetItem(1);
    configure(deleteFirstRow);
    ASSERT_EQ(live().Count(), 1);
    ASSERT_EQ(live().GetItem(0), kept);

    configure(addNewRelay);
    ASSERT_EQ(live().Count(), 2);
    EXPECT_EQ(live().GetItem(0), kept);
    EXPECT_EQ(kept->GetHost(), "second.example");
    EXPECT_EQ(kept->GetAlias(), "/keep");
    EXPECT_EQ(live().GetItem(1)->GetHost(), "localhost") << "a new relay starts from defaults";
    // The new relay must get its own instance id, not the kept relay's.
    EXPECT_NE(live().GetItem(1)->GetInstanceID(), kept->GetInstanceID());

    // The window is terminated and released before the file is read back.
    window->terminate();
    window.reset();
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(QFile::encodeName(files.config).constData()));
    const pugi::xml_node relays = saved.select_node("/CONFIG/Qor/Relays").node();
    EXPECT_STREQ(relays.child("Count").text().get(), "2");
    EXPECT_STREQ(relays.child("Relay0").child("Host").text().get(), "second.example");
    EXPECT_STREQ(relays.child("Relay0").child("Alias").text().get(), "/keep");
    // The new relay is of the first kind offered, which is the entry addNewRelay confirms.
    EXPECT_STREQ(relays.child("Relay1").child("PluginGUID").text().get(),
                 builtinRelayConfigPlugins(rig.services).front().info()->GUID);
    // Nothing may be written beyond the count of 2.
    EXPECT_FALSE(relays.child("Relay2")) << "nothing beyond the count";
}

} // namespace
} // namespace kelvo

/*
 * Drives the configuration dialog and the relay page through their widgets, then checks what
 * reaches the settings document and the file. The dialog fixture starts a shell after removing the
 * settings file, so each test begins from defaults, and it points the pages at a local HTTP server
 * that plays the station directory. Dialog tests schedule their edits with clickInModalLater
 * before the call that opens the modal dialog, because that call blocks while the dialog is up.
 * The relay fixture builds an in-memory document holding one relay with instance ID 5, and loads
 * it into a TfrmRelayConfig whose only plug-in writes its keys without a dialog.
 */
#include "broadcaster/model/PluginInfo.h"
#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/shell/SendrixShell.h"
#include "broadcaster/shell/TConfigDoc_XML.h"
#include "broadcaster/shell/ui/TfoKelvoSendrix.h"
#include "broadcaster/shell/ui/TfrmRelayConfig.h"
#include "broadcaster/streaming/RelayPluginRecords.h"
#include "broadcaster/streaming/tests/HttpTestServer.h"
#include "testsupport/ModalClick.h"
#include "testsupport/TestEnvironment.h"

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
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Answers the next message box shown over the already open dialog with the
// given button, keeping its text.
void answerMessageBoxLater(QMessageBox::StandardButton button, QString* text, int attempts = 300)
{
    // Polls every 10 ms, each attempt scheduling the next, so with the default 300 attempts a box
    // has about three seconds to appear before the test fails.
    QTimer::singleShot(10, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (attempts > 0)
                answerMessageBoxLater(button, text, attempts - 1);
            else
                ADD_FAILURE() << "no message box appeared";
            return;
        }
        // The text is copied before the click, while the box still exists.
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

template <typename T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    // A missing widget is reported with its object name, and the pointer returned is then null.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void selectPage(QWidget* dialog, const QString& caption)
{
    auto* tree = child<QTreeWidget>(dialog, "tvSections");
    // Matched exactly among top-level items only; the ASSERT leaves just this helper when the
    // caption is missing or repeated.
    const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    tree->setCurrentItem(found.first());
}

QByteArray stationsAnswer(const QByteArray& request)
{
    // A login with username=bad gets status code 7; any other login gets a single station with ID
    // 3 and short name wave.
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
        // Removing the file first means StartUp reads no settings left by an earlier test.
        QFile::remove(files.config);
        shell.StartUp();
        window = std::make_unique<TfoKelvoSendrix>(shell, files.guiIni);
        ConfigPageServices services;
        services.pluginFolder = test::suiteRoot();
        services.mainLoop = &loop;
        // Station lookups go to the local test server's port.
        services.directoryAddress = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        window->setConfigPages(services);
    }
    // The window is terminated while the shell, loop and server it was built on still exist.
    ~ConfigDialogTest() override { window->terminate(); }

    QString fileText() const
    {
        QFile file(files.config);
        // A missing file reads as empty text, so contains checks on it are false.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    ConfigDocPtr qor() { return shell.configDocument()->GetSection(QStringLiteral("Qor")); }

    // The user's edits on the member and station pages.
    static void editPages(QWidget* dialog)
    {
        // Leaving a page stores its fields, so the member page is left before the station page is
        // edited.
        selectPage(dialog, QStringLiteral("Member details"));
        auto* password = child<QLineEdit>(dialog, "ePassword");
        // The password field must mask what is typed.
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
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
    SendrixShell shell{clock, loop, files, {}};
    std::unique_ptr<TfoKelvoSendrix> window;
};

TEST_F(ConfigDialogTest, OkFromTheMainWindowSavesThePagesPrivately)
{
    // The lambda edits the open dialog, and btOK then closes it, which saves.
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
    // Opens the dialog that the scheduled edits act on, and returns once OK has closed it.
    window->findChild<QPushButton*>(QStringLiteral("btConfig"))->click();

    const QString saved = fileText();
    EXPECT_TRUE(saved.contains("<Username>djone</Username>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<Password>s3cret</Password>"));
    EXPECT_TRUE(saved.contains("<Name>Loop FM</Name>"));
    EXPECT_TRUE(saved.contains("<Genre1>Jazz</Genre1>"));
    EXPECT_TRUE(saved.contains("<AutoStart>-1</AutoStart>"));
    // Read and write for the owner only, which is mode 0600.
    EXPECT_EQ(QFileInfo(files.config).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(shell.core().AutoStart());
    // Edit mode is off again once the dialog has closed.
    EXPECT_FALSE(shell.configDocument()->GetEditMode());
}

TEST_F(ConfigDialogTest, CancelLeavesDocumentAndFileAsTheyWere)
{
    // Saves first, so the file exists and the comparison starts from a saved state.
    shell.SaveSettings();
    const QString before = qor()->GetSectionText();
    test::clickInModalLater(QStringLiteral("btClose"), [this](QWidget* dialog) {
        editPages(dialog);
        // Leaving the station page stores its edits in the document too, so Cancel has real
        // changes to undo.
        selectPage(dialog, QStringLiteral("General options")); // the pages were written
        window->configure(); // as an automation call would, while the dialog is open
        EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "no second dialog";
    });
    window->configure();

    // The section is compared in its raw printed form.
    EXPECT_EQ(qor()->GetSectionText(), before);
    EXPECT_FALSE(fileText().contains("s3cret"));
    EXPECT_FALSE(fileText().contains("Loop FM"));
}

TEST_F(ConfigDialogTest, TheStationListComesFromTheDirectoryForTheMembersLogin)
{
    test::clickInModalLater(QStringLiteral("btOK"), [this](QWidget* dialog) {
        editPages(dialog); // the member page is left, so its login is in the document
        auto* shortName = child<QComboBox>(dialog, "eShortNameID");
        EXPECT_EQ(shortName->currentText(), "0 - Choose one");
        // Opening the popup runs one lookup against the test server with the login already in the
        // document.
        shortName->showPopup();
        shortName->hidePopup();
        // After the lookup the list holds the one station, yet the shown text stays the
        // placeholder until index 0 is chosen.
        EXPECT_EQ(shortName->count(), 1);
        EXPECT_EQ(shortName->currentText(), "0 - Choose one") << "nothing chosen yet";
        shortName->setCurrentIndex(0);
        EXPECT_EQ(shortName->currentText(), "3 - wave");
        ASSERT_EQ(server.requests().size(), 1);
        // The login typed on the member page is sent in the query.
        EXPECT_TRUE(server.requests().first().contains("username=djone&password=s3cret"));
    });
    window->configure();

    // The chosen "3 - wave" entry is stored as StationID and Shortname.
    const ConfigDocPtr station = qor()->GetSection(QStringLiteral("Station"));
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
        // Scheduled before the popup, because the lookup's error box is modal and has to be
        // answered from the timer.
        answerMessageBoxLater(QMessageBox::Ok, &told);
        shortName->showPopup();
        shortName->hidePopup();
        // The error takes the first item, the info label keeps its usual text, and no busy cursor
        // is left over.
        EXPECT_EQ(shortName->itemText(0), "Err: 7, Unknown member");
        EXPECT_EQ(child<QLabel>(dialog, "lbInfo")->text(),
                  "( Short Name as registered at MerrowNet )");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    });
    window->configure();
    // The box adds a hint that points to the member page.
    EXPECT_EQ(told, "Err: 7, Unknown member\nPlease make sure you have provided your MerrowNet "
                    "login details at the Config->Member details screen.");
}

// A relay kind's settings plug-in that writes its keys without asking.
class QuietRelaySettings final : public PluginInstance, public IPluginConfig
{
public:
    // Writes fixed values and returns true, as if the user had confirmed, so adding or configuring
    // a relay opens no dialog of its own.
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
        // One relay already exists with instance ID 5, which marks it as a relay that has run.
        relays->WriteInteger(QStringLiteral("Count"), 1);
        const ConfigDocPtr live = relays->GetSection(QStringLiteral("Relay0"));
        live->WriteString(QStringLiteral("PluginGUID"),
                          QString::fromLatin1(icecast2RelayInfo()->GUID));
        live->WriteInteger(QStringLiteral("InstanceID"), 5);
        live->WriteString(QStringLiteral("Server"), QStringLiteral("old.example:8000"));
        // The frame reads the relay list and the plug-in settings section from the same in-memory
        // document.
        frame.Load(relays, document->GetSection(QStringLiteral("PluginSettings")));
    }

    void deleteRow(int row)
    {
        // Selects the row, schedules Yes for the confirmation box, then triggers the delete
        // action.
        frame.lvRelays()->setCurrentItem(frame.lvRelays()->topLevelItem(row));
        answerMessageBoxLater(QMessageBox::Yes, nullptr);
        frame.alDelete()->trigger();
    }
    ConfigDocPtr relay(int n) { return relays->GetSection(QStringLiteral("Relay%1").arg(n)); }

    // With an empty file name the document lives in memory only and is never written to disk.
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

    // Adding a relay opens a modal dialog, which btOK confirms.
    test::clickInModalLater(QStringLiteral("btOK"));
    frame.alNew()->trigger();
    frame.Save();
    ASSERT_EQ(frame.lvRelays()->topLevelItemCount(), 2);
    // The new row is numbered 2 in column 1.
    EXPECT_EQ(frame.lvRelays()->topLevelItem(1)->text(1), "2");
    // Save writes the new count and a Relay1 holding the keys set by QuietRelaySettings.
    EXPECT_EQ(relays->ReadInteger(QStringLiteral("Count"), 0), 2);
    EXPECT_EQ(relay(1)->ReadString(QStringLiteral("PluginGUID"), {}),
              QString::fromLatin1(icecast2RelayInfo()->GUID));
    EXPECT_EQ(relay(1)->ReadString(QStringLiteral("Details"), {}), "/live");

    // The new relay has no instance ID, so deleting it drops it outright: the count falls back to
    // 1 and Relay0 keeps ID 5.
    deleteRow(1);
    frame.Save();
    EXPECT_EQ(relays->ReadInteger(QStringLiteral("Count"), 0), 1)
        << "a relay that never ran has no identity to negate";
    EXPECT_EQ(relay(0)->ReadInteger(QStringLiteral("InstanceID"), 0), 5);
}

TEST_F(RelayPageTest, DeletingALiveRelayMarksItForRemoval)
{
    test::clickInModalLater(QStringLiteral("btOK"));
    frame.alNew()->trigger();
    // Row 0 is the relay with instance ID 5.
    deleteRow(0);
    frame.Save();

    // The live relay stays in the document with its ID negated to -5, so Count remains 2 while the
    // list shows only the new relay, renumbered 1.
    EXPECT_EQ(relays->ReadInteger(QStringLiteral("Count"), 0), 2);
    EXPECT_EQ(relay(0)->ReadString(QStringLiteral("InstanceID"), {}), "-5");
    ASSERT_EQ(frame.lvRelays()->topLevelItemCount(), 1);
    EXPECT_EQ(frame.lvRelays()->topLevelItem(0)->text(1), "1");
    // Reloading must not bring the marked relay back.
    frame.Load(relays, document->GetSection(QStringLiteral("PluginSettings")));
    EXPECT_EQ(frame.lvRelays()->topLevelItemCount(), 1) << "a relay marked for removal stays away";
}

TEST_F(RelayPageTest, ConfigAndDeleteNeedASelectedRow)
{
    // With no current row, only New is enabled.
    frame.lvRelays()->clearSelection();
    frame.lvRelays()->setCurrentItem(nullptr);
    EXPECT_FALSE(frame.alConfig()->isEnabled());
    EXPECT_FALSE(frame.alDelete()->isEnabled());
    EXPECT_TRUE(frame.alNew()->isEnabled());
    frame.lvRelays()->setCurrentItem(frame.lvRelays()->topLevelItem(0));
    EXPECT_TRUE(frame.alConfig()->isEnabled());
    // Config runs the quiet plug-in on Relay0, which overwrites its server, and the row shows the
    // new value.
    frame.alConfig()->trigger();
    EXPECT_EQ(relay(0)->ReadString(QStringLiteral("Server"), {}), "127.0.0.1:8000");
    EXPECT_EQ(frame.lvRelays()->topLevelItem(0)->text(2), "127.0.0.1:8000");
}

} // namespace
} // namespace kelvo

/*
 * Drives the WMA encoder settings frame `TfrmEncoder_wma9` through its widgets, found by object
 * name, and checks what `Save` writes into a settings section. Each test opens the frame on a
 * temporary program folder with `Load`, then clicks, types, or triggers named `QAction`s. Modal
 * dialogs and message boxes are answered by callbacks registered with `test::whenModal` or
 * `test::answerMessageBox` before the action that opens them. Expected profiles come from a
 * separate `WmProfileManager`, and the fixture reads and writes the profile stored under
 * Converter/Profile/Profile. Profile files in the WMProfiles folder are checked directly on disk.
 */
#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/tests/common/SettingsValues.h"
#include "broadcaster/shell/ui/encoders/wma/TfrmEncoder_wma9.h"
#include "platform/core/Error.h"
#include "platform/winmedia/WmProfileManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::childOf;

using test::emptySection;
using test::value;

QStringList column(QTreeWidget* list, int index)
{
    // Collects the text of one column for every top-level row. Tests use it to find a row by name
    // and to count rows marked "[Active]".
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(index);
    return texts;
}

void trigger(QWidget& frame, const char* action)
{
    // The `ASSERT`s here leave only this helper, not the calling test, so a missing or disabled
    // action records a failure and the action is not fired.
    QAction* found = frame.findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(found, nullptr) << action;
    ASSERT_TRUE(found->isEnabled()) << action;
    found->trigger();
}

QRadioButton* profileTypeButton(QWidget& frame, const QString& caption)
{
    // The profile type choice is found by caption among the radio buttons under "eProfileType",
    // not by object name.
    for (auto* button : childOf<QWidget>(&frame, "eProfileType")->findChildren<QRadioButton*>())
        if (button->text() == caption)
            return button;
    ADD_FAILURE() << "no profile type " << caption.toStdString();
    return nullptr;
}

bool statusShowing()
{
    // Looks for a visible top-level window named "foStatus", the status window the frame may show
    // while it works. Tests use this to check it is gone once an operation ends.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("foStatus") && window->isVisible())
            return true;
    return false;
}

// The profile file format: UTF-16LE text without byte-order mark.
void writeProfileFile(const QString& path, const QString& xml)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each code unit is written low byte first, which makes the file UTF-16LE. Two zero bytes at
    // the end add a terminating null character.
    QByteArray bytes;
    for (QChar c : xml) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    file.write(bytes);
}

class WmaSettingsFrame : public ::testing::Test
{
protected:
    // As the program gives it: no separator at the end.
    QString programFolder() const { return m_root.path(); }
    QString profileFolder() const { return programFolder() + QStringLiteral("/WMProfiles/"); }
    QStringList profileFiles() const
    {
        return QDir(profileFolder()).entryList({QStringLiteral("*.prx")}, QDir::Files, QDir::Name);
    }
    std::unique_ptr<TfrmEncoder_wma9> openFrame(const ConfigDocPtr& section)
    {
        // Each call builds a new frame and loads the section. Every opening rescans the profile
        // folder, so files written by an earlier frame show up.
        auto frame = std::make_unique<TfrmEncoder_wma9>(programFolder());
        frame->Load(*section);
        return frame;
    }
    WmProfilePtr storedProfile(const ConfigDocPtr& section)
    {
        // Reads the profile the frame saved as XML text under Converter/Profile/Profile and parses
        // it with the test's own manager.
        return m_manager.loadProfileByData(
            value(section, QStringLiteral("Converter/Profile/Profile")));
    }
    void storeProfile(const ConfigDocPtr& section, const WmProfile& profile)
    {
        // Writes a profile where the frame's `Load` looks for it, so a test can start from a
        // chosen stored profile.
        section->GetSection(QStringLiteral("Converter"))
            ->GetSection(QStringLiteral("Profile"))
            ->WriteString(QStringLiteral("Profile"), m_manager.saveProfile(profile));
    }
    int codecIndexNamed(const QString& name)
    {
        // Maps a codec name shown in a dialog back to the manager's codec index. It returns -1,
        // with a failure recorded, when no codec matches.
        for (int codec = 0; codec < m_manager.audioCodecCount(); ++codec)
            if (m_manager.audioCodecName(codec) == name)
                return codec;
        ADD_FAILURE() << "no codec " << name.toStdString();
        return -1;
    }

    QTemporaryDir m_root;
    WmProfileManager m_manager;
};

TEST_F(WmaSettingsFrame, ANewEncoderShowsTheDefaultProfileAsActiveRowAndSavesEveryKey)
{
    const ConfigDocPtr section = emptySection();
    auto frame = openFrame(section);
    // Loading an empty section leaves no status window behind.
    EXPECT_EQ(frame->captionText(),
              QStringLiteral("WMA9 (Windows Media Audio) Encoder & Streamer configuration"));
    EXPECT_FALSE(statusShowing());

    const WmProfilePtr defaults = WMLoadDefaultProfile(m_manager);
    auto* profiles = childOf<QTreeWidget>(frame.get(), "lvProfiles");
    EXPECT_TRUE(profileTypeButton(*frame, QStringLiteral("Single bitrate"))->isChecked());
    auto* pages = childOf<QTabWidget>(frame.get(), "PageControl1");
    // A single-bitrate profile shows only the profile tab; the multi-bitrate tab (index 1) is
    // hidden.
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsProfile"));
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));
    ASSERT_GT(profiles->topLevelItemCount(), 1);
    EXPECT_EQ(profiles->topLevelItem(0)->text(1), QStringLiteral("[Active] ") + defaults->name);
    // The bitrate column comes from the default profile's audio bitrate: divided by 1000 and
    // printed with no decimals.
    EXPECT_EQ(profiles->topLevelItem(0)->text(0),
              QString::asprintf("%0.0f kbps", WMFindAudioStream(*defaults)->bitrate / 1000.0));
    EXPECT_TRUE(profiles->topLevelItem(0)->isSelected());
    EXPECT_EQ(childOf<QPlainTextEdit>(frame.get(), "mDescription")->toPlainText(),
              defaults->description);
    EXPECT_EQ(column(profiles, 1).filter(QStringLiteral("[Active]")).size(), 1);
    // The first opening wrote the system profiles.
    EXPECT_EQ(profileFiles().size(), m_manager.systemProfileCount());
    EXPECT_TRUE(profileFiles().contains(QStringLiteral("System01.prx")));
    EXPECT_EQ(childOf<QLineEdit>(frame.get(), "ePush_Password")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(childOf<QRadioButton>(frame.get(), "ePull")->isChecked());
    EXPECT_FALSE(childOf<QRadioButton>(frame.get(), "ePush")->isChecked());

    frame->Save(*section);
    // Booleans are stored as 0 and -1.
    const std::pair<const char*, const char*> keys[] = {
        {"AutoStart", "0"},
        {"AutoStartTime", "5"},
        {"AutoReconnect", "-1"},
        {"AutoReconnectTime", "15"},
        {"CaptionStream", "-1"},
        {"DataStream", "-1"},
        {"CaptionTemplate", "$combine$ ($mmss$)"},
        {"DataTemplate",
         "artist=#artist#&title=#title#&album=#album#&duration=#duration#&songtype=#songtype#&"
         "overlay=#overlay#&buycd=#buycd#&website=#website#&mmss=#mmss#&picture=#picture#"},
        {"Converter/MustArchiveStream", "0"},
        {"Converter/ArchiveFile", "stream.wma"},
        {"Converter/SplitType", "0"},
        {"Converter/Scripting", "-1"},
        {"Converter/BufferWindow", "3000"},
        {"Converter/Bitrate", "1500"},
        {"Converter/UsePull", "-1"},
        {"Converter/Pull_Port", "3690"},
        {"Converter/Pull_MaxClients", "10"},
        {"Converter/Pull_Address", ""},
        {"Converter/UsePush", "0"},
        {"Converter/Push_Host", "http://wms.example.org/"},
        {"Converter/Push_Mount", "live"},
        {"Converter/Push_AutoDestroy", "0"},
        {"Converter/Push_AliasClone", ""},
        {"Converter/Push_Username", "Administrator"},
        {"Converter/Push_Password", "plumtree"},
        {"Converter/Artist", ""},
        {"Converter/Title", ""},
        {"Converter/Copyright", ""}};
    // Each key is written even though the section started empty, so this table is the full set of
    // defaults `Save` produces.
    for (const auto& [key, expected] : keys)
        EXPECT_EQ(value(section, QLatin1String(key)), QLatin1String(expected)) << key;
    // The stored profile is the default one, since the active row was selected and unchanged.
    EXPECT_EQ(*storedProfile(section), *defaults);
}

TEST_F(WmaSettingsFrame, StoredKeysAreShownAndWrittenBack)
{
    const ConfigDocPtr section = emptySection();
    // Values stored before `Load` must appear in the widgets and come back from `Save` unchanged,
    // including the boolean written as -1.
    section->WriteInteger(QStringLiteral("AutoStartTime"), 42);
    section->WriteString(QStringLiteral("CaptionTemplate"), QStringLiteral("$title$"));
    const ConfigDocPtr converter = section->GetSection(QStringLiteral("Converter"));
    converter->WriteInteger(QStringLiteral("SplitType"), 1);
    converter->WriteInteger(QStringLiteral("Pull_Port"), 8080);
    converter->WriteString(QStringLiteral("Pull_Address"), QStringLiteral("192.0.2.7"));
    converter->WriteBool(QStringLiteral("MustArchiveStream"), true);
    converter->WriteString(QStringLiteral("Push_Password"), QStringLiteral("s3cret"));
    converter->WriteString(QStringLiteral("Artist"), QStringLiteral("Radio Kelvo"));
    auto frame = openFrame(section);
    EXPECT_EQ(childOf<QLineEdit>(frame.get(), "eArtist")->text(), QStringLiteral("Radio Kelvo"));
    EXPECT_EQ(childOf<QLineEdit>(frame.get(), "ePullAddress")->text(), QStringLiteral("192.0.2.7"));
    frame->Save(*section);
    EXPECT_EQ(value(section, QStringLiteral("AutoStartTime")), QStringLiteral("42"));
    EXPECT_EQ(value(section, QStringLiteral("CaptionTemplate")), QStringLiteral("$title$"));
    EXPECT_EQ(value(section, QStringLiteral("Converter/SplitType")), QStringLiteral("1"));
    EXPECT_EQ(value(section, QStringLiteral("Converter/Pull_Port")), QStringLiteral("8080"));
    EXPECT_EQ(value(section, QStringLiteral("Converter/Pull_Address")),
              QStringLiteral("192.0.2.7"));
    EXPECT_EQ(value(section, QStringLiteral("Converter/MustArchiveStream")), QStringLiteral("-1"));
    EXPECT_EQ(value(section, QStringLiteral("Converter/Push_Password")), QStringLiteral("s3cret"));
    EXPECT_EQ(value(section, QStringLiteral("Converter/Artist")), QStringLiteral("Radio Kelvo"));
}

// A stored number the page cannot show is shown as its nearest limit, and an
// untouched OK writes back what was stored, never that limit; a number the
// staff change is theirs.
TEST_F(WmaSettingsFrame, AStoredNumberThePageCannotShowIsKeptUntilTheStaffChangeIt)
{
    // "70000" is above the port box maximum and shows 65535. "50" is below the buffer box minimum
    // and shows 200. "many" is not a number and shows 10. In each case an untouched `Save` writes
    // back the stored text.
    struct Case
    {
        const char* key;
        const char* box;
        const char* stored;
        int shown;
    };
    const Case cases[] = {{"Pull_Port", "ePort", "70000", 65535},
                          {"BufferWindow", "eBufferWindow", "50", 200},
                          {"Pull_MaxClients", "eMaxClients", "many", 10}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.key);
        const QString key = QStringLiteral("Converter/") + QLatin1String(tc.key);
        const ConfigDocPtr section = emptySection();
        section->GetSection(QStringLiteral("Converter"))
            ->WriteString(QLatin1String(tc.key), QLatin1String(tc.stored));
        auto frame = openFrame(section);
        auto* box = childOf<QSpinBox>(frame.get(), tc.box);
        EXPECT_EQ(box->value(), tc.shown);
        frame->Save(*section);
        EXPECT_EQ(value(section, key), QLatin1String(tc.stored)) << "untouched";

        // A fresh frame is opened because the first one has already saved.
        frame = openFrame(section);
        box = childOf<QSpinBox>(frame.get(), tc.box);
        box->setFocus();
        box->selectAll();
        // With all text selected, the typed value replaces the box contents, so the saved text is
        // exactly minimum + 1.
        QTest::keyClicks(box, QString::number(box->minimum() + 1));
        frame->Save(*section);
        EXPECT_EQ(value(section, key), QString::number(box->minimum() + 1)) << "changed";
    }
}

TEST_F(WmaSettingsFrame, PullAndPushAreNeverBothTicked)
{
    struct Case
    {
        bool usePull, usePush, pullShown, pushShown;
    };
    // When both are stored as on, push wins. When both are off, neither radio is checked and both
    // groups are hidden.
    const Case cases[] = {{true, true, false, true},
                          {true, false, true, false},
                          {false, true, false, true},
                          {false, false, false, false}};
    for (const Case& c : cases) {
        const ConfigDocPtr section = emptySection();
        const ConfigDocPtr converter = section->GetSection(QStringLiteral("Converter"));
        converter->WriteBool(QStringLiteral("UsePull"), c.usePull);
        converter->WriteBool(QStringLiteral("UsePush"), c.usePush);
        auto frame = openFrame(section);
        SCOPED_TRACE(testing::Message() << "pull " << c.usePull << " push " << c.usePush);
        EXPECT_EQ(childOf<QRadioButton>(frame.get(), "ePull")->isChecked(), c.pullShown);
        EXPECT_EQ(childOf<QRadioButton>(frame.get(), "ePush")->isChecked(), c.pushShown);
        EXPECT_EQ(!childOf<QWidget>(frame.get(), "gPull")->isHidden(), c.pullShown);
        EXPECT_EQ(!childOf<QWidget>(frame.get(), "gPush")->isHidden(), c.pushShown);
        frame->Save(*section);
        // `ReadBool` falls back to true, so the false expectations only pass if `Save` wrote each
        // key explicitly.
        EXPECT_EQ(converter->ReadBool(QStringLiteral("UsePull"), true), c.pullShown);
        EXPECT_EQ(converter->ReadBool(QStringLiteral("UsePush"), true), c.pushShown);
    }
}

TEST_F(WmaSettingsFrame, APlacedProfileFileIsListedAndEditedIntoItsFile)
{
    QDir().mkpath(profileFolder());
    WmProfilePtr placed = WMLoadDefaultProfile(m_manager);
    placed->name = QStringLiteral("Placed profile");
    placed->description = QStringLiteral("Put here by hand");
    const QString file = profileFolder() + QStringLiteral("placed.prx");
    // The file is written by hand in the on-disk format, as if placed in the folder by the user.
    writeProfileFile(file, m_manager.saveProfile(*placed));

    auto frame = openFrame(emptySection());
    auto* profiles = childOf<QTreeWidget>(frame.get(), "lvProfiles");
    const int row = int(column(profiles, 1).indexOf(QStringLiteral("Placed profile")));
    ASSERT_GE(row, 0);
    // Selecting the row puts that profile's description into "mDescription".
    profiles->setCurrentItem(profiles->topLevelItem(row));
    EXPECT_EQ(childOf<QPlainTextEdit>(frame.get(), "mDescription")->toPlainText(),
              QStringLiteral("Put here by hand"));

    int codec = -1;
    int format = -1;
    // The callback is registered before the action fires, because the edit dialog runs modally and
    // the trigger does not return until it closes. The codec and format are recorded before OK, so
    // the resulting bitrate can be checked afterwards.
    test::whenModal(QStringLiteral("foEditProfile"), [&](QWidget* dialog) {
        EXPECT_FALSE(statusShowing());
        auto* name = childOf<QLineEdit>(dialog, "eName");
        EXPECT_EQ(name->text(), QStringLiteral("Placed profile"));
        name->setText(QStringLiteral("Renamed"));
        auto* formats = childOf<QComboBox>(dialog, "eFormats");
        EXPECT_GE(formats->count(), 2);
        // Moves to the next format, wrapping to the first, so the format is certain to differ from
        // the stored one.
        formats->setCurrentIndex((formats->currentIndex() + 1) % formats->count());
        codec = codecIndexNamed(childOf<QComboBox>(dialog, "eCodecs")->currentText());
        format = formats->currentData().toInt();
        childOf<QAbstractButton>(dialog, "btOK")->click();
    });
    trigger(*frame, "alProfileEdit");
    EXPECT_FALSE(statusShowing());
    ASSERT_GE(codec, 0);
    const WmStreamConfig chosen = m_manager.audioCodecFormat(codec, format);
    EXPECT_EQ(profiles->topLevelItem(row)->text(1), QStringLiteral("Renamed"));
    EXPECT_EQ(profiles->topLevelItem(row)->text(0),
              QString::asprintf("%0.0f kbps", chosen.bitrate / 1000.0));

    // The edit is written back into the same file: new name, new audio format, and the description
    // unchanged.
    const WmProfilePtr onDisk = WMLoadProfileFromFile(file, m_manager);
    EXPECT_EQ(onDisk->name, QStringLiteral("Renamed"));
    EXPECT_EQ(onDisk->description, QStringLiteral("Put here by hand"));
    ASSERT_NE(WMFindAudioStream(*onDisk), nullptr);
    EXPECT_EQ(WMFindAudioStream(*onDisk)->wave, chosen.wave);
    EXPECT_EQ(WMFindAudioStream(*onDisk)->bitrate, chosen.bitrate);

    // A fresh frame reads the folder again. The renamed row must be there and the old name gone,
    // so no second file was made.
    auto reopened = openFrame(emptySection());
    auto* again = childOf<QTreeWidget>(reopened.get(), "lvProfiles");
    const int renamed = int(column(again, 1).indexOf(QStringLiteral("Renamed")));
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(again->topLevelItem(renamed)->text(0),
              QString::asprintf("%0.0f kbps", chosen.bitrate / 1000.0));
    EXPECT_FALSE(column(again, 1).contains(QStringLiteral("Placed profile")));
}

TEST_F(WmaSettingsFrame, NewProfilesNeedANameAndGetTheirOwnFiles)
{
    auto frame = openFrame(emptySection());
    const int before = int(profileFiles().size());
    QString warning;
    bool stillOpen = false;
    test::whenModal(QStringLiteral("foEditProfile"), [&](QWidget* dialog) {
        // A new profile starts with the name "Custom profile". Clearing the name and pressing OK
        // should bring up a warning box.
        EXPECT_EQ(childOf<QLineEdit>(dialog, "eName")->text(), QStringLiteral("Custom profile"));
        childOf<QLineEdit>(dialog, "eName")->clear();
        // The warning box has no object name, hence the empty name in `whenModal`. After it is
        // dismissed, the edit dialog is expected to come up again as the same widget, where the
        // name is restored and OK is pressed.
        test::whenModal(QString(), [&, dialog](QWidget* box) {
            warning = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            test::whenModal(QStringLiteral("foEditProfile"), [&, dialog](QWidget* same) {
                stillOpen = same == dialog;
                childOf<QLineEdit>(same, "eName")->setText(QStringLiteral("Custom profile"));
                childOf<QAbstractButton>(same, "btOK")->click();
            });
        });
        childOf<QAbstractButton>(dialog, "btOK")->click();
    });
    trigger(*frame, "alProfileNew");
    EXPECT_EQ(warning, QStringLiteral("You must give your profile a valid name"));
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(statusShowing());

    // A second New keeps the default name. That file already exists, so it is saved as "1Custom
    // profile.prx".
    test::whenModal(QStringLiteral("foEditProfile"),
                    [&](QWidget* dialog) { childOf<QAbstractButton>(dialog, "btOK")->click(); });
    trigger(*frame, "alProfileNew");
    // Cancel adds nothing.
    test::whenModal(QStringLiteral("foEditProfile"),
                    [&](QWidget* dialog) { childOf<QAbstractButton>(dialog, "btClose")->click(); });
    // The third New is closed with `btClose`, so at the end there are only two new files.
    trigger(*frame, "alProfileNew");

    EXPECT_EQ(profileFiles().size(), before + 2);
    EXPECT_TRUE(profileFiles().contains(QStringLiteral("Custom profile.prx")));
    EXPECT_TRUE(profileFiles().contains(QStringLiteral("1Custom profile.prx")));
    const WmProfilePtr made =
        WMLoadProfileFromFile(profileFolder() + QStringLiteral("Custom profile.prx"), m_manager);
    EXPECT_EQ(made->name, QStringLiteral("Custom profile"));
    // A new profile gets the placeholder description "No description provided".
    EXPECT_EQ(made->description, QStringLiteral("No description provided"));
    auto* profiles = childOf<QTreeWidget>(frame.get(), "lvProfiles");
    EXPECT_EQ(column(profiles, 1).filter(QStringLiteral("Custom profile")).size(), 2);
}

TEST_F(WmaSettingsFrame, RemovingTheActiveRowDeletesNoFileButAFileRowsFileGoes)
{
    auto frame = openFrame(emptySection());
    auto* profiles = childOf<QTreeWidget>(frame.get(), "lvProfiles");
    const QStringList files = profileFiles();
    const int rows = profiles->topLevelItemCount();

    profiles->setCurrentItem(profiles->topLevelItem(0));
    // Answering Cancel leaves the row count unchanged.
    test::answerMessageBox(QMessageBox::Cancel);
    trigger(*frame, "alProfileRemove");
    EXPECT_EQ(profiles->topLevelItemCount(), rows);

    QString question;
    test::answerMessageBox(QMessageBox::Yes, &question);
    // Row 0 is the active row, which has no file, so removing it changes the row list but no file
    // on disk.
    trigger(*frame, "alProfileRemove");
    EXPECT_EQ(question, QStringLiteral("Are you sure you want to remove the selected profile?"));
    EXPECT_EQ(profiles->topLevelItemCount(), rows - 1);
    EXPECT_EQ(profileFiles(), files);
    EXPECT_TRUE(column(profiles, 1).filter(QStringLiteral("[Active]")).isEmpty());

    // After that removal, row 0 is a row backed by a file, and removing it deletes that file.
    profiles->setCurrentItem(profiles->topLevelItem(0));
    test::answerMessageBox(QMessageBox::Yes);
    trigger(*frame, "alProfileRemove");
    EXPECT_EQ(profileFiles().size(), files.size() - 1);
    EXPECT_EQ(profiles->topLevelItemCount(), rows - 2);
}

TEST_F(WmaSettingsFrame, OKWithNoRowSelectedKeepsTheCurrentProfileAndAChosenRowReplacesIt)
{
    ASSERT_GE(m_manager.systemProfileCount(), 2);
    const WmProfilePtr stored = m_manager.loadSystemProfile(1);
    stored->name = QStringLiteral("Stored");
    const ConfigDocPtr section = emptySection();
    // The stored profile is system profile 1 under a new name, so it differs from every listed
    // file and shows only as the active row.
    storeProfile(section, *stored);
    auto frame = openFrame(section);
    auto* profiles = childOf<QTreeWidget>(frame.get(), "lvProfiles");
    EXPECT_EQ(profiles->topLevelItem(0)->text(1), QStringLiteral("[Active] Stored"));
    profiles->clearSelection();
    // With no row selected, `Save` keeps the current profile.
    frame->Save(*section);
    EXPECT_EQ(*storedProfile(section), *stored);

    const int system01 = int(column(profiles, 1).indexOf(m_manager.loadSystemProfile(0)->name));
    // The System01 row must come after row 0, which is the active row.
    ASSERT_GT(system01, 0);
    profiles->setCurrentItem(profiles->topLevelItem(system01));
    // Selecting a file row makes `Save` store that row's profile in place of the current one.
    frame->Save(*section);
    EXPECT_EQ(*storedProfile(section), *m_manager.loadSystemProfile(0));
}

TEST_F(WmaSettingsFrame, ShowingTheFrameSelectsTheFirstProfileRow)
{
    auto frame = openFrame(emptySection());
    auto* profiles = childOf<QTreeWidget>(frame.get(), "lvProfiles");
    profiles->clearSelection();
    // With the selection cleared, Edit is disabled and the description is empty.
    EXPECT_FALSE(frame->findChild<QAction*>(QStringLiteral("alProfileEdit"))->isEnabled());
    EXPECT_TRUE(childOf<QPlainTextEdit>(frame.get(), "mDescription")->toPlainText().isEmpty());
    // Showing the frame selects row 0 again, which re-enables Edit.
    frame->show();
    EXPECT_TRUE(profiles->topLevelItem(0)->isSelected());
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("alProfileEdit"))->isEnabled());
}

TEST_F(WmaSettingsFrame, AStoredMultiBitrateProfileOpensOnItsStreams)
{
    ASSERT_GE(m_manager.audioCodecFormatCount(0), 2);
    WmProfilePtr multi = m_manager.createEmptyProfile(kWmProfileVersion7);
    // Two streams from codec 0, formats 0 and 1, numbered 1 and 2 and joined by one bitrate
    // exclusion. This is the shape the frame reads as multi-bitrate.
    for (std::uint16_t number : {1, 2}) {
        WmStreamConfig stream = m_manager.audioCodecFormat(0, number - 1);
        stream.streamNumber = number;
        stream.streamName = QStringLiteral("Stream %1").arg(number);
        stream.connectionName = QStringLiteral("audio");
        multi->streams.push_back(stream);
    }
    multi->exclusions.push_back({QString::fromLatin1(kWmBitrateExclusion), {1, 2}});
    const ConfigDocPtr section = emptySection();
    storeProfile(section, *multi);

    auto frame = openFrame(section);
    // A stored multi-bitrate profile opens on the multi-bitrate tab with the profile tab hidden.
    // No row in the profile list is marked active.
    EXPECT_TRUE(profileTypeButton(*frame, QStringLiteral("Multi bitrate"))->isChecked());
    auto* pages = childOf<QTabWidget>(frame.get(), "PageControl1");
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsMBR"));
    EXPECT_FALSE(pages->isTabVisible(0));
    auto* streams = childOf<QTreeWidget>(frame.get(), "lvStreams");
    EXPECT_EQ(column(streams, 1),
              (QStringList{QStringLiteral("Stream 1"), QStringLiteral("Stream 2")}));
    EXPECT_EQ(streams->topLevelItem(1)->text(0),
              QString::asprintf("%0.0f kb/s", multi->streams[1].bitrate / 1000.0));
    auto* profiles = childOf<QTreeWidget>(frame.get(), "lvProfiles");
    EXPECT_TRUE(column(profiles, 1).filter(QStringLiteral("[Active]")).isEmpty());
    // Stream Edit stays disabled until a stream row is selected. Selecting one fills
    // "mStreamInfo", which starts with the bitrate in whole kbps.
    EXPECT_FALSE(frame->findChild<QAction*>(QStringLiteral("alStreamEdit"))->isEnabled());
    streams->setCurrentItem(streams->topLevelItem(0));
    EXPECT_TRUE(
        childOf<QPlainTextEdit>(frame.get(), "mStreamInfo")
            ->toPlainText()
            .startsWith(
                QStringLiteral("Bitrate: %1 kbps\n").arg(multi->streams[0].bitrate / 1000)));

    // Saved unchanged, it is the same profile again.
    frame->Save(*section);
    // An unchanged `Save` keeps both audio streams and the same exclusion.
    const WmProfilePtr saved = storedProfile(section);
    EXPECT_EQ(WMCountAudioStreams(*saved), 2);
    EXPECT_EQ(saved->exclusions, multi->exclusions);
}

TEST_F(WmaSettingsFrame, AddedStreamsKeepTheFirstStreamsCodecAndSaveBuildsOneExclusion)
{
    const ConfigDocPtr section = emptySection();
    auto frame = openFrame(section);
    // Switching a default profile to multi-bitrate starts the stream list with one row.
    profileTypeButton(*frame, QStringLiteral("Multi bitrate"))->click();
    auto* pages = childOf<QTabWidget>(frame.get(), "PageControl1");
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsMBR"));
    auto* streams = childOf<QTreeWidget>(frame.get(), "lvStreams");
    EXPECT_EQ(streams->topLevelItemCount(), 1);

    QString question;
    test::answerMessageBox(QMessageBox::Yes, &question);
    // Clear asks for confirmation, and answering Yes empties the list.
    trigger(*frame, "alStreamClear");
    EXPECT_EQ(question,
              QStringLiteral("Are you sure you want to clear all the streams in this profile?"));
    EXPECT_EQ(streams->topLevelItemCount(), 0);

    QString firstCodec;
    QStringList names;
    int offered = 0;
    // For the first stream, the test picks the last codec offered and the second format if there
    // is one. Each row's text is expected to be "format (codec)".
    test::whenModal(QStringLiteral("foEditStream"), [&](QWidget* dialog) {
        auto* codecs = childOf<QComboBox>(dialog, "eCodecs");
        offered = codecs->count();
        codecs->setCurrentIndex(codecs->count() - 1);
        firstCodec = codecs->currentText();
        auto* formats = childOf<QComboBox>(dialog, "eFormats");
        formats->setCurrentIndex(formats->count() > 1 ? 1 : 0);
        names << QStringLiteral("%1 (%2)").arg(formats->currentText(), firstCodec);
        childOf<QAbstractButton>(dialog, "btOK")->click();
    });
    trigger(*frame, "alStreamAdd");
    EXPECT_GE(offered, 1);
    int offeredLater = 0;
    QString laterCodec;
    // Once a stream exists, the dialog offers only that stream's codec, so every stream shares one
    // codec.
    test::whenModal(QStringLiteral("foEditStream"), [&](QWidget* dialog) {
        auto* codecs = childOf<QComboBox>(dialog, "eCodecs");
        offeredLater = codecs->count();
        laterCodec = codecs->currentText();
        names << QStringLiteral("%1 (%2)").arg(
            childOf<QComboBox>(dialog, "eFormats")->currentText(), laterCodec);
        childOf<QAbstractButton>(dialog, "btOK")->click();
    });
    trigger(*frame, "alStreamAdd");
    EXPECT_FALSE(statusShowing());
    EXPECT_EQ(offeredLater, 1);
    EXPECT_EQ(laterCodec, firstCodec);
    EXPECT_EQ(column(streams, 1), names);

    // Saving builds one bitrate exclusion covering streams 1 and 2.
    frame->Save(*section);
    const WmProfilePtr saved = storedProfile(section);
    EXPECT_EQ(WMCountAudioStreams(*saved), 2);
    ASSERT_EQ(saved->exclusions.size(), 1u);
    EXPECT_EQ(saved->exclusions[0].type, QString::fromLatin1(kWmBitrateExclusion));
    EXPECT_EQ(saved->exclusions[0].streamNumbers, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_TRUE(WMIsMultiBitrateProfile(*saved));

    // Editing keeps the stream to its own codec and refills its row.
    streams->setCurrentItem(streams->topLevelItem(1));
    // Editing the second stream also offers only its own codec. Stepping to the next format should
    // rewrite that row's text.
    QString edited;
    test::whenModal(QStringLiteral("foEditStream"), [&](QWidget* dialog) {
        auto* codecs = childOf<QComboBox>(dialog, "eCodecs");
        EXPECT_EQ(codecs->count(), 1);
        auto* formats = childOf<QComboBox>(dialog, "eFormats");
        EXPECT_EQ(QStringLiteral("%1 (%2)").arg(formats->currentText(), codecs->currentText()),
                  names.at(1));
        formats->setCurrentIndex((formats->currentIndex() + 1) % formats->count());
        edited = QStringLiteral("%1 (%2)").arg(formats->currentText(), codecs->currentText());
        childOf<QAbstractButton>(dialog, "btOK")->click();
    });
    trigger(*frame, "alStreamEdit");
    EXPECT_EQ(streams->topLevelItem(1)->text(1), edited);
    names[1] = edited;

    // Removing one takes its row with it.
    streams->setCurrentItem(streams->topLevelItem(0));
    // Removing row 0 should leave only the rows after it, the edited one included.
    test::answerMessageBox(QMessageBox::Yes, &question);
    trigger(*frame, "alStreamRemove");
    EXPECT_EQ(
        question,
        QStringLiteral("Are you sude you want to remove the selected stream from the profile?"));
    EXPECT_EQ(column(streams, 1), names.mid(1));
}

TEST_F(WmaSettingsFrame, SavingMultiBitrateWithoutStreamsKeepsThePreviousProfile)
{
    const WmProfilePtr stored = m_manager.loadSystemProfile(0);
    const ConfigDocPtr section = emptySection();
    storeProfile(section, *stored);
    auto frame = openFrame(section);
    profileTypeButton(*frame, QStringLiteral("Multi bitrate"))->click();
    // After the switch and Clear, there are no streams left to save.
    test::answerMessageBox(QMessageBox::Yes);
    trigger(*frame, "alStreamClear");
    frame->Save(*section);
    // A multi-bitrate save with no streams leaves the stored profile untouched.
    EXPECT_EQ(*storedProfile(section), *stored);
}

TEST_F(WmaSettingsFrame, AFailedLoadLeavesNoLoadingWindow)
{
    const ConfigDocPtr section = emptySection();
    // Malformed profile text makes `Load` throw an `Error`, with a message prefix and an `hr`
    // suffix.
    section->GetSection(QStringLiteral("Converter"))
        ->GetSection(QStringLiteral("Profile"))
        ->WriteString(QStringLiteral("Profile"), QStringLiteral("<not a profile"));
    TfrmEncoder_wma9 frame(programFolder());
    try {
        frame.Load(*section);
        ADD_FAILURE() << "no failure";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Unable to load Profile from data")))
            << error.text().toStdString();
        EXPECT_TRUE(error.text().endsWith(QStringLiteral("(hr=$c00d0bc6)")))
            << error.text().toStdString();
    }
    // Even though loading threw, no status window may be left on screen.
    EXPECT_FALSE(statusShowing());
}

} // namespace
} // namespace kelvo

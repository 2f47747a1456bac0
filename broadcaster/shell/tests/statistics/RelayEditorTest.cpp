/*
 * Drives the relay editor through its actions as a user would, answering each modal dialog ahead
 * of time: test::whenModal and test::answerMessageBox register a handler before the trigger that
 * opens the dialog. The fixture wraps every built-in relay kind in a plug-in list and lets the
 * relay list create relays by GUID through it. It then attaches the editor to the config, the
 * relays and the kinds. The tests cover adding, configuring, unticking and deleting a relay, the
 * selection after New, cancelled dialogs, refreshes, and freeing the window while a page is open.
 * Later tests check the colour swatch and the statistics window's timer and saved graph height.
 */
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/core/BuiltinRelayPlugins.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/ui/common/RelayColor.h"
#include "broadcaster/shell/ui/statistics/RelayConfigPlugins.h"
#include "broadcaster/shell/ui/statistics/RelaysWindow.h"
#include "broadcaster/shell/ui/statistics/TfoKelvoRelays.h"
#include "broadcaster/shell/ui/statistics/TfrmRelayEdit.h"
#include "broadcaster/shell/ui/statistics/TfrmRelayGraph.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/tests/RelayTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/IniFile.h"
#include "testsupport/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QCategoryAxis>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Each test gets a fresh editor already attached to an empty relay list and an empty config
// document.
class RelayEditorTest : public ::testing::Test
{
protected:
    RelayEditorTest()
    {
        // Every built-in kind becomes a TBasePlugin so that the relay maker below can find it by
        // GUID.
        for (const BuiltinPlugin& kind : builtinRelayPlugins(rig.services))
            kinds.Add(std::make_shared<TBasePlugin>(kind.info, kind.maker));
        // The maker yields null when no kind has the GUID, or when the kind's instance is not an
        // IRelay, since dynamic_pointer_cast then gives null.
        relays.SetRelayMaker([this](const QString& guid) -> IRelayPtr {
            const IPluginPtr kind = kinds.FindByGUID(guid);
            return kind ? std::dynamic_pointer_cast<IRelay>(kind->CreateInstance()) : nullptr;
        });
        edit.SetConfig(&config);
        edit.SetRelays(&relays, &kinds);
        // Attach comes after both setters; the first test expects the action states to be set up
        // right after construction.
        edit.Attach();
    }

    // QTreeWidget gives null for an index past the last row.
    QTreeWidgetItem* row(int index) { return edit.list()->topLevelItem(index); }

    // Both the current item and the selection are set, so the row counts as chosen by either
    // measure.
    void select(int index)
    {
        edit.list()->setCurrentItem(row(index));
        row(index)->setSelected(true);
    }

    // What the relay stores, to compare before and after.
    QString stored(const IRelay& relay)
    {
        // A document with an empty path is used only to capture the saved text. The const_cast is
        // there because Save is not const.
        TConfigDoc_XML scratch{QString()};
        const_cast<IRelay&>(relay).Save(scratch);
        return scratch.GetSectionText();
    }

    // The next settings page gets these host and port and is closed by that button.
    void answerPage(const QString& host, const QString& port, const char* button)
    {
        // The lambda copies its arguments because it runs later, when the next dialog named
        // foPluginConfig opens.
        test::whenModal("foPluginConfig", [=](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("eHost")->setText(host);
            dialog->findChild<QLineEdit*>("ePort")->setText(port);
            dialog->findChild<QAbstractButton*>(button)->click();
        });
    }

    // Declared before edit so that rig.services exists when edit's initializer reads it; members
    // are built in declaration order.
    test::RelayRig rig;
    TPluginList kinds{QString(), QStringLiteral("qor_relay_*")};
    TRelayList relays;
    TConfigDoc_XML config{QString()};
    TfrmRelayEdit edit{{QString(), builtinRelayConfigPlugins(rig.services)}};
};

// Starts from an empty list, where only New is enabled, and ends with the list empty again.
TEST_F(RelayEditorTest, RelayIsAddedConfiguredUntickedAndDeleted)
{
    EXPECT_TRUE(edit.alNew()->isEnabled());
    for (QAction* action : {edit.alConfig(), edit.alDelete(), edit.alUpdate()})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();

    // Registered before New, which opens the kind chooser first and then the settings page; both
    // handlers are in place before the trigger.
    test::whenModal("foPluginList", [](QWidget* chooser) {
        EXPECT_EQ(chooser->windowTitle(), "Select plugin");
        auto* list = chooser->findChild<QTreeWidget*>("tvList");
        ASSERT_EQ(list->topLevelItemCount(), 9);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Live365 statistic relay");
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked) << "the first is preselected";
        EXPECT_EQ(list->topLevelItem(3)->text(0), "OLD Icecast v1 statistic relay  (Obsolete)");
        // Ticking the fifth entry picks that kind over the preselected first one; the relay's
        // server name checked below comes from it.
        list->topLevelItem(4)->setCheckState(0, Qt::Checked);
        chooser->findChild<QAbstractButton*>("btOK")->click();
    });
    answerPage("127.0.0.1", "8123", "btOK");
    edit.alNew()->trigger();
    ASSERT_EQ(relays.Count(), 1);
    const IRelayPtr relay = relays.GetItem(0);
    EXPECT_EQ(relay->GetHost(), "127.0.0.1");
    EXPECT_EQ(relay->GetServer(), "Icecast2");
    ASSERT_EQ(edit.list()->topLevelItemCount(), 1);
    // Never polled: no listeners, no limit, waiting.
    const QStringList shown{"1",
                            "0/Unlimited",
                            "0",
                            "Unkown",
                            "24 kbps",
                            "Icecast2",
                            "Inactive (Waiting...)",
                            "http://127.0.0.1:8123/live"};
    // Column 0 holds only the tick and the instance data, so the texts start at column 1.
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(row(0)->text(i + 1), shown[i]) << i;
    EXPECT_EQ(row(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(0)->data(0, Qt::UserRole).toString(),
              QStringLiteral("InstanceID=%1").arg(relay->GetInstanceID()));

    // Config stays disabled until a row is selected.
    select(0);
    EXPECT_TRUE(edit.alConfig()->isEnabled());
    // The saved text is compared whole, so a cancelled page must not even touch fields it did not
    // show.
    const QString before = stored(*relay);
    answerPage("10.0.0.9", "9999", "btClose");
    edit.alConfig()->trigger();
    EXPECT_EQ(stored(*relay), before) << "Cancel leaves the relay exactly as it was";

    // OK writes the new port, and the row's address in column 8 is rebuilt from it.
    answerPage("127.0.0.1", "9000", "btOK");
    edit.alConfig()->trigger();
    EXPECT_EQ(relay->GetPort(), "9000");
    EXPECT_EQ(row(0)->text(8), "http://127.0.0.1:9000/live");

    // Only the tick changes, and no Update is triggered; the relay's graph flag follows it at
    // once.
    row(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(relay->GetShowOnGraph()) << "the tick hides the graph line at once";

    edit.alUpdate()->trigger();
    // The row is selected again after Update, so Delete has a row to act on.
    select(0);
    QString question;
    // The first delete is answered with Cancel and its question text captured; only the second,
    // answered Yes, removes the relay and its row.
    test::answerMessageBox(QMessageBox::Cancel, &question);
    edit.alDelete()->trigger();
    EXPECT_EQ(question, "Are you sure you want to remove this Relay?");
    EXPECT_EQ(relays.Count(), 1);
    test::answerMessageBox(QMessageBox::Yes);
    edit.alDelete()->trigger();
    EXPECT_EQ(relays.Count(), 0);
    EXPECT_EQ(edit.list()->topLevelItemCount(), 0);
    // With no rows left, the actions that need a selection are disabled again.
    for (QAction* action : {edit.alConfig(), edit.alDelete(), edit.alUpdate()})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

// Config and Delete act on the selected row: after New that is the relay
// just added, wherever the selection was before.
TEST_F(RelayEditorTest, TheRelayJustAddedStaysSelected)
{
    // The two relays are added to the list directly, not through New; RefreshItems then builds
    // their rows, and row 0 is selected before New.
    const auto first = std::make_shared<test::TestRelay>(rig.services);
    const auto second = std::make_shared<test::TestRelay>(rig.services);
    relays.AddRelay(first);
    relays.AddRelay(second);
    edit.RefreshItems();
    select(0);
    int told = 0;
    // Counts settings notices: New gives 1, a cancelled page none, the tick 2 and Delete 3.
    edit.OnSettingsChanged = [&told] { ++told; };
    test::whenModal("foPluginList", [](QWidget* chooser) {
        chooser->findChild<QTreeWidget*>("tvList")->topLevelItem(4)->setCheckState(0, Qt::Checked);
        chooser->findChild<QAbstractButton*>("btOK")->click();
    });
    answerPage("127.0.0.1", "8123", "btOK");
    edit.alNew()->trigger();
    ASSERT_EQ(relays.Count(), 3);
    EXPECT_EQ(told, 1);
    ASSERT_EQ(edit.list()->topLevelItemCount(), 3);
    // The new relay is the third row, and it alone is current and selected.
    EXPECT_EQ(edit.list()->currentItem(), row(2));
    EXPECT_EQ(edit.list()->selectedItems(), QList<QTreeWidgetItem*>{row(2)});
    EXPECT_TRUE(edit.alConfig()->isEnabled());
    EXPECT_TRUE(edit.alDelete()->isEnabled());

    QString shownPort;
    // The page shows the port typed during New, proving it was opened for row 2 and not row 0.
    test::whenModal("foPluginConfig", [&](QWidget* dialog) {
        shownPort = dialog->findChild<QLineEdit*>("ePort")->text();
        dialog->findChild<QAbstractButton*>("btClose")->click();
    });
    edit.alConfig()->trigger();
    EXPECT_EQ(shownPort, "8123") << "Config opens the relay just added";
    EXPECT_EQ(told, 1) << "a cancelled page changes nothing";
    row(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(told, 2) << "the graph tick is a setting too";

    test::answerMessageBox(QMessageBox::Yes);
    edit.alDelete()->trigger();
    ASSERT_EQ(relays.Count(), 2);
    // The two earlier relays remain, in their order.
    EXPECT_EQ(relays.GetItem(0), first) << "Delete removed the relay just added";
    EXPECT_EQ(relays.GetItem(1), second);
    EXPECT_EQ(told, 3);
}

// Covers two cancel paths: the chooser closed, and the chooser confirmed but the page closed.
TEST_F(RelayEditorTest, CancelledChooserOrPageAddsNothing)
{
    test::whenModal("foPluginList", [](QWidget* chooser) {
        chooser->findChild<QAbstractButton*>("btClose")->click();
    });
    edit.alNew()->trigger();
    // Registered only after the first New, which closes the chooser and so never opens a page.
    answerPage("127.0.0.1", "8000", "btClose");
    test::whenModal("foPluginList", [](QWidget* chooser) {
        chooser->findChild<QTreeWidget*>("tvList")->topLevelItem(1)->setCheckState(0, Qt::Checked);
        chooser->findChild<QAbstractButton*>("btOK")->click();
    });
    edit.alNew()->trigger();
    EXPECT_EQ(relays.Count(), 0);
}

// The scratch document of a new relay is in memory only: a "temp.xml" in
// the working folder is neither read nor written.
TEST_F(RelayEditorTest, NewRelayStartsFromThePageDefaultsWhateverLiesInTheWorkingFolder)
{
    // The file is planted in the current working directory, where a file-backed scratch document
    // would be looked for.
    const QString planted = QDir::current().filePath("temp.xml");
    const QByteArray content = "<CONFIG><Host>planted.example</Host></CONFIG>";
    test::writeFile(planted, content);
    test::whenModal("foPluginList", [](QWidget* chooser) {
        chooser->findChild<QTreeWidget*>("tvList")->topLevelItem(1)->setCheckState(0, Qt::Checked);
        chooser->findChild<QAbstractButton*>("btOK")->click();
    });
    QString shownHost;
    test::whenModal("foPluginConfig", [&](QWidget* dialog) {
        shownHost = dialog->findChild<QLineEdit*>("eHost")->text();
        dialog->findChild<QAbstractButton*>("btOK")->click();
    });
    edit.alNew()->trigger();
    // The page's default host for the kind at index 1.
    EXPECT_EQ(shownHost, "localhost");
    ASSERT_EQ(relays.Count(), 1);
    EXPECT_EQ(relays.GetItem(0)->GetHost(), "localhost");
    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must hold exactly its planted bytes; it is then removed so other tests start
    // without it.
    EXPECT_EQ(file.readAll(), content);
    file.remove();
}

// TestRelay::set takes activity, listeners and limit. Column 2 shows listeners/limit, column 3 the
// listeners and column 7 the state.
TEST_F(RelayEditorTest, RefreshRewritesRowsAndRebuildsWhenTheCountDiffers)
{
    auto relay = std::make_shared<test::TestRelay>(rig.services);
    relays.AddRelay(relay);
    edit.RefreshItems();
    // The relay was added outside the editor, so the row count differed and the list was rebuilt.
    ASSERT_EQ(edit.list()->topLevelItemCount(), 1) << "added elsewhere: rebuilt";
    relay->set(true, 7, 50);
    // Same count as before: the existing row is rewritten with 7 of 50 listeners and an active
    // state.
    edit.RefreshItems();
    EXPECT_EQ(row(0)->text(2), "7/50");
    EXPECT_EQ(row(0)->text(3), "7");
    EXPECT_TRUE(row(0)->text(7).startsWith("Active ("));
    relays.Remove(relay);
    // The removal makes the counts differ again, so the rebuild leaves no rows.
    edit.RefreshItems();
    EXPECT_EQ(edit.list()->topLevelItemCount(), 0);
}

// The program ends (the window is freed) while a relay's page is open: the
// page's OK then changes nothing and nothing crashes.
TEST_F(RelayEditorTest, WindowFreedWhileAPageIsOpenIgnoresItsOk)
{
    // The window under test is made by RelaysWindow, which can free it while a dialog from it is
    // still open.
    relays.AddRelay(std::make_shared<test::TestRelay>(rig.services));
    ManualClock clock;
    RelaysWindow holder(clock, test::suiteRoot() + "/freed.gui.ini",
                        {QString(), builtinRelayConfigPlugins(rig.services)});
    holder.Show(relays, kinds, config);
    TfrmRelayEdit& shown = holder.window()->relayEdit();
    // Only the current item is set here; that is enough for Config to open the page.
    shown.list()->setCurrentItem(shown.list()->topLevelItem(0));
    const QString before = stored(*relays.GetItem(0));
    // Inside the page's modal loop the window is freed first, and only then is the edited page
    // confirmed.
    test::whenModal("foPluginConfig", [&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("eHost")->setText("changed.example");
        holder.Free();
        dialog->findChild<QAbstractButton*>("btOK")->click();
    });
    shown.alConfig()->trigger();
    EXPECT_EQ(holder.window(), nullptr);
    // The relay's saved text is unchanged, so the host typed into the page was dropped.
    EXPECT_EQ(stored(*relays.GetItem(0)), before);
}

// The 16x16 swatch is white at the edge, with a black square outline through pixels 4 and 12 and
// the relay's colour in the middle.
TEST(RelayEditSwatch, WhiteWithTheRelaysColourInABlackSquare)
{
    const QImage swatch = relaySwatch(0x0000FF); // red, as 0xBBGGRR
    EXPECT_EQ(swatch.size(), QSize(16, 16));
    EXPECT_EQ(swatch.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(swatch.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(swatch.pixelColor(12, 12), QColor(Qt::black));
    EXPECT_EQ(swatch.pixelColor(8, 8), QColor(Qt::red));
}

// Adds a manual clock and a GUI ini path, so the timer and the saved height can be tested with the
// editor fixture's relays and kinds.
class StatisticsWindowTest : public RelayEditorTest
{
protected:
    ManualClock clock;
    QString guiIni = test::suiteRoot() + "/statistics.gui.ini";
};

TEST_F(StatisticsWindowTest, GraphEveryTenSecondsRowsEverySecondAndTheHeightIsKept)
{
    // Removed so the graph height starts from its default, not from a value left by an earlier
    // run.
    QFile::remove(guiIni);
    relays.AddRelay(std::make_shared<test::TestRelay>(rig.services));
    {
        TfoKelvoRelays window(clock, guiIni, {QString(), {}});
        window.Init(relays, kinds, config);
        window.show();
        EXPECT_EQ(window.relayEdit().list()->topLevelItemCount(), 1);
        const double graphEnd = window.graph().bottomAxis()->max();

        // After 11 s the timer rebuilds the rows to show the second relay, but the graph axis end
        // stays put.
        clock.advance(11000);
        relays.AddRelay(std::make_shared<test::TestRelay>(rig.services));
        window.Timer1Timer();
        EXPECT_EQ(window.relayEdit().list()->topLevelItemCount(), 2);
        EXPECT_EQ(window.graph().bottomAxis()->max(), graphEnd) << "11 s: no graph refresh";
        clock.advance(9000);
        window.Timer1Timer();
        // After 20 s in all, the axis end has moved forward by the full 20000 ms.
        EXPECT_EQ(window.graph().bottomAxis()->max(), graphEnd + 20000) << "20 s: refreshed";

        // Closed, the window is not refreshed; shown again, it is at once.
        window.close();
        relays.AddRelay(std::make_shared<test::TestRelay>(rig.services));
        // qWait runs the event loop for 1.5 s of real time, so a live timer would have had the
        // chance to refresh.
        QTest::qWait(1500);
        EXPECT_EQ(window.relayEdit().list()->topLevelItemCount(), 2) << "no refresh while closed";
        window.show();
        EXPECT_EQ(window.relayEdit().list()->topLevelItemCount(), 3);

        window.setGraphHeight(150);
        window.close();
        window.show();
        EXPECT_EQ(window.graphHeight(), 150);
        window.close();
        // Done detaches the graph, leaving the relay list with no plot.
        window.Done();
        EXPECT_EQ(relays.plot(), nullptr) << "the graph let go of the list";
    }
    // The window is destroyed at the end of the block; the height must then be in the ini, with -1
    // showing a missing key.
    IniFile ini(guiIni);
    EXPECT_EQ(ini.readInteger("foKelvoRelays", TfoKelvoRelays::kGraphHeightKey, -1), 150);
    TfoKelvoRelays again(clock, guiIni, {QString(), {}});
    again.Init(relays, kinds, config);
    again.show();
    EXPECT_EQ(again.graphHeight(), 150);
    // Waits because the saved height reaches the graph widget only after showing and layout, not
    // inside show itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.graph().height() == 150; }))
        << "shown at " << again.graph().height();
    again.Done();
}

} // namespace
} // namespace kelvo

/*
 * Exercises the plug-in settings host and the plug-in chooser and list frames. FakeConfig gives
 * TPluginConfig a FakeFrame that loads and saves one Value key; Configure shows that frame in an
 * OK/Cancel dialog and writes back only when it ends with OK. The fixture seeds "old" into a Fake
 * section of an in-memory XML document, so a test's outcome shows as either the old or the new
 * value. SelectPlugin, TfrmPluginlist and ShowPluginList are driven over three page-info plug-ins.
 * Every dialog is modal, so each test queues its actions, with a zero-delay timer or
 * clickInModalLater, before the call that blocks.
 */
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/settings/ConfigPageRecords.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/pluginhost/TPluginConfig.h"
#include "broadcaster/shell/ui/pluginhost/TfoPluginList.h"
#include "broadcaster/shell/ui/pluginhost/TfrmPluginlist.h"
#include "testsupport/ModalClick.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A frame with a line edit, a memo moved to y = 40 and a Fetch button that counts its clicks, used
// to test how Enter is handled.
class FakeFrame final : public TfrmPluginConfig
{
public:
    FakeFrame()
    {
        // The dialog takes this designed size and adds the OK/Cancel bar's height below it.
        setDesignedSize({200, 100});
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("eValue"));
        m_memo = new QPlainTextEdit(this);
        m_memo->setObjectName(QStringLiteral("eMemo"));
        m_memo->move(0, 40);
        auto* action = new QPushButton(QStringLiteral("Fetch"), this);
        action->setObjectName(QStringLiteral("btAction"));
        connect(action, &QPushButton::clicked, this, [this] { ++actions; });
    }
    int actions = 0;
    void Load(IConfigDoc& section) override
    {
        // The base Load runs before the frame reads its own Value key; Save follows the same
        // order.
        TfrmPluginConfig::Load(section);
        m_edit->setText(section.ReadString(QStringLiteral("Value"), QString()));
    }
    void Save(IConfigDoc& section) override
    {
        TfrmPluginConfig::Save(section);
        section.WriteString(QStringLiteral("Value"), m_edit->text());
    }

private:
    QLineEdit* m_edit;
    QPlainTextEdit* m_memo;
};

class FakeConfig final : public TPluginConfig
{
protected:
    // The caption set here becomes the dialog's window title.
    std::unique_ptr<TfrmPluginConfig> CreateFrame() override
    {
        auto frame = std::make_unique<FakeFrame>();
        frame->setCaptionText(QStringLiteral("Fake settings"));
        return frame;
    }
};

class PluginHostTest : public ::testing::Test
{
protected:
    // Seeds "old", so an ending that writes nothing leaves stored() returning "old".
    PluginHostTest() { section->WriteString(QStringLiteral("Value"), QStringLiteral("old")); }

    // Runs the settings dialog, acting on it once it is up.
    bool configure(const std::function<void(QWidget* dialog)>& act)
    {
        // act is copied into the timer lambda, which fires inside Configure's modal loop; a failed
        // ASSERT there returns only from the lambda.
        QTimer::singleShot(0, [act] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        // A fresh FakeConfig each time; the result is Configure's, true for an OK ending.
        return FakeConfig().Configure(*section);
    }
    QString stored() const { return section->ReadString(QStringLiteral("Value"), QString()); }

    ConfigDocPtr document = std::make_shared<TConfigDoc_XML>(QString());
    // The section that Configure reads and writes, and that stored() reads back.
    ConfigDocPtr section = document->GetSection(QStringLiteral("Fake"));
};

TEST_F(PluginHostTest, OkWritesTheFrameIntoTheSectionOfADialogSizedToIt)
{
    EXPECT_TRUE(configure([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Fake settings");
        // 200 wide, and 100 plus TfrmOKCancel::kHeight high: the frame above the button bar.
        EXPECT_EQ(dialog->size(), QSize(200, 100 + TfrmOKCancel::kHeight));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("eValue"));
        EXPECT_EQ(edit->text(), "old");
        edit->setText(QStringLiteral("new"));
        dialog->findChild<QAbstractButton*>(QStringLiteral("btOK"))->click();
    }));
    EXPECT_EQ(stored(), "new");
}

TEST_F(PluginHostTest, CancelEscapeAndTheCloseBoxWriteNothing)
{
    // Three non-OK endings: the close button, Escape in the line edit, and closing the window.
    const std::vector<std::function<void(QWidget*)>> endings{
        [](QWidget* d) { d->findChild<QAbstractButton*>(QStringLiteral("btClose"))->click(); },
        [](QWidget* d) { QTest::keyClick(d->findChild<QLineEdit*>(), Qt::Key_Escape); },
        [](QWidget* d) { d->close(); },
    };
    for (const auto& end : endings) {
        // Each pass opens a new dialog, edits the value and must still leave "old" stored.
        EXPECT_FALSE(configure([&end](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText(QStringLiteral("edited"));
            end(dialog);
        }));
        EXPECT_EQ(stored(), "old");
    }
}

TEST_F(PluginHostTest, EnterClosesAsOkExceptInAMemoOrOnAButton)
{
    EXPECT_TRUE(configure([](QWidget* dialog) {
        auto* memo = dialog->findChild<QPlainTextEdit*>();
        memo->setFocus();
        // Return in the memo inserts a newline and leaves the dialog open.
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "Enter in a memo is a new line";
        EXPECT_EQ(memo->toPlainText(), "\n");
        auto* action = dialog->findChild<QAbstractButton*>(QStringLiteral("btAction"));
        action->setFocus();
        QTest::keyClick(action, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "Enter on a button is the button's";
        // Enter on the focused button clicked it once instead of closing the dialog.
        EXPECT_EQ(dynamic_cast<FakeFrame*>(dialog->findChild<TfrmPluginConfig*>())->actions, 1);
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->setFocus();
        edit->setText(QStringLiteral("typed"));
        // Return in the line edit ends the dialog as OK, saving "typed".
        QTest::keyClick(edit, Qt::Key_Return);
    }));
    EXPECT_EQ(stored(), "typed");
}

class PluginChooserTest : public ::testing::Test
{
protected:
    PluginChooserTest()
    {
        // Entries are added in this order, so the tests' indexes 0, 1 and 2 mean general, member
        // and station.
        for (PluginInfoProc info : {&generalPageInfo, &memberPageInfo, &stationPageInfo})
            plugins.Add(std::make_shared<TBasePlugin>(info));
    }

    TPluginList plugins{QDir::tempPath(), QStringLiteral("none_*")};
};

TEST_F(PluginChooserTest, TheFirstIsPreselectedAndCancelChoosesNothing)
{
    // After both runs, no temp.xml may exist in the current folder.
    const QString scratchName = QDir::current().filePath(QStringLiteral("temp.xml"));
    // The callback checks the dialog before btOK ends it.
    test::clickInModalLater(QStringLiteral("btOK"), [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Select plugin");
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("tvList"));
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("pRight"))->isVisible());
    });
    // OK with only the preselected first entry returns plugins.GetItem(0); the close button on the
    // next run returns null.
    EXPECT_EQ(SelectPlugin(plugins, QStringLiteral("Select plugin")), plugins.GetItem(0));

    test::clickInModalLater(QStringLiteral("btClose"));
    EXPECT_EQ(SelectPlugin(plugins, QStringLiteral("Select plugin")), nullptr);
    EXPECT_FALSE(QFile::exists(scratchName)) << "the chooser's document is never saved";
}

TEST_F(PluginChooserTest, TickingAnotherEntryChoosesItAlone)
{
    test::clickInModalLater(QStringLiteral("btOK"), [](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("tvList"));
        // Ticking row 2 clears row 0, so only one entry is ever ticked.
        list->topLevelItem(2)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        auto* description = dialog->findChild<QLabel*>(QStringLiteral("lbDescription"));
        EXPECT_TRUE(description->text().startsWith("Name: Station configuration plugin\n"
                                                   "Version: 1.0.0\nDescription: "))
            << description->text().toStdString();
    });
    EXPECT_EQ(SelectPlugin(plugins, QStringLiteral("Select plugin")), plugins.GetItem(2));
}

// The highlighted row and the ticked one are always the same: selecting a
// row chooses its kind, and OK gives the kind the user sees highlighted.
TEST_F(PluginChooserTest, SelectingARowChoosesItsKind)
{
    test::clickInModalLater(QStringLiteral("btOK"), [](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("tvList"));
        // The preselected first row is also the current row.
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0)) << "the ticked row is highlighted";
        // Moving the current row moves the tick with it.
        list->setCurrentItem(list->topLevelItem(1));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            EXPECT_EQ(list->topLevelItem(i)->checkState(0), i == 1 ? Qt::Checked : Qt::Unchecked)
                << i;
        // Keys move the selection the same way.
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
        EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);
        EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    });
    EXPECT_EQ(SelectPlugin(plugins, QStringLiteral("Select plugin")), plugins.GetItem(2));
}

// The chooser's rows carry radio buttons: their tick is drawn as the
// style draws a radio button, not a check box.
TEST_F(PluginChooserTest, RowsCarryRadioButtons)
{
    // Draws one indicator primitive, switched on, into a 16-pixel square on a white 24-pixel
    // image, so two drawings can be compared pixel for pixel.
    const auto indicator = [](const QStyle& style, QStyle::PrimitiveElement element,
                              const QWidget* widget) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(2, 2, 16, 16);
        option.state = QStyle::State_Enabled | QStyle::State_On;
        option.palette = widget->palette();
        style.drawPrimitive(element, &option, &painter, widget);
        return image;
    };
    test::clickInModalLater(QStringLiteral("btClose"), [&](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("tvList"));
        // The chooser's list style draws its item check exactly as a radio button, and differently
        // from the application style's check box.
        const QImage drawn = indicator(*list->style(), QStyle::PE_IndicatorItemViewItemCheck, list);
        EXPECT_EQ(drawn, indicator(*list->style(), QStyle::PE_IndicatorRadioButton, list));
        EXPECT_NE(drawn,
                  indicator(*QApplication::style(), QStyle::PE_IndicatorItemViewItemCheck, list));
    });
    // Only the drawing is checked here, so the result of the closed chooser is ignored.
    SelectPlugin(plugins, QStringLiteral("Select plugin"));

    // Lists with check boxes keep them.
    TOnDemandList entries;
    CopyPluginsToOnDemandList(plugins, entries);
    TfrmPluginlist frame;
    frame.setList(&entries, std::make_shared<TConfigDoc_XML>(QString()));
    frame.LoadList();
    // With kCheckBoxes the frame's item check matches the application style's check box.
    frame.SetOptions(TfrmPluginlist::kCheckBoxes);
    EXPECT_EQ(
        indicator(*frame.tvList()->style(), QStyle::PE_IndicatorItemViewItemCheck, frame.tvList()),
        indicator(*QApplication::style(), QStyle::PE_IndicatorItemViewItemCheck, frame.tvList()));
    frame.tvList()->setCurrentItem(frame.tvList()->topLevelItem(1));
    // Changing the current row in check-box mode leaves the entry unselected.
    EXPECT_FALSE(entries.GetItem(1)->GetSelected()) << "a check box is ticked, not selected";
}

TEST_F(PluginChooserTest, AnEmptyListIsReported)
{
    TPluginList empty(QDir::tempPath(), QStringLiteral("none_*"));
    QString told;
    // An empty button name: the callback only reads the message box's text.
    test::clickInModalLater(
        QString(), [&told](QWidget* dialog) { told = qobject_cast<QMessageBox*>(dialog)->text(); });
    // With no plug-ins, SelectPlugin reports it and returns null.
    EXPECT_EQ(SelectPlugin(empty, QStringLiteral("Select plugin")), nullptr);
    EXPECT_EQ(told, "No plugins available.");
}

TEST_F(PluginChooserTest, MovingEntriesNumbersThemInListOrder)
{
    TOnDemandList list;
    CopyPluginsToOnDemandList(plugins, list);
    const ConfigDocPtr scratch = std::make_shared<TConfigDoc_XML>(QString());
    TfrmPluginlist frame;
    frame.setList(&list, scratch);
    frame.LoadList();
    const auto names = [&list] {
        QStringList shown;
        for (int i = 0; i < list.Count(); ++i)
            shown << QStringLiteral("%1:%2")
                         .arg(list.GetItem(i)->GetPlugin()->GetName().left(6))
                         .arg(list.GetItem(i)->GetPriority());
        return shown;
    };

    // Moving the first entry up or the last one down does nothing, so every priority is still 255.
    frame.MoveEntry(0, -1);
    frame.MoveEntry(2, 3);
    EXPECT_EQ(names(), QStringList({"Genera:255", "Member:255", "Statio:255"}))
        << "the first cannot move up nor the last down";
    // Moving entry 1 to 2 puts Station before Member and renumbers all three 0, 1, 2 in list
    // order; the moved entry stays current.
    frame.MoveEntry(1, 2);
    EXPECT_EQ(names(), QStringList({"Genera:0", "Statio:1", "Member:2"}));
    EXPECT_EQ(frame.tvList()->currentItem()->text(0), "Member configuration plugin");
    // Moving entry 1 to 0 puts Station first, giving Station 0, General 1, Member 2.
    frame.MoveEntry(1, 0);
    EXPECT_EQ(names(), QStringList({"Statio:0", "Genera:1", "Member:2"}));
}

// A plug-in whose instance has settings of its own, and one without.
class CountingSettings final : public PluginInstance, public IPluginConfig
{
public:
    // Adds one to the Configured counter in whatever section it is given and always reports
    // success.
    bool Configure(IConfigDoc& section) override
    {
        section.WriteInteger(QStringLiteral("Configured"),
                             section.ReadInteger(QStringLiteral("Configured"), 0) + 1);
        return true;
    }
};

TEST_F(PluginChooserTest, ConfiguringAnEntryUsesItsOwnSectionAndAFailureIsShown)
{
    TPluginList kinds(QDir::tempPath(), QStringLiteral("none_*"));
    // The first kind builds instances with their own settings; the second builds a plain
    // PluginInstance.
    kinds.Add(std::make_shared<TBasePlugin>(&generalPageInfo,
                                            [] { return std::make_shared<CountingSettings>(); }));
    kinds.Add(std::make_shared<TBasePlugin>(&memberPageInfo,
                                            [] { return std::make_shared<PluginInstance>(); }));
    TOnDemandList list;
    CopyPluginsToOnDemandList(kinds, list);
    const ConfigDocPtr document = std::make_shared<TConfigDoc_XML>(QString());
    const ConfigDocPtr section = document->GetSection(QStringLiteral("Plugins"));
    QString failure;
    // Runs inside ShowPluginList's modal dialog before btOK ends it.
    test::clickInModalLater(QStringLiteral("btOK"), [&failure](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("tvList"));
        auto* configure = dialog->findChild<QAction*>(QStringLiteral("alConfig"));
        list->setCurrentItem(list->topLevelItem(0));
        // Configures the first row, which writes into that entry's own section.
        configure->trigger();
        list->setCurrentItem(list->topLevelItem(1));
        // Queued just before the second trigger, so it answers the box that configuring the second
        // row raises.
        QTimer::singleShot(0, [&failure] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            failure = box->text();
            box->accept();
        });
        configure->trigger();
    });

    // ShowPluginList returns true because the dialog ended with OK.
    EXPECT_TRUE(
        ShowPluginList(list, section, TfrmPluginlist::kConfigure, QStringLiteral("Plugins")));
    // The counter sits in a subsection named by the plug-in's key inside Plugins, and 1 means it
    // was configured once.
    EXPECT_EQ(section->GetSection(kinds.GetItem(0)->GetKey())
                  ->ReadInteger(QStringLiteral("Configured"), 0),
              1);
    EXPECT_EQ(failure, "Interface not supported");
}

} // namespace
} // namespace kelvo

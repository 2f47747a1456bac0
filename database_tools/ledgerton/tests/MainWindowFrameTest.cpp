/*
 * Checks the main window's frame: menu hints on the status line, tiling, the progress gauge,
 * restored geometry, icons, editing of Paradox tables and the import dialog's field mapping.
 * FramedMainWindow builds TDBExplorerMainForm only in show(), so a test can put tables and saved
 * settings in place first. show() returns once the first database child exists, so activeChild()
 * can be used at once. Dialogs opened by actions are answered by test::clickInModalLater, armed
 * before the action is triggered.
 */
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "database_tools/ledgerton/ui/TDBExplorerMainForm.h"
#include "database_tools/ledgerton/ui/TMDIChild.h"
#include "database_tools/ledgerton/ui/TransferDialogs.h"
#include "platform/dbase/Cursor.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/tests/PxlibTables.h"
#include "studio_common/ui/KelvoLogo.h"
#include "testsupport/ModalClick.h"
#include "testsupport/TestEnvironment.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {

using ledgerton::TDBExplorerMainForm;
using ledgerton::TMDIChild;
using ledgerton::TSrcTableDlg;
namespace {

struct FramedMainWindow
{
    FramedMainWindow()
    {
        fixture.makeTable("songs.dbf", {{"ARTIST", 'C', 20, 0}}, {{"Abba"}, {"Eno"}});
    }
    void show()
    {
        // Built here rather than in the constructor so settings written before show, such as a
        // saved geometry, are read; the gate always allows starting.
        window = std::make_unique<TDBExplorerMainForm>(fixture.session(), fixture.registry(),
                                                       settings, [] { return true; });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The first child appears after activation, so waiting for it makes activeChild() usable
        // as soon as show() returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->activeChild() != nullptr; }));
    }
    QAction* action(const char* name) { return window->findChild<QAction*>(name); }

    test::LedgertonFixture fixture;
    QTemporaryDir dir;
    // Declared after dir, so the directory exists when the INI path is built.
    QSettings settings{dir.filePath("ledgerton.ini"), QSettings::IniFormat};
    std::unique_ptr<TDBExplorerMainForm> window;
};

TEST(MainWindowFrameTest, EveryMenuHintReachesTheStatusLineAndThePanelsStay)
{
    FramedMainWindow w;
    w.show();
    auto* statusLine = w.window->findChild<QLabel*>("StatusLine");
    auto* gauge = w.window->findChild<QProgressBar*>("DBGauge");
    for (const char* name :
         {"FileOpenItem", "FileCloseItem", "FileExitItem", "ReindexItem", "PackTableItem",
          "ExportTableItem", "ImportDataItem", "SearchandReplaceItem", "WindowCascadeItem",
          "WindowTileItem", "WindowTileVerticalItem", "WindowMinimizeItem", "Help1"}) {
        QAction* item = w.action(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->statusTip().isEmpty()) << name;
        // As when the pointer rests on the item in its menu.
        item->showStatusText(w.window->menuBar());
        EXPECT_EQ(statusLine->text(), item->statusTip()) << name;
        EXPECT_TRUE(gauge->isVisible()) << name;
    }
}

TEST(MainWindowFrameTest, TileHorizontalAndTileVerticalArrangeTheWindowsDifferently)
{
    FramedMainWindow w;
    w.show();
    // Two more opens give three child windows.
    w.action("FileOpenItem")->trigger();
    w.action("FileOpenItem")->trigger();
    const auto windows = w.window->mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 3);
    const QRect area = w.window->mdiArea()->viewport()->rect();

    w.action("WindowTileItem")->trigger();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->width(), area.width());
        // Horizontal tiling stacks full-width windows a third of the height each; with a 600-pixel
        // viewport they start at y 0, 200 and 400.
        EXPECT_EQ(windows[i]->y(), i * (area.height() / 3));
    }
    w.action("WindowTileVerticalItem")->trigger();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->height(), area.height());
        // Vertical tiling sets them side by side at full height, a third of the width apart.
        EXPECT_EQ(windows[i]->x(), i * (area.width() / 3));
    }
}

TEST(MainWindowFrameTest, TheGaugeShowsAnExportsProgressAndEmptiesAfterIt)
{
    FramedMainWindow w;
    std::vector<QStringList> rows;
    // 200 one-field rows give the export enough steps to report.
    for (int i = 0; i < 200; ++i)
        rows.push_back({QString::number(i)});
    w.fixture.makeTable("many.dbf", {{"ARTIST", 'C', 20, 0}}, rows);
    w.show();
    TMDIChild* child = w.window->activeChild();
    child->openTableAt(int(child->browser().tableNames().indexOf("many.dbf")));
    auto* gauge = w.window->findChild<QProgressBar*>("DBGauge");
    QSignalSpy values(gauge, &QProgressBar::valueChanged);
    // The spy records every value the gauge takes during the export: 5, 10 and on to 100, in steps
    // of five without repeats.
    child->browser().exportTo(w.fixture.path("MANY.DB"), ExportType::Paradox, std::nullopt);
    QList<int> shown;
    for (const auto& v : values)
        shown << v.front().toInt();
    QList<int> steps;
    for (int p = 5; p <= 100; p += 5)
        steps << p;
    EXPECT_EQ(shown, steps);
    // Showing the data again resets the gauge to 0.
    child->showData();
    EXPECT_EQ(gauge->value(), 0);
}

TEST(MainWindowFrameTest, TheMainWindowOpensOnTheScreenWhereverItWasLeft)
{
    FramedMainWindow w;
    {
        // Left on a larger screen, far to the right and bigger than this one.
        QWidget elsewhere;
        // The saved geometry puts the window far outside this screen and larger than it.
        elsewhere.setGeometry(4000, 3000, 2500, 1800);
        w.settings.setValue("MainForm/Geometry", elsewhere.saveGeometry());
    }
    w.show();
    const QRect screen = w.window->screen()->availableGeometry();
    // The restored window must lie within the available area of its screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(w.window->frameGeometry()); }))
        << w.window->frameGeometry().x() << "," << w.window->frameGeometry().y() << " "
        << w.window->frameGeometry().width() << "x" << w.window->frameGeometry().height();

    // A second frame with its own settings and no saved geometry must also land on screen.
    FramedMainWindow fresh;
    fresh.show();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return fresh.window->screen()->availableGeometry().contains(fresh.window->frameGeometry());
    }));
}

TEST(MainWindowFrameTest, TheWindowsCarryTheSuitesIcon)
{
    FramedMainWindow w;
    w.show();
    // Icons are compared as rendered 32-pixel images.
    const QImage suite = suiteIcon().pixmap(32).toImage();
    EXPECT_EQ(w.window->windowIcon().pixmap(32).toImage(), suite);
    for (QMdiSubWindow* sub : w.window->mdiArea()->subWindowList())
        EXPECT_EQ(sub->windowIcon().pixmap(32).toImage(), suite);
}

TEST(MainWindowFrameTest, AParadoxTableIsEditedInTheGridAndAKeyedOneIsReadOnly)
{
    FramedMainWindow w;
    using paradox::test::PxValue;
    paradox::test::makeTable(w.fixture.path("TRACKS.DB"), {{"TITLE", pxfAlpha, 20}},
                             {{PxValue::text("Morning")}, {PxValue::text("Evening")}});
    paradox::test::makeTable(w.fixture.path("KEYED.DB"), {{"TITLE", pxfAlpha, 20}},
                             {{PxValue::text("Fixed")}});
    // A KEYED.PX file beside KEYED.DB makes it keyed, though the file holds only text.
    kelvo::test::writeFile(w.fixture.path("KEYED.PX"), "primary index");
    w.show();
    TMDIChild* child = w.window->activeChild();
    const QStringList tables = child->browser().tableNames();

    child->openTableAt(int(tables.indexOf("KEYED.DB")));
    // The keyed table opens with no edit triggers, so the grid cannot edit it.
    EXPECT_EQ(child->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

    child->openTableAt(int(tables.indexOf("TRACKS.DB")));
    EXPECT_NE(child->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The edit reaches the file later, so the check polls pxlib until the last row reads "Night";
    // the first row must stay "Morning".
    ASSERT_TRUE(child->grid()->model()->setData(child->grid()->model()->index(1, 0), "Night"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return paradox::test::readWithPxlib(w.fixture.path("TRACKS.DB")).back() ==
               QStringList{"Night"};
    }));
    EXPECT_EQ(paradox::test::readWithPxlib(w.fixture.path("TRACKS.DB")).front(),
              QStringList{"Morning"});
}

// The import dialog of the running window reads the source's fields itself,
// for each kind of source an operator may pick.
TEST(MainWindowFrameTest, MappingsListTheFieldsOfATextADbaseAndAParadoxSource)
{
    FramedMainWindow w;
    using paradox::test::PxValue;
    // Each source names its file and a function that creates it at the given path.
    struct Source
    {
        const char* file;
        std::function<void(const QString&)> make;
    };
    const std::vector<Source> sources = {
        {"in.TXT",
         [&](const QString& path) {
             // A text source needs a schema file beside it describing its three comma-separated
             // fields.
             kelvo::test::writeFile(w.fixture.path("in.SCH"),
                                    "[IN]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\n"
                                    "Field1=TITLE,CHAR,20,0,0\r\nField2=EXTRA,CHAR,5,0,0\r\n"
                                    "Field3=ARTIST,CHAR,20,0,0\r\n");
             kelvo::test::writeFile(path, "\"Morning\",\"x\",\"Abba\"\r\n");
         }},
        {"in.dbf",
         [&](const QString&) {
             w.fixture.makeTable(
                 "in.dbf", {{"TITLE", 'C', 20, 0}, {"EXTRA", 'C', 5, 0}, {"ARTIST", 'C', 20, 0}},
                 {{"Morning", "x", "Abba"}});
         }},
        {"IN.DB", [&](const QString& path) {
             paradox::test::makeTable(
                 path, {{"TITLE", pxfAlpha, 20}, {"EXTRA", pxfAlpha, 5}, {"ARTIST", pxfAlpha, 20}},
                 {{PxValue::text("Morning"), PxValue::text("x"), PxValue::text("Abba")}});
         }}};
    w.show();
    TMDIChild* child = w.window->activeChild();
    // songs.dbf, whose only field is ARTIST, is the import target.
    child->openTableAt(int(child->browser().tableNames().indexOf("songs.dbf")));
    for (const Source& source : sources) {
        SCOPED_TRACE(source.file);
        const QString path = w.fixture.path(source.file);
        source.make(path);
        QStringList listed;
        QStringList mapping;
        // In the dialog: set the file, press Mappings, read the listed source fields and the
        // mapping, then let Cancel close it.
        test::clickInModalLater("CancelBtn", [&](QWidget* dialog) {
            auto* import = qobject_cast<TSrcTableDlg*>(dialog);
            ASSERT_NE(import, nullptr);
            import->setFileName(path);
            import->findChild<QPushButton*>("MappingsBtn")->click();
            for (int r = 0; r < import->mappingGrid()->rowCount(); ++r)
                listed << import->mappingGrid()->item(r, 0)->text();
            mapping = import->mapping();
        });
        w.action("ImportDataItem")->trigger();
        EXPECT_EQ(listed, (QStringList{"TITLE", "EXTRA", "ARTIST"}));
        // Of the three source fields only ARTIST matches a field of songs.dbf, so the mapping
        // holds that single pair.
        EXPECT_EQ(mapping, QStringList{"ARTIST=ARTIST"});
    }
}

} // namespace
} // namespace kelvo

/*
 * Drives the Ledgerton main window and its dialogs through Qt Test and GoogleTest, then checks
 * what each action leaves in the table files. Each test builds a MainWindow, which owns a fixture
 * holding songs.dbf, an INI settings file in a temporary directory, and the TDBExplorerMainForm
 * under test. Showing and activating the window opens the first database child, and most checks
 * reach the grid through that child. Modal dialogs and message boxes are answered by
 * test::clickInModalLater, which must be armed before the call that opens them. Stored results are
 * read back through the fixture, through pxlib for Paradox tables, or through python's dbfread as
 * a separate reader.
 */
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "database_tools/ledgerton/ui/FieldEditors.h"
#include "database_tools/ledgerton/ui/TDBExplorerMainForm.h"
#include "database_tools/ledgerton/ui/THexDump.h"
#include "database_tools/ledgerton/ui/TMDIChild.h"
#include "database_tools/ledgerton/ui/TSearchDlg.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/TableCopy.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/tests/PxlibTables.h"
#include "testsupport/ModalClick.h"
#include "testsupport/SmallFileSystem.h"
#include "testsupport/TestEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {

using ledgerton::TBlobViewDlg;
using ledgerton::TDBExplorerMainForm;
using ledgerton::THexDump;
using ledgerton::TMDIChild;
using ledgerton::TPictEditDlg;
using ledgerton::TSearchDlg;
using ledgerton::TStrEditDlg;
namespace {

// Three fields, one each of character, memo and blob type, reused by tables the tests make; the
// memo and blob cells of songs.dbf start empty.
const dbase::FieldDefs kFields = {{QStringLiteral("ARTIST"), 'C', 20, 0},
                                  {QStringLiteral("NOTES"), 'M', 10, 0},
                                  {QStringLiteral("DATA"), 'B', 10, 0}};

// Members are built in declaration order, so the fixture and temporary directory exist before
// settings and window use them, and window is destroyed first.
struct MainWindow
{
    // mayStart is the answer the window's start gate gets; passing false reaches the refusal path
    // of TimerPassTimer.
    explicit MainWindow(bool mayStart = true)
        : settings(dir.filePath(QStringLiteral("ledgerton.ini")), QSettings::IniFormat),
          window(fixture.session(), fixture.registry(), settings, [mayStart] { return mayStart; })
    {
        // songs.dbf is made after the window is built but before it is shown, so the first
        // activation finds it; row 0 "Rock and Rock" is what the search test rewrites.
        fixture.makeTable(QStringLiteral("songs.dbf"), kFields,
                          {{QStringLiteral("Rock and Rock"), QStringLiteral("one line"), QString()},
                           {QStringLiteral("Jazz"), QString(), QString()}});
    }
    void show()
    {
        window.show();
        window.activateWindow();
        // Activation is what opens the first database child, so tests needing activeChild() call
        // show() first; an ASSERT failing here only returns from show(), not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QAction* action(const char* name)
    {
        // Actions are found by object name; an unknown name gives nullptr, which callers
        // dereference without checking.
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }

    test::LedgertonFixture fixture;
    QTemporaryDir dir;
    QSettings settings;
    TDBExplorerMainForm window;
};

TEST(LedgertonWindowTest, FirstActivationOpensOneDatabaseWindowAndTheCommandsFollowIt)
{
    MainWindow w;
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Kelvo Database Utility 2.2"));
    // Before the first activation no child exists, so commands that need a table are disabled.
    EXPECT_FALSE(w.action("FileCloseItem")->isEnabled());
    EXPECT_FALSE(w.action("PackTableItem")->isEnabled());
    w.show();
    // Exactly one child window is opened by the first activation.
    ASSERT_EQ(w.window.mdiArea()->subWindowList().size(), 1);
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Database: KELVODATA"));
    EXPECT_EQ(child->tablesGrid()->item(0, 1)->text(), QStringLiteral("songs.dbf"));
    EXPECT_EQ(child->currentData().recordCount(), 2u);
    EXPECT_TRUE(w.action("FileCloseItem")->isEnabled());
    EXPECT_TRUE(w.action("SearchandReplaceItem")->isEnabled());
    EXPECT_EQ(w.window.findChild<QLabel*>(QStringLiteral("DBStatusLabel"))->text(),
              QStringLiteral("Browse"));

    // Closing the only child disables the close command again; the short wait lets queued events
    // run before the windows are counted.
    w.action("FileCloseItem")->trigger();
    QTest::qWait(50);
    EXPECT_TRUE(w.window.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(w.action("FileCloseItem")->isEnabled());
    // Activating the main window again opens no further window.
    w.window.activateWindow();
    QTest::qWait(50);
    EXPECT_TRUE(w.window.mdiArea()->subWindowList().isEmpty());
}

TEST(LedgertonWindowTest, GateRefusalShowsTheNoticeAndEndsTheProgram)
{
    MainWindow w(false);
    QSignalSpy ended(&w.window, &TDBExplorerMainForm::endProgram);
    // The notice is modal, so the click is queued before TimerPassTimer runs; the callback checks
    // that the box it found is the notice before OK is pressed.
    test::clickInModalLater(QStringLiteral("OKButton"), [](QWidget* notice) {
        EXPECT_EQ(notice->objectName(), QStringLiteral("PassForm"));
    });
    // Called directly rather than waiting for the timer to fire.
    w.window.TimerPassTimer();
    EXPECT_EQ(ended.count(), 1);

    // A window whose gate allows starting must not emit endProgram.
    MainWindow allowed(true);
    QSignalSpy notEnded(&allowed.window, &TDBExplorerMainForm::endProgram);
    allowed.window.TimerPassTimer();
    EXPECT_EQ(notEnded.count(), 0);
}

TEST(LedgertonWindowTest, SearchDialogTextsStayInTheHiddenEditsAndOnlyOkReplaces)
{
    MainWindow w;
    w.show();
    // fill returns a callback that types both texts into the dialog before the helper clicks the
    // named button.
    auto fill = [](const char* search, const char* replacement) {
        return [=](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("EditSearch"))
                ->setText(QString::fromLatin1(search));
            dialog->findChild<QLineEdit*>(QStringLiteral("EditReplace"))
                ->setText(QString::fromLatin1(replacement));
        };
    };
    // Cancel must leave the table unchanged even though texts were typed.
    test::clickInModalLater(QStringLiteral("CancelBtn"), fill("Rock", "Pop"));
    w.window.searchAndReplace();
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("songs.dbf")).front().front(),
              QStringLiteral("Rock and Rock"));
    // The dialog's texts are kept in line edits that are direct children of the main window, so
    // they outlive the dialog.
    const auto hidden =
        w.window.findChildren<QLineEdit*>(QStringLiteral("EditSearch"), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_EQ(hidden.front()->text(), QStringLiteral("Rock"));

    // No texts are typed this time: OK uses the kept "Rock" and "Pop", and only the first "Rock"
    // in the cell is replaced, giving "Pop and Rock".
    test::clickInModalLater(QStringLiteral("OkBtn"));
    w.window.searchAndReplace();
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("songs.dbf")).front().front(),
              QStringLiteral("Pop and Rock"));
}

TEST(LedgertonWindowTest, MemoEditorCountsLinesAndWritesItsText)
{
    MainWindow w;
    auto browser = w.fixture.browse(QStringLiteral("songs.dbf"));
    dbase::Cursor& data = browser->table1();
    // The editor is bound to the cursor's current record, the first row, whose NOTES holds "one
    // line".
    TStrEditDlg editor(data, QStringLiteral("NOTES"), nullptr);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Field: NOTES"));
    // One line of text gives the singular "1 Line".
    EXPECT_EQ(editor.lineCountText(), QStringLiteral("1 Line"));
    // Changing the memo's text updates the LineCount label, here with the plural for two lines.
    editor.memo()->setPlainText(QStringLiteral("first\nsecond"));
    EXPECT_EQ(editor.findChild<QLabel*>(QStringLiteral("LineCount"))->text(),
              QStringLiteral("2 Lines"));
    // takeText only writes into the cursor's record; post stores it, and the stored memo has CRLF
    // line ends where the editor had \n.
    editor.takeText();
    data.post();
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("songs.dbf")).front().at(1),
              QStringLiteral("first\r\nsecond"));
    // After moving to the next record, an empty memo counts as zero lines, not one.
    data.next();
    editor.memo()->clear();
    EXPECT_EQ(editor.lineCountText(), QStringLiteral("0 Lines"));
}

TEST(LedgertonWindowTest, BinaryViewerShowsTheBytesAndClearsThem)
{
    MainWindow w;
    auto browser = w.fixture.browse(QStringLiteral("songs.dbf"));
    dbase::Cursor& data = browser->table1();
    QByteArray bytes;
    // Twenty bytes i*13 cut to char: 0, 13, 26, 39 begin the first dump line (00 0D 1A 27) and
    // 16*13 = 208 = D0 begins the second.
    for (int i = 0; i < 20; ++i)
        bytes.append(char(i * 13));
    data.setBlobBytes(QStringLiteral("DATA"), bytes);
    data.post();

    // A memo field is refused by the blob viewer: its constructor throws Error.
    EXPECT_THROW(TBlobViewDlg(data, QStringLiteral("NOTES"), w.settings, nullptr), Error);
    TBlobViewDlg viewer(data, QStringLiteral("DATA"), w.settings, nullptr);
    // This width fits 16 bytes per line, so 20 bytes make two lines, the second holding four.
    viewer.resize(900, 300);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    THexDump* hex = viewer.hexDump();
    EXPECT_EQ(viewer.findChild<QLabel*>(QStringLiteral("SizeLabel"))->text(),
              QStringLiteral("Blob size: 20 byte(s)"));
    ASSERT_EQ(hex->bytesPerLine(), 16);
    ASSERT_EQ(hex->lineCount(), 2);
    EXPECT_TRUE(hex->lineText(0).startsWith(QStringLiteral("00000000: 00 0D 1A 27")));
    EXPECT_TRUE(hex->lineText(1).startsWith(QStringLiteral("00000010: D0 DD EA F7")));
    // At 40 pixels wide the dump falls back to one byte per line rather than zero.
    hex->resize(40, 200);
    EXPECT_EQ(hex->bytesPerLine(), 1);

    // Clearing empties the field in the cursor, sets the size label to 0 and disables Clear, as
    // nothing is left to clear.
    viewer.clearField();
    EXPECT_EQ(viewer.findChild<QLabel*>(QStringLiteral("SizeLabel"))->text(),
              QStringLiteral("Blob size: 0 byte(s)"));
    EXPECT_FALSE(viewer.findChild<QWidget*>(QStringLiteral("ClearBtn"))->isEnabled());
    EXPECT_TRUE(data.blobBytes(QStringLiteral("DATA")).isEmpty());
}

TEST(LedgertonWindowTest, PictureEditorStoresPicturesAsBitmapsAndRefusesOtherFiles)
{
    MainWindow w;
    // PICTURE is a 'G' field, the kind the picture editor writes.
    w.fixture.makeTable(
        QStringLiteral("pics.dbf"),
        {{QStringLiteral("NAME"), 'C', 10, 0}, {QStringLiteral("PICTURE"), 'G', 10, 0}},
        {{QStringLiteral("logo"), QString()}});
    auto browser = w.fixture.browse(QStringLiteral("pics.dbf"));
    dbase::Cursor& data = browser->table1();
    // An 8x4 PNG and a text file give one file the editor can read and one it must refuse.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = w.dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(image.save(png));
    const QString text = w.dir.filePath(QStringLiteral("notes.txt"));
    test::writeFile(text, "not a picture");

    TPictEditDlg editor(data, QStringLiteral("PICTURE"), nullptr);
    // The PNG is stored in the field as a bitmap, whose data begins with "BM" and keeps the 8x4
    // size.
    editor.loadPicture(png);
    data.post();
    const QByteArray stored = data.blobBytes(QStringLiteral("PICTURE"));
    EXPECT_TRUE(stored.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(8, 4));
    // A failed load throws and leaves the stored bitmap untouched.
    EXPECT_THROW(editor.loadPicture(text), Error);
    EXPECT_EQ(data.blobBytes(QStringLiteral("PICTURE")), stored);
    editor.clearPicture();
    data.post();
    EXPECT_TRUE(data.blobBytes(QStringLiteral("PICTURE")).isEmpty());
}

// The rows python's dbfread reads from a table, as JSON; empty when it cannot.
QByteArray dbfread(const QString& table)
{
    // Each record becomes a list of its values; values JSON cannot encode, such as dates, are
    // written through str.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, dbfread\n"
                            "print(json.dumps([list(r.values()) for r in "
                            "dbfread.DBF(sys.argv[1])], default=str))\n"),
             table});
    // Waits up to 60 seconds; a failure is reported but whatever output there is still comes back.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Trimming drops the newline print adds, so callers compare exact JSON text.
    return p.readAllStandardOutput().trimmed();
}

// Double-clicks a cell of the grid and types into the editor it opens.
void typeIntoCell(QTableView* grid, int row, int column, const QString& text)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    // The single click makes the cell current before the double-click starts its editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(20);
    QWidget* editor = QApplication::focusWidget();
    // The editor is taken to be whatever holds focus after the wait; an ASSERT failing here
    // returns only from this helper.
    ASSERT_NE(editor, nullptr);
    // Ctrl+A selects the old text so the typed text replaces it, and Return commits the edit.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(20);
}

TEST(LedgertonWindowTest, AnEditStartedByADoubleClickLandsInTheCellClicked)
{
    MainWindow w;
    w.fixture.makeTable(
        QStringLiteral("tracks.dbf"),
        {{QStringLiteral("ARTIST"), 'C', 20, 0}, {QStringLiteral("TITLE"), 'C', 20, 0}},
        {{QStringLiteral("Abba"), QStringLiteral("Waterloo")},
         {QStringLiteral("Beck"), QStringLiteral("Loser")}});
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    // tracks.dbf is row 1 of the tables list, after songs.dbf.
    child->openTableAt(1);
    ASSERT_EQ(child->browser().selectedTable(), QStringLiteral("tracks.dbf"));
    // Row 1, column 1 holds "Loser"; the edit must land there and nowhere else.
    typeIntoCell(child->grid(), 1, 1, QStringLiteral("Odelay"));
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("tracks.dbf")),
              (std::vector<QStringList>{{QStringLiteral("Abba"), QStringLiteral("Waterloo")},
                                        {QStringLiteral("Beck"), QStringLiteral("Odelay")}}));
    EXPECT_EQ(child->grid()->currentIndex().column(), 1);
    // The next edit of that row stays in its column too.
    typeIntoCell(child->grid(), 1, 1, QStringLiteral("Sea Change"));
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("tracks.dbf")).at(1),
              (QStringList{QStringLiteral("Beck"), QStringLiteral("Sea Change")}));
}

TEST(LedgertonWindowTest, DatesAndNumbersShowInTheGridsFormatsAndBadOnesAreRefused)
{
    MainWindow w;
    // The path is kept so dbfread can read the file at the end.
    const QString table = w.fixture.path(QStringLiteral("stock.dbf"));
    w.fixture.makeTable(
        QStringLiteral("stock.dbf"),
        {{QStringLiteral("NAME"), 'C', 10, 0},
         {QStringLiteral("ADDED"), 'D', 8, 0},
         {QStringLiteral("PRICE"), 'N', 8, 2}},
        {{QStringLiteral("Tape"), QStringLiteral("20260301"), QStringLiteral("1234.5")}});
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    child->openTableAt(1);
    QAbstractItemModel* model = child->grid()->model();
    // The stored date 20260301 shows day first as 01/03/2026; the N(8,2) value shows with grouping
    // and two decimals, while the edit role leaves out the grouping.
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("01/03/2026"));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("1,234.50"));
    EXPECT_EQ(model->index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("1234.50"));

    // Typing the day-first date 15/03/2024 stores 20240315 and shows it back in the same form.
    typeIntoCell(child->grid(), 0, 1, QStringLiteral("15/03/2024"));
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("stock.dbf")).front().at(1),
              QStringLiteral("20240315"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("15/03/2024"));

    // The last: letters Windows-1252 lacks, never stored as '?'.
    const std::pair<int, const char*> refused[] = {{1, "31/02/2024"},
                                                   {1, "15/03/20"},
                                                   {1, "notadate"},
                                                   {2, "abc"},
                                                   {2, "1e400"},
                                                   {2, "1234567.5"},
                                                   {0, "\u0141\u00f3d\u017a \u6771\u4eac"}};
    // Each entry is a column and a text setData must refuse: an impossible date, a two-digit year,
    // non-date text, non-numeric text, a number too large for a double, and 1234567.5, which needs
    // ten characters with two decimals in a field eight wide.
    for (const auto& [column, text] : refused) {
        SCOPED_TRACE(text);
        QString shown;
        // Each refusal opens a message box; the callback keeps its label text so the message can
        // be checked after setData returns.
        test::clickInModalLater(QString(), [&](QWidget* box) {
            shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        });
        EXPECT_FALSE(model->setData(model->index(0, column), QString::fromUtf8(text)));
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << shown.toStdString();
        // For the name field the message also names the field, the table, the code page and the
        // first character it lacks.
        if (column == 0) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8("the field NAME of stock.dbf: its code "
                                                         "page, Windows-1252, has no character "
                                                         "\"\u0141\"")))
                << shown.toStdString();
        }
    }
    // After all refusals the row on disk still holds only what the date edit stored.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Tape"));
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("stock.dbf")),
              (std::vector<QStringList>{{QStringLiteral("Tape"), QStringLiteral("20240315"),
                                         QStringLiteral("1234.50")}}));
    // dbfread reads the date as an ISO date and the price as a number, so the file stays readable
    // outside this program.
    EXPECT_EQ(dbfread(table), QByteArray("[[\"Tape\", \"2024-03-15\", 1234.5]]"));
}

// Another program copies a table over the one the window shows (as
// Runorder's New Playlist does): a cell edit is refused with the message and
// the grid shows the new file; Refresh shows it too and says so.
TEST(LedgertonWindowTest, ATableAnotherProgramReplacedIsShownAndNeverWrittenBehind)
{
    MainWindow w;
    const QString songs = w.fixture.path(QStringLiteral("songs.dbf"));
    const QString longer = w.dir.filePath(QStringLiteral("longer.dbf"));
    const QString shorter = w.dir.filePath(QStringLiteral("shorter.dbf"));
    // Two copies of songs.dbf: longer gains a "Blues" row, shorter loses its current record.
    dbase::copyTableFile(songs, longer);
    dbase::copyTableFile(songs, shorter);
    for (const auto& [path, artist] : {std::pair{longer, "Blues"}, std::pair{shorter, ""}}) {
        dbase::Cursor c(w.fixture.session(), QString(), path);
        c.open();
        if (*artist) {
            c.append();
            c.setFieldText(0, QString::fromLatin1(artist));
            c.post();
        } else {
            c.deleteRecord();
        }
    }
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    QAbstractItemModel* model = child->grid()->model();
    ASSERT_EQ(model->rowCount(), 2);

    // The file under the open grid is replaced; its bytes are kept to show that the refused edit
    // wrote nothing.
    dbase::copyTableFile(longer, songs);
    const QByteArray replaced = readWholeFile(songs);
    QString shown;
    test::clickInModalLater(QString(), [&](QWidget* box) {
        shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
    });
    EXPECT_FALSE(model->setData(model->index(1, 0), QStringLiteral("Edited")));
    EXPECT_TRUE(shown.startsWith(
        QStringLiteral("The table songs.dbf was replaced by another program since it was read")))
        << shown.toStdString();
    EXPECT_EQ(readWholeFile(songs), replaced);
    // The wait lets the grid reload the replaced file, which has three rows with Blues last.
    QTest::qWait(50);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("Blues"));

    // Now the shorter copy; Refresh, not an edit, finds it, and QTRY_COMPARE polls until the
    // message box has been shown.
    dbase::copyTableFile(shorter, songs);
    shown.clear();
    test::clickInModalLater(QString(), [&](QWidget* box) {
        shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
    });
    w.window.findChild<QToolButton*>(QStringLiteral("nbRefresh"))->click();
    QTRY_COMPARE(shown, QStringLiteral("The table songs.dbf was replaced by another program and "
                                       "is shown as it is now."));
    EXPECT_EQ(model->rowCount(), 1);
}

TEST(LedgertonWindowTest, ANewRowIsStoredOnlyWhenPosted)
{
    MainWindow w;
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    auto button = [&](const char* name) {
        return w.window.findChild<QToolButton*>(QString::fromLatin1(name));
    };
    QAbstractItemModel* model = child->grid()->model();
    auto* status = w.window.findChild<QLabel*>(QStringLiteral("DBStatusLabel"));

    // Insert adds a row at the end of the grid only and sets the status to Insert; the file still
    // has two rows.
    button("nbInsert")->click();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(child->grid()->currentIndex().row(), 2);
    EXPECT_EQ(status->text(), QStringLiteral("Insert"));
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("songs.dbf")).size(), 2u);
    // Cancel removes the unposted row and returns to Browse.
    button("nbCancel")->click();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("songs.dbf")).size(), 2u);
    EXPECT_EQ(status->text(), QStringLiteral("Browse"));

    button("nbInsert")->click();
    // A typed value shows in the grid but is not written until Post.
    EXPECT_TRUE(model->setData(model->index(2, 0), QStringLiteral("Blues")));
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("Blues"));
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("songs.dbf")).size(), 2u);
    button("nbPost")->click();
    const auto rows = w.fixture.rowsOf(QStringLiteral("songs.dbf"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().front(), QStringLiteral("Blues"));
    EXPECT_EQ(model->rowCount(), 3);
}

// "+" and then anything that leaves the new row: a row nobody typed in is
// dropped, one typed in is stored.
TEST(LedgertonWindowTest, ANewRowNobodyTypedInIsDroppedWhenLeft)
{
    // Clicks column 1 of a row in either the data grid or the tables list.
    const auto clickRow = [](QAbstractItemView* view, int row) {
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // Each way of leaving the new row is run twice, untouched and typed in, each time on a fresh
    // window.
    const std::vector<std::pair<const char*, std::function<void(MainWindow&, TMDIChild&)>>> leaves =
        {
            {"a click on another row", [&](MainWindow&, TMDIChild& c) { clickRow(c.grid(), 0); }},
            {"a click on another table",
             [&](MainWindow&, TMDIChild& c) { clickRow(c.tablesGrid(), 1); }},
            {"first record",
             [](MainWindow& w, TMDIChild&) {
                 w.window.findChild<QToolButton*>(QStringLiteral("nbFirst"))->click();
             }},
            {"the window closed",
             [](MainWindow& w, TMDIChild&) { w.window.mdiArea()->closeAllSubWindows(); }},
        };
    for (const auto& [name, leave] : leaves) {
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (typed ? ", typed in" : ", untouched"));
            MainWindow w;
            // An empty tracks.dbf gives the tables list a second row to click.
            w.fixture.makeTable(QStringLiteral("tracks.dbf"), kFields, {});
            w.show();
            TMDIChild* child = w.window.activeChild();
            ASSERT_NE(child, nullptr);
            w.window.findChild<QToolButton*>(QStringLiteral("nbInsert"))->click();
            QAbstractItemModel* model = child->grid()->model();
            ASSERT_EQ(model->rowCount(), 3);
            if (typed) {
                EXPECT_TRUE(model->setData(model->index(2, 0), QStringLiteral("Blues")));
            }
            // processEvents lets queued handling finish before the file is read.
            leave(w, *child);
            QCoreApplication::processEvents();
            const QString songs = w.fixture.path(QStringLiteral("songs.dbf"));
            // songs.dbf grows from two rows to three only when a value was typed.
            EXPECT_EQ(test::dbfreadRowCount(songs), typed ? 3 : 2);
        }
    }
}

TEST(LedgertonWindowTest, RowsAreDeletedFromTheGridOnlyAfterAsking)
{
    MainWindow w;
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    // The helper answers the confirmation; both rows staying shows that answer did not confirm the
    // delete.
    test::clickInModalLater(QString());
    child->deleteCurrentRow();
    EXPECT_EQ(w.fixture.rowsOf(QStringLiteral("songs.dbf")).size(), 2u);
}

// A table that was missing when selected opens with Enter once it is back.
TEST(LedgertonWindowTest, EnterInTheTableListOpensTheTable)
{
    MainWindow w;
    // jazz.dbf is row 0 of the tables list, ahead of songs.dbf.
    w.fixture.makeTable(QStringLiteral("jazz.dbf"), {{QStringLiteral("TITLE"), 'C', 20, 0}},
                        {{QStringLiteral("So What")}, {QStringLiteral("Blue in Green")}});
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    const QString jazz = w.fixture.path(QStringLiteral("jazz.dbf"));
    // The rename makes the table missing while the list can still select it.
    ASSERT_TRUE(QFile::rename(jazz, jazz + QStringLiteral(".away")));
    // songs.dbf is selected first so that moving to row 0 is a real change of current cell.
    child->tablesGrid()->setCurrentCell(1, 1);
    // Selecting the missing table opens a message box, answered here.
    test::clickInModalLater(QString());
    child->tablesGrid()->setCurrentCell(0, 1);
    // The missing table's row carries true in UserRole of column 0, and the grid shows no rows.
    EXPECT_TRUE(child->tablesGrid()->item(0, 0)->data(Qt::UserRole).toBool());
    EXPECT_EQ(child->grid()->model()->rowCount(), 0);

    ASSERT_TRUE(QFile::rename(jazz + QStringLiteral(".away"), jazz));
    // Key events need the window active and the list focused.
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    child->tablesGrid()->setFocus();
    // Enter reopens the current table: both rows appear and the missing flag clears.
    QTest::keyClick(child->tablesGrid(), Qt::Key_Return);
    EXPECT_EQ(child->grid()->model()->rowCount(), 2);
    EXPECT_FALSE(child->tablesGrid()->item(0, 0)->data(Qt::UserRole).toBool());
}

// Only the title of the field the table is ordered by carries the marker;
// the titles order the table only when it has indexes.
TEST(LedgertonWindowTest, TitlesOfIndexFieldsOrderTheTableAndShowTheSortMarker)
{
    MainWindow w;
    // albums.dbf has one index, on ARTIST (column 1); songs.dbf has none.
    w.fixture.makeTable(
        QStringLiteral("albums.dbf"),
        {{QStringLiteral("TITLE"), 'C', 20, 0}, {QStringLiteral("ARTIST"), 'C', 20, 0}},
        {{QStringLiteral("Kind of Blue"), QStringLiteral("Davis")}},
        {{QStringLiteral("ARTIST"), QStringLiteral("ARTIST"), MdxKeyType::Character, 20, false,
          false}});
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    child->tablesGrid()->setCurrentCell(0, 1);
    QAbstractItemModel* model = child->grid()->model();
    // Collects the columns whose header has a decoration, which is the sort marker.
    const auto marked = [&] {
        QList<int> columns;
        for (int c = 0; c < model->columnCount(); ++c)
            if (!model->headerData(c, Qt::Horizontal, Qt::DecorationRole).isNull())
                columns << c;
        return columns;
    };
    QHeaderView* titles = child->grid()->horizontalHeader();
    EXPECT_TRUE(titles->sectionsClickable());
    EXPECT_EQ(marked(), QList<int>{});
    // Emits the header's click signal as a click on ARTIST would; its index is chosen in the combo
    // and column 1 gets the marker.
    titles->sectionClicked(1);
    EXPECT_EQ(child->indexCombo()->currentText(), QStringLiteral("ARTIST"));
    EXPECT_EQ(marked(), QList<int>{1});
    // Picking <Default> in the combo removes the marker.
    child->indexCombo()->textActivated(QStringLiteral("<Default>"));
    EXPECT_EQ(marked(), QList<int>{});
    // A title without an index gives back the natural order.
    titles->sectionClicked(1);
    titles->sectionClicked(0);
    EXPECT_EQ(child->indexCombo()->currentText(), QStringLiteral("<Default>"));
    EXPECT_EQ(marked(), QList<int>{});
    // A table without indexes has no title buttons.
    child->tablesGrid()->setCurrentCell(1, 1);
    EXPECT_FALSE(titles->sectionsClickable());
}

// ",0.00" is for floating numbers: Paradox integer types show as they are.
// A Paradox table another program wrote with a byte its code page lacks:
// opening it tells once which row holds it, and the grid edits none of
// that row's cells while the others take edits.
TEST(LedgertonWindowTest, ARowHoldingABytesTheCodePageLacksIsToldOnOpeningAndNotEditable)
{
    using paradox::test::PxValue;
    MainWindow w;
    // Row 2 holds the byte 0x81, which the expected message says Windows-1252 lacks.
    paradox::test::makeTable(w.fixture.path(QStringLiteral("ZODD.DB")), {{"ARTIST", pxfAlpha, 20}},
                             {{PxValue::text("Plain")}, {PxValue::text("Bad \x81 byte")}});
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    QStringList shown;
    // Every message box text is appended, so a second message would fail the equality check.
    test::clickInModalLater(QString(), [&](QWidget* box) {
        shown << box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
    });
    // ZODD.DB is row 1 of the tables list.
    child->tablesGrid()->setCurrentCell(1, 1);
    ASSERT_EQ(child->browser().selectedTable(), QStringLiteral("ZODD.DB"));
    EXPECT_EQ(shown, QStringList{"Row 2 of ZODD.DB holds bytes that its code page, Windows-1252, "
                                 "lacks: this row cannot be edited here."});
    QAbstractItemModel* model = child->grid()->model();
    ASSERT_EQ(model->rowCount(), 2);
    // Only the row holding the byte loses the editable flag; the first row still takes an edit.
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("Changed")));
    // The grid stores a Paradox table's edits once the post is shown.
    const auto stored = [&] {
        return paradox::test::readWithPxlib(w.fixture.path(QStringLiteral("ZODD.DB")));
    };
    // The edit reaches the file later, so QTRY_VERIFY polls pxlib's read until it shows.
    QTRY_VERIFY(stored().front().front() == QStringLiteral("Changed"));
    // The second row keeps its original bytes.
    EXPECT_EQ(stored(), (std::vector<QStringList>{{QStringLiteral("Changed")},
                                                  {QString::fromLatin1("Bad \x81 byte")}}));
}

TEST(LedgertonWindowTest, ParadoxIntegersShowWithoutDecimals)
{
    using paradox::test::PxValue;
    MainWindow w;
    // Short, long and autoincrement columns show plain integers; number and currency columns get
    // grouping and two decimals, so 1000 shows as 1,000.00 and 2.5 as 2.50.
    paradox::test::makeTable(w.fixture.path(QStringLiteral("COUNTS.DB")),
                             {{"SHORTN", pxfShort, 2},
                              {"LONGN", pxfLong, 4},
                              {"ID", pxfAutoInc, 4},
                              {"RATING", pxfNumber, 8},
                              {"PRICE", pxfCurrency, 8}},
                             {{PxValue::number(-3), PxValue::number(1000), PxValue::number(12345),
                               PxValue::real(1000), PxValue::real(2.5)}});
    w.show();
    TMDIChild* child = w.window.activeChild();
    ASSERT_NE(child, nullptr);
    child->tablesGrid()->setCurrentCell(0, 1);
    QAbstractItemModel* model = child->grid()->model();
    QStringList shown;
    for (int c = 0; c < model->columnCount(); ++c)
        shown << model->index(0, c).data().toString().trimmed();
    EXPECT_EQ(shown.join(QLatin1Char('|')), QStringLiteral("-3|1000|12345|1,000.00|2.50"));
}

} // namespace
} // namespace kelvo

/*
 * Drives TSearchEngineForm with real mouse and key events through QTest and checks what a user
 * sees: the LCD counter, the grid, the hidden edits bound to the current row, the type combo and
 * the dialog result. open() builds a new engine and form for a given program and waits until the
 * window is active, so each test calls it before looking up child widgets by object name. Modal
 * dialogs are answered through clickInModalLater, and expected error messages are queued in
 * ScriptedDialogs.
 */
#include "library_search/engine/SearchEngine.h"
#include "library_search/tests/SearchFixture.h"
#include "library_search/ui/TGrpListForm.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "studio_common/LibraryTable.h"
#include "testsupport/ModalClick.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLCDNumber>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

class SearchFormTest : public ::testing::Test
{
protected:
    void open(StudioProgram program)
    {
        // The mark is set to "CW1" before the engine exists, which is why the Pomwall double-click
        // below loads slot 1.
        carts.mark = "CW1";
        engine = std::make_unique<SearchEngine>(
            searchSettings(program), *lib.library, [this] { return lib.dataFolder(); }, &carts);
        form = std::make_unique<TSearchEngineForm>(*engine, &report, dialogs, &main);
        form->show();
        form->activateWindow();
        // Key and mouse events go to the active window, so the test waits until the form is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Looks up a child widget by object name; a name that is not found records a failure naming
    // it.
    template <typename T = QWidget> T* child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name)
    {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }
    int counter() { return child<QLCDNumber>("VrNumItem")->intValue(); }
    QString hidden(const char* name) { return child<QLineEdit>(name)->text(); }
    // The centre of the row's title cell in viewport coordinates, which is where QTest clicks.
    QPoint rowCentre(int row)
    {
        auto* grid = child<QTableView>("DBGridTitles");
        return grid->visualRect(grid->model()->index(row, 1)).center();
    }

    test::SearchLibrary lib;
    test::ScriptedDialogs dialogs;
    test::RecordingCartSlots carts;
    TGrpListForm report{*lib.session, lib.clock};
    // The form's parent widget.
    QWidget main;
    std::unique_ptr<SearchEngine> engine;
    std::unique_ptr<TSearchEngineForm> form;
};

TEST_F(SearchFormTest, LettersTypesTextAndResetDriveTheCounterGridAndHiddenEdits)
{
    open(StudioProgram::Runorder);
    // The expected window title has two spaces before the dash.
    EXPECT_EQ(form->windowTitle(), "Kelvo  - Database Search Engine");
    EXPECT_EQ(form->size(), QSize(800, 572));
    EXPECT_EQ(counter(), 36);
    EXPECT_EQ(child<QLCDNumber>("VrNumItem")->digitCount(), 6);
    EXPECT_EQ(child<QAbstractButton>("VrDemoButtonReset")->text(), "Reset && Refresh");
    EXPECT_EQ(child<QAbstractButton>("VrDemoButtonHelp")->text(), "Print");
    EXPECT_FALSE(child<QLineEdit>("DBEditArtist")->isVisible());

    click("VrDemoButtonB");
    EXPECT_EQ(counter(), 3);
    EXPECT_EQ(child<QTableView>("DBGridTitles")->model()->rowCount(), 3);
    EXPECT_EQ(hidden("DBEditArtist"), "Brass Harbour");
    EXPECT_EQ(hidden("DBEditFile"), "Music\\Tide Song.mp3");

    auto* combo = child<QComboBox>("ComboType");
    combo->lineEdit()->selectAll();
    // The filter is applied at each keystroke: "Jin" matches no type, so the counter shows 0 until
    // "gle" completes "Jingle" with 4 rows.
    QTest::keyClicks(combo->lineEdit(), "Jin");
    EXPECT_EQ(lib.library->filter().text(), "(TYPE='Jin')") << "every keystroke filters";
    EXPECT_EQ(counter(), 0);
    QTest::keyClicks(combo->lineEdit(), "gle");
    EXPECT_EQ(counter(), 4);

    QTest::mouseClick(child<QRadioButton>("RadioButtonTitle"), Qt::LeftButton);
    // Title is chosen before the letter, so M applies to TITLE and is joined to the type clause.
    click("VrDemoButtonM");
    EXPECT_EQ(lib.library->filter().text(), "(TYPE='Jingle') AND ((TITLE='M*'))");
    EXPECT_EQ(hidden("DBEditTitle"), "Morning ID");

    QTest::keyClicks(child<QLineEdit>("EdFilterText"), "it's");
    click("VrDemoButtonSearch");
    // The text "it's" gives 2 rows, whatever type is chosen.
    EXPECT_EQ(counter(), 2);
    EXPECT_EQ(combo->currentText(), "Jingle") << "the combo keeps showing its type";

    // A click on the second row makes it the library's row.
    auto* viewport = child<QTableView>("DBGridTitles")->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(hidden("DBEditArtist"), "it's me");
    EXPECT_EQ(lib.library->fieldText("ARTIST"), "it's me");

    click("VrDemoButtonReset");
    EXPECT_EQ(counter(), 36);
    EXPECT_EQ(combo->currentText(), "All");
    EXPECT_EQ(child<QLineEdit>("EdFilterText")->text(), "");
    EXPECT_FALSE(lib.library->filtered());

    // On Runorder, Select hides the form and returns Accepted.
    click("VrDemoButtonSelect");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// A type ending in "*" takes every type that begins with the text before it.
TEST_F(SearchFormTest, ATypeEndingInAStarFindsEveryTypeItBegins)
{
    // A row of type "Musical" is appended and posted before the form opens, so "Mus*" has a second
    // type to match.
    lib.library->append();
    lib.library->setFieldText("ARTIST", "Stage Band");
    lib.library->setFieldText("TITLE", "Overture");
    lib.library->setFieldText("TYPE", "Musical");
    lib.library->post();
    open(StudioProgram::Shelfmark);
    auto* combo = child<QComboBox>("ComboType");
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "Mus*");
    EXPECT_EQ(lib.library->filter().text(), "(TYPE='Mus*')");
    EXPECT_EQ(counter(), 22) << "21 of Music and one Musical; \"music\" differs in case";
    QSet<QString> types;
    // Walks the filtered cursor from first to eof and collects each row's type.
    for (lib.library->first(); !lib.library->eof(); lib.library->next())
        types << lib.library->fieldText("TYPE");
    EXPECT_EQ(types, (QSet<QString>{"Music", "Musical"}));
}

TEST_F(SearchFormTest, PomwallDoubleClickFillsTheMarkedSlotAndClosesTheForm)
{
    open(StudioProgram::Pomwall);
    // setCurrentText changes the combo text without key events, and it still filters, giving the 2
    // reports.
    child<QComboBox>("ComboType")->setCurrentText("Report");
    EXPECT_EQ(counter(), 2);
    auto* viewport = child<QTableView>("DBGridTitles")->viewport();
    // A double-click begins with a click that moves to the row.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(1));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowCentre(1));
    ASSERT_EQ(carts.loads.size(), 1u);
    EXPECT_EQ(carts.loads[0].slot, 1);
    // The slot caption is the row's title followed by its time.
    EXPECT_EQ(carts.loads[0].caption, "Traffic 00:00:10");
    EXPECT_EQ(carts.mark, "x");
    EXPECT_FALSE(form->isVisible());
    // Pomwall's Select closes the form instead of accepting it, so the result is Rejected.
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(lib.library->filtered()) << "Select leaves the filter in force";
}

TEST_F(SearchFormTest, TessalyCancelClearsTheMarkAndHelpShowsTheQuickHelp)
{
    open(StudioProgram::Tessaly);
    // The quick help is modal, so the callback is set up before the click that opens it; on
    // Tessaly the Help button shows the quick help because the form has no Print button.
    test::clickInModalLater(
        QString(), [](QWidget* dialog) { EXPECT_EQ(dialog->windowTitle(), "Kelvo Quick Help"); });
    click("VrDemoButtonHelp");
    EXPECT_EQ(form->findChild<QAbstractButton*>("VrDemoButtonPrint"), nullptr);

    click("VrDemoButtonC");
    click("VrDemoButtonCancel");
    EXPECT_EQ(carts.mark, "x");
    EXPECT_TRUE(carts.loads.empty());
    EXPECT_FALSE(lib.library->filtered());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(SearchFormTest, PrintShowsThePreviewAndTheReturnTurnsArtistOnAgain)
{
    // A Types.ini with only two types, written before the form opens.
    writeItemTypes(QDir(lib.dataFolder()).filePath("Types.ini"), {"Music", "Jingle"});
    open(StudioProgram::Shelfmark);
    auto* combo = child<QComboBox>("ComboType");
    EXPECT_EQ(combo->count(), 2) << "Types.ini replaces the whole list";
    // The list is sorted, so Jingle comes before Music.
    EXPECT_EQ(combo->itemText(0), "Jingle");
    EXPECT_EQ(combo->currentText(), "All");

    QTest::mouseClick(child<QRadioButton>("RadioButtonTitle"), Qt::LeftButton);
    click("VrDemoButtonN");
    ASSERT_EQ(counter(), 2);
    bool previewed = false;
    // The print preview is modal; the callback only records whether the dialog that opened was a
    // QPrintPreviewDialog.
    test::clickInModalLater(QString(), [&](QWidget* dialog) {
        previewed = qobject_cast<QPrintPreviewDialog*>(dialog) != nullptr;
    });
    click("VrDemoButtonPrint");
    EXPECT_TRUE(previewed);
    // The switch back to Artist happens after the preview closes, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return child<QRadioButton>("RadioButtonArtist")->isChecked(); }));
    EXPECT_EQ(counter(), 2) << "the filter is untouched";
    // The report's list cursor holds the same 2 rows the form counts.
    EXPECT_EQ(report.list().cursor().recordCount(), 2u);
}

TEST_F(SearchFormTest, AFailingResetIsReportedAndTheFormStaysOpen)
{
    open(StudioProgram::Runorder);
    // Removing the table makes the reopen during Reset fail; the expected error names the table
    // and the data folder.
    ASSERT_TRUE(QFile::remove(lib.tablePath()));
    dialogs.expectError(
        QStringLiteral("The table LyoDat.dbf does not exist in %1.").arg(lib.dataFolder()));
    click("VrDemoButtonReset");
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(SearchFormTest, AnUnreadableTypesIniIsReportedOnceAndTheFormGoesOn)
{
    const QString types = QDir(lib.dataFolder()).filePath("Types.ini");
    QFile::remove(types);
    // A folder in the place of Types.ini cannot be opened; the error is expected once, at open,
    // and letter A still filters to 2 rows afterwards.
    ASSERT_TRUE(QDir().mkpath(types));
    dialogs.expectError(QStringLiteral("Cannot open %1: it is a folder.").arg(types));
    open(StudioProgram::Shelfmark);
    EXPECT_TRUE(dialogs.allUsed());
    click("VrDemoButtonA");
    EXPECT_EQ(counter(), 2);
}

} // namespace
} // namespace kelvo

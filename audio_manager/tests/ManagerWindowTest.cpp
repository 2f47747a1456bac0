/*
 * Drives the manager window and the MP3 tag editor on a demo suite built for each test, with a
 * manual clock and a simulated media player, so imports and timers move only when a test ticks
 * them. Tests find widgets by object name, click buttons or call the form's timer handlers
 * directly. They then check the grid, the item counter, the progress bar, the library cursor and
 * the tag written to the MP3 file. Type and file choosers are replaced by callbacks, and the modal
 * dialogs the tests open are handled through clickInModalLater with a callback that inspects them.
 */
#include "audio_manager/engine/Id3v1Tag.h"
#include "audio_manager/engine/ManagerEngine.h"
#include "audio_manager/tests/ManagerFixtures.h"
#include "audio_manager/ui/TMP3TagForm.h"
#include "audio_manager/ui/TManagerForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ModalClick.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/media/SimulatedMediaPlayer.h"
#include "tools/demodata/DemoSuite.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using shelfmark::TManagerForm;
using shelfmark::TMP3TagForm;
namespace {

// Pixels of the widget as drawn that are plainly red.
int redPixels(QWidget* widget)
{
    // The widget is grabbed as drawn, so the colours come from the palette and style actually in
    // use.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when red is above 160 while green and blue are both below 90; the
            // bool adds 1 or 0 to the count.
            count += c.red() > 160 && c.green() < 90 && c.blue() < 90;
        }
    }
    return count;
}

// The real windows on the demo suite, with a simulated player.
class ManagerWindowTest : public testing::Test
{
protected:
    // Members are initialised in declaration order, so m_clock exists before the suite, session
    // and player that take it, and m_catalogue and m_log exist before m_player.
    ManagerWindowTest()
        : m_suite(test::suiteRoot(), m_clock), m_root(SuiteRoot::fromEnvironment()),
          m_session(dbase::AliasStore::inSuiteRoot(m_root.folder()), m_clock),
          m_data(StudioProgram::Shelfmark, m_session), m_player(m_clock, m_catalogue, m_log)
    {
        // The suite is written to disk before startup and the engine read anything from it.
        m_suite.build();
        m_startup = std::make_unique<StudioStartup>(StudioProgram::Shelfmark, m_root, m_session,
                                                    m_data, m_dialogs);
        // The data folder is checked first, so the library cursor exists from the start.
        m_engine = std::make_unique<ManagerEngine>(*m_data.MPDATA(), m_player, m_clock, m_dialogs,
                                                   m_dialogs);
        // The form holds the engine and startup by reference, and members are destroyed in reverse
        // declaration order, so m_form goes before the engine and startup it uses.
        m_form = std::make_unique<TManagerForm>(TManagerForm::Parts{
            *m_engine, *m_startup, m_dialogs, m_dialogs, PositionsFile(m_root)});
        // With no further call, each test starts from the activated window with the grid filled
        // and the first record shown.
        m_form->FormActivate();
    }

    template <typename T> T* child(QWidget* parent, const char* name)
    {
        // findChild searches the whole widget tree; a missing name adds a non-fatal failure naming
        // the widget and gives the caller null.
        auto* widget = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ManualClock m_clock;
    demo::DemoSuite m_suite;
    SuiteRoot m_root;
    dbase::Session m_session;
    TMP3Data m_data;
    SimulatedMediaCatalogue m_catalogue;
    SimulatedMediaLog m_log;
    SimulatedMediaPlayer m_player;
    test::ScriptedDialogs m_dialogs;
    std::unique_ptr<StudioStartup> m_startup;
    std::unique_ptr<ManagerEngine> m_engine;
    std::unique_ptr<TManagerForm> m_form;
};

// The tag editor over a record whose file is an MP3 without a tag.
class TagEditorWindowTest : public ManagerWindowTest
{
protected:
    TagEditorWindowTest()
    {
        dbase::Cursor& library = *m_data.MPDATA();
        // A 2-second MP3 at 128 kbit/s, encoded without a tag, is copied into the first audio
        // folder of the suite as untagged.mp3.
        m_mp3 = test::copyFixture(
            test::mp3Fixture(QStringLiteral("plain.mp3"), 2,
                             {QStringLiteral("-b"), QStringLiteral("128")}),
            QDir(m_suite.audioFolders().value(0)).filePath(QStringLiteral("untagged.mp3")));
        // The current record is renamed to the copy and posted, so the record the tag form opens
        // on refers to that file.
        library.setFieldText(QStringLiteral("MPNAME"), QStringLiteral("untagged.mp3"));
        library.post();
        // The form gets a callback instead of a fixed path, so it can ask the engine for the
        // current file again after the record moves.
        m_tagForm = std::make_unique<TMP3TagForm>(
            library, [this] { return m_engine->currentFile(); }, m_dialogs, m_dialogs,
            m_form.get());
        m_tagForm->setCurrentFile(m_engine->currentFile());
        m_tagForm->show();
    }

    QString m_mp3;
    std::unique_ptr<TMP3TagForm> m_tagForm;
};

TEST_F(ManagerWindowTest, ShowsTheLibraryAndStepsThroughIt)
{
    auto* grid = child<QTableView>(m_form.get(), "GridLibrary");
    const int rows = int(m_suite.libraryItems().size());
    // The grid shows the whole library, one row per demo item.
    EXPECT_EQ(grid->model()->rowCount(), rows);
    // Called by hand because the test does not wait for the form's timer, and the counter is
    // checked only after this call.
    m_form->TimerTrackerTimer();
    EXPECT_EQ(child<QLCDNumber>(m_form.get(), "VrNumItem")->intValue(), rows);
    auto* artist = child<QLineEdit>(m_form.get(), "DBEditArtist");
    const QString first = artist->text();
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), first);
    // Next moves the record to row 1, and the grid's current row follows it.
    child<QPushButton>(m_form.get(), "VrDemoButtonNext")->click();
    EXPECT_EQ(artist->text(), grid->model()->index(1, 0).data().toString());
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // Choosing a grid row makes it the record.
    grid->clicked(grid->model()->index(5, 0));
    EXPECT_EQ(artist->text(), grid->model()->index(5, 0).data().toString());
}

TEST_F(ManagerWindowTest, ImportShowsItsProgressAndThenTheImportedType)
{
    // A 4-second WAV is copied into the first audio folder as new.wav.
    const QString wav = test::copyFixture(
        test::wavFixture(QStringLiteral("w.wav"), 4),
        QDir(m_suite.audioFolders().value(0)).filePath(QStringLiteral("new.wav")));
    // Replaces the interactive type and file dialogs, so New imports new.wav as a Jingle.
    m_form->setTypeChooser([] { return QStringLiteral("Jingle"); });
    m_form->setFileChooser([wav](const QString&) { return QStringList{wav}; });
    child<QPushButton>(m_form.get(), "VrDemoButtonNew")->click();
    auto* progress = child<QProgressBar>(m_form.get(), "VrProgressBarFile");
    // While the import runs, the progress bar shows and Exit is disabled.
    EXPECT_FALSE(progress->isHidden());
    EXPECT_FALSE(child<QPushButton>(m_form.get(), "VrDemoButtonExit")->isEnabled());
    // Each pass moves the manual clock 10 ms and runs one status tick; the loop ends once the
    // import has stopped and the bar is hidden, or after 100 passes.
    for (int i = 0; i < 100 && (m_engine->import().running() || !progress->isHidden()); ++i) {
        m_clock.advance(10);
        m_form->TimerGetStatusTimer();
    }
    // A final status tick before the checks, which also runs when the loop stopped at its bound.
    m_form->TimerGetStatusTimer();
    EXPECT_TRUE(progress->isHidden());
    auto* grid = child<QTableView>(m_form.get(), "GridLibrary");
    // Starts at 1 for the imported file, because the grid now lists only the Jingle type: a suite
    // with 3 Jingles expects 4 rows.
    int jingles = 1;
    for (const AudioItem& item : m_suite.libraryItems())
        jingles += item.type == QLatin1String("Jingle");
    EXPECT_EQ(grid->model()->rowCount(), jingles);
    EXPECT_EQ(child<QLCDNumber>(m_form.get(), "VrNumItem")->intValue(), jingles);
    // Exit is enabled again only after the tracker timer has run.
    m_form->TimerTrackerTimer();
    EXPECT_TRUE(child<QPushButton>(m_form.get(), "VrDemoButtonExit")->isEnabled());
}

TEST_F(TagEditorWindowTest, ExitOnAnUntaggedFileWritesTheDefaults)
{
    TMP3TagForm& form = *m_tagForm;
    EXPECT_EQ(child<QLabel>(&form, "LabelStatus")->text(), QStringLiteral("ID3v1 tag not found"));
    EXPECT_EQ(child<QLabel>(&form, "LabelVersion")->text(), QStringLiteral("MPEG 1.0 layer III"));
    // Exit on an untagged file writes a default tag into the copy and hides the form; the tag is
    // read back from the file to check this.
    child<QPushButton>(&form, "VrDemoButtonExit")->click();
    Id3v1Tag tag;
    tag.readFromFile(m_mp3);
    EXPECT_EQ(tag.artist(), QStringLiteral("Not Set"));
    EXPECT_EQ(tag.year(), QStringLiteral("2002"));
    EXPECT_EQ(tag.genre(), 12);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TagEditorWindowTest, SaveButtonTurnsRedOnAnUnsavedEditAndSilverOnceSaved)
{
    auto* save = child<QPushButton>(m_tagForm.get(), "VrDemoButtonWriteTag");
    // Before any edit the button has no red at all.
    EXPECT_EQ(redPixels(save), 0);
    QTest::keyClicks(child<QLineEdit>(m_tagForm.get(), "MP3Artist"), QStringLiteral("Band"));
    // More than 20 red pixels is taken as the caption being drawn red.
    EXPECT_GT(redPixels(save), 20) << "the text of \"Save MP3 Tag\" is not drawn red";
    save->click();
    // Saving clears the red and writes the typed artist into the file.
    EXPECT_EQ(redPixels(save), 0);
    Id3v1Tag tag;
    tag.readFromFile(m_mp3);
    EXPECT_EQ(tag.artist(), QStringLiteral("Band"));
}

TEST_F(TagEditorWindowTest, TypingInTheRecordEditsChangesTheRecord)
{
    dbase::Cursor& library = *m_data.MPDATA();
    // Selecting all first makes the typed text replace the field instead of adding to it.
    const auto retype = [this](const char* name, const QString& text) {
        auto* edit = child<QLineEdit>(m_tagForm.get(), name);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    retype("DBEditArtist", QStringLiteral("Typed Artist"));
    // Five digits are typed, but only the first four reach the record.
    retype("DBEditYear", QStringLiteral("19845"));
    retype("DBEditType", QStringLiteral("Jingle"));
    // Stored by the move to the next record, as in the main window.
    child<QPushButton>(m_tagForm.get(), "VrDemoButtonNext")->click();
    // Next moved the cursor past the edited record, so prior returns to it before the fields are
    // read.
    library.prior();
    EXPECT_EQ(library.fieldText(QStringLiteral("ARTIST")), QStringLiteral("Typed Artist"));
    EXPECT_EQ(library.fieldText(QStringLiteral("YEAR")), QStringLiteral("1984"));
    EXPECT_EQ(library.fieldText(QStringLiteral("TYPE")), QStringLiteral("Jingle"));
    // The file name is untouched by the edits.
    EXPECT_EQ(library.fieldText(QStringLiteral("MPNAME")), QStringLiteral("untagged.mp3"));
}

TEST_F(ManagerWindowTest, EmptyTypesFileGivesEmptyTypeLists)
{
    // An empty Types.ini is written, and activating again makes the form read it anew.
    test::writeFile(QDir(m_startup->dataFolder()).filePath(QStringLiteral("Types.ini")), {});
    m_form->FormActivate();
    EXPECT_EQ(child<QComboBox>(m_form.get(), "DBComboBoxType")->count(), 0);
    // The import's own type dialog, as the operator sees it.
    int typesOffered = -1;
    // Set up before New is clicked; the callback counts the entries in the dialog's type combo
    // before its Exit button is pressed.
    test::clickInModalLater(QStringLiteral("VrDemoButtonExit"), [&](QWidget* dialog) {
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("ComboBoxTypes")))
            typesOffered = types->count();
    });
    // An empty file list, so nothing is imported after the dialog.
    m_form->setFileChooser([](const QString&) { return QStringList(); });
    child<QPushButton>(m_form.get(), "VrDemoButtonNew")->click();
    EXPECT_EQ(typesOffered, 0);
}

TEST_F(ManagerWindowTest, TypeListShowsWholeTypeNames)
{
    // As the program starts: the window shows before its activation fills
    // the type list.
    m_form = std::make_unique<TManagerForm>(
        TManagerForm::Parts{*m_engine, *m_startup, m_dialogs, m_dialogs, PositionsFile(m_root)});
    // Shown before FormActivate, so the combo is laid out before it has any entries.
    m_form->show();
    m_form->FormActivate();
    auto* type = child<QComboBox>(m_form.get(), "DBComboBoxType");
    const int row = type->findText(QStringLiteral("Commercial"));
    ASSERT_GE(row, 0);
    type->showPopup();
    const QModelIndex index = type->model()->index(row, 0);
    // The popup row for Commercial must be at least as wide as the row needs to show the whole
    // name.
    EXPECT_GE(type->view()->visualRect(index).width(),
              type->view()->sizeHintForIndex(index).width());
    type->hidePopup();
    // The closed combo's text field must also fit the whole word.
    EXPECT_GE(type->lineEdit()->width(),
              type->fontMetrics().horizontalAdvance(QStringLiteral("Commercial")));
}

TEST_F(ManagerWindowTest, PathFailureNamesTheFileAndTheFoldersAndTheImportFinishes)
{
    // The WAV is placed under the suite root but outside every audio folder, so the import cannot
    // place it.
    const QString outside =
        test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                          QDir(m_root.folder()).filePath(QStringLiteral("elsewhere/out.wav")));
    m_form->setTypeChooser([] { return QStringLiteral("Jingle"); });
    m_form->setFileChooser([outside](const QString&) { return QStringList{outside}; });
    child<QPushButton>(m_form.get(), "VrDemoButtonNew")->click();
    QString details;
    test::clickInModalLater(QStringLiteral("VrDemoButtonOK"), [&](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("PathFailForm"));
        if (auto* memo = dialog->findChild<QPlainTextEdit*>(QStringLiteral("MemoDetails")))
            details = memo->toPlainText();
    });
    // This status tick reports the path failure; the dialog's details are captured and then OK is
    // clicked.
    m_form->TimerGetStatusTimer();
    // The details start with the failing file on a line of its own, and they list every audio
    // folder.
    EXPECT_TRUE(details.startsWith(outside + QLatin1Char('\n'))) << details.toStdString();
    for (const QString& folder : m_suite.audioFolders())
        EXPECT_TRUE(details.contains(folder)) << folder.toStdString();
    // The path failed on the last file: the window returns to the imported type.
    for (int i = 0; i < 3; ++i)
        m_form->TimerGetStatusTimer();
    // Starts at 0, unlike the import test, because the only chosen file failed and no row was
    // added.
    int jingles = 0;
    for (const AudioItem& item : m_suite.libraryItems())
        jingles += item.type == QLatin1String("Jingle");
    EXPECT_EQ(child<QTableView>(m_form.get(), "GridLibrary")->model()->rowCount(), jingles);
    EXPECT_EQ(child<QLCDNumber>(m_form.get(), "VrNumItem")->intValue(), jingles);
}

} // namespace
} // namespace kelvo

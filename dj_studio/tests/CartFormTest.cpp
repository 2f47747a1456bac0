/*
 * GUI tests that drive a real TCartForm over a DjFixture. The fixture supplies the library, engine
 * and simulated players; the form is shown and activated. Tests click or press keys on child
 * widgets found by object name, advance the manual clock, and call FadeTimer to run ticks. They
 * then check widget texts, engine state, player volumes and the files written. ScriptedDialogs
 * answers confirmations in the order they were queued. A modal dialog is handled by a
 * clickInModalLater that must be set up before the click that opens it.
 */
#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/tests/DjFixture.h"
#include "dj_studio/ui/TCartForm.h"
#include "dj_studio/ui/TInfoForm.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Filter.h"
#include "platform/ui/LedNumber.h"
#include "studio_common/ui/TDefaultsForm.h"
#include "testsupport/ModalClick.h"
#include "testsupport/PaintLog.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace kelvo::test {

using quillon::TCartForm;
using quillon::TInfoForm;
namespace {

// Items of 30, 40 and 50 seconds. Only the first fades in, over 5 s. The second and third artists
// both start with the letter B, one upper case and one lower case, which the letter-button test
// counts as two rows.
std::vector<AudioItem> library()
{
    AudioItem first = DjFixture::item("Ann Arbor", "Morning Light", "first.mp3", 30);
    first.fadeInSp = "5";
    AudioItem second = DjFixture::item("Bob Beat", "Blue Hour", "second.mp3", 40);
    AudioItem third = DjFixture::item("bobby lower", "Evening", "third.mp3", 50);
    return {first, second, third};
}

// prepare builds the engine without activating it, so the FormActivate call in the constructor is
// what activates the engine; the first test asserts this.
class CartFormGui : public ::testing::Test
{
protected:
    CartFormGui()
    {
        fx.prepare();
        filter = std::make_unique<LibraryFilter>(*fx.data->MPDATA(), fx.dialogs);
        form = std::make_unique<TCartForm>(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data,
                                                            *filter, prompter, fx.dialogs, fx.clock,
                                                            PositionsFile(fx.root)});
        form->show();
        form->FormActivate();
    }

    // A missing widget is a non-fatal failure that names it, and the pointer returned is null.
    template <typename T> T* child(const QString& name)
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Each step moves the manual clock by one engine tick (100 ms, so 10 ticks are one second) and
    // then calls the window's timer handler, as the real timer would.
    void tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            fx.clock.advance(DjEngine::kTickMs);
            form->FadeTimer();
        }
    }

    int gridRows() { return child<QTableView>("DBGridTitles")->model()->rowCount(); }

    DjFixture fx{library()};
    ScriptedDialogs prompter;
    std::unique_ptr<LibraryFilter> filter;
    std::unique_ptr<TCartForm> form;
};

// Shift+F1 typed into the filter box still starts slot 1. Ten ticks are one second: a 5-second
// fade-in climbs 1000/50 = 20 a tick, so the slider reads 200, the VOL% display reads 20 and the
// caption counts down from 30 to 29 s.
TEST_F(CartFormGui, LoadsASlotFromTheGridStartsItWithF1AndShowsTheFadeIn)
{
    ASSERT_TRUE(fx.engine->activated());
    auto* grid = child<QTableView>("DBGridTitles");
    ASSERT_EQ(gridRows(), 3);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    auto* slot1 = child<QLabel>("PanelCart1");
    QTest::mouseClick(slot1, Qt::LeftButton);
    EXPECT_EQ(slot1->text(), "Morning Light 00:00:30");

    QTest::keyClick(child<QLineEdit>("EdFilterText"), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(fx.engine->slot(1).deck, 1);
    tick(10);
    EXPECT_EQ(child<QSlider>("VrScrollBarPlayer1")->value(), 200);
    EXPECT_EQ(child<LedNumber>("VrNum1")->value(), 20);
    EXPECT_EQ(slot1->text(), "Morning Light 00:00:29");
    EXPECT_EQ(child<QLabel>("PanelArtist")->text(), "Ann Arbor");
    EXPECT_EQ(child<QLineEdit>("MaskEditCuePoint")->text(), "00:00:29");
    EXPECT_FALSE(child<QPushButton>("VrDemoButtonLoad")->isEnabled());

    // A right click cannot clear a playing slot; a left click fades it at ManFade.
    QTest::mouseClick(slot1, Qt::RightButton);
    EXPECT_EQ(slot1->text(), "Morning Light 00:00:29");
    // The left click starts a fade at ManFade, 3 s or 30 ticks. 40 ticks are past its end, so the
    // slot is played and a right click then empties it.
    QTest::mouseClick(slot1, Qt::LeftButton);
    tick(40);
    EXPECT_EQ(fx.engine->slot(1).look, SlotLook::Played);
    QTest::mouseClick(slot1, Qt::RightButton);
    EXPECT_EQ(slot1->text(), "Playlist Slot 1 Empty");
}

// At start and while a deck fades in, its slider, its VOL% display and its
// player tell the same level.
TEST_F(CartFormGui, EachDeckShowsTheLevelItsSliderAndPlayerHave)
{
    // A player that was never given a volume plays at 100.
    const auto volume = [&](int player) {
        // From -1 the list holds every volume the player was given; its last entry is the current
        // one.
        const std::vector<int> given = fx.volumesAfter(player, -1);
        return given.empty() ? 100 : given.back();
    };
    const auto oneTruth = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int d = 1; d <= DjEngine::kDecks; ++d) {
            const int slider = child<QSlider>(QString("VrScrollBarPlayer%1").arg(d))->value();
            // Sliders run 0 to 1000, while the VOL% display and the player both take a percent,
            // hence slider / 10.
            EXPECT_EQ(child<LedNumber>(QString("VrNum%1").arg(d))->value(), slider / 10) << d;
            EXPECT_EQ(volume(d), slider / 10) << d;
        }
        // Player 4 is the music bed's, controlled by VrSliderCart.
        EXPECT_EQ(volume(4), child<QSlider>("VrSliderCart")->value() / 10);
    };
    oneTruth("at start");
    fx.loadSlot(1, "Morning Light");
    fx.engine->functionKey(1);
    // Seven ticks into a 5-second fade-in the slider is at 140, so the check falls mid-fade.
    tick(7);
    oneTruth("fading in");
}

// Not on the fixture class, because Types.ini has to exist before prepare reads the data folder.
// "All" comes first; the rest sort case-insensitively, so "jingle" falls between "Commercial" and
// "Music".
TEST(CartFormTypes, TheTypeListIsSortedIgnoringCase)
{
    DjFixture fx(library());
    linefile::write(QDir(fx.dataFolder()).filePath("Types.ini"),
                    {"rock", "Music", "jingle", "Commercial"});
    fx.prepare();
    LibraryFilter filter(*fx.data->MPDATA(), fx.dialogs);
    ScriptedDialogs prompter;
    TCartForm form(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data, filter, prompter, fx.dialogs,
                                    fx.clock, PositionsFile(fx.root)});
    form.show();
    form.FormActivate();
    auto* types = form.findChild<QComboBox*>("ComboType");
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    EXPECT_EQ(shown, (QStringList{"All", "Commercial", "jingle", "Music", "rock"}));
    EXPECT_EQ(types->currentText(), "All");
}

TEST_F(CartFormGui, LetterButtonsSearchAndResetFilterTheGrid)
{
    // The B button keeps the two artists starting with B in either case. Search builds a prefix
    // filter on artist or title from the typed text. Reset restores all three rows and empties the
    // box.
    QTest::mouseClick(child<QPushButton>("VrDemoButtonB"), Qt::LeftButton);
    EXPECT_EQ(gridRows(), 2);
    child<QLineEdit>("EdFilterText")->setText("Mor");
    QTest::mouseClick(child<QPushButton>("VrDemoButtonSearch"), Qt::LeftButton);
    EXPECT_EQ(gridRows(), 1);
    EXPECT_EQ(fx.data->MPDATA()->filter().text(), "(ARTIST='Mor*') or (TITLE='Mor*')");
    QTest::mouseClick(child<QPushButton>("VrDemoButtonReset"), Qt::LeftButton);
    EXPECT_EQ(gridRows(), 3);
    EXPECT_TRUE(child<QLineEdit>("EdFilterText")->text().isEmpty());
}

TEST_F(CartFormGui, InfoShowsTheGridsCurrentItem)
{
    auto* grid = child<QTableView>("DBGridTitles");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QString shownArtist;
    // Set up before the click, because the Info dialog runs modally and the click does not return
    // until its OK button is pressed.
    clickInModalLater("VrDemoButtonOK", [&](QWidget* dialog) {
        shownArtist = static_cast<TInfoForm*>(dialog)->shown("ARTIST");
    });
    QTest::mouseClick(child<QPushButton>("VrDemoButtonInfo"), Qt::LeftButton);
    EXPECT_EQ(shownArtist, "Bob Beat");
}

TEST_F(CartFormGui, ExitConfirmedWritesTheSettingsFileAndCloses)
{
    // The first confirmation is refused, so nothing is written and the window stays open; the
    // second is accepted.
    prompter.answerConfirm(false).answerConfirm(true);
    auto* exit = child<QPushButton>("VrDemoButtonExit");
    const QString settings = QDir(fx.dataFolder()).filePath("djdefaults.ini");
    QTest::mouseClick(exit, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(settings));
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(exit, Qt::LeftButton);
    EXPECT_EQ(linefile::read(settings).size(), 146);
    EXPECT_FALSE(form->isVisible());
}

// The dialog opens with the engine's ManFade, DropFade and Drop. Changing Drop to 65 and leaving
// by its Exit button sets the engine's drop level, puts the bed slider at 65 × 10 and writes 65 as
// the third settings line.
TEST_F(CartFormGui, OnAirSetupShowsTheValuesTheEngineHoldsAndItsDropLevelTakesEffect)
{
    QStringList shown;
    clickInModalLater("VrDemoButtonExit", [&](QWidget* dialog) {
        const auto* defaults = static_cast<TDefaultsForm*>(dialog);
        shown << QString::number(defaults->ManFade()->value())
              << QString::number(defaults->DropFade()->value())
              << QString::number(defaults->Drop()->value());
        defaults->Drop()->setValue(65);
    });
    EXPECT_EQ(fx.engine->settings().drop, 80);
    QTest::mouseClick(child<QPushButton>("VrDemoButton2"), Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{"3", "3", "80"}));
    EXPECT_EQ(fx.engine->settings().drop, 65);
    EXPECT_EQ(child<QSlider>("VrSliderCart")->value(), 650);
    EXPECT_EQ(linefile::read(QDir(fx.dataFolder()).filePath("djdefaults.ini")).value(2), "65");
}

TEST_F(CartFormGui, ClosedByTheWindowSystemWhilePlayingAsksFirstAndWritesTheSettings)
{
    const QString settings = QDir(fx.dataFolder()).filePath("djdefaults.ini");
    auto* grid = child<QTableView>("DBGridTitles");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::mouseClick(child<QLabel>("PanelCart4"), Qt::LeftButton);
    // With nothing else playing, F4 starts slot 4 on the first deck.
    QTest::keyClick(form.get(), Qt::Key_F4);
    ASSERT_EQ(fx.engine->slot(4).deck, 1);

    // As the window manager closes a window: Alt+F4, its close button, a logout.
    prompter.answerConfirm(false);
    // A refused confirmation makes close return false: the window stays, nothing is written and
    // the deck keeps playing, reaching full level two ticks later because its fade-in speed is 0.
    EXPECT_FALSE(form->windowHandle()->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFileInfo::exists(settings));
    EXPECT_EQ(fx.engine->slot(4).deck, 1);
    tick(2);
    EXPECT_EQ(fx.engine->deck(1).slider, 1000);

    prompter.answerConfirm(true);
    EXPECT_TRUE(form->windowHandle()->close());
    EXPECT_FALSE(form->isVisible());
    const QStringList lines = linefile::read(settings);
    ASSERT_EQ(lines.size(), 146);
    // Slot 4's file name is its 13th line, after 4 settings lines and three 13-line slots.
    EXPECT_EQ(lines[4 + 3 * 13 + 12], "second.mp3"); // slot 4 kept for the next start
    EXPECT_EQ(fx.sendrix.releases, 1);
}

// Nothing plays, so no confirmation is queued; the close goes through and writes the settings.
TEST_F(CartFormGui, ClosedByTheWindowSystemWhileSilentWritesTheSettingsWithoutAsking)
{
    EXPECT_TRUE(form->windowHandle()->close());
    EXPECT_EQ(linefile::read(QDir(fx.dataFolder()).filePath("djdefaults.ini")).size(), 146);
}

// The chooser is replaced for each case. A name without the extension gets ".djp" appended;
// "late.show" shows that another extension does not count; a name already ending in it, in any
// case, is kept as typed. The result is three .djp files.
TEST_F(CartFormGui, SavePlaylistAddsTheExtensionLoadPlaylistLooksFor)
{
    auto* grid = child<QTableView>("DBGridTitles");
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QTest::mouseClick(child<QLabel>("PanelCart1"), Qt::LeftButton);
    const QDir playlists(fx.root.folder() + "/playlists");
    const struct
    {
        QString typed;
        QString saved;
    } cases[] = {
        {"evening", "evening.djp"}, {"late.show", "late.show.djp"}, {"Upper.DJP", "Upper.DJP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        form->setFileChooser([&](const QString&, const QString& folder, bool saving) {
            EXPECT_TRUE(saving);
            return QDir(folder).filePath(c.typed);
        });
        QTest::mouseClick(child<QPushButton>("VrDemoButtonSave"), Qt::LeftButton);
        EXPECT_TRUE(playlists.exists(c.saved));
        EXPECT_FALSE(c.typed != c.saved && playlists.exists(c.typed));
    }
    EXPECT_EQ(playlists.entryList({"*.djp"}, QDir::Files).size(), 3);
}

// first.mp3 is missing from disk and second.mp3 fails to open. F1 and F2 are both skipped within
// one tick, and each is listed with the wall time and its reason, the latest first. F3 then plays
// slot 3, the only row in the play log.
TEST_F(CartFormGui, AnUnplayableSlotIsNamedInTheWindowWithItsReason)
{
    QFile::remove(fx.audioFile("first.mp3"));
    SimulatedMedia damaged;
    damaged.openError = "Could not determine type of stream.";
    fx.players.catalogue().add(fx.audioFile("second.mp3"), damaged);
    auto* grid = child<QTableView>("DBGridTitles");
    for (int row = 0; row < 3; ++row) {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QTest::mouseClick(child<QLabel>(QStringLiteral("PanelCart%1").arg(row + 1)),
                          Qt::LeftButton);
    }
    fx.clock.setWallTime(QDateTime(QDate(2026, 1, 5), QTime(21, 4, 5)));
    QTest::keyClick(form.get(), Qt::Key_F1);
    QTest::keyClick(form.get(), Qt::Key_F2);
    tick(1);
    EXPECT_EQ(child<QLabel>("LabelSkipped")->text(),
              "21:04:05 Skipped \"second.mp3\": Could not determine type of stream.\n"
              "21:04:05 Skipped \"first.mp3\": not found in the audio folders");
    // No box held up the ticks, and the next slot plays.
    QTest::keyClick(form.get(), Qt::Key_F3);
    tick(1);
    EXPECT_EQ(fx.engine->slot(3).deck, 1);
    EXPECT_EQ(fx.playLogRows(), QStringList{"bobby lower|Evening|00:00:50|Music"});
}

// The type column must fit its longest types inside the viewport less the vertical scroll bar. The
// time column must end before the type column starts, and each level label must end before its
// slider begins.
TEST_F(CartFormGui, TypesAndLevelLabelsAreShownWhole)
{
    auto* grid = child<QTableView>("DBGridTitles");
    const QFontMetrics cells = grid->fontMetrics();
    // A whole library needs the vertical scroll bar beside the columns.
    const int room = grid->width() - 2 * grid->frameWidth() -
                     grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    for (const char* type : {"Commercial", "Promotion"}) {
        SCOPED_TRACE(type);
        EXPECT_LE(grid->columnViewportPosition(3) + cells.horizontalAdvance(type), room);
    }
    EXPECT_LE(grid->columnViewportPosition(2) + cells.horizontalAdvance("00:00:00"),
              grid->columnViewportPosition(3));
    const struct
    {
        const char* label;
        const char* slider;
    } rows[] = {{"LabelP1", "VrScrollBarPlayer1"},
                {"LabelP3", "VrScrollBarPlayer3"},
                {"LabelBed", "VrSliderCart"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto* label = child<QLabel>(row.label);
        EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()),
                  child<QSlider>(row.slider)->x());
    }
}

// The window is shown after every tick: what did not change is not drawn
// again, and the clock moves once a second.
TEST_F(CartFormGui, TicksRedrawOnlyWhatChanged)
{
    // The first tick and first takePainted set a baseline. Eight more ticks stay within the same
    // second and draw nothing; the tenth crosses into the next second, so the window and the clock
    // repaint.
    fx.clock.setWallTime(QDateTime(QDate(2026, 1, 5), QTime(15, 30, 0)));
    tick(1);
    test::PaintLog paints(form.get());
    paints.takePainted();
    tick(8);
    EXPECT_EQ(paints.takePainted(), QStringList()) << "nothing changed within the second";
    tick(1);
    EXPECT_EQ(paints.takePainted(), (QStringList{"CartForm", "RxClock1"}));

    auto* grid = child<QTableView>("DBGridTitles");
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::mouseClick(child<QLabel>("PanelCart1"), Qt::LeftButton);
    fx.engine->functionKey(1);
    ASSERT_EQ(fx.engine->slot(1).deck, 1);
    tick(10);
    paints.takePainted();
    tick(10);
    // Playing: the slot counts down; the other slots and the grid stay.
    const QStringList painted = paints.takePainted();
    // Between ticks 10 and 20 of playback the slot's caption changes each second, so its panel
    // must repaint while the listed widgets stay undrawn.
    EXPECT_TRUE(painted.contains("PanelCart1")) << painted.join(' ').toStdString();
    for (const char* still : {"PanelCart2", "PanelCartSlot", "DBGridTitles", "PanelArtist",
                              "VrDemoButtonLoad", "VrScrollBarPlayer2"})
        EXPECT_FALSE(painted.contains(still)) << still;
}

TEST_F(CartFormGui, TheTwelveHourClockShowsTheDayHalf)
{
    fx.clock.setWallTime(QDateTime(QDate(2026, 1, 5), QTime(15, 30, 0)));
    // A click on Label9 switches the clock to 12 hours and a click on LabelH24 switches it back.
    QTest::mouseClick(child<QLabel>("Label9"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("RxClock1")->text(), "3:30:00 PM");
    QTest::mouseClick(child<QLabel>("LabelH24"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("RxClock1")->text(), "15:30:00");
}

} // namespace
} // namespace kelvo::test

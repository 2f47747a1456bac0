/*
 * Tests for the editor of the current playlist while the studio plays it. The OnAirEdit fixture
 * writes a list, starts playout and opens an editor whose item chooser hands out the test's chosen
 * item once. Each test then drives the editor through its button handlers and timer. It checks the
 * stored ARTIST or TITLE column, the engine's on-air field and its PlaylistBusy flag.
 * Parameterised suites cover insert and move positions, and a seeded random run checks that the
 * trailer and the on-air row survive any mix of edits.
 */
#include "onair_studio/engine/editing/OnAirEditor.h"

#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/TableCopy.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/Prompter.h"

#include <QDir>
#include <gtest/gtest.h>
#include <random>

namespace kelvo {
namespace {

using test::item;
using test::Row;
using test::Studio;

// The stored ARTIST column expected for the item names, with the trailer.
QStringList listOf(const QStringList& names)
{
    // Each name gets " Artist" appended, so {"A"} becomes {"A Artist", end marker, Created
    // marker}.
    QStringList artists;
    for (const QString& name : names)
        artists << name + " Artist";
    // The trailer always closes the expected list; an empty names list yields the two trailer rows
    // alone, as a trailer-only list stores.
    return artists << playlist::kEndMarkerArtist << playlist::kCreatedMarkerArtist;
}

// The studio, the editor and pick are shared: tests set pick, and the editor's chooser consumes
// it.
class OnAirEdit : public ::testing::Test
{
protected:
    // A to E, 20 s each, on air from START.
    void startPlaying(bool realistic = false)
    {
        // Tests that ask for realistic players switch to them before the list is written or the
        // studio activated.
        if (realistic)
            studio.useRealisticPlayers();
        studio.writePlaylist(
            {item("A", 20), item("B", 20), item("C", 20), item("D", 20), item("E", 20)});
        studio.activate();
        studio.engine().VrDemoButtonStartClick();
        // An ASSERT inside a void helper returns only from the helper, so a failed start still
        // lets the calling test body run on.
        ASSERT_TRUE(studio.tickUntil([&] { return studio.playingCount() == 1; }, 20));
        openEditor();
    }
    void openEditor()
    {
        // The chooser returns pick once and clears it, so an insert with no fresh choice sees
        // nullopt, which the editor treats as a cancelled search.
        editor = studio.engine().makeEditor([this] {
            std::optional<AudioItem> chosen = pick;
            pick.reset();
            return chosen;
        });
        // FormActivate reads the list and puts the selection on the on-air row, as
        // TheEditorOpensOnTheOnAirRowAndFollowsTheStudiosDisplays checks.
        editor->FormActivate();
    }
    // Plays on until the named item is on air.
    void playUntilOnAir(const QString& title)
    {
        ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == title; }, 600));
    }
    // Both timers of the running studio: the main window's and the editor's.
    void tick(int count = 1)
    {
        // The studio ticks first and the editor's tracker second in each round, so the editor
        // always sees the state after the studio's tick.
        for (int i = 0; i < count; ++i) {
            studio.tick();
            editor->TimerTrackerTimer();
        }
    }
    void insert(const QString& name, int afterPosition)
    {
        // The item's file is added to the studio so the inserted row has something to play when it
        // comes on air.
        const Row row = item(name, 20);
        studio.addFile(row);
        pick = row.item;
        editor->selectRow(afterPosition);
        editor->VrDemoButtonInsertClick();
        // The insert click only starts placing the row, and the editor stays positioning until
        // this tracker tick places it.
        editor->TimerTrackerTimer();
    }
    QStringList stored() { return studio.storedColumn("ARTIST"); }

    Studio studio;
    std::unique_ptr<OnAirEditor> editor;
    std::optional<AudioItem> pick;
};

// after is the row selected before the insert, order is the expected item order, and nextToPlay is
// what follows B on air.
struct InsertCase
{
    int after;
    QStringList order;
    QString nextToPlay;
};

// Gives gtest a short readable name for each case in failure output.
void PrintTo(const InsertCase& c, std::ostream* os)
{
    *os << "after row " << c.after;
}

class OnAirEditInsert : public OnAirEdit, public ::testing::WithParamInterface<InsertCase>
{
};

// B is on air; the new item lands after the selected row, the studio's
// cursor stays on B, and what follows B in the list plays next.
TEST_P(OnAirEditInsert, TheNewItemLandsAfterTheSelectedRowWhilePlayoutGoesOn)
{
    startPlaying();
    playUntilOnAir("B");
    // B sits at position 1, so only after = 1 puts N directly behind B and makes N play next;
    // every other case leaves C next.
    insert("N", GetParam().after);
    EXPECT_EQ(stored(), listOf(GetParam().order));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    EXPECT_EQ(editor->selected().title, "N");
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
    playUntilOnAir(GetParam().nextToPlay);
}

// Row 6 is the Created marker; the selection cannot rest there and falls back to E at row 4, so
// that case equals the one after row 4.
INSTANTIATE_TEST_SUITE_P(
    Places, OnAirEditInsert,
    ::testing::Values(InsertCase{0, {"A", "N", "B", "C", "D", "E"}, "C"},
                      InsertCase{1, {"A", "B", "N", "C", "D", "E"}, "N"},
                      InsertCase{3, {"A", "B", "C", "D", "N", "E"}, "C"},
                      // After the last item: before the end marker.
                      InsertCase{4, {"A", "B", "C", "D", "E", "N"}, "C"},
                      // The trailer rows cannot be chosen: the same as the last item.
                      InsertCase{6, {"A", "B", "C", "D", "E", "N"}, "C"}));

TEST_F(OnAirEdit, TheListIsBusyFromTheInsertUntilTheNewRowIsPlaced)
{
    startPlaying();
    pick = item("N", 20).item;
    editor->selectRow(1);
    editor->VrDemoButtonInsertClick();
    // Between the click and the placement the editor reports positioning and the engine's list is
    // flagged busy.
    EXPECT_TRUE(editor->positioning());
    EXPECT_TRUE(studio.engine().flags().PlaylistBusy);
    // The operator leaves at once: the row is placed before the editor lets go.
    editor->VrDemoButtonBackClick();
    EXPECT_FALSE(editor->positioning());
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
    EXPECT_EQ(stored(), listOf({"A", "B", "N", "C", "D", "E"}));
}

TEST_F(OnAirEdit, ACancelledSearchChangesNothing)
{
    startPlaying();
    editor->selectRow(2);
    // pick is empty here, so the chooser returns nullopt: the selection stays on row 2, the list
    // is unchanged and never marked busy.
    editor->VrDemoButtonInsertClick();
    EXPECT_EQ(editor->selectedPosition(), 2);
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "D", "E"}));
}

// The program closes (a signal, the session's end) while the item chooser
// waits for the operator: the close lets go of the editor's playlist, and
// the insert ends without a word, whatever the chooser gives back.
TEST_F(OnAirEdit, AnInsertCutShortByTheProgramsCloseSaysNothing)
{
    startPlaying();
    for (const bool itemChosen : {false, true}) {
        SCOPED_TRACE(itemChosen ? "an item chosen" : "the chooser cancelled");
        openEditor();
        const Row row = item("New", 20);
        studio.addFile(row);
        // The chooser runs inside the insert click, and by then editor already holds this new
        // editor, so the Back click lands on the editor that is waiting for the chooser.
        editor = studio.engine().makeEditor([&]() -> std::optional<AudioItem> {
            editor->VrDemoButtonBackClick();
            return itemChosen ? std::optional(row.item) : std::nullopt;
        });
        editor->FormActivate();
        editor->selectRow(2);
        editor->VrDemoButtonInsertClick();
        studio.dialogs.verifyAllUsed();
        // An editor that let go of its playlist shows no lines, whichever answer the chooser gave.
        EXPECT_TRUE(editor->lines().empty()) << "the close let go of the playlist";
        EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
        EXPECT_EQ(stored(), listOf({"A", "B", "C", "D", "E"}));
    }
}

TEST_F(OnAirEdit, ANewRowWhoseNeighboursChangedMeanwhilePlaysLastInsteadOfClimbingForever)
{
    // A "Dynamic" row gets its measured length once the player knows it:
    // after A was remembered as a neighbour, before the new row is placed.
    studio.useRealisticPlayers();
    Row a = item("A", 20);
    a.item.type = "Dynamic";
    // A is stored as 30 s but its file lasts 20 s, so the player measures it and rewrites its TIME
    // while A plays.
    a.item.time = "00:00:30";
    studio.writePlaylist({a, item("B", 20), item("C", 20)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    openEditor();
    pick = item("N", 20).item;
    editor->selectRow(0);
    editor->VrDemoButtonInsertClick();
    // Waits up to 50 ticks for A's stored TIME to become the measured 00:00:20, after the insert
    // remembered A as the new row's neighbour.
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TIME") == "00:00:20"; }, 50));
    editor->TimerTrackerTimer();
    // The remembered neighbour no longer matches the stored row, so N is placed last before the
    // trailer instead of after A, and A stays on air.
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "N"}));
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
}

TEST_F(OnAirEdit, ALiveBreakWithTheDefaultsHasItsFieldsAndStopsAutoAdvance)
{
    startPlaying();
    // Scripts the live-break dialog to answer with the default comment.
    studio.dialogs.answerLiveBreak(QString::fromLatin1(playlist::kDefaultLiveBreakComment));
    editor->selectRow(0);
    editor->VrDemoDJBreakClick();
    // As with an insert, the break row is placed at the editor's next tracker tick.
    editor->TimerTrackerTimer();
    studio.dialogs.verifyAllUsed();
    const AudioItem row = editor->selected();
    EXPECT_EQ(row.artist, "DJ Live Break");
    EXPECT_EQ(row.title, "DJ Live Break Comment");
    EXPECT_EQ(row.time, "00:02:30");
    EXPECT_EQ(row.fadeOutPos, "00:02:30");
    EXPECT_EQ(row.type, "Live");
    EXPECT_EQ(QStringList({row.mpname, row.album, row.year}),
              QStringList({"none", "none", "none"}));
    EXPECT_EQ(row.comment, "DJ Live Break");
    EXPECT_EQ(row.informat, "DJ Live Break");
    EXPECT_EQ(row.endType, "C");
    EXPECT_EQ(QStringList({row.intro1, row.fadeInPos, row.fadeInSp, row.fadeOutSp}),
              QStringList({"00:00:00", "00:00:00", "0", "0"}));
    // Row 0 was selected, so the break row is stored at index 1, right after A.
    EXPECT_EQ(studio.storedColumn("TITLE").at(1), "DJ Live Break Comment");
    // A ends and the studio stops at the break.
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().LiveBreakPending; }, 300));
    EXPECT_EQ(studio.engine().field("ARTIST"), "DJ Live Break");
}

TEST_F(OnAirEdit, ACancelledLiveBreakDialogChangesNothing)
{
    startPlaying();
    // nullopt stands for the operator cancelling the live-break dialog.
    studio.dialogs.answerLiveBreak(std::nullopt);
    editor->VrDemoDJBreakClick();
    studio.dialogs.verifyAllUsed();
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "D", "E"}));
}

TEST(OnAirEditLiveBreak, TheSliderGivesTenSecondStepsFromTenSecondsToFifteenMinutes)
{
    Studio studio;
    auto editor = studio.engine().makeEditor({});
    // The default 00:02:30 is 150 s, that is 15 steps of ten seconds.
    EXPECT_EQ(editor->liveBreakLength(), "00:02:30");
    const std::vector<std::pair<int, QString>> cases = {
        {90, "00:15:00"}, {1, "00:00:10"}, {0, "00:00:10"}, {500, "00:15:00"}, {6, "00:01:00"}};
    for (const auto& [steps, length] : cases) {
        editor->setLiveBreakSteps(steps);
        EXPECT_EQ(editor->liveBreakLength(), length) << steps;
    }
    editor->setLiveBreakSteps(15);
    // Down adds a step (15 to 16); Up takes one away, so two Ups give 14.
    editor->VrSpinnerGotoDownClick();
    EXPECT_EQ(editor->liveBreakSteps(), 16);
    editor->VrSpinnerGotoUpClick();
    editor->VrSpinnerGotoUpClick();
    EXPECT_EQ(editor->liveBreakSteps(), 14);
}

TEST_F(OnAirEdit, RemovingAsksOnceAndTheOnAirRowAndTheMarkersStay)
{
    startPlaying();
    playUntilOnAir("B");
    // The on-air row: no question, no change.
    editor->selectRow(1);
    editor->VrDemoRemoveClick();
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "D", "E"}));

    // The operator declines the question, so C survives.
    studio.dialogs.answerConfirm(false);
    editor->selectRow(2);
    editor->VrDemoRemoveClick();
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "D", "E"}));

    // Two yes answers are queued, one each for removing C and then A.
    studio.dialogs.answerConfirm(true).answerConfirm(true);
    editor->selectRow(2);
    editor->VrDemoRemoveClick();
    editor->selectRow(0);
    editor->VrDemoRemoveClick();
    studio.dialogs.verifyAllUsed();
    EXPECT_EQ(stored(), listOf({"B", "D", "E"}));
    // Removing rows around the on-air row never changes what is on air.
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    playUntilOnAir("D");
}

TEST_F(OnAirEdit, AListOfTheTrailerAloneKeepsItAndTakesANewItemBeforeIt)
{
    // An empty item list is written with its trailer, so the editor opens with the selection on
    // the end marker.
    studio.writePlaylist({});
    studio.activate();
    openEditor();
    EXPECT_EQ(editor->selected().artist, playlist::kEndMarkerArtist);
    // No question is asked: the script has no answer.
    editor->VrDemoRemoveClick();
    editor->VrDemoButtonMUpClick();
    editor->VrDemoMDownClick();
    // Remove and both moves leave the trailer-only list untouched.
    EXPECT_EQ(stored(), listOf({}));
    // Inserting after row 0 puts N before the end marker.
    insert("N", 0);
    EXPECT_EQ(stored(), listOf({"N"}));
    EXPECT_EQ(editor->selected().title, "N");
}

TEST_F(OnAirEdit, AnEmptyListTakesANewItem)
{
    // Unlike the trailer-only list, this table has no rows at all, so nothing is selected and
    // position -1 is reported.
    studio.emptyCurrentPlaylist();
    studio.activate();
    openEditor();
    EXPECT_EQ(editor->selectedPosition(), -1);
    editor->VrDemoRemoveClick();
    editor->VrDemoButtonMUpClick();
    insert("N", 0);
    // The stored list holds N alone: no trailer is added to an empty table.
    EXPECT_EQ(studio.storedColumn("TITLE"), QStringList({"N"}));
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
}

TEST_F(OnAirEdit, AnEditorThatGoesAwayPlacesItsNewRowFirst)
{
    startPlaying();
    pick = item("N", 20).item;
    editor->selectRow(2);
    editor->VrDemoButtonInsertClick();
    ASSERT_TRUE(editor->positioning());
    // Destroying the editor while it is positioning places the new row first and clears the busy
    // flag.
    editor.reset();
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "N", "D", "E"}));
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
}

TEST_F(OnAirEdit, RemovingTheLastItemLeavesTheSelectionAboveTheMarkers)
{
    startPlaying();
    studio.dialogs.answerConfirm(true);
    editor->selectRow(4);
    // E at row 4 is removed, and the selection moves up to D instead of onto the end marker now at
    // row 4.
    editor->VrDemoRemoveClick();
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "D"}));
    EXPECT_EQ(editor->selected().title, "D");
}

struct MoveCase
{
    // selected is the row chosen, up picks Move Up over Move Down, and order is the expected item
    // order.
    int selected;
    bool up;
    QStringList order;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << (c.up ? "up" : "down") << " from row " << c.selected;
}

class OnAirEditMove : public OnAirEdit, public ::testing::WithParamInterface<MoveCase>
{
};

// B is on air (position 1).
TEST_P(OnAirEditMove, RowsMoveButNeverAcrossOrOutOfTheOnAirRowOrTheMarkers)
{
    startPlaying();
    playUntilOnAir("B");
    editor->selectRow(GetParam().selected);
    if (GetParam().up)
        editor->VrDemoButtonMUpClick();
    else
        editor->VrDemoMDownClick();
    EXPECT_EQ(stored(), listOf(GetParam().order));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
}

const QStringList kUnchanged = {"A", "B", "C", "D", "E"};

// With B on air at row 1: row 3 up swaps C and D, but row 2 up or row 0 down would cross B, row 0
// has nothing above it, and row 4 down would enter the trailer.
INSTANTIATE_TEST_SUITE_P(Moves, OnAirEditMove,
                         ::testing::Values(MoveCase{3, true, {"A", "B", "D", "C", "E"}},
                                           MoveCase{3, false, {"A", "B", "C", "E", "D"}},
                                           MoveCase{4, true, {"A", "B", "C", "E", "D"}},
                                           // The on-air row, and its neighbours across it.
                                           MoveCase{1, true, kUnchanged},
                                           MoveCase{1, false, kUnchanged},
                                           MoveCase{2, true, kUnchanged},
                                           MoveCase{0, false, kUnchanged},
                                           MoveCase{0, true, kUnchanged},
                                           // The last item before the markers goes no further down.
                                           MoveCase{4, false, kUnchanged}));

TEST_F(OnAirEdit, TheMovedItemStaysSelectedAndMovesOnFromThere)
{
    startPlaying();
    editor->selectRow(4);
    // Each move keeps E selected, so two Move Ups carry E from row 4 to row 2.
    editor->VrDemoButtonMUpClick();
    editor->VrDemoButtonMUpClick();
    EXPECT_EQ(editor->selected().title, "E");
    EXPECT_EQ(stored(), listOf({"A", "B", "E", "C", "D"}));
    editor->VrDemoMDownClick();
    EXPECT_EQ(editor->selected().title, "E");
    EXPECT_EQ(stored(), listOf({"A", "B", "C", "E", "D"}));
    // After the Move Down E stands after C, so playout goes B, C, then E.
    playUntilOnAir("B");
    playUntilOnAir("C");
    playUntilOnAir("E");
}

// Runorder saved another list over the current playlist while the editor had
// it open: the editor's next change is refused with a notice, the editor
// shows the new list, and the change after that lands in it.
TEST_F(OnAirEdit, AChangeToAListAnotherProgramReplacedIsRefusedAndTheNewListShown)
{
    startPlaying();
    const QString saved =
        studio.writeSavedPlaylist("Evening", {item("X", 20), item("Y", 20), item("Z", 20)});
    // Replaces the stored current playlist under the open editor, as another program saving a list
    // over it would.
    dbase::copyTableFile(saved, QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist));
    editor->selectRow(4);
    studio.dialogs.expectNotice(
        "The table CurrentPlaylist.dbf was replaced by another program since it was read here; "
        "the change was not stored. The table now shows the new file: check its rows and make "
        "the change again.");
    // The move is refused with the scripted notice, and the editor reloads and selects the new
    // list's first row.
    editor->VrDemoButtonMUpClick();
    studio.dialogs.verifyAllUsed();
    EXPECT_EQ(stored(), listOf({"X", "Y", "Z"}));
    EXPECT_EQ(editor->selected().title, "X");
    editor->selectRow(2);
    editor->VrDemoButtonMUpClick();
    // The next move works on the new list: Z at row 2 goes above Y.
    EXPECT_EQ(stored(), listOf({"X", "Z", "Y"}));
    // A hundred rounds of both timers check that playout and the editor go on after the
    // replacement.
    tick(100);
}

TEST_F(OnAirEdit, TwoIdenticalItemsAreNotExchanged)
{
    studio.writePlaylist({item("A", 20), item("B", 20), item("B", 20), item("C", 20)});
    studio.activate();
    openEditor();
    // Before START the first row counts as on air; C is not.
    editor->selectRow(3);
    // The first Move Up gives A, B, C, B; the second gives A, C, B, B and stops at row 1 because
    // row 0 counts as on air.
    editor->VrDemoButtonMUpClick();
    editor->VrDemoButtonMUpClick();
    EXPECT_EQ(editor->selectedPosition(), 1);
    EXPECT_EQ(stored(), listOf({"A", "C", "B", "B"}));
    editor->selectRow(3);
    // The B at row 3 would only trade places with an identical B, so nothing is stored.
    editor->VrDemoButtonMUpClick();
    EXPECT_EQ(stored(), listOf({"A", "C", "B", "B"}));
}

TEST_F(OnAirEdit, TheSelectionNeverRestsOnAMarkerRow)
{
    startPlaying();
    // Positions past the items, even 40, fall back to E at row 4.
    for (int position : {5, 6, 40}) {
        editor->selectRow(position);
        EXPECT_EQ(editor->selected().title, "E") << position;
    }
    // Seven lines: five items plus the end and Created markers.
    EXPECT_EQ(editor->lines().size(), 7u);
}

TEST_F(OnAirEdit, TheEditorOpensOnTheOnAirRowAndFollowsTheStudiosDisplays)
{
    startPlaying();
    playUntilOnAir("C");
    // Twenty more ticks let C's elapsed time move away from zero before the editor opens.
    studio.tick(20);
    openEditor();
    EXPECT_EQ(editor->selectedPosition(), 2);
    EXPECT_EQ(editor->onAirArtist(), "C Artist");
    EXPECT_EQ(editor->onAirTitle(), "C");
    editor->selectRow(0);
    // OnAir returns the selection to the on-air row from anywhere else.
    editor->VrDemoButtonOnAirClick();
    EXPECT_EQ(editor->selectedPosition(), 2);
    tick();
    // After a tick, the editor's tracker and to-cue displays match the engine's.
    EXPECT_EQ(editor->tracker(), studio.engine().tracker());
    EXPECT_EQ(editor->toCue(), studio.engine().toCue());
    EXPECT_NE(editor->tracker(), "00:00:00");
}

// An hour of autofill from a small library repeats its items: rows are known
// by their record, so the editor finds, inserts after and guards the row on
// air, not the same item further down the list.
TEST_F(OnAirEdit, ARepeatedItemIsNotTakenForTheRowOnAir)
{
    studio.writePlaylist({item("A", 20), item("B", 20), item("C", 20), item("A", 20), item("B", 20),
                          item("C", 20), item("D", 20)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    playUntilOnAir("B");
    openEditor();
    // B is on air at row 1, not the repeated B at row 4.
    EXPECT_EQ(editor->selectedPosition(), 1);
    editor->selectRow(5);
    editor->VrDemoButtonOnAirClick();
    EXPECT_EQ(editor->selectedPosition(), 1);

    // N lands after the on-air B and is selected at row 2, while OnAir still finds B at row 1.
    insert("N", 1);
    EXPECT_EQ(stored(), listOf({"A", "B", "N", "C", "A", "B", "C", "D"}));
    EXPECT_EQ(editor->selectedPosition(), 2);
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    editor->VrDemoButtonOnAirClick();
    EXPECT_EQ(editor->selectedPosition(), 1);

    // The later B is an item like any other: it may go.
    studio.dialogs.answerConfirm(true);
    editor->selectRow(5);
    editor->VrDemoRemoveClick();
    studio.dialogs.verifyAllUsed();
    EXPECT_EQ(stored(), listOf({"A", "B", "N", "C", "A", "C", "D"}));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    playUntilOnAir("N");
    playUntilOnAir("C");
}

// Rows alike in title, time and cue-out are not exchanged: the new row stops
// below the alike row on air, which climbs on in its stead. The row below
// then stands for the item on air, so nothing before it plays again.
TEST_F(OnAirEdit, AnItemAlikeTheOneOnAirInsertedAboveItReplaysNothing)
{
    startPlaying();
    playUntilOnAir("C");
    // The new C is stored at row 1, above B and above the C on air.
    insert("C", 0);
    EXPECT_EQ(stored(), listOf({"A", "C", "B", "C", "D", "E"}));
    EXPECT_EQ(studio.engine().field("TITLE"), "C");
    editor->VrDemoButtonOnAirClick();
    // The lower C at row 3 stands for the on-air row, so D plays next rather than B.
    EXPECT_EQ(editor->selectedPosition(), 3);
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") != "C"; }, 600));
    EXPECT_EQ(studio.engine().field("TITLE"), "D");
}

TEST_F(OnAirEdit, AListWithoutTrailerOpensOnItsLastRowOnAir)
{
    // Nothing follows the on-air row: the search from the end finds no pair
    // and stops at the first row; the selection is the on-air row.
    studio.writePlaylist({item("A", 5), item("B", 5), item("A", 5)}, false);
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    playUntilOnAir("B");
    // The three 5-second items play out until the end is reached, up to 300 ticks.
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().flags().EndReached; }, 300));
    openEditor();
    EXPECT_EQ(editor->selectedPosition(), 2);
}

TEST_F(OnAirEdit, HoldSurvivesAnEditOfTheList)
{
    startPlaying();
    studio.tick(10);
    // Stop puts the studio on hold; the working cue-out is kept to compare after the edits.
    studio.engine().VrDemoButtonStopClick();
    ASSERT_TRUE(studio.engine().flags().HoldOn);
    const QString held = studio.engine().workingCueOut();
    editor->selectRow(3);
    editor->VrDemoButtonMUpClick();
    insert("N", 0);
    EXPECT_EQ(studio.engine().workingCueOut(), held);
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
    // Move Up on row 3 gives A, B, D, C, E; the insert after row 0 then puts N after A.
    EXPECT_EQ(stored(), listOf({"A", "N", "B", "D", "C", "E"}));
}

// Asks while the studio plays on, as the real dialog does.
class PlayingPrompter final : public Prompter
{
public:
    explicit PlayingPrompter(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile)) {}
    bool confirm() override
    {
        // The callback runs while the question is open, so the studio plays on before the answer
        // is given.
        m_meanwhile();
        return true;
    }
    std::optional<QString> liveBreakComment() override { return std::nullopt; }

private:
    std::function<void()> m_meanwhile;
};

TEST_F(OnAirEdit, ARowThatComesOnAirWhileRemovingIsAskedAboutStays)
{
    studio.writePlaylist({item("A", 3), item("B", 20), item("C", 20)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    // A lasts only 3 s, so B comes on air while the removal of B is being asked about.
    PlayingPrompter prompter([&] { playUntilOnAir("B"); });
    // An editor built by hand with this prompter, with no chooser and the last argument left
    // empty.
    OnAirEditor own({studio.engine(),
                     *studio.data().CPlaylistTableEd(),
                     *studio.data().CPlaylistTable(),
                     prompter,
                     studio.dialogs,
                     {},
                     {}});
    own.FormActivate();
    own.selectRow(1);
    own.VrDemoRemoveClick();
    // B was not on air when selected but is by the time of the yes, and the removal leaves it in
    // place.
    EXPECT_EQ(stored(), listOf({"A", "B", "C"}));
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
}

// Answers every question at once: yes, and the default live-break comment.
class YesPrompter final : public Prompter
{
public:
    // Confirms every question and always gives the default live-break comment.
    bool confirm() override { return true; }
    std::optional<QString> liveBreakComment() override
    {
        return QString::fromLatin1(playlist::kDefaultLiveBreakComment);
    }
};

TEST_F(OnAirEdit, RandomEditsWhilePlayingKeepTheTrailerAndTheOnAirRow)
{
    studio.useRealisticPlayers();
    std::vector<Row> pool;
    for (int i = 0; i < 12; ++i) {
        // Twelve items of 4 to 15 seconds, each with a file so any of them can be inserted and
        // played.
        pool.push_back(item(QStringLiteral("N%1").arg(i), 4 + i));
        studio.addFile(pool.back());
    }
    studio.writePlaylist({pool[0], pool[1], pool[2], pool[3]});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    // A fixed seed makes every run follow the same sequence of edits.
    std::mt19937 random(20261214);
    // draw(n) gives a uniform integer from 0 to n - 1.
    const auto draw = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    YesPrompter prompter;
    OnAirEditor own({studio.engine(),
                     *studio.data().CPlaylistTableEd(),
                     *studio.data().CPlaylistTable(),
                     prompter,
                     studio.dialogs,
                     [&] { return std::optional<AudioItem>(pool[std::size_t(draw(12))].item); },
                     {}});
    own.FormActivate();
    for (int round = 0; round < 1500; ++round) {
        const QString onAir = studio.engine().field("TITLE");
        const int rows = int(own.lines().size());
        own.selectRow(draw(rows));
        // Inserts come from case 0 and from three quarters of case 1, 7 in 24 rounds; the rest are
        // live breaks, removals, moves and OnAir clicks.
        switch (draw(6)) {
        case 0:
            own.VrDemoButtonInsertClick();
            break;
        case 1:
            draw(4) == 0 ? own.VrDemoDJBreakClick() : own.VrDemoButtonInsertClick();
            break;
        case 2:
            own.VrDemoRemoveClick();
            break;
        case 3:
            own.VrDemoButtonMUpClick();
            break;
        case 4:
            own.VrDemoMDownClick();
            break;
        default:
            own.VrDemoButtonOnAirClick();
            break;
        }
        // No edit may change what is on air.
        ASSERT_EQ(studio.engine().field("TITLE"), onAir) << round;
        // Runs 1 to 30 rounds of both timers, since draw(30) gives 0 to 29 and the loop runs down
        // to 0 inclusive; at most two players may sound at once.
        for (int t = draw(30); t >= 0; --t) {
            studio.tick();
            own.TimerTrackerTimer();
            ASSERT_LE(studio.playingCount(), 2);
        }
        const auto& flags = studio.engine().flags();
        // Restarts playout when a live break stops it, the end is reached or nothing plays, so
        // later rounds still edit a running list.
        if (flags.LiveBreakPending || flags.EndReached || studio.playingCount() == 0)
            studio.engine().VrDemoButtonStartClick();
        const std::vector<OnAirEditor::Line> lines = own.lines();
        // At least the two trailer rows must remain.
        ASSERT_GE(lines.size(), 2u);
        int markers = 0;
        for (const auto& line : lines)
            markers += playlistRowKind(line.artist) == PlaylistRowKind::EndMarker ||
                       playlistRowKind(line.artist) == PlaylistRowKind::CreatedMarker;
        // There are exactly two marker rows, and they are the last two, end marker first.
        ASSERT_EQ(markers, 2) << round;
        ASSERT_EQ(lines[lines.size() - 2].artist, playlist::kEndMarkerArtist) << round;
        ASSERT_EQ(lines.back().artist, playlist::kCreatedMarkerArtist) << round;
    }
    // Back releases the list, and the stored table keeps the trailer at its end.
    own.VrDemoButtonBackClick();
    EXPECT_FALSE(studio.engine().flags().PlaylistBusy);
    EXPECT_EQ(studio.storedColumn("ARTIST").mid(studio.storedColumn("ARTIST").size() - 2),
              QStringList({playlist::kEndMarkerArtist, playlist::kCreatedMarkerArtist}));
}

} // namespace
} // namespace kelvo

/*
 * Runs fillCartSlot over a table of cases against a recording host. Each case takes the fill
 * settings from searchSettings() for its program, so the real slot counts and cut lengths are
 * under test. Every case checks that the mark ends as "x". A loading case also checks the one
 * load, field by field.
 */
#include "library_search/engine/CartSlotFill.h"

#include "library_search/tests/SearchFixture.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The file defaults to a non-empty name, so only a case that passes "" explicitly tests the
// empty-file rule.
AudioItem item(const QString& title, const QString& type, const QString& file = "Carts\\a.mp3")
{
    AudioItem i;
    i.artist = "Artist";
    i.title = title;
    i.time = "00:03:15";
    i.type = type;
    i.mpname = file;
    i.comment = "Note";
    return i;
}

struct FillCase
{
    const char* name;
    StudioProgram program;
    QString mark;
    AudioItem row;
    // When slot is 0, caption and title are not checked.
    int slot; // 0: nothing loaded
    QString caption;
    QString title;
};

TEST(CartSlotFill, LoadsTheMarkedSlotWithItsShortTitleAndClearsTheMark)
{
    const QString t23 = "Twenty-three characters";
    // The length asserts keep the boundary cases honest: 23 must stay whole for Pomwall, and 24
    // must be cut.
    ASSERT_EQ(t23.size(), 23);
    const QString t28 = "A title of twenty-eight char";
    ASSERT_EQ(t28.size(), 28);
    // The cases cover both cut lengths at and past their limits, Dynamic in exact and small case,
    // and an empty title, which still gives the leading space of " 00:03:15". They also cover
    // marks that match no slot: "x", one past each slot count, lower case and a leading zero.
    const std::vector<FillCase> cases = {
        {"23 characters stay whole", StudioProgram::Pomwall, "CW1", item(t23, "Jingle"), 1,
         t23 + " 00:03:15", t23},
        {"24 are cut to 23 and ..", StudioProgram::Pomwall, "CW30", item(t23 + "X", "Jingle"), 30,
         t23 + ".. 00:03:15", t23 + ".."},
        {"Tessaly cuts at 28", StudioProgram::Tessaly, "CW3", item(t28 + "XY", "Music"), 3,
         t28 + ".. 00:03:15", t28 + ".."},
        {"Tessaly keeps 28", StudioProgram::Tessaly, "CW1", item(t28, "Music"), 1,
         t28 + " 00:03:15", t28},
        {"Dynamic shows no time", StudioProgram::Pomwall, "CW5", item("Forecast", "Dynamic"), 5,
         "Forecast (Dynamic)", "Forecast"},
        {"dynamic in small letters shows the time", StudioProgram::Pomwall, "CW5",
         item("Forecast", "dynamic"), 5, "Forecast 00:03:15", "Forecast"},
        {"empty title", StudioProgram::Pomwall, "CW2", item("", "Jingle"), 2, " 00:03:15", ""},
        {"no file name: nothing",
         StudioProgram::Pomwall,
         "CW1",
         item("T", "Jingle", ""),
         0,
         {},
         {}},
        {"Tessaly, empty row: nothing", StudioProgram::Tessaly, "CW1", AudioItem(), 0, {}, {}},
        {"mark x: nothing", StudioProgram::Tessaly, "x", item("T", "Jingle"), 0, {}, {}},
        {"beyond Tessaly's three carts",
         StudioProgram::Tessaly,
         "CW4",
         item("T", "Jingle"),
         0,
         {},
         {}},
        {"beyond Pomwall's thirty", StudioProgram::Pomwall, "CW31", item("T", "Jingle"), 0, {}, {}},
        {"the mark is exact", StudioProgram::Pomwall, "cw1", item("T", "Jingle"), 0, {}, {}},
        {"no leading zero", StudioProgram::Pomwall, "CW01", item("T", "Jingle"), 0, {}, {}},
    };
    for (const FillCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        test::RecordingCartSlots host;
        host.mark = tc.mark;
        // searchSettings throws for programs without the form; both programs here have cartFill
        // set, so the dereference is valid.
        fillCartSlot(*searchSettings(tc.program).cartFill, tc.row, host);
        // The mark is checked before the loads, because it must be reset even when nothing was
        // loaded.
        EXPECT_EQ(host.mark, "x");
        // ASSERT rather than EXPECT, so that a wrong count stops this case before loads[0] is
        // read.
        ASSERT_EQ(host.loads.size(), tc.slot ? 1u : 0u);
        if (host.loads.empty())
            continue;
        const CartSlotLoad* load = &host.loads[0];
        EXPECT_EQ(load->slot, tc.slot);
        EXPECT_EQ(load->caption, tc.caption);
        EXPECT_EQ(load->title, tc.title);
        EXPECT_EQ(load->file, tc.row.mpname);
        // The load must keep its default colour, which the test pins at 0x008080.
        EXPECT_EQ(load->colour, quint32(0x008080));
        EXPECT_EQ(load->time, tc.row.time);
        EXPECT_EQ(load->artist, tc.row.artist);
        EXPECT_EQ(load->type, tc.row.type);
        EXPECT_EQ(load->comment, tc.row.comment);
    }
}

} // namespace
} // namespace kelvo

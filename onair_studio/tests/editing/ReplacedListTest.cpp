#include "onair_studio/engine/editing/OnAirEditor.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/TableCopy.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;
using test::Row;
using test::Studio;

QString song(const QString& name, const QString& length)
{
    return QStringList{name + " Artist", name, "Music", length}.join('|');
}

// Another program (Runorder's "Save Playlist as") copies a list over the
// current playlist while B, a five-minute song, is on air and the editor is
// open. The editor's next change is refused and it shows the new rows; the
// change after that lands in them. B plays to its end on the deck it started
// on, then the new list plays on from where B stands in it, or from its
// first row when B is not in it; the window can show the studio all along.
struct ReplaceCase
{
    const char* what;
    std::vector<Row> newList;
    // The rows the editor exchanges after the refusal: the row at this
    // position goes up one.
    int moveUp;
    QStringList afterB; // the songs announced after B, in order
    QString told;       // the message line once the studio follows the new list
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReplacedList : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplacedList, TheItemOnAirPlaysToItsEndAndTheNewListFollows)
{
    const ReplaceCase& c = GetParam();
    Studio studio;
    studio.writePlaylist(
        {item("A", 10), item("B", 300), item("C", 10), item("D", 10), item("E", 10)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "B"; }, 200));
    const int deck = studio.engine().flags().CurrentDeck;
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().player(deck).position() >= 16; }));
    const std::unique_ptr<OnAirEditor> editor = studio.engine().makeEditor({});
    editor->FormActivate();

    const QString saved = studio.writeSavedPlaylist("Morning Show", c.newList);
    dbase::copyTableFile(saved, QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist));
    studio.dialogs.expectNotice(
        "The table CurrentPlaylist.dbf was replaced by another program since it was read here; "
        "the change was not stored. The table now shows the new file: check its rows and make "
        "the change again.");
    editor->selectRow(3);
    editor->VrDemoMDownClick();
    studio.dialogs.verifyAllUsed();
    ASSERT_EQ(editor->lines().size(), c.newList.size() + 2);
    EXPECT_EQ(editor->lines().front().title, c.newList.front().item.title);
    editor->selectRow(c.moveUp);
    editor->VrDemoButtonMUpClick();

    const qsizetype songsBefore = studio.link.songs.size();
    const auto window = [&] {
        // What the main window shows at each tick must be readable.
        EXPECT_NO_THROW(studio.engine().gridLines());
        EXPECT_NO_THROW(studio.engine().cursorLine());
        editor->TimerTrackerTimer();
    };
    for (int i = 0; i < 2700; ++i) {
        studio.tick();
        window();
        ASSERT_EQ(studio.link.songs.size(), songsBefore) << "a song change while B plays";
        ASSERT_TRUE(studio.playing(deck)) << "B stopped at " << 16 + i / 10 << " s";
    }
    EXPECT_EQ(studio.engine().field("TITLE"), "B");
    ASSERT_TRUE(studio.tickUntil(
        [&] {
            window();
            return studio.link.songs.size() == songsBefore + c.afterB.size() &&
                   studio.engine().flags().EndReached;
        },
        3000));
    EXPECT_EQ(studio.link.songs.mid(songsBefore), c.afterB);
    const QStringList told = studio.engine().messages();
    EXPECT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told.value(0).endsWith("Another program replaced CurrentPlaylist.dbf: " + c.told))
        << told.join('\n').toStdString();
}

std::vector<Row> morningShow()
{
    std::vector<Row> rows;
    for (int n = 1; n <= 8; ++n)
        rows.push_back(item(QStringLiteral("M%1").arg(n), 10));
    return rows;
}

QStringList songs(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out << song(name, "00:00:10");
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    SaveAs, ReplacedList,
    ::testing::Values(
        // B is not in the new list: it plays out, then the new list from its first row.
        ReplaceCase{"another list", morningShow(), 2,
                    songs({"M1", "M3", "M2", "M4", "M5", "M6", "M7", "M8"}),
                    "\"B Artist - B\" is not in the new list; it plays to its end and the new "
                    "list follows from its first row."},
        // B is in it: what follows B there plays next.
        ReplaceCase{"the list saved again with changes",
                    {item("X", 10), item("B", 300), item("Y", 10), item("Z", 10)},
                    3,
                    songs({"Z", "Y"}),
                    "\"B Artist - B\" plays on as row 2 of the new list."}),
    [](const auto& info) { return info.index == 0 ? "AnotherList" : "TheListWithB"; });

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

// Another program (Ledgerton) deletes the row on air in place: the item
// plays on to its end, the next row follows, and the window can show the
// studio all along.
TEST(RemovedOnAirRow, TheItemPlaysToItsEndAndTheNextRowFollows)
{
    Studio studio;
    studio.writePlaylist({item("A", 10), item("B", 30), item("C", 10)});
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "B"; }, 200));
    {
        dbase::Session ledgerton(dbase::AliasStore::inSuiteRoot(studio.root.folder()),
                                 studio.clock);
        dbase::Cursor rows(ledgerton, QString(),
                           QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist));
        rows.open();
        rows.gotoBookmark({2});
        rows.deleteRecord();
    }
    // The editor opening reads the table again.
    studio.engine().makeEditor({})->FormActivate();
    for (int i = 0; i < 400 && studio.engine().field("TITLE") != "C"; ++i) {
        studio.tick();
        EXPECT_NO_THROW(studio.engine().gridLines());
        EXPECT_NO_THROW(studio.engine().cursorLine());
    }
    EXPECT_TRUE(studio.tickUntil([&] { return studio.link.songs.size() == 3; }, 20))
        << studio.engine().messages().join('\n').toStdString();
    EXPECT_EQ(studio.link.songs.last(), song("C", "00:00:10"));
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

// Each grid line as "title time"; "-" for a line that holds no row.
QStringList gridWithTimes(Studio& studio)
{
    QStringList out;
    const auto lines = studio.engine().gridLines();
    const auto times = studio.engine().airTimeTexts();
    for (std::size_t i = 0; i < lines.size(); ++i)
        out << (lines.at(i).recNo == 0 ? QStringLiteral("-")
                                       : lines.at(i).title + " " + times.at(i));
    return out;
}

int secondsNow(Studio& studio)
{
    const QTime now = studio.clock.wallTime().time();
    return now.hour() * 3600 + now.minute() * 60 + now.second();
}

// Another program (Ledgerton) deletes a row of the list while Sunrise is on
// air. Each row keeps showing its own air time, the rows after Sunrise the
// times they will start without the row deleted, and the grid shows the
// live rows alone; so it stays while the next items come on air.
class DeletedRow : public ::testing::TestWithParam<const char*>
{
};

TEST_P(DeletedRow, EachRowShowsItsOwnAirTime)
{
    const QString deleted = GetParam();
    Studio studio;
    const std::vector<Row> rows = {item("Top", 3), item("Sunrise", 8), item("Fresh", 6),
                                   item("Tide", 9), item("Headlines", 10)};
    studio.writePlaylist(rows);
    studio.activate();
    studio.engine().VrDemoButtonStartClick();
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "Sunrise"; }, 200));
    const int sunrise = secondsNow(studio);
    {
        dbase::Session ledgerton(dbase::AliasStore::inSuiteRoot(studio.root.folder()),
                                 studio.clock);
        dbase::Cursor list(ledgerton, QString(),
                           QDir(studio.dataFolder).filePath(playlist::kCurrentPlaylist));
        list.open();
        while (list.fieldText("TITLE") != deleted)
            list.next();
        list.deleteRecord();
    }
    // The grid as it should be: the live rows, those that came on air at the
    // times they started, the rows after the one on air when they will start.
    QMap<QString, int> started{{"Top", 10 * 3600}, {"Sunrise", sunrise}};
    const auto expected = [&] {
        QStringList out;
        std::optional<int> next;
        for (const Row& row : rows) {
            // A row deleted while its item played: the item still plays to its end.
            if (row.item.title == deleted && !started.contains(deleted))
                continue;
            const std::optional<int> time =
                started.contains(row.item.title) ? started.value(row.item.title) : next;
            next = time ? std::optional(*time + int(*row.fileSeconds)) : std::nullopt;
            if (row.item.title != deleted)
                out << row.item.title + " " + secondsToTimeText(time.value_or(0));
        }
        return (out << " 00:00:00"
                    << "Test List 00:00:00"
                    << "-")
            .join(" | ")
            .toStdString();
    };
    studio.tick();
    EXPECT_EQ(gridWithTimes(studio).join(" | ").toStdString(), expected());
    for (const Row& row : rows) {
        const QString title = row.item.title;
        if (title == deleted || started.contains(title))
            continue;
        ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == title; }, 400));
        started.insert(title, secondsNow(studio));
        studio.tick();
        EXPECT_EQ(gridWithTimes(studio).join(" | ").toStdString(), expected())
            << title.toStdString() << " on air";
    }
}

INSTANTIATE_TEST_SUITE_P(Ledgerton, DeletedRow, ::testing::Values("Sunrise", "Tide"),
                         [](const auto& info) { return std::string(info.param) + "Deleted"; });

} // namespace
} // namespace kelvo

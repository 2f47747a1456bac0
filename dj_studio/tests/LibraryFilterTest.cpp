/*
 * Two tests drive LibraryFilter on the fixture's library cursor and check what the cursor shows
 * after each call. The first runs a table of letter, search, type and reset steps in order, with
 * state carried from step to step. After each step it checks the cursor's filter expression,
 * whether filtering is on, and how many rows a walk of the cursor reaches. The second has a
 * separate session append a row before each action and checks that the action's result includes
 * it. typed builds fixture items with a type, and visibleRows counts rows by walking the cursor.
 */
#include "dj_studio/engine/LibraryFilter.h"

#include "dj_studio/tests/DjFixture.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Filter.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kelvo::test {
namespace {

// Builds a fixture item whose file name is the artist plus ".mp3", then overrides its type so the
// type filter has something to tell apart.
AudioItem typed(const QString& artist, const QString& title, const QString& type)
{
    AudioItem item = DjFixture::item(artist, title, artist + ".mp3", 5);
    item.type = type;
    return item;
}

// Counts the rows the current filter lets through by walking from first to eof. The isEmpty test
// makes an empty result count 0, and the walk leaves the cursor at eof.
int visibleRows(dbase::Cursor& cursor)
{
    int rows = 0;
    for (cursor.first(); !cursor.isEmpty() && !cursor.eof(); cursor.next())
        ++rows;
    return rows;
}

enum class Action
{
    Letter,
    Search,
    Type,
    Reset
};

// One step of the table: the action and its text, then the expected filter expression, filtered
// flag and row count afterwards.
struct Step
{
    Action action;
    QString text; // the letter, the search text or the type
    // Used only by Letter steps, as are typeText and the letter in text.
    LibraryFilter::LetterField field;
    QString typeText; // the type list's text for a letter button
    QString filterText;
    bool filtered;
    int rows;
};

TEST(DjLibraryFilter, FilterTextsAndCountsStepByStep)
{
    DjFixture fx({typed("Bob Beat", "Sunrise", "Music"), typed("bobby lower", "Blue", "Music"),
                  typed("Ann Arbor", "Bells", "Jingle"), typed("O'Brien", "Morning", "Music"),
                  typed("Zed", "O'Brien Special", "Rock'n'Roll")});
    fx.start();
    dbase::Cursor& library = *fx.data->MPDATA();
    LibraryFilter filter(library, fx.dialogs);
    using F = LibraryFilter::LetterField;
    // Rows traced on the five items: type Music passes Bob Beat, bobby lower and O'Brien, giving
    // 3. Artist B* with All passes Bob Beat and bobby lower, giving 2. Title B* under Music passes
    // only Blue, because Bells is a Jingle. Single quotes in a value are doubled in the
    // expression, so O'Brien becomes 'O''Brien*'; that search matches the artist O'Brien and the
    // title O'Brien Special, giving 2.
    const Step steps[] = {
        // Before any letter or search the type matches case-sensitively.
        {Action::Type, "music", F::Artist, "", "(TYPE='music')", true, 0},
        {Action::Type, "Music", F::Artist, "", "(TYPE='Music')", true, 3},
        {Action::Letter, "B", F::Artist, "All", "((ARTIST='B*'))", true, 2},
        {Action::Letter, "B", F::Title, "Music", "(TYPE='Music') AND ((TITLE='B*'))", true, 1},
        {Action::Letter, "b", F::Title, "All", "((TITLE='b*'))", true, 2},
        // From now on case-insensitive, the type list included.
        {Action::Type, "music", F::Artist, "", "(TYPE='music')", true, 3},
        {Action::Search, "O'Brien", F::Artist, "", "(ARTIST='O''Brien*') or (TITLE='O''Brien*')",
         true, 2},
        {Action::Type, "Rock'n'Roll", F::Artist, "", "(TYPE='Rock''n''Roll')", true, 1},
        {Action::Letter, "Z", F::Artist, "Rock'n'Roll",
         "(TYPE='Rock''n''Roll') AND ((ARTIST='Z*'))", true, 1},
        // "All" switches filtering off and keeps the expression.
        {Action::Type, "All", F::Artist, "", "(TYPE='Rock''n''Roll') AND ((ARTIST='Z*'))", false,
         5},
        {Action::Letter, "A", F::Artist, "All", "((ARTIST='A*'))", true, 1},
        // Neither radio button: the previous expression, switched on.
        {Action::Letter, "Q", F::None, "All", "((ARTIST='A*'))", true, 1},
        {Action::Search, "", F::Artist, "", "(ARTIST='*') or (TITLE='*')", true, 5},
        {Action::Reset, "", F::Artist, "", "(ARTIST='*') or (TITLE='*')", false, 5},
    };
    int index = 0;
    for (const Step& step : steps) {
        switch (step.action) {
        case Action::Letter:
            filter.letter(step.text.at(0), step.field, step.typeText);
            break;
        case Action::Search:
            filter.search(step.text);
            break;
        case Action::Type:
            filter.typeChanged(step.text);
            break;
        case Action::Reset:
            filter.reset();
            break;
        }
        // Declared after the action, so only the three checks of this step carry its index.
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        EXPECT_EQ(library.filter().text(), step.filterText);
        EXPECT_EQ(library.filtered(), step.filtered);
        EXPECT_EQ(visibleRows(library), step.rows);
    }
    // No step may report an error through the fixture's dialogs.
    EXPECT_TRUE(fx.dialogs.errors.isEmpty());
}

// Another program (its own session: its own table, file description and
// locks) adds a title while Quillon runs: the next letter, search or type
// shows it without "Reset && Refresh".
TEST(DjLibraryFilter, EachActionShowsWhatAnotherProgramAddedMeanwhile)
{
    // One Music item and one Jingle item, so the Music filter starts at 1 row.
    DjFixture fx({typed("Bob Beat", "Sunrise", "Music"), typed("Ann Arbor", "Bells", "Jingle")});
    fx.start();
    dbase::Cursor& library = *fx.data->MPDATA();
    LibraryFilter filter(library, fx.dialogs);
    filter.typeChanged("Music");
    ASSERT_EQ(visibleRows(library), 1);

    struct Action
    {
        const char* name;
        std::function<void()> act;
        int rows; // with the titles added so far
    };
    // Expected counts include every row appended so far. The letter B passes Bob Beat and Brand
    // New 1, giving 2. Brand passes Brand New 1 and 2, giving 2. Music passes Bob Beat and the
    // three Brand New rows, giving 4.
    const std::vector<Action> actions = {
        {"letter",
         [&] { filter.letter(QLatin1Char('B'), LibraryFilter::LetterField::Artist, "All"); }, 2},
        {"search", [&] { filter.search("Brand"); }, 2},
        {"type", [&] { filter.typeChanged("Music"); }, 4},
    };
    int added = 0;
    for (const auto& [name, act, rows] : actions) {
        SCOPED_TRACE(name);
        // A session of its own, built from the suite root's alias store and the fixture clock,
        // separate from the fixture's library cursor.
        dbase::Session other(dbase::AliasStore::inSuiteRoot(fx.root.folder()), fx.clock);
        dbase::Cursor theirs(other, "KELVODATA", "LyoDat.dbf");
        theirs.open();
        theirs.append();
        theirs.setFieldText("ARTIST", QStringLiteral("Brand New %1").arg(++added));
        theirs.setFieldText("TITLE", "Imported");
        theirs.setFieldText("TYPE", "Music");
        theirs.post();
        // The row is posted and the other cursor closed before the action runs.
        theirs.close();
        act();
        EXPECT_EQ(visibleRows(library), rows);
    }
    EXPECT_TRUE(fx.dialogs.errors.isEmpty());
}

} // namespace
} // namespace kelvo::test

/*
 * Drives SearchEngine, the logic behind the library search form, directly against a real demo
 * table opened through the fixture's cursor, with no widgets involved. Each action (letter click,
 * type text, filter text with Search, Reset, Select, Cancel, activate) is checked by the filter
 * text it leaves on the shared cursor, whether filtering is on, the counter and the grid model's
 * rows. Some tests run a separate appender process on the table to check that rows added from
 * outside appear at the next showing. Others count table reads to check that the search-columns
 * file keeps keystrokes from passing over every row.
 */
#include "library_search/engine/SearchEngine.h"

#include "library_search/tests/SearchFixture.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/search/SearchColumns.h"
#include "studio_common/LibraryTable.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

class SearchEngineTest : public ::testing::Test
{
protected:
    // Every engine gets the fixture's cursor and cart host; the lambda reads dataFolder each time
    // the engine calls it, not when the engine is built.
    std::unique_ptr<SearchEngine> makeEngine(StudioProgram program)
    {
        return std::make_unique<SearchEngine>(
            searchSettings(program), *lib.library, [this] { return dataFolder; }, &cartHost);
    }
    // The first keystroke on a library whose search file is missing starts
    // its build on a thread of its own; tests that count reads wait for it.
    void waitForSearchFile() { lib.library->table()->searchColumns()->waitForBuild(); }
    // Column 1 of the grid model holds the title.
    QStringList titles()
    {
        QStringList t;
        for (int r = 0; r < engine->rows().rowCount(); ++r)
            t << engine->rows().data(engine->rows().index(r, 1), Qt::DisplayRole).toString();
        return t;
    }

    test::SearchLibrary lib;
    // Members are initialised in declaration order, so lib exists before dataFolder reads it and
    // before engine is built from both.
    QString dataFolder = lib.dataFolder();
    test::RecordingCartSlots cartHost;
    std::unique_ptr<SearchEngine> engine = makeEngine(StudioProgram::Runorder);
};

// One case of the table-driven test: the steps run on a fresh engine, then the cursor's filter
// text and the row count must equal filterText and count.
struct FilterCase
{
    const char* name;
    std::function<void(SearchEngine&)> steps;
    const char* filterText;
    int count;
};

TEST_F(SearchEngineTest, LetterTypeAndTextFiltersGiveTheirTextAndRows)
{
    // Sets the type first, then the search field, then clicks the letter, so the letter clause is
    // joined to the type clause, e.g. "Music" with Title and 'B' gives "(TYPE='Music') AND
    // ((TITLE='B*'))"; "All" adds no type clause.
    const auto letter = [](SearchField field, const char* type, char c) {
        return [=](SearchEngine& e) {
            e.typeTextChanged(QString::fromUtf8(type));
            e.setSearchField(field);
            e.letterClicked(QLatin1Char(c));
        };
    };
    const auto type = [](const char* t) {
        return [=](SearchEngine& e) { e.typeTextChanged(QString::fromUtf8(t)); };
    };
    const auto text = [](const char* t) {
        return [=](SearchEngine& e) {
            e.setFilterText(QString::fromUtf8(t));
            e.searchClicked();
        };
    };
    // The expected strings show the quoting rules. Each apostrophe is doubled ('Rock''n''Roll').
    // Filter text gains a trailing *, and any * it already holds is doubled, so "star*" becomes
    // 'star**' and matches only a literal star. A * typed into the type is kept as it is.
    const std::vector<FilterCase> cases = {
        {"artist letter B, either case", letter(SearchField::Artist, "All", 'B'), "((ARTIST='B*'))",
         3},
        {"title letter B within Music", letter(SearchField::Title, "Music", 'B'),
         "(TYPE='Music') AND ((TITLE='B*'))", 3},
        {"title letter q finds a lower-case title", letter(SearchField::Title, "All", 'Q'),
         "((TITLE='Q*'))", 1},
        {"letter with a type holding apostrophes", letter(SearchField::Artist, "Rock'n'Roll", 'S'),
         "(TYPE='Rock''n''Roll') AND ((ARTIST='S*'))", 1},
        {"letter with no passing row", letter(SearchField::Artist, "Report", 'Z'),
         "(TYPE='Report') AND ((ARTIST='Z*'))", 0},
        {"type compares case exactly on a fresh table", type("Music"), "(TYPE='Music')", 21},
        {"type keeps the case option a letter left",
         [](SearchEngine& e) {
             e.letterClicked(QLatin1Char('A'));
             e.typeTextChanged("Music");
         },
         "(TYPE='Music')", 22},
        {"type with apostrophes", type("Rock'n'Roll"), "(TYPE='Rock''n''Roll')", 1},
        {"type with no rows", type("Sweeper"), "(TYPE='Sweeper')", 0},
        {"a keystroke that is no type", type("M"), "(TYPE='M')", 0},
        {"a type ending in an asterisk begins", type("Pop*"), "(TYPE='Pop*')", 1},
        {"a typed asterisk takes every type it begins", type("P*"), "(TYPE='P*')", 3},
        {"an asterisk inside a type matches itself", type("P*p"), "(TYPE='P*p')", 0},
        {"text with an apostrophe", text("it's"), "(ARTIST='it''s*') or (TITLE='it''s*')", 2},
        {"empty text passes every row", text(""), "(ARTIST='*') or (TITLE='*')", 36},
        {"text asterisk matches itself", text("star*"), "(ARTIST='star**') or (TITLE='star**')", 1},
        {"text asterisk inside", text("st*"), "(ARTIST='st**') or (TITLE='st**')", 0},
        {"text ignores letter case", text("STATION"), "(ARTIST='STATION*') or (TITLE='STATION*')",
         7},
        {"text folds accented letters", text("CAF\u00c9"),
         "(ARTIST='CAF\u00c9*') or (TITLE='CAF\u00c9*')", 1},
        {"text ignores the chosen type",
         [](SearchEngine& e) {
             e.typeTextChanged("Jingle");
             e.setFilterText("Station");
             e.searchClicked();
         },
         "(ARTIST='Station*') or (TITLE='Station*')", 7},
    };
    // Each case starts from a reopened library with filtering and case-insensitivity off and a new
    // engine, so no case inherits the case option an earlier letter click turned on.
    for (const FilterCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        lib.library->reopen();
        lib.library->setFiltered(false);
        lib.library->setCaseInsensitive(false);
        engine = makeEngine(StudioProgram::Runorder);
        tc.steps(*engine);
        EXPECT_TRUE(lib.library->filtered());
        EXPECT_EQ(lib.library->filter().text(), QString::fromUtf8(tc.filterText));
        // The counter and the grid's row count must agree, and both must equal the number of
        // passing rows.
        EXPECT_EQ(engine->counter(), tc.count);
        EXPECT_EQ(engine->rows().rowCount(), tc.count);
    }
}

TEST_F(SearchEngineTest, AllSwitchesEveryFilterOffButLeavesItsText)
{
    engine->setFilterText("it's");
    engine->searchClicked();
    // "All" turns filtering off without clearing the stored filter text, so the counter shows all
    // 36 rows while the text stays as it was.
    engine->typeTextChanged("All");
    EXPECT_FALSE(lib.library->filtered());
    EXPECT_EQ(lib.library->filter().text(), "(ARTIST='it''s*') or (TITLE='it''s*')");
    EXPECT_EQ(engine->counter(), 36);
}

TEST_F(SearchEngineTest, TextSearchKeepsTheTypeShownAndRowsComeInArtistOrder)
{
    // The text search ignores the chosen type but keeps "Music" shown; the expected titles follow
    // the artist order of their rows, not title order.
    engine->typeTextChanged("Music");
    engine->setFilterText("s");
    engine->searchClicked();
    EXPECT_EQ(engine->typeText(), "Music");
    EXPECT_EQ(titles(), (QStringList{"Sunrise", "Slow Fire", "Orbit", "Top of the Hour",
                                     "Morning ID", "Evening ID", "Weekend Sweep", "Weekend Show",
                                     "Request Line", "Rock'n'Roll Hour"}));
}

TEST_F(SearchEngineTest, ActivationLoadsTypesIniWholeAndSortedAndTurnsArtistOn)
{
    // The list starts with "All"; the types after it are sorted.
    engine->activate();
    EXPECT_EQ(engine->typeList(),
              (QStringList{"All", "Commercial", "Jingle", "Music", "Promotion", "Report"}));

    // A written Types.ini replaces the list whole, with no "All" added, sorted without regard to
    // case: "rock" comes after "Music".
    writeItemTypes(QDir(dataFolder).filePath("Types.ini"), {"rock", "Jingle", "Ads", "Music"});
    engine->setSearchField(SearchField::Title);
    engine->typeTextChanged("Jingle");
    engine->activate();
    EXPECT_EQ(engine->typeList(), (QStringList{"Ads", "Jingle", "Music", "rock"}));
    EXPECT_EQ(engine->typeText(), "Jingle") << "the combo's text does not change";
    // activate turns the Artist field back on even though Title was chosen just before.
    EXPECT_EQ(engine->searchField(), SearchField::Artist);
    // The combo text "Jingle" still filters, so the counter shows the 4 jingles.
    EXPECT_EQ(engine->counter(), 4);

    QFile::remove(QDir(dataFolder).filePath("Types.ini"));
    engine->activate();
    EXPECT_EQ(engine->typeList(), (QStringList{"Ads", "Jingle", "Music", "rock"}))
        << "without the file the list keeps what it holds";
}

TEST_F(SearchEngineTest, ResetReopensTheLibraryAndSeesRowsAnotherProcessAppended)
{
    engine->typeTextChanged("Music");
    engine->setFilterText("x");
    // The cursor is moved off the first row, so the currentItem check below shows that Reset moved
    // it back.
    lib.library->last();

    QProcess appender;
    // Runs the appender build target with the table path, an artist name and a row count; the
    // counts below rely on it adding exactly that many rows.
    appender.start(QStringLiteral(KELVO_DBASE_APPENDER),
                   {lib.tablePath(), QStringLiteral("Another Program"), QStringLiteral("2")});
    ASSERT_TRUE(appender.waitForFinished(30000));
    ASSERT_EQ(appender.exitCode(), 0) << appender.readAllStandardError().toStdString();

    engine->resetClicked();
    EXPECT_FALSE(lib.library->filtered());
    EXPECT_EQ(engine->typeText(), "All");
    EXPECT_EQ(engine->filterText(), "");
    // The 36 fixture rows plus the 2 appended rows.
    EXPECT_EQ(engine->counter(), 38);
    EXPECT_EQ(engine->currentItem().artist, "Another Program") << "the first row in ARTIST order";
}

// Another program (the library manager importing files) adds rows while the
// studio runs: the form's next showing has them, filter and row kept,
// without "Reset && Refresh".
TEST_F(SearchEngineTest, EachShowingHasTheRowsAnotherProcessAppendedMeanwhile)
{
    engine->activate();
    const int before = engine->counter();
    engine->letterClicked(QLatin1Char('A'));
    const int filtered = engine->counter();
    ASSERT_GT(filtered, 0);
    // The cursor's record number is kept so the check after reactivation shows the current row
    // survived the refresh.
    const std::uint32_t current = lib.library->recNo();

    QProcess appender;
    appender.start(QStringLiteral(KELVO_DBASE_APPENDER),
                   {lib.tablePath(), QStringLiteral("Another Program"), QStringLiteral("2")});
    ASSERT_TRUE(appender.waitForFinished(30000));
    ASSERT_EQ(appender.exitCode(), 0) << appender.readAllStandardError().toStdString();

    // The appender's rows, titled "0" and "1", pass the letter filter.
    engine->activate();
    EXPECT_EQ(engine->counter(), filtered + 2);
    EXPECT_EQ(lib.library->recNo(), current);
    EXPECT_TRUE(lib.library->filtered());
    EXPECT_TRUE(titles().contains("0"));
    EXPECT_TRUE(titles().contains("1"));
    engine->typeTextChanged("All");
    // before was taken before the letter filter, so with filtering off the total grows by the same
    // two rows.
    EXPECT_EQ(engine->counter(), before + 2);
}

// The counter and the grid come from one pass over the library's search
// columns, whose build the first keystroke starts (answering it by one pass
// over the rows); the
// grid reads a row's texts only when it shows the row; a Reset reads what changed.
TEST_F(SearchEngineTest, AKeystrokeReadsTheLibraryAtMostOnceAndAResetOnlyWhatChanged)
{
    // The check after Reset that lib.library->table() still has this address shows that Reset
    // reused the open table instead of opening a new one.
    const dbase::Table& table = *lib.library->table();
    const auto rows = std::uint64_t(table.recordCount());
    const std::vector<std::pair<const char*, std::function<void(SearchEngine&)>>> keystrokes = {
        {"letter", [](SearchEngine& e) { e.letterClicked(QLatin1Char('S')); }},
        {"type", [](SearchEngine& e) { e.typeTextChanged("Music"); }},
        {"text",
         [](SearchEngine& e) {
             e.setFilterText("sta");
             e.searchClicked();
         }},
    };
    for (std::size_t i = 0; i < keystrokes.size(); ++i) {
        const auto& [name, press] = keystrokes[i];
        SCOPED_TRACE(name);
        const std::uint64_t before = table.rowsRead();
        press(*engine);
        const std::uint64_t read = table.rowsRead() - before;
        // Only the first keystroke builds the search columns, which reads every row once; the wait
        // lets that build finish before the next keystroke's reads are counted.
        if (i == 0) {
            EXPECT_GE(read, rows) << "the first keystroke passes over the rows";
            waitForSearchFile();
        }
        // Apart from that pass, a keystroke may read at most two rows, so a later keystroke that
        // reads 3 or more rows fails.
        EXPECT_LT(read, (i == 0 ? rows : 0) + 3) << "then the row the cursor is on";
        EXPECT_EQ(engine->counter(), engine->rows().rowCount());
        ASSERT_GT(engine->rows().rowCount(), 1);
        // After filtering, the grid's first row is the row the cursor sits on.
        EXPECT_EQ(engine->rows().recnoAt(0), lib.library->recNo());
    }

    std::uint64_t before = table.rowsRead();
    // Fetching the display text of one cell reads exactly that cell's row from the table.
    engine->rows().data(engine->rows().index(1, 0), Qt::DisplayRole);
    EXPECT_EQ(table.rowsRead() - before, 1u) << "a cell reads its row";

    before = table.rowsRead();
    engine->resetClicked();
    EXPECT_EQ(lib.library->table(), &table);
    // A Reset with nothing changed reads fewer than 3 rows, and builds() staying at 1 shows the
    // columns from the first keystroke were reused.
    EXPECT_LT(table.rowsRead() - before, 3u) << "nothing changed: only the first row is read";
    EXPECT_EQ(engine->counter(), int(rows));
    EXPECT_EQ(table.searchColumns()->builds(), 1u);
}

// The library manager imports a thousand files while the form is hidden: the
// next showing and keystroke have them, and the search columns grow by those
// rows instead of being built anew.
TEST_F(SearchEngineTest, AThousandRowsAnotherProgramAppendsReachTheNextKeystrokeWithoutARebuild)
{
    engine->activate();
    waitForSearchFile();
    engine->setSearchField(SearchField::Title);
    // Titles starting with '9' are counted before the append, so the growth can be checked
    // afterwards.
    engine->letterClicked(QLatin1Char('9'));
    const int nines = engine->counter();
    engine->setSearchField(SearchField::Artist);
    engine->letterClicked(QLatin1Char('A'));
    const int before = engine->counter();
    const dbase::Table& table = *lib.library->table();
    const QString columns = dbase::SearchColumns::pathFor(lib.tablePath());
    ASSERT_TRUE(QFile::exists(columns));
    // The file's birth time and size before the append; the same birth time with a larger size
    // afterwards shows the file was extended, not written anew.
    const QDateTime builtAt = QFileInfo(columns).fileTime(QFileDevice::FileBirthTime);
    const qint64 builtSize = QFileInfo(columns).size();

    QProcess appender;
    appender.start(QStringLiteral(KELVO_DBASE_APPENDER),
                   {lib.tablePath(), QStringLiteral("Another Program"), QStringLiteral("1000")});
    ASSERT_TRUE(appender.waitForFinished(120000));
    ASSERT_EQ(appender.exitCode(), 0) << appender.readAllStandardError().toStdString();

    engine->activate();
    // Every appended row has the artist "Another Program", so all 1000 pass the artist letter A.
    EXPECT_EQ(engine->counter(), before + 1000);
    engine->setSearchField(SearchField::Title);
    engine->letterClicked(QLatin1Char('9'));
    EXPECT_EQ(engine->counter(), nines + 111) << "titles 9, 90-99 and 900-999";
    EXPECT_EQ(table.searchColumns()->builds(), 1u);
    // builds stays at 1 and extensions becomes 1: the new rows were added to the existing columns.
    EXPECT_EQ(table.searchColumns()->extensions(), 1u);
    EXPECT_EQ(QFileInfo(columns).fileTime(QFileDevice::FileBirthTime), builtAt)
        << "the same file, grown";
    EXPECT_GT(QFileInfo(columns).size(), builtSize);
}

TEST_F(SearchEngineTest, TheCounterShowsAtMost100000)
{
    const QString path = QDir(dataFolder).filePath("LyoDat.dbf");
    lib.library->close();
    // One row over the counter's limit: 100001 rows must show as 100000.
    demo::writeLargeLibrary(path, 100001, lib.clock);
    lib.library->open();
    engine->typeTextChanged("All");
    EXPECT_EQ(lib.library->recordCount(), 100001u);
    EXPECT_EQ(engine->counter(), 100000);
    engine->typeTextChanged("Music");
    waitForSearchFile();
    // The type filter on a table this large waits for the search file; pollSearchBuild takes the
    // finished build, and the filtered count, being under the limit, is shown as it is.
    engine->pollSearchBuild();
    EXPECT_EQ(engine->counter(), 20001);
}

// Rows 1..n of the table the search file beside it covers by its stamp; 0
// while it is missing or being built.
std::uint32_t coveredRows(const QString& table)
{
    // Reads the first page of the search file and parses its stamp; a file that cannot be opened
    // or whose stamp does not parse counts as 0.
    QFile file(dbase::SearchColumns::pathFor(table));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<dbase::searchfile::Stamp> stamp =
        dbase::searchfile::readStamp(file.read(dbase::searchfile::kPageSize));
    return stamp ? stamp->coveredRows : 0;
}

// A library too large for a pass over every row to go unnoticed, without
// its search file: a keystroke makes the form wait (no rows, no pass) and
// starts the build, which finishes while this thread only looks at the
// file; the wait then ends with exactly the rows a pass over the table gives.
TEST_F(SearchEngineTest, ALargeLibraryWaitsForItsSearchFileBuiltOffTheCallingThread)
{
    constexpr std::uint32_t kRows = 100001;
    const QString path = lib.tablePath();
    lib.library->close();
    demo::writeLargeLibrary(path, kRows, lib.clock);
    // Removing the search file makes the first keystroke start a build.
    QFile::remove(dbase::SearchColumns::pathFor(path));
    lib.library->open();
    const dbase::Table& table = *lib.library->table();
    const std::uint64_t before = table.rowsRead();

    engine->typeTextChanged("Music");
    // While waiting, the engine shows nothing: the counter and the grid are both 0, and no row of
    // the table has been read.
    EXPECT_TRUE(engine->waiting());
    EXPECT_EQ(engine->counter(), 0);
    EXPECT_EQ(engine->rows().rowCount(), 0);
    EXPECT_EQ(table.rowsRead(), before) << "no pass over the rows while waiting";
    EXPECT_TRUE(table.searchColumns()->buildProgress().has_value());

    // Polls up to 1200 times at 50 ms (about a minute) until the stamp covers every row.
    for (int tick = 0; tick < 1200 && coveredRows(path) != kRows; ++tick)
        QThread::msleep(50);
    ASSERT_EQ(coveredRows(path), kRows) << "built while this thread only waited";
    EXPECT_TRUE(engine->waiting()) << "the form takes the file only when it asks";

    EXPECT_TRUE(engine->pollSearchBuild());
    EXPECT_FALSE(engine->waiting());
    // A second session and a plain cursor on the same table, using the ARTIST index and the same
    // type filter, count the rows without the engine; the engine's counter and visible rows must
    // equal theirs.
    dbase::Session plainSession(dbase::AliasStore::inSuiteRoot(test::suiteRoot()), lib.clock);
    dbase::Cursor plain(plainSession, QString(), path);
    plain.setIndexName(QStringLiteral("ARTIST"));
    plain.open();
    plain.setFilter(typeFilter(QStringLiteral("Music")));
    plain.setFiltered(true);
    EXPECT_EQ(engine->counter(), int(plain.recordCount()));
    EXPECT_EQ(*lib.library->visibleRows(), *plain.visibleRows());
    EXPECT_EQ(table.searchColumns()->builds(), 1u);
}

// One case per program: what Select returns, the cart mark left after Cancel, and how many slot
// loads Select makes.
struct ProgramCase
{
    StudioProgram program;
    SearchSettings::SelectResult select;
    QString markAfterCancel;
    int slotsFilledBySelect;
};

TEST_F(SearchEngineTest, SelectAndCancelDifferPerProgramAndSelectKeepsTheFilter)
{
    // Pomwall and Tessaly load one cart slot on Select, and Runorder and Shelfmark load none; only
    // Tessaly's Cancel sets the mark to "x", while the other programs leave "CW2".
    const std::vector<ProgramCase> cases = {
        {StudioProgram::Pomwall, SearchSettings::SelectResult::Close, "CW2", 1},
        {StudioProgram::Tessaly, SearchSettings::SelectResult::Accept, "x", 1},
        {StudioProgram::Runorder, SearchSettings::SelectResult::Accept, "CW2", 0},
        {StudioProgram::Shelfmark, SearchSettings::SelectResult::Close, "CW2", 0},
    };
    for (const ProgramCase& tc : cases) {
        SCOPED_TRACE(int(tc.program));
        engine = makeEngine(tc.program);
        // A fresh cart host for each case, with its mark set to "CW2", so loads and mark changes
        // from an earlier case do not carry over.
        cartHost = {};
        cartHost.mark = "CW2";
        engine->typeTextChanged("Jingle");
        // The text is set without searchClicked, which is why the filter checked below holds only
        // the TYPE clause.
        engine->setFilterText("ID");

        EXPECT_EQ(engine->selectClicked(), tc.select);
        EXPECT_TRUE(lib.library->filtered()) << "Select leaves the rows filtered";
        EXPECT_EQ(lib.library->filter().text(), "(TYPE='Jingle')");
        ASSERT_EQ(int(cartHost.loads.size()), tc.slotsFilledBySelect);
        if (tc.slotsFilledBySelect) {
            // The load goes to slot 2, the slot the "CW2" mark names, with the file of the row the
            // cursor was on.
            EXPECT_EQ(cartHost.loads[0].slot, 2);
            EXPECT_EQ(cartHost.loads[0].file, "Jingles\\Top of the Hour.wav");
            // After loading, the mark is set back to "x".
            EXPECT_EQ(cartHost.mark, "x");
        } else {
            EXPECT_EQ(cartHost.mark, "CW2") << "a program without carts leaves the mark alone";
        }

        // Reactivation keeps the type, the filter text and the 4 rows.
        engine->activate();
        EXPECT_TRUE(lib.library->filtered()) << "the next showing opens on the same rows";
        EXPECT_EQ(engine->typeText(), "Jingle");
        EXPECT_EQ(engine->filterText(), "ID");
        EXPECT_EQ(engine->counter(), 4);

        // Select changed the mark for the programs with carts, so it is set to "CW2" again to show
        // what Cancel alone does to it.
        cartHost.mark = "CW2";
        // For every program, Cancel sets the type to All, empties the text and turns filtering
        // off.
        engine->cancelClicked();
        EXPECT_FALSE(lib.library->filtered());
        EXPECT_EQ(engine->typeText(), "All");
        EXPECT_EQ(engine->filterText(), "");
        EXPECT_EQ(cartHost.mark, tc.markAfterCancel);
    }
}

TEST_F(SearchEngineTest, HiddenEditsFollowTheLibraryRowWhoeverMovesIt)
{
    engine->typeTextChanged("Report");
    EXPECT_EQ(engine->currentItem().title, "Headlines");
    // The host moves the shared cursor while the form is hidden.
    lib.library->next();
    EXPECT_EQ(engine->currentItem().title, "Traffic");
    // gridRowChosen(0) moves the library cursor back to the grid's first row.
    engine->gridRowChosen(0);
    EXPECT_EQ(engine->currentItem().title, "Headlines");
    EXPECT_EQ(engine->currentItem().mpname, "Reports\\Headlines.wav");
}

TEST(SearchSettingsTest, OnlyTheFourProgramsShowTheForm)
{
    // Quillon is not one of the four programs, so asking for its settings throws Error.
    EXPECT_THROW(searchSettings(StudioProgram::Quillon), Error);
    EXPECT_EQ(searchSettings(StudioProgram::Pomwall).cartFill->slotCount, 30);
    EXPECT_EQ(searchSettings(StudioProgram::Tessaly).cartFill->cutLength, 28);
    EXPECT_FALSE(searchSettings(StudioProgram::Tessaly).hasPrint());
}

} // namespace
} // namespace kelvo

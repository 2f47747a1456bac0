/*
 * Builds a throwaway studio root for playlist editor tests and drives the editor engine without a
 * window. The constructor writes the root from the library items and registers each item's audio
 * file with the simulated players. start() then builds the session, the data module, the search
 * engine and the engine in that order, and hands the engine the fixture's scripted dialogs, clock
 * and random source. The row helpers read and move the engine's working cursor, tick advances the
 * manual clock before each fade timer call, and pump drains a background job slice by slice.
 * ScriptedEditorDialogs takes queued answers from the front and fails the test on any question it
 * was not scripted for.
 */
#include "playlist_editor/tests/EditorFixture.h"

#include "library_search/engine/SearchSettings.h"
#include "platform/dbase/Cursor.h"
#include "playlist_editor/engine/PlaylistTime.h"
#include "studio_common/tests/StudioTestRoot.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo::test {

// Checks that every scripted answer was used, so a test that queues a pick or an import answer the
// engine never asks for still fails.
ScriptedEditorDialogs::~ScriptedEditorDialogs()
{
    EXPECT_TRUE(m_picks.empty()) << "search form answers left over";
    EXPECT_TRUE(m_answers.empty()) << "import answers left over";
}

bool ScriptedEditorDialogs::pickLibraryItem()
{
    // If the form is shown with nothing queued, this records a failure and reports the form as
    // cancelled.
    if (m_picks.empty()) {
        ADD_FAILURE() << "the search form was shown unexpectedly";
        return false;
    }
    const QString title = m_picks.front();
    m_picks.pop_front();
    // An empty scripted title stands for the user cancelling the form, and it still uses up that
    // answer.
    if (title.isEmpty())
        return false;
    // m_library refers to the fixture's libraryCursor pointer, so it sees the cursor that start()
    // assigns; this is only usable after start().
    dbase::Cursor& library = *m_library;
    // The filter is cleared so the scan covers the whole library, and the loop stops with the
    // cursor on the first row whose TITLE matches.
    library.setFiltered(false);
    for (library.first(); !library.eof(); library.next()) {
        if (library.fieldText("TITLE") == title)
            return true;
    }
    // A title that is not in the library is an error in the test script, so it fails instead of
    // passing as a cancel.
    ADD_FAILURE() << "no library row " << title.toStdString();
    return false;
}

EditorDialogs::ImportAnswer ScriptedEditorDialogs::unresolvedImportRow(const QString& artistTitle)
{
    // Every question is recorded, unexpected ones included, so tests can check which rows the
    // import asked about.
    asked << artistTitle;
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected import question for " << artistTitle.toStdString();
        // With no scripted answer left, the check is cancelled.
        return ImportAnswer::CancelCheck;
    }
    const ImportAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

EditorFixture::EditorFixture(std::vector<AudioItem> libraryItems)
    : root(suiteRoot()), items(std::move(libraryItems))
{
    // The library rows are written into the root first, and then each item gets its audio file.
    writeStudioRoot(root, items, clock, false);
    for (const AudioItem& item : items)
        addAudio(item);
}

void EditorFixture::addAudio(const AudioItem& item)
{
    // Items without a file name get no audio file and stay unknown to the simulated players.
    if (item.mpname.isEmpty())
        return;
    // The file holds only placeholder text; the players' catalogue entry gives its length, taken
    // from the item's TIME through editorSeconds.
    writeFile(audioFile(item.mpname), "audio");
    SimulatedMedia media;
    media.durationSeconds = editorSeconds(item.time);
    players.catalogue().add(audioFile(item.mpname), media);
}

EditorFixture::~EditorFixture()
{
    // Releases the engine, then search, then data, the reverse of start(), so each goes before the
    // objects it was built from; the session and the other members follow in member destruction.
    engine.reset();
    search.reset();
    data.reset();
}

AudioItem EditorFixture::item(const QString& artist, const QString& title, const QString& time,
                              const QString& type)
{
    AudioItem item;
    item.artist = artist;
    item.title = title;
    item.time = time;
    item.type = type;
    // The file name comes from the title, lowercased with spaces replaced by underscores, so
    // "Evening Show" becomes "evening_show.mp3"; two items with the same title share one file.
    item.mpname = title.toLower().replace(' ', '_') + ".mp3";
    // The remaining fields get fixed placeholder values so every field writeAudioItem writes has
    // content.
    item.album = item.year = item.comment = "x";
    item.endType = "C";
    item.intro1 = item.fadeInPos = item.fadeOutPos = "00:00:00";
    item.fadeInSp = item.fadeOutSp = "0";
    item.informat = "MPEG";
    return item;
}

PlaylistEditorEngine& EditorFixture::start()
{
    return start(clock, players);
}

PlaylistEditorEngine& EditorFixture::start(Clock& engineClock, MediaPlayerFactory& factory)
{
    // Each call builds a new session on the root's alias store with the given clock, then the
    // objects that depend on it.
    session = std::make_unique<dbase::Session>(dbase::AliasStore::inSuiteRoot(root.folder()),
                                               engineClock);
    data = std::make_unique<TMP3Data>(StudioProgram::Runorder, *session);
    // Setting libraryCursor here is what ScriptedEditorDialogs reads through its reference.
    libraryCursor = data->MPDATA();
    search = std::make_unique<SearchEngine>(searchSettings(StudioProgram::Runorder),
                                            *data->MPDATA(), [this] { return dataFolder(); });
    engine = std::make_unique<PlaylistEditorEngine>(
        PlaylistEditorEngine::Services{factory, dialogs, dialogs, editorDialogs, root, *session,
                                       *data, *search, random, engineClock});
    // A startup outcome other than Ready is a non-fatal failure, and the engine is still returned.
    EXPECT_EQ(engine->FormActivate(), StudioStartup::Outcome::Ready);
    return *engine;
}

void EditorFixture::setPlaylist(const std::vector<AudioItem>& rows)
{
    // Writes the engine's working table directly, so no editor checks or totals run; each row is
    // appended after the current last row and posted on its own.
    dbase::Cursor& t = *engine->working();
    for (const AudioItem& row : rows) {
        t.last();
        t.insert();
        writeAudioItem(t, row);
        t.post();
    }
    // The cursor is left on the first row.
    t.first();
}

QStringList EditorFixture::rows() const
{
    QStringList out;
    dbase::Cursor& t = *engine->working();
    // A bookmark is taken so the scan leaves the cursor where it was; it is restored only when
    // valid, and the isEmpty test keeps an empty table from being walked.
    const auto here = t.bookmark();
    for (t.first(); !t.isEmpty() && !t.eof(); t.next())
        out << QStringList{t.fieldText("ARTIST"), t.fieldText("TITLE"), t.fieldText("TIME"),
                           t.fieldText("FADEOUTPOS"), t.fieldText("FADEOUTSP")}
                   .join('|');
    if (here.isValid())
        t.gotoBookmark(here);
    return out;
}

QStringList EditorFixture::artists() const
{
    QStringList out;
    for (const QString& row : rows())
        out << row.section('|', 0, 0);
    return out;
}

void EditorFixture::select(int position)
{
    dbase::Cursor& t = *engine->working();
    t.first();
    t.moveBy(position);
}

int EditorFixture::selected() const
{
    const dbase::Cursor& t = *engine->working();
    // The result is the position of the current record number among the visible rows; a record
    // that is not visible gives the count of visible rows.
    const auto rows = t.visibleRows();
    return int(std::find(rows->begin(), rows->end(), t.recNo()) - rows->begin());
}

void EditorFixture::tick(int count, std::int64_t stepMs)
{
    for (int i = 0; i < count; ++i) {
        // The clock moves before each fade timer call so the engine sees the elapsed time; with
        // the defaults, tick(20) advances 2 s.
        clock.advance(stepMs);
        engine->TimerFadeTimer();
    }
}

void EditorFixture::pump()
{
    // One blink tick may start a queued job, and continueJob then runs its slices until it ends,
    // capped at 100000 slices so a job that never ends fails the check below instead of hanging.
    engine->TimerBlinkTimer();
    for (int slice = 0; slice < 100000 && engine->jobRunning(); ++slice)
        engine->continueJob();
    EXPECT_FALSE(engine->jobRunning());
}

QString EditorFixture::dataFolder() const
{
    // The folders are resolved under the root's folder on each call.
    return QDir(root.folder()).filePath("data");
}

QString EditorFixture::playlistFolder() const
{
    return QDir(root.folder()).filePath("playlists");
}

QString EditorFixture::audioFile(const QString& name) const
{
    return QDir(root.folder()).filePath("audio/" + name);
}

} // namespace kelvo::test

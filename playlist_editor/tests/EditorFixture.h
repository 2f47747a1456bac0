#pragma once

#include "library_search/engine/SearchEngine.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "playlist_editor/engine/EditorDialogs.h"
#include "playlist_editor/engine/PlaylistEditorEngine.h"
#include "studio_common/AudioItem.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kelvo::test {

// Answers the editor's own questions from a script: the search form picks
// the library row with the scripted title (or is cancelled), the import
// question gets the scripted answer. An unexpected question fails the test.
class ScriptedEditorDialogs final : public EditorDialogs
{
public:
    explicit ScriptedEditorDialogs(dbase::Cursor*& library) : m_library(library) {}
    ~ScriptedEditorDialogs() override;

    // Empty title: the search form is cancelled.
    void answerPick(const QString& title) { m_picks.push_back(title); }
    void answerImport(ImportAnswer answer) { m_answers.push_back(answer); }

    bool pickLibraryItem() override;
    ImportAnswer unresolvedImportRow(const QString& artistTitle) override;

    QStringList asked; // the rows the import question showed

private:
    dbase::Cursor*& m_library;
    std::deque<QString> m_picks;
    std::deque<ImportAnswer> m_answers;
};

// A suite root for the playlist editor: the library, the playlist tables,
// Kelvo.ini and one audio folder whose files the simulated players know.
class EditorFixture
{
public:
    explicit EditorFixture(std::vector<AudioItem> libraryItems);
    ~EditorFixture();

    static AudioItem item(const QString& artist, const QString& title, const QString& time,
                          const QString& type = QStringLiteral("Music"));

    PlaylistEditorEngine& start();
    // Real players and time in the tests that play audio.
    PlaylistEditorEngine& start(Clock& engineClock, MediaPlayerFactory& factory);

    // The item's file in the audio folder, known to the simulated players
    // by the item's TIME.
    void addAudio(const AudioItem& item);
    // Rows of the working table appended as they are, bypassing the editor.
    void setPlaylist(const std::vector<AudioItem>& rows);
    // The working table's rows as "ARTIST|TITLE|TIME|FADEOUTPOS|FADEOUTSP".
    QStringList rows() const;
    QStringList artists() const;
    // Moves the working cursor to the row at this position (from 0).
    void select(int position);
    int selected() const;
    // Advances the clock 100 ms and ticks the rehearsal, count times.
    void tick(int count = 1, std::int64_t stepMs = 100);
    // A tick of the 1 s pump, and the slices of a fill or an import it
    // began, as the window runs them.
    void pump();

    QString dataFolder() const;
    QString playlistFolder() const;
    QString audioFile(const QString& name) const;

    ManualClock clock;
    SimulatedMediaPlayerFactory players{clock};
    ScriptedDialogs dialogs;
    dbase::Cursor* libraryCursor = nullptr;
    ScriptedEditorDialogs editorDialogs{libraryCursor};
    Random random{7};
    SuiteRoot root;
    std::vector<AudioItem> items;
    std::unique_ptr<dbase::Session> session;
    std::unique_ptr<TMP3Data> data;
    std::unique_ptr<SearchEngine> search;
    std::unique_ptr<PlaylistEditorEngine> engine;
};

} // namespace kelvo::test

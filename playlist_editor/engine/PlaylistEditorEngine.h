#pragma once

#include "library_search/engine/ResultList.h"
#include "playlist_editor/engine/Autofill.h"
#include "playlist_editor/engine/ImportStructure.h"
#include "playlist_editor/engine/PlaylistTime.h"
#include "playlist_editor/engine/Rehearsal.h"
#include "studio_common/AudioItem.h"
#include "studio_common/RotationMemory.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TickGuard.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class Clock;
class EditorDialogs;
class MediaPlayerFactory;
class Notifier;
class Prompter;
class Random;
class SearchEngine;
class SuiteRoot;
class TMP3Data;
namespace dbase {
class Cursor;
class Session;
} // namespace dbase

// The playlist editor: everything its main window decides, on the working
// table NewPlaylist.dbf. Longer table work (autofill, placing a new row,
// import, timed events, the end of a length measurement) runs on the next
// tick of the 1 s pump; the rehearsal players on the 100 ms tick.
class PlaylistEditorEngine
{
public:
    struct Services
    {
        MediaPlayerFactory& players;
        Prompter& prompter;
        Notifier& notifier;
        EditorDialogs& dialogs;
        const SuiteRoot& root;
        dbase::Session& session;
        TMP3Data& data;
        SearchEngine& search;
        Random& random;
        Clock& clock;
    };

    // The cue and fade sliders as the current row sets them.
    struct Sliders
    {
        int cueMaximum = 1;
        int cueIn = 0;
        int cueOut = 0;
        int fadeIn = 0;
        int fadeOut = 0;
        bool operator==(const Sliders&) const = default;
    };

    // How far a fill or an import has come, for the progress bar.
    struct Progress
    {
        int value = 0;
        int maximum = 0;
        bool operator==(const Progress&) const = default;
    };

    static constexpr int kLiveBreakSteps = 90;
    // A slice of a fill or an import ends after this many milliseconds or
    // this many draws or records, whichever comes first.
    static constexpr int kSliceMs = 40;
    static constexpr int kSliceSteps = 256;

    explicit PlaylistEditorEngine(Services services);
    ~PlaylistEditorEngine();

    // Every activation of the main window; EndProgram when the data folder
    // failed its check.
    StudioStartup::Outcome FormActivate();
    bool started() const { return m_started; }

    // Buttons that change the playlist do nothing while a player plays or a
    // fill or an import is under way.
    bool editable() const { return !m_rehearsal.anyPlaying() && !jobRunning(); }
    void VrDemoNewClick();
    // The files chosen in the load and save dialogs.
    void loadPlaylist(const QString& path);
    void saveAs(const QString& path);
    void VrDemoNewItemClick();
    void VrDemoRemoveClick();
    void VrDemoMUpClick();
    void VrDemoMDownClick();
    void VrDemoDJBreakClick();
    void VrDemoRecalculateClick();
    void VrDemoButtonCurrentClick();
    // Before the event dialog: the full time; false when the dialog must not
    // show (a player plays, or the playlist is full).
    bool prepareEvent();
    // The event dialog returned OK with this item at this many seconds.
    void requestEvent(const AudioItem& event, int seconds);
    // The autofill dialog returned OK.
    void requestAutofill(AutofillRequest request);
    // The import dialog returned OK: the playlist is emptied now, filled on
    // the next pump tick.
    void requestImport(const ImportStructure& structure, const QString& file);
    // Print: the full time, then the rows of the working table.
    std::vector<ResultRow> printRows();
    void VrDemoButtonStartClick();
    void VrDemoButtonStopClick();
    // True when confirmed and the files are written: the window closes.
    bool VrDemoButtonExitClick();
    // The program ends with nobody to ask (a signal, the session's end): the
    // playlist's name and the rotation memory written as Exit writes them.
    void closeWithoutAsking();
    void FormClose();

    void TimerFadeTimer();
    void TimerBlinkTimer();
    // A fill or an import the pump began runs on in slices, each started by
    // the window once it has painted; the progress bar shows how far it is.
    bool jobRunning() const { return m_fill || m_importing; }
    void continueJob();
    std::optional<Progress> progress() const;

    // Sliders and spinners.
    const Sliders& sliders() const { return m_sliders; }
    void setCueIn(int seconds);
    void setCueOut(int seconds);
    void setFadeInLength(int seconds);
    void setFadeOutLength(int seconds);
    int liveBreakSlider() const { return m_liveBreakSlider; }
    void setLiveBreakSlider(int position);
    QString liveBreakLength() const;
    void setJump(int seconds) { m_rehearsal.setJump(seconds); }

    // The grid moved to the row with this record number.
    void gotoRow(std::uint32_t recno);
    dbase::Cursor* working() const;
    bool busy() const { return m_busy; }

    const QString& playlistName() const { return m_name; }
    void setPlaylistName(const QString& name) { m_name = name; }
    QString fullTime() const { return m_time.text(); }
    const QString& timeCaption() const { return m_timeCaption; }
    QString dataFolder() const { return m_startup.dataFolder(); }
    // The item types of Types.ini, the built-in ones when it is missing.
    QStringList itemTypes() const;
    QString playlistFolder() const { return m_startup.paths().playlistFolder; }
    Rehearsal& rehearsal() { return m_rehearsal; }
    const Rehearsal& rehearsal() const { return m_rehearsal; }
    RotationMemory& rotationMemory() { return m_rotation; }
    bool jobPending() const;

private:
    void guarded(const std::function<void()>& work);
    dbase::Cursor& table() const;
    dbase::Cursor& library() const;
    QString dataFile(const char* name) const;
    void syncSlidersWithRow();
    void setRowField(const char* field, const QString& text);
    // A cue point clamped to the row's length, kept in `slider` and written to `field`.
    void setCuePoint(int seconds, int& slider, const char* field);
    // A fade length of a row that has one, up to 20 seconds.
    void setFadeLength(int seconds, int& slider, const char* field);
    void StartNewPlaylist();
    void loadPlaylistName();
    void savePlaylistName() const;
    // Appends a row at the end and returns its record number.
    std::uint32_t appendRow(const AudioItem& row);
    // After an insertion began on row `after`: whether the new row must be
    // moved up to stand right below it (not when it was the last row).
    std::uint32_t rowBeforeInsertion();
    void measureCurrentRow();
    std::uint32_t exchange(bool up);

    void placeNewRow();
    void runAutofill();
    void runJobSlice();
    // One draw of the fill or one record of the import; true when the job has ended.
    bool jobStep();
    void finishAutofill();
    void runImport();
    void finishImport();
    void resolveImport();
    bool resolveRow();
    void runEvent();
    std::optional<int> placeEvent(int eventAt, int end);

    Services m_s;
    StudioStartup m_startup;
    Rehearsal m_rehearsal;
    RotationMemory m_rotation;
    std::unique_ptr<dbase::Cursor> m_printTable;
    bool m_started = false;
    bool m_busy = false;
    bool m_pumping = false;
    TickGuard m_guard;
    Sliders m_sliders;
    QString m_name = QStringLiteral("New Playlist");
    PlaylistTime m_time;
    QString m_timeCaption = QStringLiteral("Full Time:");
    int m_liveBreakSlider = 15;

    // The pump's jobs, each marked by its request.
    bool m_jobAutofill = false;
    AutofillRequest m_autofill;
    std::unique_ptr<Autofill> m_fill;
    bool m_jobPlace = false;
    std::uint32_t m_placeAfter = 0;
    std::uint32_t m_placeRow = 0;
    bool m_jobImport = false;
    ImportStructure m_importStructure;
    QString m_importFile;
    std::unique_ptr<ImportFile> m_importing;
    int m_importNext = 0;
    // "Record <n>: <why>" for each record the playlist could not hold.
    QStringList m_importRefused;
    bool m_jobEvent = false;
    AudioItem m_event;
    int m_eventAt = 0;
    int m_eventEnd = 0;
};

} // namespace kelvo

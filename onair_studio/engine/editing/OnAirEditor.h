#pragma once

#include "studio_common/AudioItem.h"
#include "studio_common/TickGuard.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class Notifier;
class Prompter;
namespace dbase {
class Cursor;
}

// The current-playlist editor without its widgets: it inserts library items
// and live breaks, removes rows and moves them up or down in the playlist on
// air, through a cursor of its own, while the studio plays on. Rows are told
// apart by their record (a list often holds the same item twice); their
// content serves only when the table was rewritten meanwhile. The table adds
// rows only at its end, so a new row is brought into place by exchanging
// neighbouring rows, and the editor follows the item on air through those
// exchanges. After each change the studio finds its on-air row again.
class OnAirEditor
{
public:
    // The library item the operator picked in the search form; nothing when
    // the form was cancelled.
    using ItemChooser = std::function<std::optional<AudioItem>()>;

    static constexpr int kLiveBreakMinimum = 1;
    static constexpr int kLiveBreakMaximum = 90;
    static constexpr int kLiveBreakDefault = 15;

    // The studio whose playlist the editor changes: what it shows of the
    // studio and what it asks of it. The studio hands itself over as this.
    class Studio
    {
    public:
        virtual QString tracker() const = 0;
        virtual QString toCue() const = 0;
        // The on-air row's field.
        virtual QString field(const char* name) const = 0;
        virtual bool onAirItemOffList() const = 0;
        // Held from an insert until the new row is placed.
        virtual void setEditorPlacing(bool on) = 0;
        // After a change: the on-air row found again (0: where the cursor stands).
        virtual void RelocateOnAirRow(std::uint32_t onAirRecord) = 0;
        virtual bool runForWindow(const std::function<void()>& work) = 0;
        // A line on the studio's message line (what the editor could not do
        // once it is gone).
        virtual void tellOperator(const QString& text) = 0;

    protected:
        ~Studio() = default;
    };

    struct Services
    {
        Studio& studio;
        // CPlaylistTableEd.
        dbase::Cursor& cursor;
        // The studio's CPlaylistTable: its current row is on air.
        const dbase::Cursor& onAir;
        Prompter& prompter;
        Notifier& notifier;
        ItemChooser chooseItem;
        // Held while the editor lives: the studio keeps the rows' record
        // numbers as they are meanwhile.
        std::shared_ptr<const void> openMark;
    };

    explicit OnAirEditor(Services services);
    ~OnAirEditor();
    OnAirEditor(const OnAirEditor&) = delete;
    OnAirEditor& operator=(const OnAirEditor&) = delete;

    // The editor opens: the table as it is now, the selection on the on-air
    // row. A list another program holds locked (stopped, or cut off from its
    // file server) is not waited for: the editor says why it shows nothing
    // and shows the list at the first tracker tick that can read it.
    void FormActivate();
    void TimerTrackerTimer();
    // "Back On Air (F6)": a row still waiting for its place is placed first.
    void VrDemoButtonBackClick();
    void VrDemoButtonInsertClick();
    void VrDemoDJBreakClick();
    void VrDemoRemoveClick();
    void VrDemoButtonMUpClick();
    void VrDemoMDownClick();
    // "Go to Current".
    void VrDemoButtonOnAirClick() { LocateOnAirRow(); }
    // The operator picked a grid line (0 for the first row).
    void selectRow(int position);
    void setLiveBreakSteps(int steps);
    // The spinner: its up button lowers the slider, its down button raises it.
    void VrSpinnerGotoUpClick() { setLiveBreakSteps(m_liveBreakSteps - 1); }
    void VrSpinnerGotoDownClick() { setLiveBreakSteps(m_liveBreakSteps + 1); }

    // What the form shows.
    struct Line
    {
        QString artist, title, type, time, endType;
    };
    std::vector<Line> lines() const;
    // The selected row's position; -1 when the table is empty or closed.
    int selectedPosition() const;
    // The selected row's 15 fields.
    AudioItem selected() const;
    QString onAirArtist() const;
    QString onAirTitle() const;
    const QString& tracker() const { return m_tracker; }
    const QString& toCue() const { return m_toCue; }
    int liveBreakSteps() const { return m_liveBreakSteps; }
    QString liveBreakLength() const;
    // A new row waits for the next tracker tick to be placed.
    bool positioning() const { return m_positioning; }
    // Why the grid is empty, or why a change waits or was not made; empty
    // when all is well.
    const QString& message() const { return m_message; }
    bool open() const;
    // Open and on a row; a cursor left on a row another cursor removed goes to the first.
    bool onRow() const;
    // What the form does beyond the actions (reading the rows to show them),
    // under the studio's window guard.
    bool runForWindow(const std::function<void()>& work);

private:
    // ARTIST, TITLE and TIME: how the rows around an insert are recognised.
    struct RowKey
    {
        static RowKey of(const AudioItem& item) { return {item.artist, item.title, item.time}; }
        QString artist, title, time;
        bool operator==(const RowKey&) const = default;
    };

    void LocateOnAirRow();
    // The record of the main window's row on air when the editor's cursor
    // shares its table and a row holds the item on air; 0 otherwise.
    std::uint32_t onAirRecord() const;
    // The record at a position of the editor's view.
    std::uint32_t recordAt(int position) const;
    void MoveRowUp();
    void MoveRowDown();
    // Runs the marker guard after a move the operator made.
    void DBEditArtistChange();
    void rememberNeighbours();
    void appendRow(const AudioItem& item);
    void placeNewRow();
    // The new row sits at the end; it goes up past the trailer rows above it.
    void placeBeforeTrailer();
    // Exchanges the rows at position and position - 1 when they differ in
    // TITLE, TIME or FADEOUTPOS.
    void exchangeWithAbove(int position);
    std::vector<AudioItem> rows() const;
    AudioItem itemAt(int position) const;
    void gotoPosition(int position) const;
    int rowCount() const;
    bool isMarker(const AudioItem& row) const;
    // The row at that position is the one on air.
    bool isOnAir(int position) const;
    // Where the row that follows the remembered row 1 goes; -1 when row 1 is
    // no longer where it was.
    int placeAfterRow1() const;
    void finishChange();

    // Runs an action of the operator or of the tracker tick: a failure is
    // told and a row waiting for its place no longer holds the playlist.
    void guarded(const std::function<void()>& work);

    // The list opened with one try of its lock; false, and said why, when
    // another program holds it.
    bool openList();
    // Runs a change under the list's append lock, taken with one try: no
    // other program writes in between, and nothing inside waits. The
    // refusal's text when another program holds the lock (nothing changed).
    std::optional<QString> underListLock(const std::function<void()>& change);
    // A change the operator asked for that needs no choice of theirs: made
    // now, or refused, said so, when the list cannot be written.
    void changeNow(const QString& what, const std::function<void()>& change);
    // A new row the operator chose: stored now, or kept until the list can
    // be written (each tracker tick tries again).
    void insertRow(const AudioItem& row);
    bool storeWaitingRow();
    // A row waiting for its place climbs to it when the list can be written.
    bool placeWaitingRow();
    // A new insert while an earlier row still waits is refused, said so.
    bool waitingRefused();
    void say(const QString& text) { m_message = text; }

    Services m_s;
    TickGuard m_guard;
    // EditorPositioning: the editor moves its cursor on its own; the marker
    // guard keeps still.
    bool m_positioning = false;
    RowKey m_row1;
    RowKey m_row2;
    std::uint32_t m_row1Record = 0;
    // The item on air during a change: its record moves with the exchanges.
    std::uint32_t m_onAirRecord = 0;
    QString m_tracker = QStringLiteral("00:00:00");
    QString m_toCue = QStringLiteral("00:00:00");
    int m_liveBreakSteps = kLiveBreakDefault;
    QString m_message;
    // The list could not be read when the editor opened.
    bool m_listUnread = false;
    // A new row the list could not take yet.
    std::optional<AudioItem> m_waitingRow;
    // It was asked for after the row on air.
    bool m_waitingAfterOnAir = false;
};

} // namespace kelvo

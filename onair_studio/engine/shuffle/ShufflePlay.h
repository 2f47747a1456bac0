#pragma once

#include "platform/dbase/Cursor.h"
#include "studio_common/AudioItem.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kelvo {

class Random;
class RotationMemory;

// Shuffle play's picks: one library item per rotation step, appended to the
// current playlist, avoiding the titles the rotation memory has seen for the
// step and the artists of the last 30 picks. It walks the library with a
// cursor of its own, so the row the operator sees in the search form never
// moves, and writes the playlist through its own cursor, so the on-air row
// stays where it is.
class ShufflePlay
{
public:
    // Items the list holds from the one on air, that one included.
    static constexpr int kAhead = 7;

    // rotation: the item types in rotation order (the options dialog edits
    // the same list). tell: what the operator should learn about a refused step.
    ShufflePlay(dbase::Session& session, RotationMemory& memory, QStringList& rotation,
                Random& random, std::function<void(const QString&)> tell);

    // Opens the library and the current playlist once the data folder passed
    // its check; the item types file lies there.
    void open(const QString& dataFolder);
    dbase::Cursor& list() { return m_list; }

    // A new start: the next pick takes the first step.
    void restart() { m_step = 0; }
    int step() const { return m_step; }
    // The next rotation step's type; nothing when there is no rotation and
    // no item types to take one from.
    std::optional<QString> nextType();
    // Whether a step has a type: the rotation, or the item types it is
    // taken from when empty.
    bool hasRotation() const;
    // One pick for the next step at the end of the playlist: true when a row
    // was added.
    bool pick();
    // One pick for the next step, added to no list; nothing when the step
    // gave none.
    std::optional<AudioItem> pickItem();
    // Library items of the type, ignoring nothing.
    int titlesOfType(const QString& type);

    // Picks owed with the item on air at onAir: 7 - k for the end marker
    // found k rows after it (the last one within six rows), else 0.
    int picksOwed(const dbase::Bookmark& onAir);
    // Takes every marker row after the on-air row out, so that the list
    // keeps exactly one trailer once it is appended again.
    void removeMarkersAfter(const dbase::Bookmark& onAir);
    // "End of Playlist"/"Shuffle"/"00-00-00" and "Created"/"Shuffle Play Mode"/"Endless".
    void appendTrailer();

    // A top-up waits while someone else holds the playlist.
    void requestTopUp() { m_topUpDue = true; }
    void cancelTopUp() { m_topUpDue = false; }
    // True once when a top-up is due and the playlist is free.
    bool takeTopUp(bool playlistBusy);

private:
    void moveLibraryTo(int record);
    // The pool of the step's type: its size, the library filtered to it (or
    // unfiltered when the type has fewer than two titles).
    int poolFor(const QString& type);
    void appendRow(const QStringList& artistTitleTime);

    RotationMemory& m_memory;
    QStringList& m_rotation;
    Random& m_random;
    std::function<void(const QString&)> m_tell;
    dbase::Cursor m_library;
    dbase::Cursor m_list;
    QString m_typesFile;
    int m_step = 0;
    bool m_topUpDue = false;
};

} // namespace kelvo

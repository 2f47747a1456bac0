#pragma once

#include "playlist_editor/engine/PlaylistTime.h"

#include <QString>
#include <QStringList>

namespace kelvo {

class Random;
class RotationMemory;
namespace dbase {
class Cursor;
}

// What the autofill dialog hands over.
struct AutofillRequest
{
    QStringList rotation; // item types in rotation order
    QStringList types;    // the available types: a type's flag list is its place here
    int hours = 1;
    bool artistSeparation = true;
};

// Fills the (emptied) working playlist from the library: one draw per
// rotation step, each a record of the step's type that the rotation memory
// has not seen and whose artist is not among the last 30 drawn, until the
// playlist's time reaches the hours asked for. A day's fill takes seconds,
// so it runs in slices between which the window goes on painting.
class Autofill
{
public:
    Autofill(dbase::Cursor& library, dbase::Cursor& working, RotationMemory& memory, Random& random,
             QString typesFile, AutofillRequest request);

    // The next draw; time holds the playlist's total. True when the fill
    // has ended: the hours are reached, or a whole turn of the rotation
    // added no time. The rotation is filled from Types.ini when it is empty.
    bool drawNext(PlaylistTime& time);
    // The seconds the fill aims at.
    int target() const { return m_request.hours * 3600; }
    const AutofillRequest& request() const { return m_request; }

private:
    // One draw: at most one row at the end of the playlist; the time it added.
    int draw(PlaylistTime& time);
    void moveLibraryTo(int record);

    dbase::Cursor& m_library;
    dbase::Cursor& m_working;
    RotationMemory& m_memory;
    Random& m_random;
    QString m_typesFile;
    AutofillRequest m_request;
    int m_step = 0;
    int m_idleDraws = 0;
};

} // namespace kelvo

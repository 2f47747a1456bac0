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
// playlist's time reaches the hours asked for.
class Autofill
{
public:
    Autofill(dbase::Cursor& library, dbase::Cursor& working, RotationMemory& memory, Random& random,
             QString typesFile);

    // Runs the whole fill; time holds the playlist's total. The rotation is
    // filled from Types.ini when it is empty (the dialog shows that later).
    // A whole turn of the rotation that adds no time ends the fill.
    void run(AutofillRequest& request, PlaylistTime& time);

private:
    // One draw: at most one row at the end of the playlist; the time it added.
    int draw(AutofillRequest& request, PlaylistTime& time);
    void moveLibraryTo(int record);

    dbase::Cursor& m_library;
    dbase::Cursor& m_working;
    RotationMemory& m_memory;
    Random& m_random;
    QString m_typesFile;
    int m_step = 0;
};

} // namespace kelvo

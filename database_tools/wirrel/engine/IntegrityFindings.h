#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// The fields of one library record that the integrity check examines.
struct IntegrityRecord
{
    QString mpname;
    QString artist;
    QString title;
    QString time;
    QString fadeInPos;
    QString fadeOutPos;
    QString fadeInSp;
};

struct IntegrityFindings
{
    // Each finding as the report shows it: "File in Check: ...", the message, " ".
    QStringList reportLines;
    bool highPriority = false;
};

// Examines one record: its file in the three audio folders (in order, the
// first that holds it counts), its time fields, its artist and its title.
// The first record of a walk gets a few messages of their own wording.
IntegrityFindings examineRecord(const IntegrityRecord& record, bool firstRecord,
                                const QStringList& audioFolders);

} // namespace kelvo

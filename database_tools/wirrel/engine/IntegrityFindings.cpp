/*
 * Turns one library record's fields into report lines and a high-priority flag. examineRecord runs
 * its checks in a fixed order (the file, the time fields, the artist, the title, then both
 * missing), and each failing check appends one block through the local helper, so a single record
 * can yield several blocks. The flag only accumulates: one high finding marks the whole record,
 * and that flag is what stops the engine's walk at this record.
 */
#include "database_tools/wirrel/engine/IntegrityFindings.h"

#include "studio_common/LibraryTable.h"

namespace kelvo {
namespace {

const QString kFileMissingFirst =
    QStringLiteral("High Priority Error: This file does not exist in one of the Audio Directories");
const QString kFileMissing =
    QStringLiteral("High Priority Error: This file does not exist in one of the Audio "
                   "Directories. Please copy it there or remove this item.");
const QString kInvalidTime =
    QStringLiteral("High Priority Error: This file has an invalid time entry. Please remove it "
                   "and then use the Audio Manager to read it in once more.");
const QString kNoArtistFirst =
    QStringLiteral("Medium Priority Error: This file has no Artist. This may cause errors "
                   "during the Artist Separation or Events. Please change this in the Audio "
                   "Manager.");
const QString kNoArtist =
    QStringLiteral("Medium Priority Error: This file has no Artist. This may cause errors "
                   "during the Artist Separation or Events. Please use the Audio Manager to "
                   "change this.");
const QString kNoTitle =
    QStringLiteral("Medium Priority Error: This file has no Title. This may cause errors during "
                   "the Artist Separation or Events. Please change this in the Audio Manager.");
const QString kNoArtistNoTitle =
    QStringLiteral("High Priority Error: This file has no Artist and no Title. This will "
                   "definitely cause erros. Please use the Audio Manager to change this.");

} // namespace

IntegrityFindings examineRecord(const IntegrityRecord& record, bool firstRecord,
                                const QStringList& audioFolders)
{
    IntegrityFindings findings;
    // Each finding adds three lines: "File in Check: <mpname>", its message, and a " " separator.
    // The flag is OR-ed, so a later medium finding never clears an earlier high one.
    auto add = [&](const QString& message, bool high) {
        findings.reportLines << QStringLiteral("File in Check: ") + record.mpname << message
                             << QStringLiteral(" ");
        findings.highPriority = findings.highPriority || high;
    };
    // An empty MPNAME names a folder, never a file.
    if (record.mpname.isEmpty() || resolveAudioFile(audioFolders, record.mpname).isEmpty())
        add(firstRecord ? kFileMissingFirst : kFileMissing, true);
    // An empty fade-out length is no finding: the studios take 5 s for it.
    if (record.time.isEmpty() || record.fadeInPos.isEmpty() || record.fadeOutPos.isEmpty() ||
        record.fadeInSp.isEmpty())
        add(kInvalidTime, true);
    if (record.artist.isEmpty())
        add(firstRecord ? kNoArtistFirst : kNoArtist, false);
    if (record.title.isEmpty())
        add(kNoTitle, false);
    // A record with neither artist nor title gets three blocks: the two medium ones above, then
    // this high one. So it stops the walk, although either gap alone would not.
    if (record.artist.isEmpty() && record.title.isEmpty())
        add(kNoArtistNoTitle, true);
    return findings;
}

} // namespace kelvo

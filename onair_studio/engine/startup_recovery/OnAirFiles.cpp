/*
 * Reads and writes the studio's small line files: the on-air settings in the data folder, the
 * three-line recovery file and the on-air row file of four or six lines. Each reader falls back to
 * defaults or to nothing on anything it does not recognise, instead of failing. The row file goes
 * through a temporary file that is committed into place with its folder synced, and orphaned
 * temporaries are swept before each write and by a restart.
 */
#include "onair_studio/engine/startup_recovery/OnAirFiles.h"

#include "platform/core/LineFile.h"
#include "platform/core/OwnedTempFile.h"
#include "platform/dbase/FileNames.h"
#include "studio_common/FadeDefaults.h"

#include <QFileInfo>

namespace kelvo {

OnAirSettings readOnAirSettings(const QString& dataFolder)
{
    OnAirSettings settings;
    // The struct's own defaults are handed to readFadeDefaults() as the values it falls back to.
    const FadeDefaults design{settings.manFadeSecs, settings.dropFadeSecs, settings.dropPercent};
    const auto fades =
        readFadeDefaults(dataFolder, QString::fromLatin1(kOnAirDefaultsFileName), design);
    // With no fades read, the clock line is not read either and every field keeps its default.
    if (!fades)
        return settings;
    settings.manFadeSecs = fades->manFade;
    settings.dropFadeSecs = fades->dropFade;
    settings.dropPercent = fades->drop;
    // The same file is read a second time for its fourth line, the clock mode, which the fade
    // reader does not take.
    const QStringList lines = linefile::read(
        dbase::findEntryIgnoringCase(dataFolder, QString::fromLatin1(kOnAirDefaultsFileName)));
    const QString clock = lines.size() > 3 ? lines.at(3) : QString();
    // E.g. a line "2" gives 2, while "4", " 2" or a missing fourth line give 1.
    settings.clockMode = (clock == "1" || clock == "2" || clock == "3") ? clock.toInt() : 1;
    return settings;
}

void writeOnAirSettings(const QString& dataFolder, const OnAirSettings& settings)
{
    const QString path =
        dbase::entryPathIgnoringCase(dataFolder, QString::fromLatin1(kOnAirDefaultsFileName));
    // The four lines follow the order readOnAirSettings() takes them in, clock mode last.
    linefile::write(path,
                    {QString::number(settings.manFadeSecs), QString::number(settings.dropFadeSecs),
                     QString::number(settings.dropPercent), QString::number(settings.clockMode)});
}

Recovery readRecoveryFile(const QString& path)
{
    Recovery recovery;
    if (!QFileInfo::exists(path))
        return recovery;
    const QStringList lines = linefile::read(path);
    // Fewer than three lines, or a first line other than exactly "YES" (a "NO" file among them),
    // leaves all three fields false.
    if (lines.size() < 3 || lines.at(0) != "YES")
        return recovery;
    const QString playlist = lines.at(1);
    const QString shuffle = lines.at(2);
    // The fields are resume, playlistRecovery and shuffleMode; "FALSE" with "FALSE" matches no
    // branch, so even a YES file then resumes nothing.
    if (playlist == "TRUE" && shuffle == "FALSE")
        recovery = {true, true, false};
    else if (playlist == "FALSE" && shuffle == "TRUE")
        recovery = {true, false, true};
    else if (playlist == "TRUE" && shuffle == "TRUE")
        recovery = {true, true, true};
    return recovery;
}

void writeRecoveryFileYes(const QString& path, bool playlistRecovery, bool shuffleMode)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    // Written in the order readRecoveryFile() checks: "YES", then playlist recovery, then shuffle.
    linefile::write(path, {QStringLiteral("YES"), flag(playlistRecovery), flag(shuffleMode)});
}

void writeRecoveryFileNo(const QString& path)
{
    linefile::write(path, {QStringLiteral("NO")});
}

namespace {

// Shared by readOnAirRow() and writeOnAirRow(), so the state line a write leaves is one a read
// accepts.
const QString kOnAir = QStringLiteral("ON AIR");
const QString kPastCueOut = QStringLiteral("PAST CUE-OUT");

} // namespace

std::optional<OnAirRow> readOnAirRow(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QStringList lines = linefile::read(path);
    if (lines.size() < 4)
        return std::nullopt;
    bool ok = false;
    const uint recNo = lines.at(0).toUInt(&ok);
    const QString state = lines.at(3);
    // A record number that is 0 or not a number, or a fourth line other than these two states,
    // rejects the whole file.
    if (!ok || recNo == 0 || (state != kOnAir && state != kPastCueOut))
        return std::nullopt;
    OnAirRow row{recNo, lines.at(1), lines.at(2), state == kPastCueOut};
    // The reclaim lines are optional: a four-line file, or a fifth or sixth line that is zero or
    // not a number, leaves both reclaim fields 0, as when no reclaim is under way.
    if (lines.size() >= 6) {
        bool listOk = false;
        bool rowOk = false;
        const std::uint64_t list = lines.at(4).toULongLong(&listOk);
        const uint reclaimed = lines.at(5).toUInt(&rowOk);
        if (listOk && rowOk && list != 0 && reclaimed != 0) {
            row.reclaimedList = list;
            row.reclaimedRecNo = reclaimed;
        }
    }
    return row;
}

void writeOnAirRow(const QString& path, const OnAirRow& row)
{
    QStringList lines{QString::number(row.recNo), row.artist, row.title,
                      row.pastCueOut ? kPastCueOut : kOnAir};
    // Both reclaim lines are written only with a nonzero reclaimedList, giving the six-line form
    // readOnAirRow() accepts.
    if (row.reclaimedList != 0)
        lines << QString::number(row.reclaimedList) << QString::number(row.reclaimedRecNo);
    // Written each time an item starts: a kill in the middle must not leave
    // a file for good, and the temporary file of a live studio stays.
    removeOnAirRowTemps(path);
    // Written to a temporary with mode 0644, committed into the path, and the folder synced so
    // that the new entry itself reaches the disk.
    OwnedTempFile file(path, 0644);
    file.write(linefile::render(lines));
    file.finish();
    file.commit();
    file.syncFolder();
}

void removeOnAirRowTemps(const QString& path)
{
    removeOrphanedTemps(path);
}

} // namespace kelvo

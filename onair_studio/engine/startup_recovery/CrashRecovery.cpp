/*
 * Keeps two files in the suite root: the recovery file, written "YES" with its two flags by
 * write() and "NO" by writeClosed(), and the on-air row file, rewritten by rememberOnAirRow() and
 * removed on a clean close or a new list. A reclaim calls stageReclaimedRows() before the new list
 * takes the old one's place and followReclaimedRows() after it, so a kill at any moment leaves a
 * row file that names the on-air row in whichever list is then in place. On restart,
 * returnToOnAirRow() clears leftover temporaries, reads the kept row and moves the shared
 * OnAirCursor to the record that still holds its artist and title.
 */
#include "onair_studio/engine/startup_recovery/CrashRecovery.h"

#include "onair_studio/engine/onair_rows/OnAirCursor.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"

#include <QFile>
#include <cstdlib>

namespace kelvo {

CrashRecovery::CrashRecovery(const SuiteRoot& root, OnAirCursor& rows,
                             std::function<void(const QString&)> tell)
    : m_root(root), m_rows(rows), m_tell(std::move(tell))
{
}

void CrashRecovery::write(bool playlistRecovery, bool shuffleMode)
{
    writeRecoveryFileYes(m_root.file(QString::fromLatin1(kRecoveryFileName)), playlistRecovery,
                         shuffleMode);
}

void CrashRecovery::writeClosed()
{
    writeRecoveryFileNo(m_root.file(QString::fromLatin1(kRecoveryFileName)));
    forgetOnAirRow();
}

QString CrashRecovery::onAirRowFile() const
{
    return m_root.file(QString::fromLatin1(kOnAirRowFileName));
}

void CrashRecovery::rememberOnAirRow(bool pastCueOut)
{
    // Without a ready table there is no record to name; the row file from before stays as it was.
    if (!m_rows.tableReady())
        return;
    try {
        // The record number is the cursor's current one, so this names whatever row the cursor
        // stands on at the call.
        writeOnAirRow(onAirRowFile(), {m_rows.table().recNo(), m_rows.field("ARTIST"),
                                       m_rows.field("TITLE"), pastCueOut});
        // A success re-arms the message, so a later run of failures is told once more.
        m_onAirRowFailed = false;
    } catch (const std::exception& e) {
        // Told once while it keeps failing: every start would say it again.
        if (!m_onAirRowFailed)
            m_tell(QStringLiteral("A crash would resume at the list's first row: %1")
                       .arg(QString::fromUtf8(e.what())));
        m_onAirRowFailed = true;
    }
}

std::optional<OnAirRow> CrashRecovery::keptRow() const
{
    try {
        return readOnAirRow(onAirRowFile());
    } catch (const std::exception&) {
        // Unreadable, it is resumed from as it is (the list's first row).
        return std::nullopt;
    }
}

void CrashRecovery::stageReclaimedRows(const std::function<std::uint32_t(std::uint32_t)>& newNumber,
                                       std::uint64_t newList)
{
    std::optional<OnAirRow> row = keptRow();
    // A missing or unreadable row file, or a row that newNumber maps to 0, is left untouched;
    // recNo then goes on naming the old list's row.
    if (!row || newNumber(row->recNo) == 0)
        return;
    // recNo keeps the old list's number and the two reclaim fields add the new file's: e.g. row 40
    // becoming 12 writes recNo 40, reclaimedRecNo 12.
    row->reclaimedList = newList;
    row->reclaimedRecNo = newNumber(row->recNo);
    writeOnAirRow(onAirRowFile(), *row);
}

void CrashRecovery::followReclaimedRows(
    const std::function<std::uint32_t(std::uint32_t)>& newNumber)
{
    std::optional<OnAirRow> row = keptRow();
    // recNo still holds the old number here, so newNumber maps it as the staging did: 40 becomes
    // 12, and the cleared reclaim fields make writeOnAirRow() leave their lines out.
    if (!row || newNumber(row->recNo) == 0)
        return;
    row->recNo = newNumber(row->recNo);
    row->reclaimedList = 0;
    row->reclaimedRecNo = 0;
    writeOnAirRow(onAirRowFile(), *row);
}

void CrashRecovery::forgetOnAirRow()
{
    QFile::remove(onAirRowFile());
}

bool CrashRecovery::findOnAirRow(const OnAirRow& row)
{
    dbase::Cursor& table = m_rows.table();
    const auto holdsItem = [&] {
        // Compares the cursor's current record, so it must be called only after the cursor has
        // moved.
        return m_rows.field("ARTIST") == row.artist && m_rows.field("TITLE") == row.title;
    };
    try {
        // The kept number is tried first; a record that no longer exists throws NotFound and falls
        // through to the scan.
        table.gotoBookmark(dbase::Bookmark{row.recNo});
        if (holdsItem())
            return true;
    } catch (const NotFound&) {
    }
    // The editor moves rows by exchanging their contents: the item lies in
    // another record now, most likely a near one.
    std::uint32_t best = 0;
    // Every record is scanned and the matching one nearest the kept number wins; only a strictly
    // smaller distance replaces best, so ties keep the earlier record, e.g. kept 10 with matches
    // at 7 and 13 gives 7.
    for (table.first(); !table.eof(); table.next()) {
        if (!holdsItem())
            continue;
        const auto distance = [&](std::uint32_t recNo) {
            // Widened to signed 64 bits so the difference of two unsigned numbers cannot wrap.
            return std::llabs(std::int64_t(recNo) - std::int64_t(row.recNo));
        };
        if (best == 0 || distance(table.recNo()) < distance(best))
            best = table.recNo();
    }
    if (best == 0) {
        table.first();
        return false;
    }
    table.gotoBookmark(dbase::Bookmark{best});
    return true;
}

std::optional<OnAirRow> CrashRecovery::returnToOnAirRow()
{
    // What a studio killed while writing the row left behind.
    removeOnAirRowTemps(onAirRowFile());
    std::optional<OnAirRow> row = keptRow();
    if (row && m_rows.tableReady()) {
        // Killed while rows were reclaimed, after the new list took its place.
        if (row->reclaimedList != 0 && row->reclaimedList == m_rows.table().table()->inode())
            row->recNo = row->reclaimedRecNo;
        if (!findOnAirRow(*row)) {
            m_tell(QStringLiteral("\"%1 - %2\", on air before the restart, is no longer in the "
                                  "playlist: playout resumes at its first row.")
                       .arg(row->artist, row->title));
            row.reset();
        }
        // Called whether or not the row was found, since findOnAirRow() moved the cursor either
        // way.
        m_rows.afterMove();
    }
    return row;
}

} // namespace kelvo

#include "onair_studio/engine/OnAirEngine.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "studio_common/TMP3Data.h"

#include <QFile>
#include <cstdlib>

namespace kelvo {

void OnAirEngine::writeRecoveryFile()
{
    writeRecoveryFileYes(m_s.root.file(QString::fromLatin1(kRecoveryFileName)),
                         m_play.PlaylistRecovery, m_play.ShuffleMode);
}

void OnAirEngine::armCrashRecovery()
{
    // A loaded playlist that went on air comes back on air after a crash.
    if (!m_play.ShuffleMode)
        m_play.PlaylistRecovery = true;
    try {
        writeRecoveryFile();
    } catch (const std::exception& e) {
        // Playout has started: it goes on, and the operator learns that a
        // crash would not bring it back.
        tell(QStringLiteral("Crash recovery is off: %1").arg(QString::fromUtf8(e.what())));
    }
}

QString OnAirEngine::onAirRowFile() const
{
    return m_s.root.file(QString::fromLatin1(kOnAirRowFileName));
}

void OnAirEngine::rememberOnAirRow(bool pastCueOut)
{
    if (!tableReady())
        return;
    try {
        writeOnAirRow(onAirRowFile(),
                      {table().recNo(), field("ARTIST"), field("TITLE"), pastCueOut});
        m_onAirRowFailed = false;
    } catch (const std::exception& e) {
        // Told once while it keeps failing: every start would say it again.
        if (!m_onAirRowFailed)
            tell(QStringLiteral("A crash would resume at the list's first row: %1")
                     .arg(QString::fromUtf8(e.what())));
        m_onAirRowFailed = true;
    }
}

void OnAirEngine::forgetOnAirRow()
{
    QFile::remove(onAirRowFile());
}

bool OnAirEngine::findOnAirRow(const OnAirRow& row)
{
    const auto holdsItem = [&] {
        return field("ARTIST") == row.artist && field("TITLE") == row.title;
    };
    try {
        table().gotoBookmark(dbase::Bookmark{row.recNo});
        if (holdsItem())
            return true;
    } catch (const NotFound&) {
    }
    // The editor moves rows by exchanging their contents: the item lies in
    // another record now, most likely a near one.
    std::uint32_t best = 0;
    for (table().first(); !table().eof(); table().next()) {
        if (!holdsItem())
            continue;
        const auto distance = [&](std::uint32_t recNo) {
            return std::llabs(std::int64_t(recNo) - std::int64_t(row.recNo));
        };
        if (best == 0 || distance(table().recNo()) < distance(best))
            best = table().recNo();
    }
    if (best == 0) {
        table().first();
        return false;
    }
    table().gotoBookmark(dbase::Bookmark{best});
    return true;
}

void OnAirEngine::resumeAfterCrash(const Recovery& recovery)
{
    m_play.PlaylistRecovery = recovery.playlistRecovery;
    m_play.ShuffleMode = recovery.shuffleMode;
    std::optional<OnAirRow> row;
    try {
        row = readOnAirRow(onAirRowFile());
    } catch (const std::exception&) {
        // An unreadable row resumes at the list's first row, as one never written.
    }
    if (row && tableReady()) {
        if (!findOnAirRow(*row)) {
            tell(QStringLiteral("\"%1 - %2\", on air before the restart, is no longer in the "
                                "playlist: playout resumes at its first row.")
                     .arg(row->artist, row->title));
            row.reset();
        }
        afterMove();
    }
    if (row && row->pastCueOut) {
        // It had reached its cue-out: playout goes on as that advance went on
        // (the next item, or the wait at a live break or the list's end).
        startAirTimes();
        m_play.PlayoutRunning = true;
        AdvancePlaylist();
        Mediplay();
        armCrashRecovery();
        return;
    }
    StartPlayout();
}

} // namespace kelvo

#pragma once

#include "onair_studio/engine/startup_recovery/OnAirFiles.h"

#include <QString>
#include <functional>
#include <optional>

namespace kelvo {

class OnAirCursor;
class SuiteRoot;

// What brings playout back after a crash: the recovery file (whether a
// restart resumes, and in which mode) and the row of each item that starts,
// kept so that a restart resumes there.
class CrashRecovery
{
public:
    CrashRecovery(const SuiteRoot& root, OnAirCursor& rows,
                  std::function<void(const QString&)> tell);

    // Throws when the file cannot be written.
    void write(bool playlistRecovery, bool shuffleMode);
    // The studio closed as it should: a restart begins afresh.
    void writeClosed();
    void rememberOnAirRow(bool pastCueOut);
    // Rows are about to get new record numbers in the file newList, which
    // then takes the list's place: the kept row names its number in either.
    // Throws when the file cannot be written (the rows must then stay).
    void stageReclaimedRows(const std::function<std::uint32_t(std::uint32_t)>& newNumber,
                            std::uint64_t newList);
    // The rows got new record numbers: the kept row names its new one.
    void followReclaimedRows(const std::function<std::uint32_t(std::uint32_t)>& newNumber);
    // A new list: nothing of the old one is on air.
    void forgetOnAirRow();
    // The cursor back on the row on air before the crash; nothing when none
    // was kept or no row holds its item any more (the cursor is then on the
    // first row).
    std::optional<OnAirRow> returnToOnAirRow();

private:
    QString onAirRowFile() const;
    // Nothing when there is none or it cannot be read.
    std::optional<OnAirRow> keptRow() const;
    // False when no row holds the item; the cursor is then on the first row.
    bool findOnAirRow(const OnAirRow& row);

    const SuiteRoot& m_root;
    OnAirCursor& m_rows;
    std::function<void(const QString&)> m_tell;
    bool m_onAirRowFailed = false;
};

} // namespace kelvo

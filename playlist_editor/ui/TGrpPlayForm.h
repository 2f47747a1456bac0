#pragma once

#include "library_search/engine/ResultList.h"

#include <QString>
#include <vector>

class QWidget;

namespace kelvo {

class Clock;

// The printed playlist: the title block with the playlist's name and time,
// then artist, title, time and type of each row, on the suite's report
// layout. Never shown itself; the operator sees it in the print preview.
class TGrpPlayForm
{
public:
    static constexpr char kJobName[] = "Print Playlist";

    explicit TGrpPlayForm(const Clock& clock) : m_clock(clock) {}

    // No rows: no report.
    void preview(const std::vector<ResultRow>& rows, const QString& name, const QString& time,
                 QWidget* parent) const;
    int writePdf(const std::vector<ResultRow>& rows, const QString& name, const QString& time,
                 const QString& path) const;

private:
    const Clock& m_clock;
};

} // namespace kelvo

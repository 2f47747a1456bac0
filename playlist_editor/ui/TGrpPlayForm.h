#pragma once

#include "library_search/engine/ResultList.h"

#include <QDate>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QWidget;

namespace kelvo {

class Clock;

namespace runorder {

// The printed playlist: the title block with the playlist's name and time,
// the underlined column heads, then artist, title, time and type of each
// row, each text wrapping within its column, and the page footer. Never
// shown itself; the operator sees it in the print preview.
class TGrpPlayForm
{
public:
    static constexpr char kJobName[] = "Print Playlist";
    // The preview opens at this zoom.
    static constexpr double kPreviewZoom = 0.8;

    explicit TGrpPlayForm(const Clock& clock) : m_clock(clock) {}

    // No rows: no report.
    void preview(const std::vector<ResultRow>& rows, const QString& name, const QString& time,
                 QWidget* parent) const;
    // Writes the report as a PDF and returns its page count; no rows, no file.
    int writePdf(const std::vector<ResultRow>& rows, const QString& name, const QString& time,
                 const QString& path) const;

private:
    // The page count.
    int render(QPagedPaintDevice& device, const std::vector<ResultRow>& rows, const QString& name,
               const QString& time) const;

    const Clock& m_clock;
};

} // namespace runorder

} // namespace kelvo

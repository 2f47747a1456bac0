#include "playlist_editor/ui/TGrpPlayForm.h"

#include "library_search/ui/ReportPainter.h"
#include "platform/core/Clock.h"

#include <QPainter>

namespace kelvo {
namespace {

ReportPainter playlistReport(const QString& name, const QString& time)
{
    return ReportPainter(QString::fromLatin1(TGrpPlayForm::kJobName), [name,
                                                                       time](QPainter& painter,
                                                                             const QRectF& band) {
        const QRectF top(band.left(), band.top(), band.width(), band.height() * 0.55);
        const QRectF bottom(band.left(), top.bottom(), band.width(), band.height() - top.height());
        painter.setFont(ReportPainter::font(16, true, true));
        painter.setPen(QColor(0x000080));
        painter.drawText(top, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                         QStringLiteral("Kelvo - Playlist Editor"));
        painter.setPen(Qt::black);
        painter.setFont(ReportPainter::font(10, true));
        const QRectF left(bottom.left(), bottom.top(), bottom.width() * 0.65, bottom.height());
        const QRectF right(left.right(), bottom.top(), bottom.width() - left.width(),
                           bottom.height());
        const auto flags = int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        painter.drawText(left, flags, QStringLiteral("Name: ") + name);
        painter.drawText(right, flags, QStringLiteral("Time: ") + time);
    });
}

} // namespace

void TGrpPlayForm::preview(const std::vector<ResultRow>& rows, const QString& name,
                           const QString& time, QWidget* parent) const
{
    if (!rows.empty())
        playlistReport(name, time).preview(rows, m_clock.wallTime().date(), parent);
}

int TGrpPlayForm::writePdf(const std::vector<ResultRow>& rows, const QString& name,
                           const QString& time, const QString& path) const
{
    return playlistReport(name, time).writePdf(rows, m_clock.wallTime().date(), path);
}

} // namespace kelvo

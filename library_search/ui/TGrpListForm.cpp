/*
 * Prints or exports the search form's result list. Each call first copies the library cursor's
 * filter into the result list, then passes its rows and the clock's current date to a
 * ReportPainter, whose title callback draws one fixed line.
 */
#include "library_search/ui/TGrpListForm.h"

#include "library_search/ui/ReportPainter.h"
#include "platform/core/Clock.h"

#include <QPainter>

namespace kelvo {
namespace {

// A fresh painter for each call; the title callback's font and pen changes are undone by render's
// save and restore.
ReportPainter resultReport()
{
    return ReportPainter(
        QString::fromLatin1(TGrpListForm::kJobName), [](QPainter& painter, const QRectF& band) {
            painter.setFont(ReportPainter::font(20, true, true));
            painter.setPen(QColor(0x000080));
            painter.drawText(band, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                             QStringLiteral("Kelvo - The radio automation software"));
        });
}

} // namespace

TGrpListForm::TGrpListForm(dbase::Session& session, const Clock& clock)
    : m_list(session), m_clock(clock)
{
}

void TGrpListForm::preview(const dbase::Cursor& library, QWidget* parent)
{
    // The filter is copied first, so the rows are those the library shows at this moment.
    m_list.copyFilterFrom(library);
    resultReport().preview(m_list.rows(), m_clock.wallTime().date(), parent);
}

int TGrpListForm::writePdf(const dbase::Cursor& library, const QString& path)
{
    m_list.copyFilterFrom(library);
    return resultReport().writePdf(m_list.rows(), m_clock.wallTime().date(), path);
}

} // namespace kelvo

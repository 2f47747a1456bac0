#include "library_search/ui/TGrpListForm.h"

#include "library_search/engine/ReportLayout.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"

#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace kelvo {
namespace {

const QPageLayout kA4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                      QPageLayout::Millimeter);

// Millimetres on the painter's device.
class Millimetres
{
public:
    explicit Millimetres(const QPaintDevice& device)
        : m_x(device.logicalDpiX() / 25.4), m_y(device.logicalDpiY() / 25.4)
    {
    }
    QRectF rect(double left, double top, double width, double height) const
    {
        return QRectF(left * m_x, top * m_y, width * m_x, height * m_y);
    }

private:
    double m_x;
    double m_y;
};

QFont arial(int points, bool bold, bool italic = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// One line within its box, cut at the box's edge as the report bands did.
void drawCell(QPainter& painter, const QRectF& box, const QString& text,
              Qt::Alignment align = Qt::AlignLeft)
{
    painter.save();
    painter.setClipRect(box);
    painter.drawText(box, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter.restore();
}

} // namespace

TGrpListForm::TGrpListForm(dbase::Session& session, const Clock& clock)
    : m_list(session), m_clock(clock)
{
}

void TGrpListForm::preview(const dbase::Cursor& library, QWidget* parent)
{
    m_list.copyFilterFrom(library);
    const std::vector<ResultRow> rows = m_list.rows();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(kJobName));
    printer.setFullPage(true);
    printer.setPageLayout(kA4);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { render(*target, rows); });
    dialog.exec();
}

int TGrpListForm::writePdf(const dbase::Cursor& library, const QString& path)
{
    m_list.copyFilterFrom(library);
    const std::vector<ResultRow> rows = m_list.rows();
    const int pages = int(paginateReport(int(rows.size())).size());
    if (pages == 0)
        return 0;
    QPdfWriter writer(path);
    writer.setTitle(QString::fromLatin1(kJobName));
    writer.setResolution(600);
    writer.setPageLayout(kA4);
    render(writer, rows);
    return pages;
}

void TGrpListForm::render(QPagedPaintDevice& device, const std::vector<ResultRow>& rows) const
{
    using namespace report;
    const std::vector<ReportPage> pages = paginateReport(int(rows.size()));
    if (pages.empty())
        return;
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("The printed list cannot be started."));
    const Millimetres mm(device);
    const double contentWidth = kPageWidth - kMarginLeft - kMarginRight;
    const QString printed = QStringLiteral("Printed ") +
                            QLocale().toString(m_clock.wallTime().date(), QLocale::ShortFormat);

    for (std::size_t p = 0; p < pages.size(); ++p) {
        const ReportPage& page = pages[p];
        if (p > 0)
            device.newPage();
        double top = kMarginTop;
        painter.setPen(Qt::black);
        if (page.hasTitle) {
            painter.setFont(arial(20, true, true));
            painter.setPen(QColor(0x000080));
            painter.drawText(mm.rect(kMarginLeft, top, contentWidth, kTitleBand),
                             int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                             QStringLiteral("Kelvo - The radio automation software"));
            painter.setPen(Qt::black);
            top += kTitleBand;
        }
        painter.setFont(arial(10, true));
        for (const Column& column : kColumns)
            drawCell(painter, mm.rect(kMarginLeft + column.left, top, column.width, kHeaderBand),
                     QString::fromLatin1(column.caption));
        top += kHeaderBand;

        painter.setFont(arial(8, false));
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            const ResultRow& row = rows[std::size_t(r)];
            const QString values[] = {row.artist, row.title, row.time, row.type};
            for (std::size_t c = 0; c < kColumns.size(); ++c)
                drawCell(
                    painter,
                    mm.rect(kMarginLeft + kColumns[c].left, top, kColumns[c].width, kDetailBand),
                    values[c]);
            top += kDetailBand;
        }

        const double footerTop = kPageHeight - kMarginBottom - kFooterBand;
        painter.setFont(arial(10, true));
        drawCell(painter, mm.rect(kMarginLeft, footerTop, kColumns[3].left, kFooterBand), printed);
        const Column& type = kColumns[3];
        drawCell(painter, mm.rect(kMarginLeft + type.left, footerTop, type.width, kFooterBand),
                 QStringLiteral("Page ") + QString::number(p + 1), Qt::AlignRight);
    }
    painter.end();
}

} // namespace kelvo

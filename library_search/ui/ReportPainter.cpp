/*
 * Paints the result report onto Qt paged devices, for the print preview or for a PDF file. Both
 * public entry points set the device to A4 with zero margins and call render. render paginates the
 * rows, converts the report layout's millimetre positions into device units, and paints each page
 * as bands from top to bottom. Each page gets an optional title band drawn by the caller's
 * callback, then the column heads, its rows, and a footer with the printed date and the page
 * number.
 */
#include "library_search/ui/ReportPainter.h"

#include "library_search/engine/ReportLayout.h"
#include "platform/core/Error.h"

#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace kelvo {
namespace {

// With zero margins, and full-page mode on the printer, coordinates start at the paper corner, so
// the report's own millimetre margins place every band.
const QPageLayout kA4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                      QPageLayout::Millimeter);

// Millimetres on the painter's device.
class Millimetres
{
public:
    // Logical dots per inch divided by 25.4 millimetres per inch gives device units per
    // millimetre; at the PDF's 600 dpi that is about 23.62.
    explicit Millimetres(const QPaintDevice& device)
        : m_x(device.logicalDpiX() / 25.4), m_y(device.logicalDpiY() / 25.4)
    {
    }
    // Scales each axis separately; at 600 dpi a 10 mm left edge becomes about 236.2 units.
    QRectF rect(double left, double top, double width, double height) const
    {
        return QRectF(left * m_x, top * m_y, width * m_x, height * m_y);
    }

private:
    double m_x;
    double m_y;
};

// One line within its box, cut at the box's edge as the report bands did.
void drawCell(QPainter& painter, const QRectF& box, const QString& text,
              Qt::Alignment align = Qt::AlignLeft)
{
    // The clip keeps overlong text out of the neighbouring cell, and restore stops it from also
    // clipping the next cell.
    painter.save();
    painter.setClipRect(box);
    // Text is always vertically centred on a single line; only the horizontal alignment comes from
    // the caller.
    painter.drawText(box, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter.restore();
}

} // namespace

QFont ReportPainter::font(int points, bool bold, bool italic)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void ReportPainter::preview(const std::vector<ResultRow>& rows, const QDate& printed,
                            QWidget* parent) const
{
    // Full-page mode makes the painter origin the paper corner, which the A4 layout and the report
    // margins rely on.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_jobName);
    printer.setFullPage(true);
    printer.setPageLayout(kA4);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    // Each paintRequested repaints the whole report onto the preview's printer; rows and printed
    // are captured by reference, which holds because exec below blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { render(*target, rows, printed); });
    dialog.exec();
}

int ReportPainter::writePdf(const std::vector<ResultRow>& rows, const QDate& printed,
                            const QString& path) const
{
    // Uses the same pagination that render uses. When it yields no pages, the writer is never
    // created and no file is opened.
    const int pages = int(paginateReport(int(rows.size())).size());
    if (pages == 0)
        return 0;
    QPdfWriter writer(path);
    writer.setTitle(m_jobName);
    // This resolution sets the device units per millimetre that render gets through Millimetres.
    writer.setResolution(600);
    writer.setPageLayout(kA4);
    // An Error thrown by render propagates, so no page count is returned.
    render(writer, rows, printed);
    return pages;
}

void ReportPainter::render(QPagedPaintDevice& device, const std::vector<ResultRow>& rows,
                           const QDate& printed) const
{
    using namespace report;
    const std::vector<ReportPage> pages = paginateReport(int(rows.size()));
    if (pages.empty())
        return;
    QPainter painter;
    // A device that cannot be painted throws before anything is drawn.
    if (!painter.begin(&device))
        throw Error(QStringLiteral("The printed list cannot be started."));
    const Millimetres mm(device);
    const double contentWidth = kPageWidth - kMarginLeft - kMarginRight;
    // Built once in the locale's short date format and reused in every footer.
    const QString printedText =
        QStringLiteral("Printed ") + QLocale().toString(printed, QLocale::ShortFormat);

    for (std::size_t p = 0; p < pages.size(); ++p) {
        const ReportPage& page = pages[p];
        // The first page exists once painting begins, so a new page is started only before each
        // later one.
        if (p > 0)
            device.newPage();
        double top = kMarginTop;
        painter.setPen(Qt::black);
        if (page.hasTitle) {
            // save and restore keep the callback's font and pen changes away from the column
            // heads.
            painter.save();
            m_title(painter, mm.rect(kMarginLeft, top, contentWidth, kTitleBand));
            painter.restore();
            top += kTitleBand;
        }
        // The heads repeat on every page.
        painter.setFont(font(10, true));
        for (const Column& column : kColumns)
            drawCell(painter, mm.rect(kMarginLeft + column.left, top, column.width, kHeaderBand),
                     QString::fromLatin1(column.caption));
        top += kHeaderBand;

        painter.setFont(font(8, false));
        // Indexes rows without a bounds check, so pages must not reach past rows.size().
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            const ResultRow& row = rows[std::size_t(r)];
            // The order must match kColumns, and kColumns must not have more than these four
            // entries.
            const QString values[] = {row.artist, row.title, row.time, row.type};
            for (std::size_t c = 0; c < kColumns.size(); ++c)
                drawCell(
                    painter,
                    mm.rect(kMarginLeft + kColumns[c].left, top, kColumns[c].width, kDetailBand),
                    values[c]);
            top += kDetailBand;
        }

        // The footer sits just above the bottom margin, however many rows the page holds.
        const double footerTop = kPageHeight - kMarginBottom - kFooterBand;
        painter.setFont(font(10, true));
        // The date's cell runs from the left margin to where the type column starts.
        drawCell(painter, mm.rect(kMarginLeft, footerTop, kColumns[3].left, kFooterBand),
                 printedText);
        const Column& type = kColumns[3];
        // The page number is right-aligned in the type column; p + 1 makes the first page "Page
        // 1".
        drawCell(painter, mm.rect(kMarginLeft + type.left, footerTop, type.width, kFooterBand),
                 QStringLiteral("Page ") + QString::number(p + 1), Qt::AlignRight);
    }
    painter.end();
}

} // namespace kelvo
